/*
 * Builds the browser frame by hand: every control is created with its form name, and the tab-row
 * pieces get fixed sizes and absolute positions, while the two toolbar rows use layouts inside
 * TopPanel. resizeEvent then places the tab strip, the page stack and TopPanel, and sets their
 * stacking order. Buttons that show a picture remember it in a dynamic property, and InkControls
 * reads that property to redraw them in a skin's colours. IsInDragStrip tells which part of the
 * top strip moves the window.
 */
#include "browser/shell/browser_frame.h"

#include "browser/shell/icons.h"
#include "browser/shell/page_control.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QResizeEvent>
#include <QStackedWidget>
#include <QToolButton>
#include <QVBoxLayout>

namespace
{

// The picture a button shows, kept so that a skin can redraw it in its own ink.
const char *const kIconProperty = "lumettaIcon";

// No focus policy, so clicking a button leaves keyboard focus in the page or the address box. The
// picture's enum value is stored only when an icon is shown, which is what InkControls later looks
// for.
QToolButton *makeButton(QWidget *parent, const char *name, const QString &text, const QString &hint,
                        TIcon icon, bool withIcon = true)
{
    auto *button = new QToolButton(parent);
    button->setObjectName(QLatin1String(name));
    button->setAutoRaise(true);
    button->setFocusPolicy(Qt::NoFocus);
    button->setToolTip(hint);
    if (withIcon) {
        button->setIcon(IconPixmap(icon));
        button->setIconSize(IconPixmap(icon).size());
        button->setProperty(kIconProperty, int(icon));
    }
    if (!text.isEmpty()) {
        button->setText(text);
        button->setToolButtonStyle(withIcon ? Qt::ToolButtonTextBesideIcon : Qt::ToolButtonTextOnly);
    }
    return button;
}

// The icon argument is ignored because withIcon is false, so text buttons carry no picture
// property and InkControls skips them.
QToolButton *makeTextButton(QWidget *parent, const char *name, const QString &text)
{
    return makeButton(parent, name, text, QString(), TIcon::Menu, false);
}

// Pictures are labels, not buttons, so InkControls never recolours them; they keep the pixmap they
// were given here.
QLabel *makePicture(QWidget *parent, const char *name, TIcon icon, const QString &hint = QString())
{
    auto *label = new QLabel(parent);
    label->setObjectName(QLatin1String(name));
    label->setPixmap(IconPixmap(icon));
    label->setFixedSize(20, 20);
    label->setAlignment(Qt::AlignCenter);
    label->setToolTip(hint);
    return label;
}

} // namespace

TFrameBrowser::TFrameBrowser(QWidget *parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("FrameBrowser1"));
    // A plain QWidget paints a style-sheet background only with this attribute.
    setAttribute(Qt::WA_StyledBackground);

    Pages = new QStackedWidget(this);
    Pages->setObjectName(QStringLiteral("Pages"));

    BuildTabRow();
    BuildTopPanel();
}

void TFrameBrowser::BuildTabRow()
{
    // Pages must exist before this call, because the tab strip is handed the stack it switches.
    PageControl1 = new TPageControl(this, Pages);

    ImageLogo = new QLabel(this);
    ImageLogo->setObjectName(QStringLiteral("ImageLogo"));
    ImageLogo->setPixmap(IconPixmap(TIcon::Logo));
    // The 48-pixel logo is taller than the 30-pixel tab row and hangs over TopPanel. TopPanel's
    // left margin of 58 leaves room for it, since 4 + 48 = 52.
    ImageLogo->setGeometry(4, 3, 48, 48);

    PanelNewTab = new QWidget(this);
    PanelNewTab->setObjectName(QStringLiteral("PanelNewTab"));
    PanelNewTab->resize(20, 20);
    bsSkinSpeedButtonNewTab = makeButton(PanelNewTab, "bsSkinSpeedButtonNewTab", QString(),
                                         QStringLiteral("新建标签"), TIcon::NewTab);
    bsSkinSpeedButtonNewTab->setGeometry(0, 0, 20, 20);

    bsSkinPanelControlBox = new QWidget(this);
    bsSkinPanelControlBox->setObjectName(QStringLiteral("bsSkinPanelControlBox"));
    auto *box = new QHBoxLayout(bsSkinPanelControlBox);
    box->setContentsMargins(0, 0, 4, 0);
    box->setSpacing(0);
    bsSkinSpeedButtonSkin = makeButton(bsSkinPanelControlBox, "bsSkinSpeedButtonSkin", QString(),
                                       QStringLiteral("换肤"), TIcon::Skin);
    bsSkinSpeedButtonMin = makeButton(bsSkinPanelControlBox, "bsSkinSpeedButtonMin", QString(),
                                      QStringLiteral("最小化"), TIcon::Minimize);
    bsSkinSpeedButtonMax = makeButton(bsSkinPanelControlBox, "bsSkinSpeedButtonMax", QString(),
                                      QStringLiteral("最大化"), TIcon::Maximize);
    bsSkinSpeedButtonRestore = makeButton(bsSkinPanelControlBox, "bsSkinSpeedButtonRestore", QString(),
                                          QStringLiteral("还原"), TIcon::Restore);
    bsSkinSpeedButtonClose = makeButton(bsSkinPanelControlBox, "bsSkinSpeedButtonClose", QString(),
                                        QStringLiteral("关闭"), TIcon::Close);
    for (QToolButton *b : {bsSkinSpeedButtonSkin, bsSkinSpeedButtonMin, bsSkinSpeedButtonMax,
                           bsSkinSpeedButtonRestore, bsSkinSpeedButtonClose}) {
        b->setFixedSize(24, 24);
        box->addWidget(b);
    }
    // Five 24-pixel buttons plus the layout's right margin of 4 give 124; resizeEvent uses this
    // width to pin the box to the right edge.
    bsSkinPanelControlBox->resize(5 * 24 + 4, 24);
}

void TFrameBrowser::BuildTopPanel()
{
    TopPanel = new QWidget(this);
    TopPanel->setObjectName(QStringLiteral("TopPanel"));
    TopPanel->setAttribute(Qt::WA_StyledBackground);
    auto *rows = new QVBoxLayout(TopPanel);
    // A left margin of 58 keeps both rows clear of the logo that overlaps this panel.
    rows->setContentsMargins(58, 3, 6, 3);
    rows->setSpacing(4);

    // Toolbar row.
    auto *toolbar = new QHBoxLayout;
    toolbar->setSpacing(2);
    bsSkinSpeedButtonBack =
        makeButton(TopPanel, "bsSkinSpeedButtonBack", QString(), QStringLiteral("后退"), TIcon::Back);
    bsSkinSpeedButtonForward =
        makeButton(TopPanel, "bsSkinSpeedButtonForward", QString(), QStringLiteral("前进"), TIcon::Forward);
    bsSkinSpeedButtonRefresh =
        makeButton(TopPanel, "bsSkinSpeedButtonRefresh", QString(), QStringLiteral("刷新"), TIcon::Refresh);
    bsSkinSpeedButtonStop =
        makeButton(TopPanel, "bsSkinSpeedButtonStop", QString(), QStringLiteral("停止"), TIcon::Stop);
    // Starts hidden; Refresh shows in its place in the same row.
    bsSkinSpeedButtonStop->hide();
    bsSkinSpeedButtonHome =
        makeButton(TopPanel, "bsSkinSpeedButtonHome", QString(), QStringLiteral("主页"), TIcon::Home);
    for (QToolButton *b : {bsSkinSpeedButtonBack, bsSkinSpeedButtonForward, bsSkinSpeedButtonRefresh,
                           bsSkinSpeedButtonStop, bsSkinSpeedButtonHome}) {
        b->setFixedSize(28, 25);
        toolbar->addWidget(b);
    }

    bsSkinPanelDangerWebsite = new QLabel(QStringLiteral("危险网站"), TopPanel);
    bsSkinPanelDangerWebsite->setObjectName(QStringLiteral("bsSkinPanelDangerWebsite"));
    bsSkinPanelDangerWebsite->setFixedSize(61, 25);
    bsSkinPanelDangerWebsite->setStyleSheet(
        QStringLiteral("background:#FEE5E5; border:1px solid #F7BABA; color:maroon; font-size:12px;"));
    // The static_cast is exact: the field is typed QWidget, but it was just created as a QLabel.
    static_cast<QLabel *>(bsSkinPanelDangerWebsite)->setAlignment(Qt::AlignCenter);
    bsSkinPanelDangerWebsite->hide();
    toolbar->addWidget(bsSkinPanelDangerWebsite);
    bsSkinPanelSafe = new QWidget(TopPanel);
    bsSkinPanelSafe->setObjectName(QStringLiteral("bsSkinPanelSafe"));
    bsSkinPanelSafe->setFixedHeight(25);
    bsSkinPanelSafe->hide();
    toolbar->addWidget(bsSkinPanelSafe);

    PanelUrl = new QWidget(TopPanel);
    PanelUrl->setObjectName(QStringLiteral("PanelUrl"));
    PanelUrl->setAttribute(Qt::WA_StyledBackground);
    PanelUrl->setFixedHeight(25);
    auto *url = new QHBoxLayout(PanelUrl);
    url->setContentsMargins(3, 0, 3, 0);
    url->setSpacing(2);
    ImageUrl = makePicture(PanelUrl, "ImageUrl", TIcon::Globe);
    EditUrl = new QLineEdit(PanelUrl);
    EditUrl->setObjectName(QStringLiteral("EditUrl"));
    ImageSafe = makePicture(PanelUrl, "ImageSafe", TIcon::Safe);
    ImageSafe->hide();
    ImageFavAdd = makePicture(PanelUrl, "ImageFavAdd", TIcon::Star, QStringLiteral("添加到收藏夹"));
    ImageKernel = makePicture(PanelUrl, "ImageKernel", TIcon::KernelChrome, QStringLiteral("Chrome内核"));
    ImageKernel->setCursor(Qt::PointingHandCursor);
    for (QWidget *w : {static_cast<QWidget *>(ImageUrl), static_cast<QWidget *>(EditUrl),
                       static_cast<QWidget *>(ImageSafe), static_cast<QWidget *>(ImageFavAdd),
                       static_cast<QWidget *>(ImageKernel)})
        url->addWidget(w);
    // Stretch 1 makes the address panel take all spare width; the search panel stays at 200.
    toolbar->addWidget(PanelUrl, 1);
    bsSkinSpeedButtonOpenUrl =
        makeButton(TopPanel, "bsSkinSpeedButtonOpenUrl", QString(), QStringLiteral("转到"), TIcon::Go);
    bsSkinSpeedButtonOpenUrl->setFixedSize(25, 25);
    toolbar->addWidget(bsSkinSpeedButtonOpenUrl);

    PanelSearch = new QWidget(TopPanel);
    PanelSearch->setObjectName(QStringLiteral("PanelSearch"));
    PanelSearch->setAttribute(Qt::WA_StyledBackground);
    PanelSearch->setFixedSize(200, 25);
    auto *search = new QHBoxLayout(PanelSearch);
    search->setContentsMargins(3, 0, 1, 0);
    search->setSpacing(2);
    ImageSearch = makePicture(PanelSearch, "ImageSearch", TIcon::Globe);
    ImageSearch->setCursor(Qt::PointingHandCursor);
    EditSearch = new QLineEdit(PanelSearch);
    EditSearch->setObjectName(QStringLiteral("EditSearch"));
    BitmapButtonSearch = makeTextButton(PanelSearch, "BitmapButtonSearch", QStringLiteral("搜索"));
    BitmapButtonSearch->setFixedHeight(23);
    search->addWidget(ImageSearch);
    search->addWidget(EditSearch, 1);
    search->addWidget(BitmapButtonSearch);
    toolbar->addWidget(PanelSearch);

    bsSkinSpeedButtonManageSoftware =
        makeTextButton(TopPanel, "bsSkinSpeedButtonManageSoftware", QStringLiteral("软件市场"));
    bsSkinSpeedButtonMenu =
        makeButton(TopPanel, "bsSkinSpeedButtonMenu", QString(), QStringLiteral("菜单"), TIcon::Menu);
    bsSkinSpeedButtonMenu->setFixedSize(28, 25);
    toolbar->addWidget(bsSkinSpeedButtonManageSoftware);
    toolbar->addWidget(bsSkinSpeedButtonMenu);
    rows->addLayout(toolbar);

    // Extension row.
    auto *extension = new QHBoxLayout;
    extension->setSpacing(2);
    SpeedButtonFav = makeTextButton(TopPanel, "SpeedButtonFav", QStringLiteral("收藏"));
    extension->addWidget(SpeedButtonFav);
    bsSkinPanelFav = new QWidget(TopPanel);
    bsSkinPanelFav->setObjectName(QStringLiteral("bsSkinPanelFav"));
    // The favorites panel stretches, so the feature buttons after it are pushed to the right end.
    extension->addWidget(bsSkinPanelFav, 1);
    SpeedButtonNetBank = makeTextButton(TopPanel, "SpeedButtonNetBank", QStringLiteral("网银"));
    SpeedButtonCalc = makeTextButton(TopPanel, "SpeedButtonCalc", QStringLiteral("计算"));
    SpeedButtonCourier = makeTextButton(TopPanel, "SpeedButtonCourier", QStringLiteral("快递"));
    SpeedButtonTranslate = makeTextButton(TopPanel, "SpeedButtonTranslate", QStringLiteral("翻译"));
    SpeedButtonGame = makeTextButton(TopPanel, "SpeedButtonGame", QStringLiteral("游戏"));
    SpeedButtonScreenshot = makeTextButton(TopPanel, "SpeedButtonScreenshot", QStringLiteral("截图"));
    SpeedButtonWrite = makeTextButton(TopPanel, "SpeedButtonWrite", QStringLiteral("手写"));
    SpeedButtonWrite->hide();
    for (QToolButton *b : {SpeedButtonNetBank, SpeedButtonCalc, SpeedButtonCourier, SpeedButtonTranslate,
                           SpeedButtonGame, SpeedButtonScreenshot, SpeedButtonWrite})
        extension->addWidget(b);
    rows->addLayout(extension);
}

bool TFrameBrowser::IsInDragStrip(const QPoint &framePos) const
{
    // geometry().right() is x + width - 1. With the new-tab panel at x = 80 and 20 wide (right =
    // 99) and a frame 1000 wide, presses at x 123..880 and y 0..29 count; the last 120 pixels are
    // left to the window buttons.
    const int left = PanelNewTab->geometry().right() + 24;
    return framePos.y() >= 0 && framePos.y() < TabRowHeight && framePos.x() >= left &&
           framePos.x() <= width() - 120;
}

void TFrameBrowser::InkControls(const QColor &frameInk, const QColor &panelInk)
{
    // Buttons without the icon property (the text-only ones) are left as they are.
    for (QToolButton *button : findChildren<QToolButton *>()) {
        const QVariant icon = button->property(kIconProperty);
        if (!icon.isValid())
            continue;
        QColor ink = frameInk;
        // The address and search panels sit inside TopPanel, so they are tested first; otherwise
        // their buttons would take the panel ink.
        if (PanelUrl->isAncestorOf(button) || PanelSearch->isAncestorOf(button))
            ink = DefaultIconInk();
        else if (TopPanel->isAncestorOf(button))
            ink = panelInk;
        button->setIcon(IconPixmap(TIcon(icon.toInt()), ink));
    }
}

void TFrameBrowser::resizeEvent(QResizeEvent *event)
{
    // Pages start one pixel below the tab row and run to the bottom. For a 600-pixel-high frame: y
    // = 31 and height 569, clamped at 0 for tiny frames. TopPanel is laid over their first 65
    // pixels.
    QWidget::resizeEvent(event);
    const int w = event->size().width();
    const int h = event->size().height();
    PageControl1->setGeometry(0, 0, w, TabRowHeight);
    Pages->setGeometry(0, TabRowHeight + 1, w, qMax(0, h - TabRowHeight - 1));
    TopPanel->setGeometry(0, TabRowHeight, w, TopPanelHeight);
    bsSkinPanelControlBox->move(w - bsSkinPanelControlBox->width(), 2);
    // Each raise puts a widget above those raised before it. TopPanel goes over the pages, and the
    // full-width tab strip goes over it. The logo, the new-tab panel and the window buttons must
    // come after the tab strip, or it would cover them.
    TopPanel->raise();
    PageControl1->raise();
    ImageLogo->raise();
    PanelNewTab->raise();
    bsSkinPanelControlBox->raise();
}
