#pragma once

#include <QLabel>
#include <QTimer>
#include <QVector>

// A small label that plays the "busy" animation while shown and started.
class TLoadingImage : public QLabel
{
    Q_OBJECT
public:
    explicit TLoadingImage(QWidget *parent);
    void Start();

private:
    QVector<QPixmap> m_frames;
    int m_frame = 0;
    QTimer m_timer;
};
