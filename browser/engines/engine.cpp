/*
 * Helpers shared by both engines: the Chinese captions of the right-click commands, the conversion
 * of a typed address into a URL, and the step that loads a page once the user goes past an
 * unsafe-site warning.
 */
#include "browser/engines/engine.h"

#include <QUrl>

QString ContextCommandCaption(TContextCommand command)
{
    switch (command) {
    case CmdRefresh: return QStringLiteral("刷新");
    case CmdSelectAll: return QStringLiteral("全选");
    case CmdAddFavorite: return QStringLiteral("添加到收藏夹");
    case CmdSavePage: return QStringLiteral("网页另存为");
    case CmdCut: return QStringLiteral("剪切");
    case CmdCopy: return QStringLiteral("复制");
    case CmdSaveImage: return QStringLiteral("图片另存为...");
    case CmdCopyImageAddress: return QStringLiteral("复制图片地址");
    case CmdOpenImageInNewTab: return QStringLiteral("在新标签页中打开图片");
    case CmdInspect: return QStringLiteral("审查元素");
    case CmdBack: return QStringLiteral("后退(&B)");
    case CmdForward: return QStringLiteral("前进(&F)");
    case CmdPrint: return QStringLiteral("打印(&P)");
    case CmdViewSource: return QStringLiteral("查看网页源代码(&V)");
    case CmdPaste: return QStringLiteral("粘贴");
    case CmdDelete: return QStringLiteral("删除");
    case CmdUndo: return QStringLiteral("撤销");
    case CmdRedo: return QStringLiteral("重做");
    case CmdOpenLinkInNewTab: return QStringLiteral("在新标签页中打开");
    case CmdCopyLinkAddress: return QStringLiteral("复制链接地址");
    }
    // Reached only for a value outside the enumeration, which gets an empty caption.
    return QString();
}

QUrl AddressToUrl(const QString &address)
{
    // QUrl::fromUserInput takes text without a scheme as an http address and a local path as a
    // file URL.
    return QUrl::fromUserInput(address.trimmed());
}

void TEngine::GoOnDespiteWarning(const QUrl &url)
{
    // The callback is optional; the page still loads when it is unset.
    if (VisitedDespiteWarning)
        VisitedDespiteWarning(url);
    // The fully encoded form is passed so that Load receives text that parses back to the same
    // URL.
    Load(url.toString(QUrl::FullyEncoded));
}
