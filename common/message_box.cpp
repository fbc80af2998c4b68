/*
 * Maps the classic numeric message-box flags onto a QMessageBox: the low four bits choose the
 * button set, the next four the icon, and the next four the default button's position. Each button
 * gets a Chinese caption. The answer is turned back from the clicked standard button into the
 * classic result number through the same ButtonSpec list, so the order in buttonsFor fixes both
 * the default positions and the answer for a box closed without a click.
 */
#include "common/message_box.h"

#include "common/global.h"

#include <QApplication>
#include <QCheckBox>
#include <QFileDialog>
#include <QMessageBox>
#include <QPushButton>

namespace
{
constexpr unsigned kButtonMask = 0x0F;
constexpr unsigned kIconMask = 0xF0;
constexpr unsigned kDefaultMask = 0xF00;

struct ButtonSpec {
    QMessageBox::StandardButton button;
    int result;
};

// Unknown sets fall back to OK alone, so the list is never empty and buttons.last() below always
// exists.
QList<ButtonSpec> buttonsFor(unsigned set)
{
    switch (set) {
    case MB_OKCANCEL: return {{QMessageBox::Ok, IDOK}, {QMessageBox::Cancel, IDCANCEL}};
    case MB_ABORTRETRYIGNORE:
        return {
            {QMessageBox::Abort, IDABORT}, {QMessageBox::Retry, IDRETRY}, {QMessageBox::Ignore, IDIGNORE}};
    case MB_YESNOCANCEL:
        return {{QMessageBox::Yes, IDYES}, {QMessageBox::No, IDNO}, {QMessageBox::Cancel, IDCANCEL}};
    case MB_YESNO: return {{QMessageBox::Yes, IDYES}, {QMessageBox::No, IDNO}};
    case MB_RETRYCANCEL: return {{QMessageBox::Retry, IDRETRY}, {QMessageBox::Cancel, IDCANCEL}};
    default: return {{QMessageBox::Ok, IDOK}};
    }
}

QMessageBox::Icon iconFor(unsigned icon)
{
    switch (icon) {
    case MB_ICONERROR: return QMessageBox::Critical;
    case MB_ICONQUESTION: return QMessageBox::Question;
    case MB_ICONWARNING: return QMessageBox::Warning;
    case MB_ICONINFORMATION: return QMessageBox::Information;
    default: return QMessageBox::NoIcon;
    }
}

// Other buttons get an empty caption; none of the sets above uses them.
QString chineseCaption(QMessageBox::StandardButton button)
{
    switch (button) {
    case QMessageBox::Ok: return QStringLiteral("确定");
    case QMessageBox::Cancel: return QStringLiteral("取消");
    case QMessageBox::Yes: return QStringLiteral("是(&Y)");
    case QMessageBox::No: return QStringLiteral("否(&N)");
    case QMessageBox::Abort: return QStringLiteral("中止(&A)");
    case QMessageBox::Retry: return QStringLiteral("重试(&R)");
    case QMessageBox::Ignore: return QStringLiteral("忽略(&I)");
    default: return QString();
    }
}
} // namespace

// Only the exact values qualify, with no icon or default bits: MB_YESNO (0x4) becomes 0x24, but
// MB_YESNO|MB_DEFBUTTON2 (0x104) lies outside 0x1..0x5 and stays iconless.
unsigned AdjustMessageBoxFlags(unsigned flags)
{
    if (flags == MB_OK)
        return MB_OK | MB_ICONINFORMATION;
    if (flags >= MB_OKCANCEL && flags <= MB_RETRYCANCEL)
        return flags | MB_ICONQUESTION;
    return flags;
}

int ShowMessageBox(const QString &text, unsigned flags)
{
    return ShowMessageBox(text, flags, QString(), nullptr);
}

int ShowMessageBox(const QString &text, unsigned flags, const QString &checkBoxText, bool *checked)
{
    flags = AdjustMessageBoxFlags(flags);
    QMessageBox box(iconFor(flags & kIconMask), QStringLiteral("Lumetta"), text, QMessageBox::NoButton,
                    QApplication::activeWindow());
    box.setTextFormat(Qt::PlainText);
    // The check box is made only when the caller can read its state back, and its text is not
    // empty.
    if (checked && !checkBoxText.isEmpty())
        box.setCheckBox(new QCheckBox(checkBoxText, &box));
    const QList<ButtonSpec> buttons = buttonsFor(flags & kButtonMask);
    for (const ButtonSpec &spec : buttons)
        box.addButton(spec.button)->setText(chineseCaption(spec.button));
    // MB_DEFBUTTON2 (0x100) gives index 1, the second button; an index past the set, such as
    // MB_DEFBUTTON3 with Yes/No, leaves Qt's own default.
    const int defaultIndex = static_cast<int>((flags & kDefaultMask) >> 8);
    if (defaultIndex < buttons.size())
        box.setDefaultButton(buttons.at(defaultIndex).button);
    box.exec();
    if (checked)
        *checked = box.checkBox() && box.checkBox()->isChecked();
    const auto clicked = box.standardButton(box.clickedButton());
    for (const ButtonSpec &spec : buttons) {
        if (spec.button == clicked)
            return spec.result;
    }
    // Closed by Esc or the title bar: the cancelling answer of the set.
    return buttons.last().result;
}

QString BrowseForFolder(QWidget *owner, const QString &initialFolder)
{
    // A cancelled dialog returns an empty folder, which WithTrailingSlash leaves empty.
    return WithTrailingSlash(QFileDialog::getExistingDirectory(owner, QStringLiteral("请选择目录..."),
                                                               initialFolder, QFileDialog::ShowDirsOnly));
}
