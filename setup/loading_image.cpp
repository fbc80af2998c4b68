/*
 * Plays the loading frames every 100 ms once Start runs; the modulo wraps the index back to the
 * first frame.
 */
#include "setup/loading_image.h"

#include "setup/setup_pictures.h"

TLoadingImage::TLoadingImage(QWidget *parent) : QLabel(parent), m_frames(LoadingFrames())
{
    setPixmap(m_frames.first());
    m_timer.setInterval(100);
    connect(&m_timer, &QTimer::timeout, this, [this] {
        m_frame = (m_frame + 1) % m_frames.size();
        setPixmap(m_frames.at(m_frame));
    });
}

void TLoadingImage::Start()
{
    show();
    m_timer.start();
}
