/*
 * Drives a site badge made of a danger panel and a safe panel. The safe panel is built here from a
 * name box and a fixed "安全 " box holding a small copy of the safe image. Show picks what is
 * visible from a code and resizes the name box to fit the name, and a left-button release on the
 * image or either label emits Clicked. The object is a child of the safe panel, so it is deleted
 * with it.
 */
#include "browser/services/safety_indicator.h"

#include <QEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QMouseEvent>

namespace
{
constexpr int kSafe2Width = 54;
constexpr int kBadgeHeight = 25;
// Shared by both boxes; each style sheet is scoped to its box's object name, so the style does not
// spread to the labels inside.
const char *const kSafeLook = "background:#E4FDD1; border:1px solid #C2D69A;";
} // namespace

TSafetyIndicator::TSafetyIndicator(QWidget *dangerPanel, QWidget *safePanel, QLabel *imageSafe)
    : QObject(safePanel), bsSkinPanelDangerWebsite(dangerPanel), bsSkinPanelSafe(safePanel),
      ImageSafe(imageSafe)
{
    auto *row = new QHBoxLayout(bsSkinPanelSafe);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(0);

    bsSkinPanelSafe1 = new QWidget(bsSkinPanelSafe);
    bsSkinPanelSafe1->setObjectName(QStringLiteral("bsSkinPanelSafe1"));
    bsSkinPanelSafe1->setAttribute(Qt::WA_StyledBackground);
    bsSkinPanelSafe1->setStyleSheet(QLatin1String("#bsSkinPanelSafe1{") + QLatin1String(kSafeLook) +
                                    QLatin1String("}"));
    LabelSafeName = new QLabel(bsSkinPanelSafe1);
    LabelSafeName->setObjectName(QStringLiteral("LabelSafeName"));
    LabelSafeName->setTextFormat(Qt::PlainText);
    LabelSafeName->setAlignment(Qt::AlignCenter);
    auto *nameRow = new QHBoxLayout(bsSkinPanelSafe1);
    nameRow->setContentsMargins(0, 0, 0, 0);
    nameRow->addWidget(LabelSafeName);

    bsSkinPanelSafe2 = new QWidget(bsSkinPanelSafe);
    bsSkinPanelSafe2->setObjectName(QStringLiteral("bsSkinPanelSafe2"));
    bsSkinPanelSafe2->setAttribute(Qt::WA_StyledBackground);
    bsSkinPanelSafe2->setStyleSheet(QLatin1String("#bsSkinPanelSafe2{") + QLatin1String(kSafeLook) +
                                    QLatin1String("}"));
    bsSkinPanelSafe2->setFixedSize(kSafe2Width, kBadgeHeight);
    auto *icon = new QLabel(bsSkinPanelSafe2);
    // The icon is copied from ImageSafe once, at construction; a later change to that image does
    // not reach the badge.
    const QPixmap picture = ImageSafe->pixmap(Qt::ReturnByValue);
    if (!picture.isNull())
        icon->setPixmap(picture.scaled(16, 16, Qt::KeepAspectRatio, Qt::SmoothTransformation));
    // Both are placed by hand inside the 54×25 box: the icon covers x 5 to 21, and the text runs
    // from x 21 across the remaining 33 pixels.
    icon->setGeometry(5, 5, 16, 16);
    LabelSafe = new QLabel(QStringLiteral("安全 "), bsSkinPanelSafe2);
    LabelSafe->setObjectName(QStringLiteral("LabelSafe"));
    LabelSafe->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    LabelSafe->setGeometry(21, 0, kSafe2Width - 21, kBadgeHeight);

    for (QLabel *label : {LabelSafeName, LabelSafe}) {
        QFont font(QStringLiteral("SimSun"));
        font.setPixelSize(12);
        label->setFont(font);
        label->setStyleSheet(QStringLiteral("color:teal; background:transparent; border:none;"));
        label->setCursor(Qt::PointingHandCursor);
    }
    row->addWidget(bsSkinPanelSafe1);
    row->addWidget(bsSkinPanelSafe2);
    ImageSafe->setToolTip(QStringLiteral("安全认证"));
    ImageSafe->setCursor(Qt::PointingHandCursor);
    for (QWidget *clickable : {static_cast<QWidget *>(ImageSafe), static_cast<QWidget *>(LabelSafeName),
                               static_cast<QWidget *>(LabelSafe)})
        clickable->installEventFilter(this);
    // Code 2 hides the danger panel, the safe panel and the image until the first real result.
    Show(2, QString());
}

void TSafetyIndicator::Show(int code, const QString &name)
{
    // Code 1 shows only the danger panel, 0 only the safe parts, and any other value neither; the
    // numbers match TDomainAuth::TCode.
    bsSkinPanelDangerWebsite->setVisible(code == 1);
    bsSkinPanelSafe->setVisible(code == 0);
    ImageSafe->setVisible(code == 0);
    LabelSafeName->setText(name);
    // The name box is the text's width plus 10. A name 60 pixels wide gives a 70×25 box and, with
    // the 54-pixel second box, a 124-pixel safe panel.
    bsSkinPanelSafe1->setFixedSize(LabelSafeName->fontMetrics().horizontalAdvance(name) + 10, kBadgeHeight);
    bsSkinPanelSafe->setFixedWidth(bsSkinPanelSafe1->width() + bsSkinPanelSafe2->width());
}

bool TSafetyIndicator::eventFilter(QObject *watched, QEvent *event)
{
    if (event->type() == QEvent::MouseButtonRelease &&
        static_cast<QMouseEvent *>(event)->button() == Qt::LeftButton) {
        emit Clicked();
        // The release is consumed, so the label or image does nothing else with it; presses and
        // other buttons pass through.
        return true;
    }
    return QObject::eventFilter(watched, event);
}
