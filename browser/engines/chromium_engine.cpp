/*
 * Builds a tab's Chromium view on a TChromiumPage of the given profile and passes the page's
 * signals on as the engine's own. The loadStarted and loadFinished handlers track m_loading. Park
 * sets m_parked and loads about:blank. When that load finishes, DiscardIfParked is queued to
 * discard the page, unless a show has cleared m_parked first. The context menu is built fresh on
 * each right click from the page's context data. Navigation and editing commands run in the view,
 * and every other command goes out as ContextCommand with the image address.
 */
#include "browser/engines/chromium_engine.h"

#include "browser/engines/chromium_page.h"

#include <QContextMenuEvent>
#include <QMenu>
#include <QUrl>
#include <QWebEngineContextMenuData>
#include <QWebEngineHistory>
#include <QWebEngineProfile>
#include <QWebEngineSettings>

TChromiumEngine::TChromiumEngine(QWebEngineProfile *profile, QWidget *parent)
    : TEngineView<QWebEngineView>(parent)
{
    auto *page = new TChromiumPage(profile, ScriptDialogs, this);
    setPage(page);
    // Used for pages that declare no charset.
    page->settings()->setDefaultTextEncoding(QStringLiteral("gb2312"));
    connect(this, &QWebEngineView::loadStarted, this, [this] {
        m_loading = true;
        emit LoadingStateChanged(true);
    });
    // A finished load also ends the wait that Park started.
    connect(this, &QWebEngineView::loadFinished, this, [this] {
        m_loading = false;
        emit LoadingStateChanged(false);
        // Not from inside the engine's own report: discarding replaces the page's contents.
        if (m_parked)
            QMetaObject::invokeMethod(this, &TChromiumEngine::DiscardIfParked, Qt::QueuedConnection);
    });
    connect(page, &QWebEnginePage::linkHovered, this, &TChromiumEngine::StatusText);
    connect(page, &TChromiumPage::NavigationStarting, this, &TChromiumEngine::NavigationStarting);
    connect(page, &TChromiumPage::PopupRequested, this, &TChromiumEngine::PopupRequested);
    connect(page, &QWebEnginePage::authenticationRequired, this, &TChromiumEngine::AuthenticationRequired);
    connect(page, &QWebEnginePage::windowCloseRequested, this, &TChromiumEngine::CloseRequested);
}

// The page may report a cancelled load while it is torn down with the view.
TChromiumEngine::~TChromiumEngine()
{
    page()->disconnect(this);
    // Drops every connection from this engine's signals, so no receiver hears from it while it is
    // being destroyed.
    disconnect();
}

TChromiumPage *TChromiumEngine::ChromiumPage() const
{
    return static_cast<TChromiumPage *>(page());
}

void TChromiumEngine::Park()
{
    m_parked = true;
    hide();
    Load(QStringLiteral("about:blank"));
}

void TChromiumEngine::DiscardIfParked()
{
    // Every condition is checked again because between queueing and running the engine may have
    // been shown, started another load or left about:blank.
    if (m_parked && !isVisible() && !m_loading && page()->url() == QUrl(QStringLiteral("about:blank")))
        page()->setLifecycleState(QWebEnginePage::LifecycleState::Discarded);
}

void TChromiumEngine::showEvent(QShowEvent *event)
{
    m_parked = false;
    TEngineView<QWebEngineView>::showEvent(event);
}

QString TChromiumEngine::Address() const
{
    const QUrl current = page()->url();
    // A page that has never loaded has an empty URL, and it is reported as about:blank.
    return current.isEmpty() ? QStringLiteral("about:blank") : current.toString(QUrl::FullyEncoded);
}

QString TChromiumEngine::PageTitle() const
{
    return page()->title();
}

QMenu *TChromiumEngine::CreateContextMenu(const QUrl &imageUrl, bool editable, int editFlags)
{
    auto *menu = new QMenu(this);
    // The menu deletes itself when it closes, so the caller never owns it.
    menu->setAttribute(Qt::WA_DeleteOnClose);
    const QString image = imageUrl.toString(QUrl::FullyEncoded);
    const auto add = [this, menu, image](int command, const QString &caption,
                                         const std::function<void()> &own) {
        QAction *action = menu->addAction(caption);
        action->setData(command);
        connect(action, &QAction::triggered, this, [this, command, image, own] {
            if (own)
                own();
            else
                emit ContextCommand(command, image);
        });
        return action;
    };
    add(CmdBack, QStringLiteral("后退(&B)"), [this] { back(); })->setEnabled(history()->canGoBack());
    add(CmdForward, QStringLiteral("前进(&F)"), [this] { forward(); })->setEnabled(history()->canGoForward());
    menu->addSeparator();
    add(CmdPrint, QStringLiteral("打印(&P)"), nullptr);
    add(CmdViewSource, QStringLiteral("查看网页源代码(&V)"), nullptr);
    menu->addSeparator();
    add(CmdRefresh, QStringLiteral("刷新"), [this] { reload(); });
    add(CmdSelectAll, QStringLiteral("全选"), [this] { triggerPageAction(QWebEnginePage::SelectAll); });
    add(CmdCut, QStringLiteral("剪切"), [this] { triggerPageAction(QWebEnginePage::Cut); });
    add(CmdCopy, QStringLiteral("复制"), [this] { triggerPageAction(QWebEnginePage::Copy); });
    if (editable) {
        // Each edit item is enabled only when its bit is set in editFlags, so flags holding only
        // CanPaste enable Paste and leave Delete, Undo and Redo disabled.
        const auto can = [editFlags](QWebEngineContextMenuData::EditFlag flag) {
            return (editFlags & flag) != 0;
        };
        add(CmdPaste, QStringLiteral("粘贴"), [this] {
            triggerPageAction(QWebEnginePage::Paste);
        })->setEnabled(can(QWebEngineContextMenuData::CanPaste));
        add(CmdDelete, QStringLiteral("删除"), [this] {
            // Delete has no page action, so it is run as an editing command in the page.
            page()->runJavaScript(QStringLiteral("document.execCommand('delete')"));
        })->setEnabled(can(QWebEngineContextMenuData::CanDelete));
        menu->addSeparator();
        add(CmdUndo, QStringLiteral("撤销"), [this] {
            triggerPageAction(QWebEnginePage::Undo);
        })->setEnabled(can(QWebEngineContextMenuData::CanUndo));
        add(CmdRedo, QStringLiteral("重做"), [this] {
            triggerPageAction(QWebEnginePage::Redo);
        })->setEnabled(can(QWebEngineContextMenuData::CanRedo));
    }
    menu->addSeparator();
    add(CmdAddFavorite, QStringLiteral("添加到收藏夹"), nullptr);
    add(CmdSavePage, QStringLiteral("网页另存为"), nullptr);
    // The image items appear only when the click was on an image.
    if (!imageUrl.isEmpty()) {
        menu->addSeparator();
        add(CmdSaveImage, QStringLiteral("图片另存为..."), nullptr);
        add(CmdCopyImageAddress, QStringLiteral("复制图片地址"), nullptr);
        add(CmdOpenImageInNewTab, QStringLiteral("在新标签中打开图片"), nullptr);
    }
    menu->addSeparator();
    add(CmdInspect, QStringLiteral("审查元素"), nullptr);
    return menu;
}

void TChromiumEngine::contextMenuEvent(QContextMenuEvent *event)
{
    const QWebEngineContextMenuData &data = page()->contextMenuData();
    const bool image = data.isValid() && data.mediaType() == QWebEngineContextMenuData::MediaTypeImage;
    const bool editable = data.isValid() && data.isContentEditable();
    // Edit flags matter only for editable content and are passed as 0 otherwise.
    CreateContextMenu(image ? data.mediaUrl() : QUrl(), editable, editable ? int(data.editFlags()) : 0)
        ->popup(event->globalPos());
}
