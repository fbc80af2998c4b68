#pragma once

#include <QPoint>
#include <QRect>
#include <QSize>
#include <QString>

// What a page's feature text for a dialog ("dialogWidth:300px;dialogHeight:200px;resizable:yes")
// asks of it, kept within the screen.
struct TIeDialogFeatures {
    QSize Size;      // the page's area
    QPoint Position; // on the screen, when HasPosition
    bool HasPosition = false;
    bool Resizable = false;
    bool Scroll = true;

    static TIeDialogFeatures Parse(const QString &features, const QRect &screen);
};
