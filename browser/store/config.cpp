/*
 * Reads the numbered rows of table sb_config into typed fields, parsing each key's trimmed text as
 * a number, a flag or a string, and writes one key back by updating or inserting its row.
 */
#include "browser/store/config.h"

#include "browser/store/db.h"

namespace
{
const QString SelectValue = QStringLiteral("SELECT cfg_value FROM sb_config WHERE cfg_key = ?");
}

TConfig::TConfig(TDb &db) : m_db(db)
{
}

void TConfig::LoadSettings()
{
    // The narrowing casts keep only the low bits: a stored 300 for StartPage becomes 44.
    Skin = int(ReadNumber(1));
    StartPage = quint8(ReadNumber(2));
    HomePage = ReadSetting(3);
    FilterPopups = ReadFlag(4);
    BossKeyEnabled = ReadFlag(5);
    BossKey = quint16(ReadNumber(6));
    DownloadFolderMode = quint8(ReadNumber(7));
    DownloadSaveFolder = ReadSetting(8);
    LastDownloadFolder = ReadSetting(12);
    PlayFinishSound = ReadFlag(9);
    ConfirmDownloadDelete = ReadFlag(10);
    DisableShortcuts = ReadFlag(11);
    // Registering without asking needs a clear "0"; anything unreadable means ask.
    CheckDefaultBrowser = ReadSetting(13) != QLatin1String("0");
    ClearTracesOnExit = ReadFlag(14);
}

QString TConfig::ReadSetting(int key)
{
    const auto table = m_db.Query(SelectValue, {key});
    // A key without a row leaves the table at its end, so its field also reads as an empty string.
    return table ? table->FieldAsString(QStringLiteral("cfg_value")).trimmed() : QString();
}

bool TConfig::WriteSetting(int key, const QString &value)
{
    const auto existing = m_db.Query(SelectValue, {key});
    if (!existing)
        return false;
    if (existing->Count() > 0)
        return m_db.Execute(QStringLiteral("UPDATE sb_config SET cfg_value = ? WHERE cfg_key = ?"),
                            {value, key});
    return m_db.Execute(QStringLiteral("INSERT INTO sb_config (cfg_key, cfg_value) VALUES (?, ?)"),
                        {key, value});
}

// Empty or non-numeric text gives 0; callers keep only the bits their field holds.
qint64 TConfig::ReadNumber(int key)
{
    return ReadSetting(key).toLongLong();
}

bool TConfig::ReadFlag(int key)
{
    // Only the text "1" is true; "2" reads as false.
    return ReadSetting(key) == QLatin1String("1");
}
