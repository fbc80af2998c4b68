// The window's keyboard shortcuts and navigation buttons.
#include "browser/engines/browser_tab.h"
#include "browser/engines/domain_kernel.h"
#include "browser/engines/engine.h"
#include "browser/engines/tab_sheet.h"
#include "browser/shell/browser_frame.h"
#include "browser/shell/form_main.h"
#include "browser/shell/form_option.h"
#include "browser/shell/page_control.h"
#include "browser/shell/shortcuts.h"
#include "browser/shell/start_page.h"
#include "browser/store/config.h"
#include "browser/tools/form_translate.h"
#include "common/messages.h"

#include <QLineEdit>
#include <QListWidget>
#include <QToolButton>
#include <QWheelEvent>

// Page 0 is the hidden template and the last page is the hidden spare, so only indices 1 to
// PageCount()-2 are tabs, and any other index is ignored. PageControl1Change is called directly
// after the index is set, so the window follows the new page.
void TFormMain::SwitchToPage(int index)
{
    TPageControl *pages = FrameBrowser1->PageControl1;
    if (index < 1 || index > pages->PageCount() - 2)
        return;
    pages->SetActivePageIndex(index);
    PageControl1Change();
}

// Wraps round the visible tabs. With pages 0..5, the tabs are 1..4: a step of 1 from 4 gives 5,
// which is past 4, so 1; a step of -1 from 1 gives 0, so 4. With no visible tab nothing happens.
void TFormMain::NextTab(int step)
{
    const TPageControl *pages = FrameBrowser1->PageControl1;
    const int last = pages->PageCount() - 2;
    if (last < 1)
        return;
    int index = pages->ActivePageIndex() + step;
    if (index > last)
        index = 1;
    else if (index < 1)
        index = last;
    SwitchToPage(index);
}

// The keys of the message hook's tables: presses act on the press, releases on the release.
// Keys held with Ctrl or Alt, and Shift+Delete, are used up; the others go on to their widget.
void TFormMain::BuildShortcuts()
{
    // The enabled check runs on each key. Shortcuts stop while closing, and the DisableShortcuts
    // setting counts only once InitDone is set.
    Shortcuts = std::make_unique<TShortcuts>(
        *this, [this] { return !Closing && !(InitDone && m_config->DisableShortcuts); });
    TShortcuts &keys = *Shortcuts;
    const auto press = TShortcuts::OnPress;
    const auto release = TShortcuts::OnRelease;
    const Qt::KeyboardModifiers ctrl = Qt::ControlModifier;
    const Qt::KeyboardModifiers alt = Qt::AltModifier;
    keys.Add(
        Qt::Key_Tab, ctrl, press, [this] { NextTab(1); }, true);
    keys.Add(
        Qt::Key_Backtab, ctrl | Qt::ShiftModifier, press, [this] { NextTab(-1); }, true);
    keys.Add(Qt::Key_B, ctrl, press, [this] { ToggleFavoritesBar(); });
    keys.Add(Qt::Key_D, ctrl, press, [this] { AddCurrentPageToFavorites(); });
    keys.Add(Qt::Key_H, ctrl, press, [this] { OpenHistoryWindow(); });
    keys.Add(Qt::Key_M, ctrl, press, [this] { OpenFavoritesManager(); });
    keys.Add(Qt::Key_N, ctrl, press, [this] { OpenNewWindow(); });
    keys.Add(Qt::Key_R, ctrl, press, [this] { bsSkinSpeedButtonRefreshClick(); });
    keys.Add(Qt::Key_F5, Qt::NoModifier, press, [this] { bsSkinSpeedButtonRefreshClick(); });
    // Shift+Delete and Ctrl+Shift+Delete both clear the cache. The true flag makes Shift+Delete,
    // which has no Ctrl or Alt, get used up as well.
    for (const Qt::KeyboardModifiers modifiers :
         {Qt::KeyboardModifiers(Qt::ShiftModifier), ctrl | Qt::ShiftModifier})
        keys.Add(
            Qt::Key_Delete, modifiers, press, [this] { NDeleteCacheClick(); }, true);
    keys.Add(Qt::Key_0, ctrl, press, [this] { NZoomRestoreClick(); });
    // There are two key codes each for zoom in and zoom out; either one held with Ctrl alone
    // triggers it.
    for (const int zoomIn : {Qt::Key_Equal, Qt::Key_Plus})
        keys.Add(zoomIn, ctrl, press, [this] { NZoomInClick(); });
    for (const int zoomOut : {Qt::Key_Minus, Qt::Key_Underscore})
        keys.Add(zoomOut, ctrl, press, [this] { NZoomOutClick(); });
    keys.Add(Qt::Key_F, ctrl, press, [this] { NFindClick(); });
    keys.Add(Qt::Key_T, ctrl, press, [this] { OpenTab(ServiceHomeUrl, KernelChromium, false); });
    keys.Add(Qt::Key_T, ctrl | Qt::ShiftModifier, press, [this] { ReopenClosedTab(); });
    // The close is posted rather than done here, and the index is read when the queued action
    // runs.
    keys.Add(Qt::Key_W, ctrl, press,
             [this] { PostMessage(this, WM_CLOSE_TAB, FrameBrowser1->PageControl1->ActivePageIndex()); });
    keys.Add(Qt::Key_Home, alt, press, [this] { OpenTab(m_config->HomePage, KernelChromium, false); });
    keys.Add(Qt::Key_Left, alt, press, [this] { bsSkinSpeedButtonBackClick(); });
    keys.Add(Qt::Key_Right, alt, press, [this] { bsSkinSpeedButtonForwardClick(); });
    const auto selectAddressBar = [this] {
        FrameBrowser1->setFocus();
        FrameBrowser1->EditUrl->selectAll();
        FrameBrowser1->EditUrl->setFocus();
    };
    // Alt+D and Ctrl+L share one action: focus goes to the frame, then the address text is
    // selected and the field is focused.
    keys.Add(Qt::Key_D, alt, press, selectAddressBar);
    keys.Add(Qt::Key_L, ctrl, press, selectAddressBar);
    keys.Add(Qt::Key_T, alt, press, [this] { OpenFormTranslate(FrameBrowser1->SpeedButtonTranslate); });
    // Escape acts on its release and does all four steps each time: it leaves full screen if on,
    // stops loading, hides the history list and posts the end of find.
    keys.Add(Qt::Key_Escape, Qt::NoModifier, release, [this] {
        if (FullScreen)
            ToggleFullScreen();
        bsSkinSpeedButtonStopClick();
        bsSkinListBoxHistory->hide();
        PostMessage(this, WM_STOP_FIND);
    });
    keys.Add(Qt::Key_F3, Qt::NoModifier, release, [this] { RepeatFind(true); });
    keys.Add(Qt::Key_F3, Qt::ShiftModifier, release, [this] { RepeatFind(false); });
    keys.Add(Qt::Key_F11, Qt::NoModifier, release, [this] { ToggleFullScreen(); });
    keys.Add(Qt::Key_F12, Qt::NoModifier, release, [this] { NDevelopToolClick(); });
    // Ctrl+1 to Ctrl+9 go to the tab at that position only while it exists. With 5 pages (3 tabs),
    // n must be below 4, so Ctrl+4 does nothing.
    for (int n = 1; n <= 9; ++n) {
        keys.Add(Qt::Key_0 + n, ctrl, release, [this, n] {
            if (n < FrameBrowser1->PageControl1->PageCount() - 1)
                SwitchToPage(n);
        });
    }
}

// Ctrl with the wheel zooms, instead of the engine's own zoom.
bool TFormMain::ShortcutWheel(QWidget *receiver, const QWheelEvent &wheel)
{
    // Any wheel turn with Ctrl is used up, even a purely horizontal one that zooms neither way.
    if (wheel.modifiers() & Qt::ControlModifier) {
        if (wheel.angleDelta().y() > 0)
            NZoomInClick();
        else if (wheel.angleDelta().y() < 0)
            NZoomOutClick();
        return true;
    }
    const TBrowserTab *tab = CurrentTab();
    // On the options page, each 120-unit notch scrolls the shortcut list by 25 with the sign
    // reversed: a notch up, y=120, scrolls by -25. The wheel is used up only when its receiver
    // lies inside the options page.
    if (tab && tab->Kernel == KernelOptions) {
        if (!m_optionsPage)
            return false;
        // 25 units a notch wherever the pointer is; the list itself must not scroll a second time.
        m_optionsPage->ScrollShortcutList(-25 * wheel.angleDelta().y() / 120);
        return m_optionsPage->isAncestorOf(receiver);
    }
    // On other pages the engine's view takes focus if it lacks it, and the wheel still goes on to
    // its receiver.
    if (TEngine *engine = VisibleEngine(tab); engine && !engine->View()->hasFocus())
        engine->View()->setFocus();
    return false;
}

void TFormMain::bsSkinSpeedButtonBackClick()
{
    if (TEngine *engine = VisibleEngine(CurrentTab()))
        engine->GoBack();
}

void TFormMain::bsSkinSpeedButtonForwardClick()
{
    if (TEngine *engine = VisibleEngine(CurrentTab()))
        engine->GoForward();
}

void TFormMain::bsSkinSpeedButtonRefreshClick()
{
    if (TEngine *engine = VisibleEngine(CurrentTab()))
        engine->Reload();
}

void TFormMain::bsSkinSpeedButtonStopClick()
{
    TEngine *engine = VisibleEngine(CurrentTab());
    if (!engine)
        return;
    engine->StopLoading();
    // The load state is set right after the stop instead of waiting for the engine.
    SetLoadState(engine, true);
}

// Home opens the service home page: in place on a blank page, otherwise in a new tab.
void TFormMain::bsSkinSpeedButtonHomeClick()
{
    // With no current tab, Home does nothing. An empty ServiceHomeUrl goes to about:blank in
    // place, or else opens a new tab with an empty address.
    TBrowserTab *tab = CurrentTab();
    if (!tab)
        return;
    TEngine *engine = VisibleEngine(tab);
    // An empty page or the start page gives way to the home page in place.
    if (engine && IsEmptyOrStartPage(engine->Address()))
        NavigateCurrentTab(ServiceHomeUrl.isEmpty() ? QStringLiteral("about:blank") : ServiceHomeUrl);
    else
        OpenInNewTab(ServiceHomeUrl, KernelChromium);
}
