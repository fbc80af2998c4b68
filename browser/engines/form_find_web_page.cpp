/*
 * The find window collects the search text and the match-case option. Each Previous or Next click
 * posts a WM_FIND request with its direction to the receiver instead of searching here. The
 * receiver reports back through ShowMatches, and Prefill restores the last request when the window
 * is opened. When the dialog finishes, it posts WM_STOP_FIND, and WA_DeleteOnClose frees the
 * window after it closes.
 */
#include "browser/engines/form_find_web_page.h"

#include "common/message_box.h"
#include "common/messages.h"

#include <QCheckBox>
#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

TFormFindWebPage::TFormFindWebPage(QWidget *parent, QObject *receiver)
    : QDialog(parent, Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint | Qt::WindowCloseButtonHint),
      m_receiver(receiver)
{
    setObjectName(QStringLiteral("FormFindWebPage"));
    setWindowTitle(QStringLiteral("查找"));
    setAttribute(Qt::WA_DeleteOnClose);
    setModal(false);
    auto *grid = new QGridLayout(this);
    grid->addWidget(new QLabel(QStringLiteral("查找："), this), 0, 0);
    bsSkinEditText = new QLineEdit(this);
    bsSkinEditText->setObjectName(QStringLiteral("bsSkinEditText"));
    // Typing is limited to 128 characters; RequestFind also cuts the text to
    // TFindRequest::MaxText.
    bsSkinEditText->setMaxLength(128);
    grid->addWidget(bsSkinEditText, 0, 1, 1, 3);
    bsSkinCheckRadioBoxMatchCase = new QCheckBox(QStringLiteral("区分大小写"), this);
    bsSkinCheckRadioBoxMatchCase->setObjectName(QStringLiteral("bsSkinCheckRadioBoxMatchCase"));
    grid->addWidget(bsSkinCheckRadioBoxMatchCase, 1, 1);
    bsSkinButtonPrevious = new QPushButton(QStringLiteral("上一个"), this);
    bsSkinButtonPrevious->setObjectName(QStringLiteral("bsSkinButtonPrevious"));
    // Next is the default button, so Enter searches forward; Previous must not take over Enter
    // when it has the focus.
    bsSkinButtonPrevious->setAutoDefault(false);
    bsSkinButtonNext = new QPushButton(QStringLiteral("下一个"), this);
    bsSkinButtonNext->setObjectName(QStringLiteral("bsSkinButtonNext"));
    bsSkinButtonNext->setDefault(true);
    grid->addWidget(bsSkinButtonPrevious, 1, 2);
    grid->addWidget(bsSkinButtonNext, 1, 3);
    LabelMatches = new QLabel(this);
    LabelMatches->setObjectName(QStringLiteral("LabelMatches"));
    grid->addWidget(LabelMatches, 2, 1, 1, 3);
    // Room for the longest outcome, so the fixed window never cuts it.
    LabelMatches->setMinimumHeight(LabelMatches->sizeHint().height());
    // The size is fixed from the layout's hint once all widgets are in place, so a later label
    // text cannot resize the window.
    setFixedSize(sizeHint());
    connect(bsSkinButtonPrevious, &QPushButton::clicked, this, [this] { RequestFind(false); });
    connect(bsSkinButtonNext, &QPushButton::clicked, this, [this] { RequestFind(true); });
    // Esc and the close button both end here; the search in the page ends with the window.
    connect(this, &QDialog::finished, this, [this] { PostMessage(m_receiver, WM_STOP_FIND); });
}

void TFormFindWebPage::Prefill(const TFindRequest &last)
{
    bsSkinEditText->setText(last.Text);
    bsSkinCheckRadioBoxMatchCase->setChecked(last.MatchCase);
}

void TFormFindWebPage::ShowMatches(int matches)
{
    // Zero shows "not found", a positive count shows the total, and any negative value clears the
    // label. Example: 3 shows "共 3 个匹配".
    if (matches == 0)
        LabelMatches->setText(QStringLiteral("找不到"));
    else if (matches > 0)
        LabelMatches->setText(QStringLiteral("共 %1 个匹配").arg(matches));
    else
        LabelMatches->clear();
}

void TFormFindWebPage::RequestFind(bool forward)
{
    const QString text = bsSkinEditText->text().trimmed();
    // The trimmed text is written back so that the box shows exactly what is searched.
    bsSkinEditText->setText(text);
    if (text.isEmpty()) {
        ShowMessageBox(QStringLiteral("请输入查找的内容！"));
        bsSkinEditText->setFocus();
        return;
    }
    // The request is moved into the message, so the receiver takes ownership of it.
    auto request = std::make_unique<TFindRequest>();
    request->Text = text.left(TFindRequest::MaxText);
    request->MatchCase = bsSkinCheckRadioBoxMatchCase->isChecked();
    request->Forward = forward;
    PostMessage(m_receiver, WM_FIND, std::move(request));
}
