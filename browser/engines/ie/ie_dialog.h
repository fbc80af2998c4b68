#pragma once

#include <QDialog>
#include <QString>
#include <QUrl>

class TIeView;

// A page of the compatibility engine in a dialog of its own, as a page's showModalDialog and
// showModelessDialog open it: its scripts see the caller's arguments as dialogArguments, and
// its window.returnValue is what the caller gets back.
class TIeDialog : public QDialog
{
    Q_OBJECT
public:
    // Runs the dialog until it closes; answers the page's returnValue (JSON, empty for none).
    static QString RunModal(TIeView *opener, const QUrl &url, const QString &arguments,
                            const QString &features);
    // Shows the dialog and returns at once; it closes with its page or its close button.
    static void ShowModeless(TIeView *opener, const QUrl &url, const QString &arguments,
                             const QString &features);

    void done(int result) override;

private:
    TIeDialog(TIeView *opener, const QUrl &url, const QString &arguments, const QString &features);

    TIeView *m_page;
    QString m_returnValue;
};
