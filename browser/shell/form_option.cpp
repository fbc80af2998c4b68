/*
 * Builds the options page: a fixed left column of section buttons that switch a stacked widget of
 * three pages, with a control for each setting on the basic and download pages. Each editable
 * control gets a write callback in m_leave, and eventFilter runs it when that control loses focus.
 * The callback stores the value in a TConfig field and calls WriteSetting with a numeric key;
 * LeaveFocusedControl runs the same callback on demand. The same filter highlights the section
 * button under the pointer and keeps the page sized to its parent. ShortcutOf and QtKeyOf convert
 * the boss key between Qt key combinations and the 16-bit form kept in the settings.
 */
#include "browser/shell/form_option.h"

#include "browser/store/config.h"
#include "common/global.h"
#include "common/message_box.h"
#include "common/messages.h"

#include <QApplication>
#include <QCheckBox>
#include <QFormLayout>
#include <QGraphicsDropShadowEffect>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QKeySequenceEdit>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QResizeEvent>
#include <QScrollArea>
#include <QScrollBar>
#include <QStackedWidget>
#include <QVBoxLayout>

#include <algorithm>
#include <iterator>

namespace
{
constexpr int kLeftWidth = 150;
// Modifier bits sit above the key code, which stays in the low byte; QtKeyOf reads the key back
// with a 0xFF mask.
constexpr quint16 kShift = 0x2000, kCtrl = 0x4000, kAlt = 0x8000;

// The order is the page index: it must match the order in which the constructor adds the pages and
// the tag that ShowSection receives.
const char *const kSections[] = {"基本设置", "下载设置", "快捷键设置"};

// A row whose second entry is nullptr becomes a bold group heading in BuildShortcutPage; other
// rows pair a description with the key text. The texts are only displayed.
const char *const kShortcutList[][2] = {
    {"浏览类", nullptr},
    {"弹出地址栏下拉列表", "F4"},
    {"刷新（重新载入）", "Ctrl + R"},
    {"刷新（重新载入）", "F5"},
    {"停止", "Esc"},
    {"全屏显示", "F11"},
    {"开发人员选项", "F12"},
    {"查找", "Ctrl + F"},
    {"页面放大", "Ctrl + +"},
    {"页面缩小", "Ctrl + -"},
    {"恢复页面到100%", "Ctrl + 0"},
    {"选中地址栏", "Alt + D"},
    {"后退", "Alt + ←"},
    {"前进", "Alt + →"},
    {"新建主页标签", "Alt + Home"},
    {"标签类", nullptr},
    {"打开新窗口", "Ctrl + N"},
    {"新建标签", "Ctrl + T"},
    {"关闭当前标签", "Ctrl + W"},
    {"切换到下一标签", "Ctrl + Tab"},
    {"切换到上一标签", "Ctrl + Shift + Tab"},
    {"切换到指定标签", "Ctrl + 标签索引（0~9）"},
    {"工具类", nullptr},
    {"添加收藏", "Ctrl + D"},
    {"显示/隐藏收藏栏", "Ctrl + B"},
    {"整理收藏夹", "Ctrl + M"},
    {"浏览历史管理", "Ctrl + H"},
    {"清除上网痕迹", "Ctrl + Shift + Delete"},
    {"打开最后关闭标签页", "Ctrl + Shift + T"},
    {"翻译", "Alt + T"},
};

} // namespace

// config is held by reference, and the write callbacks bind references to its fields, so it must
// outlive the form.
TFormOption::TFormOption(QObject *mainWindow, const QString &serviceHomeUrl, TConfig &config, QWidget *parent)
    : QWidget(parent), m_mainWindow(mainWindow), m_serviceHomeUrl(serviceHomeUrl), m_config(config)
{
    setObjectName(QStringLiteral("TFormOption"));
    setWindowTitle(QStringLiteral("选项设置"));
    // A plain QWidget subclass paints a style-sheet background only with this attribute set.
    setAttribute(Qt::WA_StyledBackground);

    auto *left = new QWidget(this);
    left->setObjectName(QStringLiteral("bsSkinPanelLeft"));
    left->setFixedWidth(kLeftWidth);
    auto *sections = new QVBoxLayout(left);
    sections->setContentsMargins(10, 20, 10, 10);
    // This top button names the current section; ShowSection rewrites its text, so it starts with
    // the first section's name.
    bsSkinButtonSel = new QPushButton(QString::fromUtf8(kSections[0]), left);
    bsSkinButtonSel->setObjectName(QStringLiteral("bsSkinButtonSel"));
    sections->addWidget(bsSkinButtonSel);
    // tag is the shared index into kSections, m_sectionLabels and the stacked pages.
    for (int tag = 0; tag < 3; ++tag) {
        auto *label = new QPushButton(QString::fromUtf8(kSections[tag]), left);
        label->setFlat(true);
        // With NoFocus, clicking a section leaves the keyboard focus where it was, so the click
        // itself causes no FocusOut write.
        label->setFocusPolicy(Qt::NoFocus);
        // The filter gives these buttons the Enter and Leave highlight.
        label->installEventFilter(this);
        connect(label, &QPushButton::clicked, this, [this, tag] { ShowSection(tag); });
        m_sectionLabels[tag] = label;
        sections->addWidget(label);
    }
    sections->addStretch();

    bsSkinPageControl1 = new QStackedWidget(this);
    bsSkinPageControl1->addWidget(BuildBasicPage());
    bsSkinPageControl1->addWidget(BuildDownloadPage());
    bsSkinPageControl1->addWidget(BuildShortcutPage());

    auto *row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 0, 0);
    row->addWidget(left);
    row->addWidget(bsSkinPageControl1, 1);
    // The form starts on the basic page with its name in bsSkinButtonSel.
    ShowSection(0);
    // The parent's Resize events reach eventFilter, which keeps this widget fitted inside it.
    if (parent)
        parent->installEventFilter(this);
}

// The page has no parent here; addWidget on the stacked widget takes ownership. The callbacks are
// registered only after all of the page's controls exist.
QWidget *TFormOption::BuildBasicPage()
{
    auto *page = new QWidget;
    auto *column = new QVBoxLayout(page);

    auto *start = new QGroupBox(QStringLiteral("启动时打开"), page);
    bsSkinCheckRadioBoxOpenExitPage = new QRadioButton(QStringLiteral("上次退出时未关闭的页面"), start);
    bsSkinCheckRadioBoxOpenHome = new QRadioButton(QStringLiteral("主页"), start);
    // This text is only until FormShow fills the real home page in.
    bsSkinEditHome = new QLineEdit(QStringLiteral("about:blank"), start);
    auto *startLayout = new QVBoxLayout(start);
    startLayout->addWidget(bsSkinCheckRadioBoxOpenExitPage);
    auto *home = new QHBoxLayout;
    home->addWidget(bsSkinCheckRadioBoxOpenHome);
    home->addWidget(bsSkinEditHome, 1);
    startLayout->addLayout(home);
    column->addWidget(start);

    auto *ads = new QGroupBox(QStringLiteral("过滤广告"), page);
    bsSkinCheckRadioBoxFilterPopupWin = new QCheckBox(QStringLiteral("过滤弹出窗口"), ads);
    (new QVBoxLayout(ads))->addWidget(bsSkinCheckRadioBoxFilterPopupWin);
    column->addWidget(ads);

    auto *boss = new QGroupBox(QStringLiteral("老板键"), page);
    bsSkinCheckRadioBoxEnableBossKey = new QCheckBox(QStringLiteral("启用老板键"), boss);
    HotKeyBossKey = new QKeySequenceEdit(boss);
    HotKeyBossKey->setObjectName(QStringLiteral("HotKeyBossKey"));
    auto *bossLayout = new QVBoxLayout(boss);
    bossLayout->addWidget(bsSkinCheckRadioBoxEnableBossKey);
    auto *keyRow = new QHBoxLayout;
    keyRow->addWidget(HotKeyBossKey);
    keyRow->addWidget(new QLabel(QStringLiteral("例如：Alt + X"), boss));
    bossLayout->addLayout(keyRow);
    bossLayout->addWidget(new QLabel(QStringLiteral("按下Backspace可以清除老板键设置"), boss));
    column->addWidget(boss);

    auto *browser = new QGroupBox(QStringLiteral("默认浏览器"), page);
    bsSkinCheckRadioBoxDefaultBrowserCheck = new QCheckBox(QStringLiteral("检测是否默认浏览器"), browser);
    (new QVBoxLayout(browser))->addWidget(bsSkinCheckRadioBoxDefaultBrowserCheck);
    column->addWidget(browser);
    column->addStretch();

    // Key 2 stores 0 for the last session's pages and 1 for the home page, matching FormShow's
    // StartPage checks.
    WriteChoiceOnLeave(bsSkinCheckRadioBoxOpenExitPage, bsSkinCheckRadioBoxOpenHome, m_config.StartPage, 2);
    OnLeave(bsSkinEditHome, [this] {
        // The trimmed text goes back into the edit so it shows exactly what is stored.
        bsSkinEditHome->setText(bsSkinEditHome->text().trimmed());
        m_config.HomePage = bsSkinEditHome->text();
        m_config.WriteSetting(3, m_config.HomePage);
    });
    WriteFlagOnLeave(bsSkinCheckRadioBoxFilterPopupWin, m_config.FilterPopups, 4);
    WriteFlagOnLeave(bsSkinCheckRadioBoxEnableBossKey, m_config.BossKeyEnabled, 5);
    OnLeave(HotKeyBossKey, [this] {
        const QKeySequence keys = HotKeyBossKey->keySequence();
        // Only the first key of the sequence counts; an empty sequence gives 0.
        const int combination = keys.isEmpty() ? 0 : keys[0];
        m_config.BossKey =
            (combination & ~Qt::KeyboardModifierMask) == Qt::Key_Backspace ? 0 : ShortcutOf(combination);
        if (m_config.BossKey == 0)
            HotKeyBossKey->clear();
        m_config.WriteSetting(6, QString::number(m_config.BossKey));
        // The message is posted after WriteSetting, so the new BossKey is already in the config.
        PostMessage(m_mainWindow, WM_REGISTER_BOSS_KEY);
    });
    WriteFlagOnLeave(bsSkinCheckRadioBoxDefaultBrowserCheck, m_config.CheckDefaultBrowser, 13);
    return page;
}

QWidget *TFormOption::BuildDownloadPage()
{
    auto *page = new QWidget;
    auto *column = new QVBoxLayout(page);
    auto *where = new QGroupBox(QStringLiteral("下载内容保存位置"), page);
    bsSkinCheckRadioBoxLastTimePath = new QRadioButton(QStringLiteral("使用上次下载目录"), where);
    bsSkinCheckRadioBoxSavePath = new QRadioButton(QStringLiteral("设置保存目录"), where);
    bsSkinEditDownloadPath = new QLineEdit(where);
    // Read-only: the path changes only through the change button.
    bsSkinEditDownloadPath->setReadOnly(true);
    bsSkinButtonSetDownloadPath = new QPushButton(QStringLiteral("更改..."), where);
    auto *whereLayout = new QVBoxLayout(where);
    whereLayout->addWidget(bsSkinCheckRadioBoxLastTimePath);
    whereLayout->addWidget(bsSkinCheckRadioBoxSavePath);
    auto *folder = new QHBoxLayout;
    folder->addWidget(bsSkinEditDownloadPath, 1);
    folder->addWidget(bsSkinButtonSetDownloadPath);
    whereLayout->addLayout(folder);
    column->addWidget(where);
    bsSkinCheckRadioBoxDownloadPlaySound = new QCheckBox(QStringLiteral("任务下载完后播放提示音"), page);
    bsSkinCheckRadioBoxDownloadDelPrompt =
        new QCheckBox(QStringLiteral("删除下载任务时，显示删除确认提示"), page);
    column->addWidget(bsSkinCheckRadioBoxDownloadPlaySound);
    column->addWidget(bsSkinCheckRadioBoxDownloadDelPrompt);
    column->addStretch();

    WriteChoiceOnLeave(bsSkinCheckRadioBoxLastTimePath, bsSkinCheckRadioBoxSavePath,
                       m_config.DownloadFolderMode, 7);
    connect(bsSkinButtonSetDownloadPath, &QPushButton::clicked, this, [this] {
        const QString folder = BrowseForFolder(this, bsSkinEditDownloadPath->text());
        // An empty result leaves both the edit and the setting as they were.
        if (folder.isEmpty())
            return;
        bsSkinEditDownloadPath->setText(folder);
        m_config.DownloadSaveFolder = folder;
        m_config.WriteSetting(8, folder);
    });
    WriteFlagOnLeave(bsSkinCheckRadioBoxDownloadPlaySound, m_config.PlayFinishSound, 9);
    WriteFlagOnLeave(bsSkinCheckRadioBoxDownloadDelPrompt, m_config.ConfirmDownloadDelete, 10);
    return page;
}

QWidget *TFormOption::BuildShortcutPage()
{
    auto *page = new QWidget;
    auto *column = new QVBoxLayout(page);
    bsSkinCheckRadioBoxHotKeyDisable = new QCheckBox(QStringLiteral("禁用所有快捷键"), page);
    column->addWidget(bsSkinCheckRadioBoxHotKeyDisable);
    // m_shortcutList is kept so ScrollShortcutList can reach its scroll bar.
    auto *scroll = m_shortcutList = new QScrollArea(page);
    scroll->setObjectName(QStringLiteral("ScrollBoxShortcuts"));
    scroll->setWidgetResizable(true);
    auto *list = new QWidget;
    auto *rows = new QFormLayout(list);
    for (const auto &entry : kShortcutList) {
        if (!entry[1]) {
            auto *group = new QLabel(QString::fromUtf8(entry[0]), list);
            QFont bold = group->font();
            bold.setBold(true);
            group->setFont(bold);
            rows->addRow(group);
        } else {
            rows->addRow(QString::fromUtf8(entry[0]), new QLabel(QString::fromUtf8(entry[1]), list));
        }
    }
    // setWidgetResizable lets the list widget take the scroll area's width, growing past its
    // height only when the rows need it.
    scroll->setWidget(list);
    column->addWidget(scroll, 1);
    WriteFlagOnLeave(bsSkinCheckRadioBoxHotKeyDisable, m_config.DisableShortcuts, 11);
    return page;
}

void TFormOption::OnLeave(QWidget *control, std::function<void()> write)
{
    // FocusOut reaches eventFilter only for objects that have this filter installed.
    control->installEventFilter(this);
    // The map holds one callback per control; registering a control again replaces its callback.
    m_leave[control] = std::move(write);
}

void TFormOption::WriteFlagOnLeave(QCheckBox *box, bool &field, int key)
{
    // field is captured by reference and written on every focus loss, even when the check state
    // has not changed.
    OnLeave(box, [this, box, &field, key] {
        field = box->isChecked();
        m_config.WriteSetting(key, field ? QStringLiteral("1") : QStringLiteral("0"));
    });
}

// Two radio buttons of a 0/1 setting: leaving either writes the choice the pair shows.
void TFormOption::WriteChoiceOnLeave(QRadioButton *zero, QRadioButton *one, quint8 &field, int key)
{
    // Each radio button gets its own callback, because either one may be the control that loses
    // focus.
    for (QRadioButton *radio : {zero, one}) {
        const quint8 value = radio == one ? 1 : 0;
        OnLeave(radio, [this, radio, value, &field, key] {
            // Leaving `one` while it is checked stores 1; leaving it unchecked stores 1 - 1 = 0,
            // the choice shown by `zero`. For `zero`, checked gives 0 and unchecked gives 1.
            field = radio->isChecked() ? value : 1 - value;
            m_config.WriteSetting(key, QString::number(field));
        });
    }
}

void TFormOption::LeaveFocusedControl()
{
    // A focused widget that is not in the map, or no focused widget at all, finds nothing, and
    // nothing is written.
    const auto leave = m_leave.find(QApplication::focusWidget());
    if (leave != m_leave.end())
        leave->second();
}

void TFormOption::ShowSection(int tag)
{
    // tag must be 0 to 2, because it indexes kSections directly.
    bsSkinPageControl1->setCurrentIndex(tag);
    bsSkinButtonSel->setText(QString::fromUtf8(kSections[tag]));
}

void TFormOption::ScrollShortcutList(int units)
{
    QScrollBar *bar = m_shortcutList->verticalScrollBar();
    // QScrollBar::setValue clamps to the bar's range: from 10, a step of -30 stops at the minimum,
    // 0.
    bar->setValue(bar->value() + units);
}

// Only the section under the pointer carries the highlight; none while the pointer is elsewhere.
void TFormOption::HighlightSection(QWidget *label)
{
    // Passing nullptr matches no section, so every highlight is removed.
    for (QWidget *section : m_sectionLabels) {
        if (section != label) {
            section->setGraphicsEffect(nullptr);
        } else if (!section->graphicsEffect()) {
            auto *shadow = new QGraphicsDropShadowEffect(section);
            shadow->setBlurRadius(12);
            shadow->setOffset(0);
            shadow->setColor(Qt::white);
            section->setGraphicsEffect(shadow);
        }
    }
}

// Filling the controls writes nothing, because writes happen only on focus loss. An empty HomePage
// shows the service home URL, and an empty download folder shows DownloadFolder.
void TFormOption::FormShow()
{
    bsSkinCheckRadioBoxOpenExitPage->setChecked(m_config.StartPage == 0);
    bsSkinCheckRadioBoxOpenHome->setChecked(m_config.StartPage == 1);
    bsSkinEditHome->setText(m_config.HomePage.isEmpty() ? m_serviceHomeUrl : m_config.HomePage);
    bsSkinCheckRadioBoxFilterPopupWin->setChecked(m_config.FilterPopups);
    bsSkinCheckRadioBoxEnableBossKey->setChecked(m_config.BossKeyEnabled);
    // A stored 0 maps to key 0, which gives an empty sequence.
    HotKeyBossKey->setKeySequence(QKeySequence(QtKeyOf(m_config.BossKey)));
    bsSkinCheckRadioBoxDefaultBrowserCheck->setChecked(m_config.CheckDefaultBrowser);
    bsSkinCheckRadioBoxLastTimePath->setChecked(m_config.DownloadFolderMode == 0);
    bsSkinCheckRadioBoxSavePath->setChecked(m_config.DownloadFolderMode == 1);
    bsSkinEditDownloadPath->setText(m_config.DownloadSaveFolder.isEmpty() ? DownloadFolder
                                                                          : m_config.DownloadSaveFolder);
    bsSkinCheckRadioBoxDownloadPlaySound->setChecked(m_config.PlayFinishSound);
    bsSkinCheckRadioBoxDownloadDelPrompt->setChecked(m_config.ConfirmDownloadDelete);
    bsSkinCheckRadioBoxHotKeyDisable->setChecked(m_config.DisableShortcuts);
}

void TFormOption::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    // The controls are refilled from the config each time the page is shown.
    FormShow();
}

bool TFormOption::eventFilter(QObject *watched, QEvent *event)
{
    const bool isSection = std::find(std::begin(m_sectionLabels), std::end(m_sectionLabels), watched) !=
                           std::end(m_sectionLabels);
    if (isSection && event->type() == QEvent::Enter) {
        HighlightSection(static_cast<QWidget *>(watched));
    } else if (isSection && event->type() == QEvent::Leave) {
        HighlightSection(nullptr);
    } else if (event->type() == QEvent::FocusOut) {
        const auto leave = m_leave.find(watched);
        if (leave != m_leave.end())
            leave->second();
    } else if (watched == parent() && event->type() == QEvent::Resize) {
        // Docked below the toolbar's 64 pixels, filling the rest of the tab.
        const QSize size = static_cast<QResizeEvent *>(event)->size();
        setGeometry(0, 64, size.width(), qMax(0, size.height() - 64));
    }
    // The base result is returned, so filtered events still reach their targets.
    return QWidget::eventFilter(watched, event);
}

// Example with Ctrl+Shift+F2: F2 is one past F1, so the code is 0x70 + 1 = 0x71, and adding 0x2000
// and 0x4000 gives 0x6071.
quint16 TFormOption::ShortcutOf(int qtKeyCombination)
{
    const int key = qtKeyCombination & ~Qt::KeyboardModifierMask;
    int virtualKey = 0;
    // Qt's codes for A to Z and 0 to 9 equal the uppercase ASCII characters, so they pass through
    // unchanged.
    if ((key >= Qt::Key_A && key <= Qt::Key_Z) || (key >= Qt::Key_0 && key <= Qt::Key_9))
        virtualKey = key; // the same codes
    else if (key >= Qt::Key_F1 && key <= Qt::Key_F24)
        virtualKey = 0x70 + (key - Qt::Key_F1);
    // An unmapped key gives 0 even when modifiers were held.
    if (virtualKey == 0)
        return 0;
    quint16 shortcut = quint16(virtualKey);
    if (qtKeyCombination & Qt::ShiftModifier)
        shortcut |= kShift;
    if (qtKeyCombination & Qt::ControlModifier)
        shortcut |= kCtrl;
    if (qtKeyCombination & Qt::AltModifier)
        shortcut |= kAlt;
    return shortcut;
}

// This reverses ShortcutOf: 0x6071 has low byte 0x71, which gives Key_F2, and its 0x2000 and
// 0x4000 bits add SHIFT and CTRL.
int TFormOption::QtKeyOf(quint16 shortcut)
{
    // Only the low byte is the key; any set bits from 0x100 to 0x1FFF are ignored.
    const int virtualKey = shortcut & 0xFF;
    int key = 0;
    if ((virtualKey >= 'A' && virtualKey <= 'Z') || (virtualKey >= '0' && virtualKey <= '9'))
        key = virtualKey;
    else if (virtualKey >= 0x70 && virtualKey <= 0x87)
        key = Qt::Key_F1 + (virtualKey - 0x70);
    if (key == 0)
        return 0;
    if (shortcut & kShift)
        key |= Qt::SHIFT;
    if (shortcut & kCtrl)
        key |= Qt::CTRL;
    if (shortcut & kAlt)
        key |= Qt::ALT;
    return key;
}
