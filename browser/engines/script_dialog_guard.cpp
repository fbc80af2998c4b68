/*
 * Shows a page's script dialogs, counting those that open within RowGapMs of the last one closing;
 * once that run passes OfferAfter, it offers a choice that blocks further dialogs until Reset.
 */
#include "browser/engines/script_dialog_guard.h"

#include "common/message_box.h"

int TScriptDialogGuard::ShowMessage(const QString &text, unsigned flags)
{
    if (m_blocked) {
        // A blocked dialog is cancelled at once but restarts the gap timer, so StillAsking stays
        // true while the page keeps asking.
        m_lastClosed.start();
        return IDCANCEL;
    }
    Opening();
    bool block = false;
    const int answer = m_inRow > OfferAfter
                           ? ShowMessageBox(text, flags, QStringLiteral("禁止此网页再显示对话框"), &block)
                           : ShowMessageBox(text, flags);
    Closed();
    m_blocked = block;
    return answer;
}

bool TScriptDialogGuard::StillAsking() const
{
    return m_blocked && m_lastClosed.isValid() && m_lastClosed.elapsed() < RowGapMs;
}

void TScriptDialogGuard::Opening()
{
    const bool continues = m_lastClosed.isValid() && m_lastClosed.elapsed() < RowGapMs;
    m_inRow = continues ? m_inRow + 1 : 1;
}

void TScriptDialogGuard::Closed()
{
    m_lastClosed.start();
}

void TScriptDialogGuard::Reset()
{
    m_inRow = 0;
    m_lastClosed.invalidate();
    m_blocked = false;
}
