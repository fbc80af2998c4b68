/*
 * Reads the feature text of an IE dialog, such as "dialogWidth:300px; resizable:yes", into a size,
 * an optional position and two flags. The size and position are fitted into the given screen
 * rectangle.
 */
#include "browser/engines/ie/dialog_features.h"

#include <QRegularExpression>

namespace
{
const QSize kDefaultSize(640, 480);
constexpr int kMinSide = 100;
} // namespace

TIeDialogFeatures TIeDialogFeatures::Parse(const QString &features, const QRect &screen)
{
    TIeDialogFeatures parsed;
    int width = -1;
    int height = -1;
    int left = -1;
    int top = -1;
    // Pairs are separated by ';' or ',' and use ':' or '='; keys are letters only and are compared
    // in lower case.
    static const QRegularExpression pair(QStringLiteral("([A-Za-z]+)\\s*[:=]\\s*([^;,]*)"));
    // Sizes and places in pixels, "300px" or "300"; other units are not read.
    static const QRegularExpression pixels(QStringLiteral("^(\\d{1,5})(px)?$"));
    for (auto match = pair.globalMatch(features); match.hasNext();) {
        const auto item = match.next();
        const QString key = item.captured(1).toLower();
        const QString value = item.captured(2).trimmed().toLower();
        const auto number = pixels.match(value);
        // Anything that is not plain pixels, such as "20em" or "50%", reads as -1 and so falls
        // back to the default.
        const int amount = number.hasMatch() ? number.captured(1).toInt() : -1;
        // Any other value, including "no", makes the flag false, and a later duplicate key
        // overrides an earlier one.
        const bool yes =
            value == QLatin1String("yes") || value == QLatin1String("1") || value == QLatin1String("on");
        if (key == QLatin1String("dialogwidth"))
            width = amount;
        else if (key == QLatin1String("dialogheight"))
            height = amount;
        else if (key == QLatin1String("dialogleft"))
            left = amount;
        else if (key == QLatin1String("dialogtop"))
            top = amount;
        else if (key == QLatin1String("resizable"))
            parsed.Resizable = yes;
        else if (key == QLatin1String("scroll"))
            parsed.Scroll = yes;
    }
    // Example: width 50 and no height on a 1920x1080 screen gives 100x480. The missing side takes
    // the 640x480 default, then each side grows to at least 100 and shrinks to fit the screen.
    parsed.Size = QSize(width > 0 ? width : kDefaultSize.width(), height > 0 ? height : kDefaultSize.height())
                      .expandedTo(QSize(kMinSide, kMinSide))
                      .boundedTo(screen.size());
    // A position is used only when both left and top were given in pixels.
    if (left >= 0 && top >= 0) {
        parsed.HasPosition = true;
        // Each coordinate is bounded so that the dialog starts inside the screen and is pulled
        // back when its far edge would pass the screen's.
        parsed.Position = QPoint(qBound(screen.left(), left, screen.right() - parsed.Size.width()),
                                 qBound(screen.top(), top, screen.bottom() - parsed.Size.height()));
    }
    return parsed;
}
