#pragma once

#include <QString>

class TDb;

// The values of the fourteen numbered settings of table sb_config.
struct TSettings {
    int Skin = 0;                       // key 1
    quint8 StartPage = 0;               // key 2: 0 pages of the last exit, 1 home page
    QString HomePage;                   // key 3
    bool FilterPopups = false;          // key 4
    bool BossKeyEnabled = false;        // key 5
    quint16 BossKey = 0;                // key 6: virtual key + 0x2000 Shift, 0x4000 Ctrl, 0x8000 Alt
    quint8 DownloadFolderMode = 0;      // key 7: 0 last folder (key 12), 1 set folder (key 8)
    QString DownloadSaveFolder;         // key 8
    QString LastDownloadFolder;         // key 12
    bool PlayFinishSound = false;       // key 9
    bool ConfirmDownloadDelete = false; // key 10
    bool DisableShortcuts = false;      // key 11
    bool CheckDefaultBrowser = false;   // key 13
    bool ClearTracesOnExit = false;     // key 14
};

// The settings of table sb_config, loaded once into typed fields.
class TConfig : public TSettings
{
public:
    explicit TConfig(TDb &db);

    // Reads every key into its field; a missing row or a missing file gives 0, false or "".
    void LoadSettings();
    // The stored value of one key, trimmed; "" when it has no row or the query fails.
    QString ReadSetting(int key);
    // Stores one key (updating its row, or inserting it when missing); the field is left alone.
    bool WriteSetting(int key, const QString &value);

private:
    qint64 ReadNumber(int key);
    bool ReadFlag(int key);

    TDb &m_db;
};
