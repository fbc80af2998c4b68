/*
 * Builds a fixed-size dialog in which the typed text is trimmed, split into lines and handed to a
 * background TCommonThread that runs TranslateLines. Each translation is posted back to the GUI
 * thread with a queued call and appended to the read-only result box. The translate button stays
 * disabled while the worker runs and is re-enabled from the worker's OnFinished callback. Closing
 * the dialog calls Stop on the worker, and the destructor also waits for it, so the worker is done
 * before the widgets go away. OpenFormTranslate shows one such dialog at a time, modally, and
 * deletes it afterwards.
 */
#include "browser/tools/form_translate.h"

#include "browser/tools/tool_window_place.h"
#include "browser/tools/translator.h"
#include "common/common_thread.h"
#include "common/message_box.h"

#include <QLabel>
#include <QPainter>
#include <QPlainTextEdit>
#include <QPushButton>

namespace
{

QFont HeadingFont(int pixelSize)
{
    // Shared by both headings; only the pixel size differs (21 for the input heading, 16 for the
    // result heading).
    QFont font(QStringLiteral("SimHei"));
    font.setPixelSize(pixelSize);
    font.setBold(true);
    return font;
}

// The window's logo: the product name drawn, as no picture file is shipped for it.
QPixmap Logo(const QSize &size)
{
    QPixmap pixmap(size);
    pixmap.fill(Qt::transparent);
    QPainter painter(&pixmap);
    painter.setRenderHint(QPainter::Antialiasing);
    QFont font = painter.font();
    // The text is 5 pixels shorter than the pixmap, so for the 25-pixel-high label it is drawn 20
    // pixels high.
    font.setPixelSize(size.height() - 5);
    font.setBold(true);
    font.setItalic(true);
    painter.setFont(font);
    painter.setPen(QColor(30, 110, 200));
    painter.drawText(pixmap.rect(), Qt::AlignLeft | Qt::AlignVCenter, QStringLiteral("Lumetta 翻译"));
    return pixmap;
}

} // namespace

TFormTranslate::TFormTranslate(QWidget *parent)
    : QDialog(parent,
              Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint)
{
    setWindowTitle(QStringLiteral("翻译文字"));
    setFixedSize(497, 347);

    Image1 = new QLabel(this);
    Image1->setGeometry(24, 16, 153, 25);
    Image1->setScaledContents(true);
    // The pixmap is made at the label's own size (153 x 25), so scaling the contents leaves it
    // unchanged.
    Image1->setPixmap(Logo(Image1->size()));

    Label1 = new QLabel(QStringLiteral("翻译文字"), this);
    Label1->setFont(HeadingFont(21));
    Label1->move(24, 54);
    Label1->adjustSize();

    bsSkinMemoText = new QPlainTextEdit(this);
    bsSkinMemoText->setGeometry(24, 81, 449, 89);
    bsSkinMemoText->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);

    bsSkinButtonTranslate = new QPushButton(QStringLiteral("翻译(&T)"), this);
    bsSkinButtonTranslate->setGeometry(398, 179, 75, 25);
    // Without auto-default the button does not become the dialog's default button, so Enter does
    // not start a translation by itself.
    bsSkinButtonTranslate->setAutoDefault(false);

    Label2 = new QLabel(QStringLiteral("翻译结果"), this);
    Label2->setFont(HeadingFont(16));
    Label2->move(24, 190);
    Label2->adjustSize();

    bsSkinMemoResult = new QPlainTextEdit(this);
    bsSkinMemoResult->setGeometry(24, 212, 449, 97);
    bsSkinMemoResult->setReadOnly(true);
    bsSkinMemoResult->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);

    connect(bsSkinButtonTranslate, &QPushButton::clicked, this, &TFormTranslate::bsSkinButtonTranslateClick);
    bsSkinMemoText->setFocus();
}

TFormTranslate::~TFormTranslate()
{
    if (m_worker) {
        m_worker->Stop();
        m_worker->wait();
    }
}

// Every close path (accept, reject, the close button) goes through here; it only asks the worker
// to stop so the window closes at once, and the destructor does the waiting.
void TFormTranslate::done(int result)
{
    if (m_worker)
        m_worker->Stop();
    QDialog::done(result);
}

void TFormTranslate::bsSkinButtonTranslateClick()
{
    const QString text = bsSkinMemoText->toPlainText().trimmed();
    // Writing the trimmed text back shows the user exactly what is sent; a box of only spaces
    // becomes empty and takes the message path.
    bsSkinMemoText->setPlainText(text);
    if (text.isEmpty()) {
        ShowMessageBox(QStringLiteral("请输入要翻译的文字！"), MB_ICONINFORMATION);
        bsSkinMemoText->setFocus();
        return;
    }
    bsSkinMemoResult->clear();
    bsSkinButtonTranslate->setEnabled(false);

    // The worker posts to this window only; the destructor stops it and waits for it first.
    auto *worker = new TCommonThread;
    worker->Synchronized = false;
    worker->RunCount = 1;
    worker->Interval = 0;
    // Settings and lines are read here on the GUI thread and captured by value, so the worker
    // never reads the widgets.
    const TTranslateSettings settings = ReadTranslateSettings();
    const QStringList lines = text.split(QLatin1Char('\n'));
    worker->SetMethod([this, worker, settings, lines] {
        TranslateLines(
            settings, lines,
            [this](const QString &translation) {
                // A queued call with this window as context runs the append on the GUI thread, one
                // call per translated line, in the order they are posted.
                QMetaObject::invokeMethod(
                    this, [this, translation] { bsSkinMemoResult->appendPlainText(translation); },
                    Qt::QueuedConnection);
            },
            [worker] { return worker->isInterruptionRequested(); });
    });
    worker->OnFinished = [this] {
        QMetaObject::invokeMethod(
            this, [this] { bsSkinButtonTranslate->setEnabled(true); }, Qt::QueuedConnection);
    };
    // Held in a QPointer, so IsTranslating turns false once the worker object is destroyed.
    m_worker = worker;
    worker->start();
}

void OpenFormTranslate(QWidget *button)
{
    // The QPointer stays set while exec runs its nested event loop, so a second click returns at
    // once instead of opening another dialog; it clears itself when the dialog is deleted.
    static QPointer<TFormTranslate> FormTranslate;
    if (FormTranslate)
        return;
    FormTranslate = new TFormTranslate(button->window());
    FormTranslate->move(PlaceBesideButton(button, FormTranslate->size()));
    FormTranslate->exec();
    delete FormTranslate;
}
