#pragma once

#include <QString>

// A sound player made by the sound module (libpelvane_sound.so), which alone maps the sound
// system's libraries.
class TSoundEffect
{
public:
    virtual ~TSoundEffect() = default;
    // Plays a wave file without waiting; silent where there is no sound device.
    virtual void Play(const QString &file) = 0;
};
