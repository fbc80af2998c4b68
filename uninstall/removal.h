#pragma once

#include "setup/install_manifest.h"

#include <QString>

#include <optional>

// Removes an installation made by the setup program, and only that: the files its record lists
// and the folders that belong to it alone. A folder without a valid record is left alone.
class TRemoval
{
public:
    explicit TRemoval(const QString &programFolder);

    // True when the folder holds an installation of this product (a valid record that lists
    // the browser and the uninstaller).
    bool IsInstallation() const { return m_manifest.has_value(); }
    // Removes the default-browser registration of this installation's browser (the setup
    // program made it); a registration of another copy stays.
    void RemoveRegistration() const;
    // Deletes every listed file that can be deleted; the record itself stays for the last step.
    void RemoveFiles() const;
    // Writes the script that, two seconds after it starts (when the uninstaller has ended),
    // removes the installation's own folders, the record and then the folder if it is empty;
    // starts it detached. False when it could not be written or started.
    bool StartFolderRemoval() const;

private:
    QString m_folder;
    std::optional<TInstallManifest> m_manifest;
};
