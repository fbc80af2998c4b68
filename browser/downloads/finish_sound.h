#pragma once

#include <QSoundEffect>

#include <memory>

// The sound of a finished download: ProgramFolder + "res/finished.wav", played without
// waiting. Silent where there is no sound device.
class TFinishSound
{
public:
    void Play();

private:
    // Made on first use: opening the sound system can take seconds where there is none.
    std::unique_ptr<QSoundEffect> m_effect;
};
