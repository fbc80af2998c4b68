#pragma once

#include <QPixmap>
#include <QVector>

// The pictures the setup and uninstall windows show, drawn here instead of carried as files.

// The product picture (a blue globe) of the given size.
QPixmap ProductPicture(int size);
// The setup window's background: white, the product picture and the product name.
QPixmap SetupBackground(const QSize &size);
// The agreement check mark: checked or not.
QPixmap CheckMarkPicture(bool checked);
// The frames of the small "busy" animation shown while installing or uninstalling.
QVector<QPixmap> LoadingFrames();
