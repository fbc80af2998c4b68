#include "browser/downloads/finish_sound.h"

#include "browser/downloads/sound_effect.h"
#include "common/global.h"
#include "common/module_loader.h"

TFinishSound::TFinishSound() = default;
TFinishSound::~TFinishSound() = default;

void TFinishSound::Play()
{
    if (!m_effect) {
        // Looked up once: without the module every download finishes silently.
        using TEntry = TSoundEffect *(*)();
        static const auto entry = reinterpret_cast<TEntry>(
            LoadModuleEntry("libpelvane_sound.so", "PelvaneNewSoundEffect", nullptr));
        if (!entry)
            return;
        m_effect.reset(entry());
    }
    // Read each time: the program folder is only known once start-up has set it.
    m_effect->Play(ProgramFolder + QStringLiteral("res/finished.wav"));
}
