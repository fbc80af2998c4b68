#pragma once

#include <QByteArray>
#include <QObject>

class QWebFrame;
class QWebPage;

// A page the user does not look at: its timers and animation frames wait, and its back and
// forward entries (with their scroll positions) are kept as bytes while the page itself is
// freed. The engine has no way to hold a page's timers, so a small script in each frame holds
// their callbacks and runs them once the page goes on.
class TPageRest : public QObject
{
    Q_OBJECT
public:
    explicit TPageRest(QWebPage *page);

    void SetFrozen(bool frozen);
    // The page's history, current entry and scroll positions included.
    QByteArray SavedHistory() const;
    // Goes back to a saved history: its current entry loads at its scroll position.
    void RestoreHistory(const QByteArray &saved);

signals:
    // The user typed into a field of the document (once per document).
    void FieldEdited();

private:
    void Watch(QWebFrame *frame);

    QWebPage *m_page;
    bool m_frozen = false;
    bool m_edited = false;
};
