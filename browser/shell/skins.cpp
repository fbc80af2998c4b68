/*
 * Turns a skin number into colours and a style sheet, and offers a chooser panel of colour
 * swatches. The frame colour comes from a fixed table, and the panel, light and dark shades are
 * derived from it. The ink for text on each background is chosen by a contrast-ratio check against
 * that background. The chooser hides itself and emits SkinChosen with a swatch's index when that
 * swatch is clicked.
 */
#include "browser/shell/skins.h"

#include "browser/shell/icons.h"

#include <QGridLayout>
#include <QLabel>
#include <QMouseEvent>
#include <QPushButton>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>

namespace
{
const QColor kSkinColors[kSkinCount] = {
    QColor(0x3a, 0x8e, 0xe6), QColor(0x2b, 0x2f, 0x36), QColor(0x1a, 0xa2, 0x60), QColor(0xe0, 0x5a, 0x8a),
    QColor(0x8e, 0x5c, 0xd9), QColor(0xf0, 0x8c, 0x2e), QColor(0x16, 0xa0, 0xa8), QColor(0xc6, 0x3b, 0x3b),
    QColor(0x6d, 0x7b, 0x8a), QColor(0x9c, 0x7a, 0x4d),
};
} // namespace

QColor SkinColor(int n)
{
    // An out-of-range number, such as -1 or kSkinCount, gives colour 0.
    return kSkinColors[(n >= 0 && n < kSkinCount) ? n : 0];
}

QColor SkinPanelColor(int n)
{
    // lighter(195) multiplies the colour's HSV value by 1.95. Once that passes the maximum,
    // saturation drops instead, giving a paler tint.
    return SkinColor(n).lighter(195);
}

// Each channel is linearised, and the channels are weighted into a luminance from 0 to 1. The
// ratio of the larger luminance plus 0.05 to the smaller plus 0.05 runs from 1 for equal colours
// to 21 for white against black (1.05 / 0.05).
double ContrastRatio(const QColor &a, const QColor &b)
{
    const auto luminance = [](const QColor &c) {
        const auto channel = [](double v) {
            return v <= 0.03928 ? v / 12.92 : std::pow((v + 0.055) / 1.055, 2.4);
        };
        return 0.2126 * channel(c.redF()) + 0.7152 * channel(c.greenF()) + 0.0722 * channel(c.blueF());
    };
    const double la = luminance(a);
    const double lb = luminance(b);
    return (std::max(la, lb) + 0.05) / (std::min(la, lb) + 0.05);
}

QColor ControlInk(const QColor &background)
{
    const QColor usual = DefaultIconInk();
    // The usual icon ink is kept when its ratio reaches 3. Otherwise white or black is used,
    // whichever contrasts more, and white wins a tie.
    if (ContrastRatio(usual, background) >= 3)
        return usual;
    const QColor white(Qt::white);
    const QColor black(Qt::black);
    return ContrastRatio(white, background) >= ContrastRatio(black, background) ? white : black;
}

QString SkinStyleSheet(int n)
{
    const QColor frame = SkinColor(n);
    const QString base = frame.name();
    const QString light = frame.lighter(180).name();
    const QString pale = SkinPanelColor(n).name();
    const QString dark = frame.darker(130).name();
    // The placeholders are: %1 frame, %2 panel, %3 darker frame for borders, %4 lighter frame for
    // hover, then the inks for frame, panel and the white address and search fields.
    return QStringLiteral(
               // The options page carries the colour itself: full screen shows it on a black panel.
               "#FrameBrowser1, #TFormOption { background: %1; }"
               "#TopPanel, #bsSkinPanelBottom { background: %2; }"
               "#bsSkinPanelBottom { border-top: 1px solid %3; }"
               "#TopPanel QToolButton, #bsSkinPanelBottom QToolButton, #bsSkinPanelControlBox QToolButton {"
               "  border: 1px solid transparent; border-radius: 3px; background: transparent; padding: 1px "
               "4px; }"
               "#TopPanel QToolButton:hover, #bsSkinPanelBottom QToolButton:hover,"
               "#bsSkinPanelControlBox QToolButton:hover { background: %4; border-color: %3; }"
               "#PanelUrl, #PanelSearch { background: white; border: 1px solid %3; border-radius: 3px; }"
               "#PanelUrl QLineEdit, #PanelSearch QLineEdit { border: none; background: transparent; }"
               "#bsSkinPanelChangeSkin { background: white; border: 1px solid %3; }"
               "#PanelConfirm { background: #fde9d9; border-bottom: 1px solid #f0c8aa; }"
               // Text buttons in the colour of the pictures on the same background.
               "#FrameBrowser1 QToolButton { color: %5; }"
               "#TopPanel QToolButton, #bsSkinPanelBottom QToolButton,"
               "#bsSkinPanelBottom QLabel { color: %6; }"
               "#PanelUrl QToolButton, #PanelSearch QToolButton { color: %7; }")
        .arg(base, pale, dark, light, ControlInk(frame).name(), ControlInk(SkinPanelColor(n)).name(),
             DefaultIconInk().name());
}

TSkinChooser::TSkinChooser(QWidget *parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("bsSkinPanelChangeSkin"));
    setAttribute(Qt::WA_StyledBackground);
    resize(374, 199);
    auto *outer = new QVBoxLayout(this);
    auto *title = new QHBoxLayout;
    title->addWidget(new QLabel(QStringLiteral("换肤"), this));
    title->addStretch();
    auto *closeButton = new QPushButton(QStringLiteral("×"), this);
    closeButton->setObjectName(QStringLiteral("bsSkinButtonCloseSkin"));
    closeButton->setFlat(true);
    closeButton->setFixedSize(24, 24);
    connect(closeButton, &QPushButton::clicked, this, &QWidget::hide);
    title->addWidget(closeButton);
    outer->addLayout(title);
    auto *grid = new QGridLayout;
    for (int i = 0; i < kSkinCount; ++i) {
        auto *swatch = new QLabel(this);
        swatch->setObjectName(QStringLiteral("Shape%1").arg(i + 1));
        // Only swatches carry the tag, so the filter reacts to them alone, and the index it emits
        // is this one.
        swatch->setProperty("tag", i);
        swatch->setFixedSize(60, 60);
        swatch->setCursor(Qt::PointingHandCursor);
        swatch->setStyleSheet(
            QStringLiteral("background: %1; border: 2px solid white;").arg(SkinColor(i).name()));
        swatch->installEventFilter(this);
        // Five swatches per row: swatch 7 goes to row 1, column 2.
        grid->addWidget(swatch, i / 5, i % 5);
    }
    outer->addLayout(grid);
    // The chooser starts hidden, so it appears only when a caller shows it.
    hide();
}

bool TSkinChooser::eventFilter(QObject *watched, QEvent *event)
{
    if (event->type() == QEvent::MouseButtonRelease) {
        const QVariant tag = watched->property("tag");
        // The release of any mouse button over a swatch picks it. The panel is hidden before
        // SkinChosen is emitted, so slots see it already hidden.
        if (tag.isValid()) {
            hide();
            emit SkinChosen(tag.toInt());
            return true;
        }
    }
    return QWidget::eventFilter(watched, event);
}
