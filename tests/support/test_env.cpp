/*
 * Builds a sandbox for one test program inside a QTemporaryDir. The constructor points HOME and
 * the XDG variables at subfolders and writes a settings file whose service base URL is empty.
 * freshDataFile and freshProgramFolder copy the build's template data file into numbered paths.
 * One atomic counter, shared by both methods, keeps every name distinct within the process.
 * qputenv changes the whole process, so code that reads these variables sees the sandbox only if
 * it runs after the constructor.
 */
#include "tests/support/test_env.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <atomic>

namespace
{
std::atomic<int> g_counter{0};
}

TestEnv::TestEnv()
{
    // If the temporary folder could not be made, the environment is left as it was, and isValid
    // reports the failure.
    if (!m_dir.isValid())
        return;
    const QString base = m_dir.path();
    const struct {
        const char *var;
        const char *sub;
    } folders[] = {
        {"HOME", "home"},
        {"XDG_DATA_HOME", "home/.local/share"},
        {"XDG_CONFIG_HOME", "home/.config"},
        {"XDG_CACHE_HOME", "home/.cache"},
        {"XDG_DOWNLOAD_DIR", "home/Downloads"},
        {"XDG_DESKTOP_DIR", "home/Desktop"},
    };
    // mkpath also creates the intermediate folders, such as home/.local.
    for (const auto &f : folders) {
        const QString path = base + QLatin1Char('/') + QLatin1String(f.sub);
        QDir().mkpath(path);
        qputenv(f.var, QFile::encodeName(path));
    }
    // The XDG base-directory rules require the runtime folder to belong to the user with mode
    // 0700; the next call sets that mode.
    qputenv("XDG_RUNTIME_DIR", QFile::encodeName(base + QStringLiteral("/home")));
    QFile::setPermissions(base + QStringLiteral("/home"),
                          QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    // No online service unless a test starts one and points the settings at it.
    QDir().mkpath(base + QStringLiteral("/home/.config/Quorinza"));
    QFile settings(base + QStringLiteral("/home/.config/Quorinza/Pelvane1.ini"));
    if (settings.open(QIODevice::WriteOnly))
        settings.write("[Service]\nBaseUrl=\n");
}

QString TestEnv::root() const
{
    return m_dir.path() + QLatin1Char('/');
}

QString TestEnv::freshDataFile(const QString &name) const
{
    // With the counter at 0 and the default name, this gives "<root>db-0-data.dat"; the next call
    // gives db-1-.
    const QString target = root() + QStringLiteral("db-%1-").arg(g_counter++) + name;
    // QFile::copy does not overwrite an existing file, and the counter keeps the target new.
    QFile::copy(QStringLiteral(LUMETTA_DATA_FILE), target);
    // The owner gets read and write access whatever mode the template had.
    QFile::setPermissions(target, QFile::ReadOwner | QFile::WriteOwner);
    return target;
}

QString TestEnv::freshProgramFolder() const
{
    const QString folder = root() + QStringLiteral("prog-%1/").arg(g_counter++);
    QDir().mkpath(folder + QStringLiteral("dat"));
    QDir().mkpath(folder + QStringLiteral("res"));
    QDir().mkpath(folder + QStringLiteral("tools"));
    QFile::copy(QStringLiteral(LUMETTA_DATA_FILE), folder + QStringLiteral("dat/data.dat"));
    QFile::setPermissions(folder + QStringLiteral("dat/data.dat"), QFile::ReadOwner | QFile::WriteOwner);
    // The modules are linked, not copied, under their own file names in the folder's top level.
    for (const QString module : {QStringLiteral(LUMETTA_CHROMIUM_MODULE), QStringLiteral(LUMETTA_IE_HOST)})
        QFile::link(module, folder + QFileInfo(module).fileName());
    return folder;
}
