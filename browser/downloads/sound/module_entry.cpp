// The entry the browser looks up when it loads the sound module.
#include "browser/downloads/sound_effect.h"

#include <QSoundEffect>
#include <QUrl>

namespace
{
class TQtSoundEffect : public TSoundEffect
{
public:
    void Play(const QString &file) override
    {
        const QUrl source = QUrl::fromLocalFile(file);
        if (m_effect.source() != source)
            m_effect.setSource(source);
        m_effect.play();
    }

private:
    QSoundEffect m_effect;
};
} // namespace

extern "C" __attribute__((visibility("default"))) TSoundEffect *PelvaneNewSoundEffect()
{
    return new TQtSoundEffect;
}
