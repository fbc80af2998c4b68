#pragma once

#include <QPixmap>
#include <QVector>

// The download window's pictures, drawn in code. Indexes 0 to 11 are the file types of
// FileTypeIconIndex (32 x 32); the others are the row's marks and buttons.
class TDownloadImages
{
public:
    enum : int {
        Default = 0, // ... to Zip = 11, in the order of FileTypeIconIndex
        Safe = 12,
        UnSafe = 13,
        File = 14,
        Path = 15,
        Continue = 16,
        Pause = 17,
        Delete = 18,
    };

    TDownloadImages();
    const QPixmap &Image(int index) const { return m_images.at(index); }

private:
    QVector<QPixmap> m_images;
};
