/*
 * Keeps the engine's persistent cookies in a text file, one Set-Cookie line per cookie. The
 * constructor loads the file. Each successful change made through setCookiesFromUrl or
 * deleteCookie restarts a one-second single-shot timer whose timeout calls Save, so a burst of
 * changes ends in a single write. Clear, and the destructor when a save is pending, write at once
 * instead. Save goes through QSaveFile, so the old file stays whole until the commit succeeds.
 */
#include "browser/engines/cookie_jar.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QNetworkCookie>
#include <QSaveFile>

namespace
{
constexpr int kSaveDelayMs = 1000;
// A file larger than 16 MiB is not read at all, and Load then leaves the jar empty.
constexpr qint64 kMaxFileSize = 16 * 1024 * 1024;
} // namespace

TCookieJar::TCookieJar(const QString &fileName, QObject *parent)
    : QNetworkCookieJar(parent), m_fileName(fileName)
{
    m_saveTimer.setSingleShot(true);
    m_saveTimer.setInterval(kSaveDelayMs);
    connect(&m_saveTimer, &QTimer::timeout, this, &TCookieJar::Save);
    Load();
}

TCookieJar::~TCookieJar()
{
    // Only a pending save is flushed; with no change since the last write, the file is left as it
    // is.
    if (m_saveTimer.isActive())
        Save();
}

bool TCookieJar::setCookiesFromUrl(const QList<QNetworkCookie> &cookies, const QUrl &url)
{
    const bool changed = QNetworkCookieJar::setCookiesFromUrl(cookies, url);
    // start() on a running timer restarts it, so the write happens one second after the last of
    // several quick changes.
    if (changed)
        m_saveTimer.start();
    return changed;
}

bool TCookieJar::deleteCookie(const QNetworkCookie &cookie)
{
    const bool deleted = QNetworkCookieJar::deleteCookie(cookie);
    if (deleted)
        m_saveTimer.start();
    return deleted;
}

bool TCookieJar::Clear()
{
    // Emptying the jar before Save means the file is rewritten with no lines rather than removed.
    setAllCookies({});
    m_saveTimer.stop();
    return Save();
}

// One cookie a line, in the Set-Cookie form that carries its domain and path.
void TCookieJar::Load()
{
    QFile file(m_fileName);
    // A missing file has size 0 and fails to open, so the jar simply starts empty.
    if (file.size() > kMaxFileSize || !file.open(QIODevice::ReadOnly))
        return;
    const QDateTime now = QDateTime::currentDateTimeUtc();
    QList<QNetworkCookie> cookies;
    while (!file.atEnd()) {
        for (const QNetworkCookie &cookie : QNetworkCookie::parseCookies(file.readLine().trimmed())) {
            // Session, expired and domain-less cookies are dropped on reading, so an old file
            // cannot bring them back.
            if (!cookie.isSessionCookie() && cookie.expirationDate() > now && !cookie.domain().isEmpty())
                cookies.append(cookie);
        }
    }
    setAllCookies(cookies);
}

bool TCookieJar::Save()
{
    m_saveTimer.stop();
    // The file's folder may not exist yet on the first save, so it is created before writing.
    QDir().mkpath(QFileInfo(m_fileName).path());
    QSaveFile file(m_fileName);
    if (!file.open(QIODevice::WriteOnly))
        return false;
    // Only the owner may read the sign-ins of the user.
    file.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner);
    const QDateTime now = QDateTime::currentDateTimeUtc();
    for (const QNetworkCookie &cookie : allCookies()) {
        if (!cookie.isSessionCookie() && cookie.expirationDate() > now)
            file.write(cookie.toRawForm(QNetworkCookie::Full) + '\n');
    }
    // commit replaces the old file with the new one; when it fails, the old file is kept and false
    // is returned.
    return file.commit();
}
