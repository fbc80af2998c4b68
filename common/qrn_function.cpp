#include "common/qrn_function.h"

#include "common/global.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHostAddress>
#include <QImageReader>
#include <QImageWriter>
#include <QPainter>
#include <QTextCodec>
#include <QUrl>

#include <libpsl.h>

#include <algorithm>
#include <cstring>

namespace
{

const QLatin1String HttpScheme("http://");
const QLatin1String HttpsScheme("https://");

// Length of a leading "http://" or "https://" (any case), 0 when there is none.
int SchemeLength(const QString &url)
{
    if (url.startsWith(HttpScheme, Qt::CaseInsensitive))
        return HttpScheme.size();
    if (url.startsWith(HttpsScheme, Qt::CaseInsensitive))
        return HttpsScheme.size();
    return 0;
}

// Index of the first character of `chars` in text at or after `from`, or -1.
int IndexOfAny(const QString &text, QLatin1String chars, int from = 0)
{
    for (int i = from; i < text.size(); ++i) {
        if (chars.contains(text.at(i)))
            return i;
    }
    return -1;
}

bool StaysInForm(char c)
{
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') ||
           (c != '\0' && std::strchr("*@._-$!'()", c));
}

} // namespace

bool IsSearchText(const QString &text)
{
    const QString trimmed = text.trimmed();
    if (trimmed.isEmpty())
        return false;
    int end = 0;
    while (end < trimmed.size() && !trimmed.at(end).isSpace())
        ++end;
    const QStringRef firstWord = trimmed.leftRef(end);
    if (firstWord.contains(QLatin1Char('.')) || firstWord.contains(QLatin1Char(':')))
        return false;
    int hostEnd = 0;
    while (hostEnd < firstWord.size() && !QStringLiteral("/?#").contains(firstWord.at(hostEnd)))
        ++hostEnd;
    return firstWord.left(hostEnd).compare(QLatin1String("localhost"), Qt::CaseInsensitive) != 0;
}

QString UrlHost(const QString &url)
{
    const QString trimmed = url.trimmed();
    const QString rest = trimmed.mid(SchemeLength(trimmed));
    return rest.left(rest.indexOf(QLatin1Char('/')));
}

QString UrlWithoutUserInfo(const QString &url)
{
    const int schemeEnd = url.indexOf(QLatin1String("://"));
    if (schemeEnd <= 0 || !url.at(0).isLetter())
        return url;
    for (int i = 1; i < schemeEnd; ++i) {
        const QChar c = url.at(i);
        if (!(c.isLetterOrNumber() || c == QLatin1Char('+') || c == QLatin1Char('-') ||
              c == QLatin1Char('.')))
            return url;
    }
    const int start = schemeEnd + 3;
    const int authorityEnd = IndexOfAny(url, QLatin1String("/?#\\"), start);
    const int at = url.lastIndexOf(QLatin1Char('@'), (authorityEnd < 0 ? url.size() : authorityEnd) - 1);
    return at < start ? url : url.left(start) + url.mid(at + 1);
}

QString UrlRoot(const QString &url)
{
    const QString lower = url.toLower();
    const int schemeLength = SchemeLength(lower);
    if (schemeLength > 0) {
        const int slash = lower.indexOf(QLatin1Char('/'), schemeLength);
        if (slash >= 0)
            return lower.left(slash + 1);
        // An address without a path ("http://example.com") has the root "http://example.com/".
        const int hostEnd = IndexOfAny(lower, QLatin1String("?#"), schemeLength);
        const QString schemeAndHost = hostEnd < 0 ? lower : lower.left(hostEnd);
        return schemeAndHost.size() > schemeLength ? schemeAndHost + QLatin1Char('/') : QString();
    }
    const int slash = lower.indexOf(QLatin1Char('/'));
    return slash < 0 ? QString() : lower.left(slash + 1);
}

QString UrlDirectory(const QString &url)
{
    QString result = url.left(url.indexOf(QLatin1Char('#')));
    result = result.left(result.indexOf(QLatin1Char('?')));
    const int last = std::max(result.lastIndexOf(QLatin1Char('/')), result.lastIndexOf(QLatin1Char(':')));
    return result.left(last + 1);
}

QString DomainKey(const QString &url)
{
    QString host = url.trimmed().toLower();
    // Only a leading scheme is removed, and the host ends at a query or fragment too: an
    // address must never borrow the key of another site from text in its path or query.
    host.remove(0, SchemeLength(host));
    const int hostEnd = IndexOfAny(host, QLatin1String("/?#"));
    if (hostEnd >= 0)
        host.truncate(hostEnd);
    host = host.mid(host.lastIndexOf(QLatin1Char('@')) + 1);
    if (host.startsWith(QLatin1Char('[')))
        return host.left(host.indexOf(QLatin1Char(']')) + 1);
    const int port = host.lastIndexOf(QLatin1Char(':'));
    if (port >= 0)
        host.truncate(port);
    while (host.endsWith(QLatin1Char('.')))
        host.chop(1);
    if (host.isEmpty() || !QHostAddress(host).isNull())
        return host;

    // The Public Suffix List knows every shared ending (github.io as well as com.cn), so two
    // sites under one hosting suffix never share a key. Read once, then only read.
    static const psl_ctx_t *const suffixes = [] {
        const psl_ctx_t *latest = psl_latest(nullptr);
        return latest ? latest : psl_builtin();
    }();
    const QByteArray utf8 = host.toUtf8();
    const char *registrable = suffixes ? psl_registrable_domain(suffixes, utf8.constData()) : nullptr;
    // A public suffix itself (or an unknown single label) is its own key.
    return registrable ? QString::fromUtf8(registrable) : host;
}

QString FaviconFileName(const QString &url)
{
    // One icon per site: the pages of a site share it, so a new page needs no fetch.
    const QString site = UrlRoot(url);
    return Md5Hex(site.isEmpty() ? url : site) + QStringLiteral(".ico");
}

QString Md5Hex(const QString &text)
{
    QByteArray ascii;
    ascii.reserve(text.size());
    for (const uint codePoint : text.toUcs4())
        ascii.append(codePoint < 0x80 ? char(codePoint) : '?');
    return QString::fromLatin1(QCryptographicHash::hash(ascii, QCryptographicHash::Md5).toHex());
}

QString FormatSize(qint64 bytes)
{
    if (bytes < 1024)
        return QString::number(bytes) + QLatin1Char('B');
    if (bytes < 1048576)
        return QString::asprintf("%.1fK", bytes / 1024.0);
    return QString::asprintf("%.1fM", bytes / 1048576.0);
}

QString FromGb18030(const QByteArray &bytes)
{
    static QTextCodec *const codec = QTextCodec::codecForName("GB18030");
    QString text;
    int start = 0;
    int i = 0;
    while (i < bytes.size()) {
        const auto byte = static_cast<unsigned char>(bytes.at(i));
        if (byte == 0x80) {
            text += codec->toUnicode(bytes.constData() + start, i - start);
            text += QChar(0x20AC);
            start = ++i;
        } else if (byte > 0x80 && byte < 0xFF) {
            // A lead byte: a digit next means a four-byte sequence, anything else a two-byte one.
            const bool fourBytes = i + 1 < bytes.size() && bytes.at(i + 1) >= '0' && bytes.at(i + 1) <= '9';
            i += fourBytes ? 4 : 2;
        } else {
            ++i;
        }
    }
    return text + codec->toUnicode(bytes.constData() + start, qMin(i, bytes.size()) - start);
}

QString FromUtf8OrGb18030(const QByteArray &bytes)
{
    QTextCodec::ConverterState state;
    const QString utf8 =
        QTextCodec::codecForName("UTF-8")->toUnicode(bytes.constData(), bytes.size(), &state);
    return state.invalidChars == 0 && state.remainingChars == 0 ? utf8 : FromGb18030(bytes);
}

QByteArray ToGb18030(const QString &text)
{
    static QTextCodec *const codec = QTextCodec::codecForName("GB18030");
    return codec->fromUnicode(text);
}

QString DisplayAddress(const QString &encoded)
{
    const QString bare = UrlWithoutUserInfo(encoded);
    const QUrl url(bare);
    return url.isValid() ? url.toString(QUrl::PrettyDecoded) : bare;
}

QString FormUrlEncode(const QByteArray &bytes)
{
    static const char hexDigits[] = "0123456789abcdef";
    QString result;
    result.reserve(bytes.size() * 3);
    for (const char c : bytes) {
        const auto byte = static_cast<unsigned char>(c);
        if (StaysInForm(c)) {
            result.append(QLatin1Char(c));
        } else if (c == ' ') {
            result.append(QLatin1Char('+'));
        } else {
            result.append(QLatin1Char('%'));
            result.append(QLatin1Char(hexDigits[byte >> 4]));
            result.append(QLatin1Char(hexDigits[byte & 0x0f]));
        }
    }
    return result;
}

unsigned int ShortCutToHotKeyModifiers(Qt::KeyboardModifiers modifiers)
{
    unsigned int result = 0;
    if (modifiers & Qt::ShiftModifier)
        result |= HotKeyShiftMask;
    if (modifiers & Qt::ControlModifier)
        result |= HotKeyControlMask;
    if (modifiers & Qt::AltModifier)
        result |= HotKeyAltMask;
    return result;
}

unsigned int ShortCutToHotKeyModifiers(quint16 shortCut)
{
    Qt::KeyboardModifiers modifiers;
    if (shortCut & 0x2000)
        modifiers |= Qt::ShiftModifier;
    if (shortCut & 0x4000)
        modifiers |= Qt::ControlModifier;
    if (shortCut & 0x8000)
        modifiers |= Qt::AltModifier;
    return ShortCutToHotKeyModifiers(modifiers);
}

qint64 DateTimeToUnixLocal(const QDateTime &local)
{
    // Round to the nearest second, also before 1970.
    const qint64 msecs = local.toMSecsSinceEpoch();
    qint64 seconds = msecs / 1000;
    qint64 rest = msecs % 1000;
    if (rest < 0) {
        rest += 1000;
        --seconds;
    }
    return rest >= 500 ? seconds + 1 : seconds;
}

QDateTime UnixToDateTimeLocal(qint64 seconds)
{
    return QDateTime::fromSecsSinceEpoch(seconds, Qt::LocalTime);
}

void FindFiles(const QString &folder, const QString &mask, QStringList *list)
{
    // An empty folder would mean the working directory; callers delete what they find.
    if (!list || folder.isEmpty())
        return;
    const QString base = WithTrailingSlash(folder);
    const QString pattern = mask == QLatin1String("*.*") ? QStringLiteral("*") : mask;
    const QFileInfoList entries = QDir(base).entryInfoList(
        {pattern}, QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot,
        QDir::Name | QDir::IgnoreCase);
    for (const QFileInfo &entry : entries) {
        const QString path = base + entry.fileName();
        // A link to a folder is listed as a file: following it could reach far outside the tree.
        if (entry.isDir() && !entry.isSymLink())
            FindFiles(path, mask, list);
        else
            list->append(path);
    }
}

void KeepToOwner(const QString &path)
{
    const QFile::Permissions others = QFile::ReadGroup | QFile::WriteGroup | QFile::ExeGroup |
                                      QFile::ReadOther | QFile::WriteOther | QFile::ExeOther;
    const QFile::Permissions rights = QFile::permissions(path);
    if (rights & others)
        QFile::setPermissions(path, rights & (QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner));
}

bool MakePrivateFolder(const QString &folder)
{
    if (folder.isEmpty() || !QDir().mkpath(folder))
        return false;
    KeepToOwner(folder);
    return true;
}

bool IsFileAllNonZero(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return false;
    while (!file.atEnd()) {
        const QByteArray block = file.read(65536);
        if (block.isEmpty() || block.contains('\0'))
            return false;
    }
    return true;
}

int FileTypeIconIndex(const QString &extension)
{
    static const struct {
        const char *extension;
        int index;
    } table[] = {
        {".avi", 1}, {".flv", 1}, {".mp4", 1}, {".mpg", 1},  {".mpeg", 1},  {".doc", 2}, {".docx", 2},
        {".rtf", 2}, {".exe", 3}, {".mp3", 4}, {".wav", 4},  {".pdf", 5},   {".jpg", 6}, {".jpeg", 6},
        {".bmp", 6}, {".png", 6}, {".gif", 6}, {".ppt", 7},  {".pptx", 7},  {".rar", 8}, {".zip", 8},
        {".txt", 9}, {".ini", 9}, {".log", 9}, {".xls", 10}, {".xlsx", 10},
    };
    const QString lower = extension.toLower();
    for (const auto &entry : table) {
        if (lower == QLatin1String(entry.extension))
            return entry.index;
    }
    return 0;
}

std::optional<QImage> LoadThumbnail(const QString &imageFile, const QString &thumbnailFile, int size,
                                    bool save)
{
    if (size < 1 || QFileInfo::exists(thumbnailFile))
        return std::nullopt;
    QImageReader reader(imageFile);
    reader.setDecideFormatFromContent(true); // icon files are often PNG or GIF inside
    const QImage source = reader.read();
    if (source.isNull())
        return std::nullopt;

    const double scale = double(size) / std::max(source.width(), source.height());
    const QSize thumbSize(std::max(1, qRound(source.width() * scale)),
                          std::max(1, qRound(source.height() * scale)));
    QImage canvas(thumbSize, QImage::Format_RGB32);
    canvas.fill(Qt::white);
    {
        QPainter painter(&canvas);
        painter.setRenderHint(QPainter::SmoothPixmapTransform);
        painter.drawImage(QRect(1, 1, thumbSize.width() - 2, thumbSize.height() - 2), source);
    }
    QImage thumbnail = canvas.convertToFormat(QImage::Format_RGB888);

    if (save) {
        // The format follows the file's suffix; names without a known one get a bitmap file.
        QByteArray format = QFileInfo(thumbnailFile).suffix().toLower().toLatin1();
        if (!QImageWriter::supportedImageFormats().contains(format))
            format = "bmp";
        thumbnail.save(thumbnailFile, format.constData());
    }
    return thumbnail;
}
