/*
 * Builds a fixed-size about box with a logo, a bold title, a version text and a link labelled with
 * the service's base address, laid out on a grid with the OK button under the text column.
 * Clicking the link posts WM_OPEN_URL to the main window to open the service's download page, then
 * closes the dialog as accepted.
 */
#include "browser/services/form_about.h"

#include "common/messages.h"

#include <QGridLayout>
#include <QLabel>
#include <QPushButton>

TFormAbout::TFormAbout(QObject *mainWindow, const QString &baseUrl, const QPixmap &logo, QWidget *parent)
    : QDialog(parent, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint)
{
    setWindowTitle(QStringLiteral("关于Lumetta"));
    setFixedSize(318, 161);
    ImageLogo = new QLabel(this);
    ImageLogo->setFixedSize(48, 48);
    ImageLogo->setScaledContents(true);
    ImageLogo->setPixmap(logo);
    bsSkinLabelTitle = new QLabel(QStringLiteral("Lumetta"), this);
    QFont titleFont = bsSkinLabelTitle->font();
    titleFont.setBold(true);
    titleFont.setPixelSize(16);
    bsSkinLabelTitle->setFont(titleFont);
    bsSkinLabelVersion = new QLabel(QStringLiteral("1.0.0.0"), this);
    bsSkinLinkLabel = new QLabel(this);
    bsSkinLinkLabel->setTextFormat(Qt::RichText);
    // The address is HTML-escaped because the label renders rich text. The href is only a
    // placeholder, since the click handler builds the real address itself.
    bsSkinLinkLabel->setText(QStringLiteral("<a href=\"#\">%1</a>").arg(baseUrl.toHtmlEscaped()));
    bsSkinLinkLabel->setCursor(Qt::PointingHandCursor);
    connect(bsSkinLinkLabel, &QLabel::linkActivated, this, [this, mainWindow, baseUrl] {
        PostMessage(mainWindow, WM_OPEN_URL,
                    std::make_unique<QString>(baseUrl + QStringLiteral("home/index.php?s=/Index/down1")), 0);
        accept();
    });
    bsSkinButtonOK = new QPushButton(QStringLiteral("确定"), this);
    bsSkinButtonOK->setDefault(true);
    connect(bsSkinButtonOK, &QPushButton::clicked, this, &QDialog::accept);

    auto *layout = new QGridLayout(this);
    // The logo spans rows 0 to 2 of the first column, beside the title, version and link.
    layout->addWidget(ImageLogo, 0, 0, 3, 1, Qt::AlignTop);
    layout->addWidget(bsSkinLabelTitle, 0, 1);
    layout->addWidget(bsSkinLabelVersion, 1, 1);
    layout->addWidget(bsSkinLinkLabel, 2, 1);
    layout->addWidget(bsSkinButtonOK, 3, 1, Qt::AlignRight);
}
