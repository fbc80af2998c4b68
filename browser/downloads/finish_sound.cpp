#include "browser/downloads/finish_sound.h"

#include "common/global.h"

#include <QUrl>

void TFinishSound::Play()
{
    if (!m_effect)
        m_effect = std::make_unique<QSoundEffect>();
    // Read each time: the program folder is only known once start-up has set it.
    const QUrl source = QUrl::fromLocalFile(ProgramFolder + QStringLiteral("res/finished.wav"));
    if (m_effect->source() != source)
        m_effect->setSource(source);
    m_effect->play();
}
