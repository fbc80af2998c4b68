#pragma once

#include <memory>

class TSoundEffect;

// The sound of a finished download: ProgramFolder + "res/finished.wav", played without
// waiting. Silent where there is no sound device or no sound module.
class TFinishSound
{
public:
    TFinishSound();
    ~TFinishSound();

    void Play();

private:
    // Made on first use: opening the sound system can take seconds where there is none, and a
    // start maps none of its libraries.
    std::unique_ptr<TSoundEffect> m_effect;
};
