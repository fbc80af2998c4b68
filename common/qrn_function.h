#pragma once

// Stateless helpers shared by the three programs. None of them touches a widget, so all
// may be called from any thread.

#include <QByteArray>
#include <QDateTime>
#include <QImage>
#include <QString>
#include <QStringList>

#include <optional>

// --- Addresses (schemes compared without regard to case; percent escapes left alone) ---

// Host part as typed: blanks trimmed, a leading "http://" or "https://" removed, cut before
// the first "/". Letter case, port and user part stay.
QString UrlHost(const QString &url);
// The address without the user information of its authority: "scheme://user:password@host/x"
// gives "scheme://host/x"; a text without "scheme://" is returned as it is. Addresses are stored
// and shown this way, so a password typed into one is never kept in the clear.
QString UrlWithoutUserInfo(const QString &url);
// Lower-cased "scheme://host/"; for other texts everything up to the first "/".
QString UrlRoot(const QString &url);
// The address without query and fragment, cut after its last "/" (or ":").
QString UrlDirectory(const QString &url);

// The registrable domain of an address or host by the Public Suffix List, lower case, without
// port: "www.example.com.cn" gives "example.com.cn", "a.b.example.com" gives "example.com",
// "a.github.io" gives "a.github.io". An IP address or a public suffix is its own key.
QString DomainKey(const QString &url);

// Whether text typed into the address bar is words to search for rather than an address:
// not empty, and its first word (up to the first blank) has neither "." nor ":" (so no scheme,
// port or dotted host) and does not name localhost. "北京天气" and "a b.c" are words;
// "a.b", "localhost:8080", "localhost/x" and "http://x" are addresses.
bool IsSearchText(const QString &text);

// File name under which the icon of an address's site is cached: Md5Hex(UrlRoot(url)) + ".ico"
// (Md5Hex(url) for an address without a root).
QString FaviconFileName(const QString &url);

// --- Text and numbers ---

// MD5 of the text as 7-bit ASCII (every other character counts as "?"), 32 lower-case hex digits.
QString Md5Hex(const QString &text);
// "1023B", "1.5K", "2.0M"; megabytes above that ("5120.0M").
QString FormatSize(qint64 bytes);
// An address as the user reads it: the fully encoded form that is kept and transferred,
// with its percent-encoded characters decoded where that is unambiguous.
QString DisplayAddress(const QString &encoded);
// Text of the data and bookmark files. GB18030 writes every character code page 936 has with the
// same bytes and every other character too; a lone byte 0x80, code page 936's euro sign, reads as
// the euro sign.
QString FromGb18030(const QByteArray &bytes);
// Bytes that name no character set: UTF-8 when they are valid UTF-8 (code page 936 text
// practically never is), GB18030 otherwise.
QString FromUtf8OrGb18030(const QByteArray &bytes);
QByteArray ToGb18030(const QString &text);
// Form encoding of query values: letters, digits and *@._-$!'() stay, a space becomes "+",
// every other byte becomes "%xx" (lower-case hex).
QString FormUrlEncode(const QByteArray &bytes);

// X11 modifier masks of a global hot key (ShiftMask, ControlMask, Mod1Mask).
constexpr unsigned int HotKeyShiftMask = 1;
constexpr unsigned int HotKeyControlMask = 4;
constexpr unsigned int HotKeyAltMask = 8;
// The hot-key modifier mask for the Shift, Ctrl and Alt keys of a shortcut.
unsigned int ShortCutToHotKeyModifiers(Qt::KeyboardModifiers modifiers);
// The same for a stored 16-bit shortcut (0x2000 Shift, 0x4000 Ctrl, 0x8000 Alt, low byte the key).
unsigned int ShortCutToHotKeyModifiers(quint16 shortCut);

template <typename T> T IfThenVariant(bool condition, const T &a, const T &b)
{
    return condition ? a : b;
}

// Unix seconds of a local date-time under the system's time-zone rules (rounded to the second).
qint64 DateTimeToUnixLocal(const QDateTime &local);
// Local date-time of Unix seconds under the system's time-zone rules.
QDateTime UnixToDateTimeLocal(qint64 seconds);

// --- Files ---

// Appends to *list every file under folder whose name matches the mask (wildcards, any letter
// case; "*.*" matches every name). A subfolder is searched only when its own name matches the
// mask. Symbolic links are listed, never followed.
void FindFiles(const QString &folder, const QString &mask, QStringList *list);
// Takes every right of group and others from a file or folder that holds the user's own data
// (when the user owns it); the owner's rights stay as they are.
void KeepToOwner(const QString &path);
// Creates the folder and its missing parents, and keeps the folder itself to its owner. False
// when there is no folder afterwards.
bool MakePrivateFolder(const QString &folder);
// False when the file cannot be read or holds a zero byte; true otherwise (also when empty).
bool IsFileAllNonZero(const QString &path);
// Icon number of the download list for an extension with its dot (".pdf" gives 5; unknown 0).
int FileTypeIconIndex(const QString &extension);

// A white picture whose longer side is `size` pixels, holding the image drawn 1 pixel inside
// its border; saved to thumbnailFile when `save` is set. Nothing when thumbnailFile already
// exists or the image cannot be decoded.
std::optional<QImage> LoadThumbnail(const QString &imageFile, const QString &thumbnailFile, int size,
                                    bool save);
