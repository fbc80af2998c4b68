// Keyboard and wheel shortcuts, seen for every widget of the main window before the widget.
#include "browser/engines/browser_tab.h"
#include "browser/engines/domain_kernel.h"
#include "browser/engines/engine.h"
#include "browser/engines/tab_sheet.h"
#include "browser/shell/browser_frame.h"
#include "browser/shell/form_main.h"
#include "browser/shell/page_control.h"
#include "browser/store/config.h"
#include "common/messages.h"

#include <QKeyEvent>
#include <QLineEdit>
#include <QListWidget>
#include <QWheelEvent>

void TFormMain::SwitchToPage(int index)
{
    TPageControl *pages = FrameBrowser1->PageControl1;
    if (index < 1 || index > pages->PageCount() - 2)
        return;
    pages->SetActivePageIndex(index);
    PageControl1Change();
}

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

bool TFormMain::ShortcutKeyDown(const QKeyEvent &key)
{
    const Qt::KeyboardModifiers mods = key.modifiers();
    const bool ctrl = mods & Qt::ControlModifier;
    const bool shift = mods & Qt::ShiftModifier;
    const bool alt = mods & Qt::AltModifier;
    if (alt && !ctrl) {
        switch (key.key()) {
        case Qt::Key_Home: OpenTab(m_config->HomePage, KernelChromium, false); break;
        case Qt::Key_Left: bsSkinSpeedButtonBackClick(); break;
        case Qt::Key_Right: bsSkinSpeedButtonForwardClick(); break;
        case Qt::Key_D:
            FrameBrowser1->setFocus();
            FrameBrowser1->EditUrl->selectAll();
            FrameBrowser1->EditUrl->setFocus();
            break;
        default: break;
        }
        return false;
    }
    if (ctrl && (key.key() == Qt::Key_Tab || key.key() == Qt::Key_Backtab)) {
        NextTab(shift || key.key() == Qt::Key_Backtab ? -1 : 1);
        return true;
    }
    if (key.key() == Qt::Key_Delete && shift && !ctrl) {
        NDeleteCacheClick();
        return true;
    }
    if (key.key() == Qt::Key_F5 && !ctrl) {
        bsSkinSpeedButtonRefreshClick();
        return false;
    }
    if (!ctrl)
        return false;
    switch (key.key()) {
    case Qt::Key_0: NZoomRestoreClick(); break;
    case Qt::Key_Equal:
    case Qt::Key_Plus: NZoomInClick(); break;
    case Qt::Key_Minus:
    case Qt::Key_Underscore: NZoomOutClick(); break;
    case Qt::Key_F: NFindClick(); break;
    case Qt::Key_B: ToggleFavoritesBar(); break;
    case Qt::Key_D: AddCurrentPageToFavorites(); break;
    case Qt::Key_H: OpenHistoryWindow(); break;
    case Qt::Key_M: OpenFavoritesManager(); break;
    case Qt::Key_N: OpenNewWindow(); break;
    case Qt::Key_R: bsSkinSpeedButtonRefreshClick(); break;
    case Qt::Key_T:
        // Ctrl is down for the shortcut itself; these tabs still open in front.
        if (shift)
            ReopenClosedTab();
        else
            OpenTab(ServiceHomeUrl, KernelChromium, false);
        break;
    case Qt::Key_W: PostMessage(this, WM_CLOSE_TAB, FrameBrowser1->PageControl1->ActivePageIndex()); break;
    default: break;
    }
    return false;
}

void TFormMain::ShortcutKeyUp(const QKeyEvent &key)
{
    const bool ctrl = key.modifiers() & Qt::ControlModifier;
    switch (key.key()) {
    case Qt::Key_Escape:
        if (FullScreen)
            ToggleFullScreen();
        bsSkinSpeedButtonStopClick();
        bsSkinListBoxHistory->hide();
        PostMessage(this, WM_STOP_FIND);
        break;
    case Qt::Key_F3: RepeatFind(!(key.modifiers() & Qt::ShiftModifier)); break;
    case Qt::Key_F11: ToggleFullScreen(); break;
    case Qt::Key_F12: NDevelopToolClick(); break;
    default:
        if (ctrl && key.key() >= Qt::Key_1 && key.key() <= Qt::Key_9) {
            const int n = key.key() - Qt::Key_0;
            if (n < FrameBrowser1->PageControl1->PageCount() - 1)
                SwitchToPage(n);
        }
        break;
    }
}

// Ctrl with the wheel zooms, instead of the engine's own zoom.
bool TFormMain::ShortcutWheel(const QWheelEvent &wheel)
{
    if (wheel.modifiers() & Qt::ControlModifier) {
        if (wheel.angleDelta().y() > 0)
            NZoomInClick();
        else if (wheel.angleDelta().y() < 0)
            NZoomOutClick();
        return true;
    }
    if (TEngine *engine = VisibleEngine(CurrentTab()); engine && !engine->View()->hasFocus())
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
    SetLoadState(engine, true);
}

// Home opens the service home page: in place on a blank page, otherwise in a new tab.
void TFormMain::bsSkinSpeedButtonHomeClick()
{
    TBrowserTab *tab = CurrentTab();
    if (!tab)
        return;
    TEngine *engine = VisibleEngine(tab);
    if (engine && engine->Address() == QLatin1String("about:blank"))
        NavigateCurrentTab(ServiceHomeUrl.isEmpty() ? QStringLiteral("about:blank") : ServiceHomeUrl);
    else
        OpenInNewTab(ServiceHomeUrl, KernelChromium);
}
