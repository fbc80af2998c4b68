#pragma once

#include <QElapsedTimer>
#include <QString>

// The script dialogs (alert, confirm, prompt) of one engine. A page that opens them one after
// another would leave the user nothing but killing the browser: from the third dialog in a row
// the box offers to block the page's further dialogs, which then answer at once as cancelled.
class TScriptDialogGuard
{
public:
    static constexpr int OfferAfter = 2;  // dialogs in a row before the offer
    static constexpr int RowGapMs = 2000; // a dialog this soon after the last one continues the row

    bool Blocked() const { return m_blocked; }
    // Blocked, and the page asked for another dialog only a moment ago: a script that opens them
    // without end, which keeps the page's engine busy until the page is ended.
    bool StillAsking() const;
    // A box of the browser's own (ShowMessageBox flags and answers), counted in the row; once
    // blocked, nothing is shown and the answer is IDCANCEL at once.
    int ShowMessage(const QString &text, unsigned flags);
    // Another kind of dialog: counts it in the row before it is shown, and after it was closed.
    void Opening();
    void Closed();
    // The user went elsewhere (typed an address, clicked a link, back or forward): a fresh start.
    void Reset();

private:
    int m_inRow = 0;
    QElapsedTimer m_lastClosed; // the last box closed, or the last dialog refused once blocked
    bool m_blocked = false;
};
