#pragma once

#include <QSoundEffect>

// The sound of a finished download: ProgramFolder + "res/finished.wav", played without
// waiting. Silent where there is no sound device.
class TFinishSound
{
public:
    void Play();

private:
    QSoundEffect m_effect;
};
