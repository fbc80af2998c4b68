#include "browser/favorites_history/bookmark_file.h"

#include "browser/favorites_history/favorites.h"
#include "common/qrn_function.h"

#include <QFile>
#include <QHash>
#include <QTextCodec>
#include <QUrl>

#include <memory>
#include <vector>

namespace
{

QString Escaped(const QString &text)
{
    QString escaped;
    escaped.reserve(text.size());
    for (const QChar c : text) {
        switch (c.unicode()) {
        case '&': escaped += QLatin1String("&amp;"); break;
        case '<': escaped += QLatin1String("&lt;"); break;
        case '>': escaped += QLatin1String("&gt;"); break;
        case '"': escaped += QLatin1String("&quot;"); break;
        default: escaped += c;
        }
    }
    return escaped;
}

// Character references as bookmark files use them; an unknown or unterminated one stays as written,
// so the bare "&" of files written before escaping reads as it was meant.
QString Unescaped(QStringView text)
{
    static const QHash<QString, QChar> named{
        {QStringLiteral("amp"), QLatin1Char('&')},   {QStringLiteral("lt"), QLatin1Char('<')},
        {QStringLiteral("gt"), QLatin1Char('>')},    {QStringLiteral("quot"), QLatin1Char('"')},
        {QStringLiteral("apos"), QLatin1Char('\'')}, {QStringLiteral("nbsp"), QChar(0xA0)},
    };
    if (!text.contains(QLatin1Char('&')))
        return text.toString();
    QString result;
    result.reserve(text.size());
    int i = 0;
    while (i < text.size()) {
        const int amp = text.indexOf(QLatin1Char('&'), i);
        const int semicolon = amp < 0 ? -1 : text.indexOf(QLatin1Char(';'), amp + 1);
        if (amp < 0 || semicolon < 0) {
            result += text.mid(i);
            break;
        }
        result += text.mid(i, amp - i);
        const QStringView entity = text.mid(amp + 1, semicolon - amp - 1);
        QString decoded;
        if (entity.startsWith(QLatin1Char('#')) && entity.size() > 1 && entity.size() < 10) {
            const bool hex = entity.at(1) == QLatin1Char('x') || entity.at(1) == QLatin1Char('X');
            bool ok = false;
            const uint code = entity.mid(hex ? 2 : 1).toString().toUInt(&ok, hex ? 16 : 10);
            if (ok && code > 0 && code <= 0x10FFFF && (code < 0xD800 || code > 0xDFFF))
                decoded = QString::fromUcs4(&code, 1);
        } else if (entity.size() < 8) {
            const auto found = named.constFind(entity.toString());
            if (found != named.constEnd())
                decoded = *found;
        }
        if (decoded.isEmpty()) {
            result += QLatin1Char('&');
            i = amp + 1;
        } else {
            result += decoded;
            i = semicolon + 1;
        }
    }
    return result;
}

// Our own files declare no character set and are in GB18030 (formerly code page 936); a file that
// declares none but is valid UTF-8 is read as UTF-8, which code page 936 text practically never is.
QString DecodeBookmarkBytes(const QByteArray &bytes)
{
    QTextCodec *declared = QTextCodec::codecForHtml(bytes, nullptr);
    if (declared && !declared->name().toUpper().startsWith("GB"))
        return declared->toUnicode(bytes);
    return declared ? FromGb18030(bytes) : FromUtf8OrGb18030(bytes);
}

bool IsNameChar(QChar c)
{
    return c.isLetterOrNumber() || c == QLatin1Char('-') || c == QLatin1Char('_') || c == QLatin1Char(':');
}

// A single pass over the text that keeps only what the import needs: links with their attributes
// and text, and the nesting of folder lists. Tags it does not know are passed over.
class TBookmarkScanner
{
public:
    TBookmarkScanner(const QString &text, const QUrl &location, const TImportProgress &progress)
        : m_text(text), m_location(location), m_progress(progress)
    {
    }

    TBookmarkSource Scan()
    {
        int percent = -1;
        while (m_pos < m_text.size()) {
            const int now = static_cast<int>(qint64(m_pos) * 100 / m_text.size());
            if (now != percent) {
                percent = now;
                if (m_progress && !m_progress(percent)) {
                    m_result.cancelled = true;
                    return m_result;
                }
            }
            const int tag = m_text.indexOf(QLatin1Char('<'), m_pos);
            const int end = tag < 0 ? m_text.size() : tag;
            if (QString *sink = TextSink())
                sink->append(m_text.midRef(m_pos, end - m_pos));
            m_pos = end;
            if (tag >= 0 && !ReadMarkup()) {
                m_result.links.clear();
                return m_result;
            }
        }
        EndLink();
        if (!m_isBookmarkFile) {
            m_result.error = QStringLiteral("这不是收藏夹文件：文件中没有收藏夹的网址列表。");
            m_result.links.clear();
        }
        return m_result;
    }

private:
    // At a "<": reads a comment, declaration or tag. False when the file is refused.
    bool ReadMarkup()
    {
        const QStringView rest = QStringView(m_text).mid(m_pos);
        if (rest.startsWith(QLatin1String("<!--"))) {
            const int close = m_text.indexOf(QLatin1String("-->"), m_pos + 4);
            m_pos = close < 0 ? m_text.size() : close + 3;
            return true;
        }
        if (rest.startsWith(QLatin1String("<!")) || rest.startsWith(QLatin1String("<?"))) {
            const int close = m_text.indexOf(QLatin1Char('>'), m_pos);
            const QStringView declaration = rest.mid(0, close < 0 ? rest.size() : close - m_pos);
            if (declaration.contains(QLatin1String("NETSCAPE-Bookmark-file"), Qt::CaseInsensitive))
                m_isBookmarkFile = true;
            m_pos = close < 0 ? m_text.size() : close + 1;
            return true;
        }
        const bool closing = rest.startsWith(QLatin1String("</"));
        const int nameStart = m_pos + (closing ? 2 : 1);
        if (nameStart >= m_text.size() || !m_text.at(nameStart).isLetter()) {
            // A "<" that opens no tag is text, as in "1 < 2".
            if (QString *sink = TextSink())
                *sink += QLatin1Char('<');
            ++m_pos;
            return true;
        }
        int i = nameStart;
        while (i < m_text.size() && IsNameChar(m_text.at(i)))
            ++i;
        const QString name = m_text.mid(nameStart, i - nameStart).toLower();
        m_pos = i;
        QHash<QString, QString> attributes;
        ReadAttributes(attributes);
        return closing ? EndTag(name) : StartTag(name, attributes);
    }

    // Reads up to and including the ">" that ends the tag; quoted values may hold ">".
    void ReadAttributes(QHash<QString, QString> &attributes)
    {
        const int size = m_text.size();
        while (m_pos < size) {
            const QChar c = m_text.at(m_pos);
            if (c == QLatin1Char('>')) {
                ++m_pos;
                return;
            }
            if (c.isSpace() || c == QLatin1Char('/')) {
                ++m_pos;
                continue;
            }
            const int nameStart = m_pos;
            while (m_pos < size && !m_text.at(m_pos).isSpace() && m_text.at(m_pos) != QLatin1Char('=') &&
                   m_text.at(m_pos) != QLatin1Char('>'))
                ++m_pos;
            const QString name = m_text.mid(nameStart, m_pos - nameStart).toLower();
            while (m_pos < size && m_text.at(m_pos).isSpace())
                ++m_pos;
            if (m_pos >= size || m_text.at(m_pos) != QLatin1Char('=')) {
                attributes.insert(name, QString());
                continue;
            }
            ++m_pos;
            while (m_pos < size && m_text.at(m_pos).isSpace())
                ++m_pos;
            int valueStart = m_pos;
            int valueEnd;
            if (m_pos < size &&
                (m_text.at(m_pos) == QLatin1Char('"') || m_text.at(m_pos) == QLatin1Char('\''))) {
                const int close = m_text.indexOf(m_text.at(m_pos), m_pos + 1);
                valueStart = m_pos + 1;
                valueEnd = close < 0 ? size : close;
                m_pos = close < 0 ? size : close + 1;
            } else {
                while (m_pos < size && !m_text.at(m_pos).isSpace() && m_text.at(m_pos) != QLatin1Char('>'))
                    ++m_pos;
                valueEnd = m_pos;
            }
            // Icons and other bulky attributes are of no use here and are not copied; only whether
            // they are there.
            if (name == QLatin1String("href") || name == QLatin1String("fav_pos"))
                attributes.insert(name,
                                  Unescaped(QStringView(m_text).mid(valueStart, valueEnd - valueStart)));
            else
                attributes.insert(name, QString());
        }
    }

    bool StartTag(const QString &name, const QHash<QString, QString> &attributes)
    {
        if (name == QLatin1String("a")) {
            EndLink();
            m_inLink = true;
            m_linkText.clear();
            m_link = TBookmarkLink();
            m_link.url = ResolvedHref(attributes.value(QStringLiteral("href")));
            m_link.ranked = attributes.contains(QStringLiteral("fav_pos"));
            m_link.ranking = attributes.value(QStringLiteral("fav_pos"));
            return true;
        }
        if (name == QLatin1String("script") || name == QLatin1String("style") ||
            name == QLatin1String("title") || name == QLatin1String("textarea")) {
            // Their content is text, never markup.
            const int close = m_text.indexOf(QLatin1String("</") + name, m_pos, Qt::CaseInsensitive);
            m_pos = close < 0 ? m_text.size() : close;
            return true;
        }
        if (name == QLatin1String("dt") || name == QLatin1String("h3") || name == QLatin1String("dl")) {
            EndLink(); // a link or folder title left open ends where the next entry or folder begins
            EndHeading();
        }
        if (name == QLatin1String("h3")) {
            m_inHeading = true;
            m_headingText.clear();
            m_headingIsBar = attributes.contains(QStringLiteral("personal_toolbar_folder"));
        }
        if (name == QLatin1String("dl")) {
            m_isBookmarkFile = true;
            if (++m_depth > kMaxBookmarkDepth) {
                m_result.error =
                    QStringLiteral("文件中的文件夹嵌套超过 %1 层，无法导入。").arg(kMaxBookmarkDepth);
                return false;
            }
            // The list after a folder title holds that folder's entries.
            m_folders.append(m_folderTitle);
            m_folderTitle.clear();
        }
        return true;
    }

    bool EndTag(const QString &name)
    {
        if (name == QLatin1String("a") || name == QLatin1String("dl"))
            EndLink();
        if (name == QLatin1String("h3") || name == QLatin1String("dl"))
            EndHeading();
        if (name == QLatin1String("dl") && m_depth > 0) {
            --m_depth;
            m_folders.removeLast();
        }
        return true;
    }

    QString *TextSink() { return m_inLink ? &m_linkText : m_inHeading ? &m_headingText : nullptr; }

    void EndLink()
    {
        if (!m_inLink)
            return;
        m_inLink = false;
        QStringList folders;
        for (const QString &folder : qAsConst(m_folders)) {
            if (!folder.isEmpty())
                folders.append(folder);
        }
        m_link.name = NameWithFolders(folders, Unescaped(m_linkText));
        m_result.links.append(m_link);
    }

    // The bookmarks bar's folder is our bar itself: its title goes into no name.
    void EndHeading()
    {
        if (!m_inHeading)
            return;
        m_inHeading = false;
        m_folderTitle = m_headingIsBar ? QString() : Unescaped(m_headingText).trimmed();
    }

    // An absolute address as written, a relative one resolved against the file's location.
    QString ResolvedHref(const QString &href) const
    {
        const QString trimmed = href.trimmed();
        if (trimmed.isEmpty() || !QUrl(trimmed).isRelative())
            return trimmed;
        return m_location.resolved(QUrl(trimmed)).toString(QUrl::FullyEncoded);
    }

    const QString &m_text;
    const QUrl m_location;
    const TImportProgress &m_progress;
    int m_pos = 0;
    int m_depth = 0;
    bool m_isBookmarkFile = false;
    bool m_inLink = false;
    QString m_linkText;
    bool m_inHeading = false;
    bool m_headingIsBar = false;
    QString m_headingText;
    // The title of the folder whose list comes next, and the titles of the lists we are in.
    QString m_folderTitle;
    QStringList m_folders;
    TBookmarkLink m_link;
    TBookmarkSource m_result;
};

} // namespace

namespace
{

// The favorites of one folder in list order; a subfolder stands where its first favorite does.
struct TFolder {
    QString title;
    std::vector<std::unique_ptr<TFolder>> folders;
    // Each entry is a favorite (name and address) or, with folder set, a subfolder.
    struct TEntry {
        const TFolder *folder = nullptr;
        QString name;
        QString url;
    };
    std::vector<TEntry> entries;

    TFolder &Subfolder(const QString &name)
    {
        for (const auto &folder : folders) {
            if (folder->title == name)
                return *folder;
        }
        folders.push_back(std::make_unique<TFolder>());
        folders.back()->title = name;
        entries.push_back({folders.back().get(), QString(), QString()});
        return *folders.back();
    }
};

// "工作/项目 A" is "项目 A" in the folder "工作"; a name with an empty part ("a//b", an address
// used as a name) is a name only.
QStringList NameParts(const QString &name)
{
    const QStringList parts = name.split(QLatin1Char('/'));
    for (const QString &part : parts) {
        if (part.trimmed().isEmpty())
            return {name};
    }
    return parts;
}

void WriteFolder(const TFolder &folder, const QString &indent, QStringList &lines)
{
    lines.append(indent + QStringLiteral("<DL><p>"));
    for (const TFolder::TEntry &entry : folder.entries) {
        if (entry.folder) {
            lines.append(indent + QStringLiteral("    <DT><H3>%1</H3>").arg(Escaped(entry.folder->title)));
            WriteFolder(*entry.folder, indent + QStringLiteral("    "), lines);
        } else {
            lines.append(
                indent +
                QStringLiteral("    <DT><A HREF=\"%1\">%2</A>").arg(Escaped(entry.url), Escaped(entry.name)));
        }
    }
    lines.append(indent + QStringLiteral("</DL><p>"));
}

bool WriteWhole(const QString &fileName, const QByteArray &bytes)
{
    QFile file(fileName);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate))
        return false;
    const bool written = file.write(bytes) == bytes.size() && file.flush();
    file.close();
    return written && file.error() == QFileDevice::NoError;
}

} // namespace

bool ExportFavs(TFavorites &favorites, const QString &fileName)
{
    favorites.LoadFavs();
    QStringList lines{
        QStringLiteral("<!DOCTYPE NETSCAPE-Bookmark-file-1>"),
        QStringLiteral("<!-- This is an automatically generated file."),
        QStringLiteral("It will be read and overwritten."),
        QStringLiteral("Do Not Edit! -->"),
        QStringLiteral("<META HTTP-EQUIV=\"Content-Type\" CONTENT=\"text/html\">"),
        QStringLiteral("<TITLE>Bookmarks</TITLE>"),
        QStringLiteral("<H1>Bookmarks</H1>"),
        QStringLiteral("<DL>"),
        QStringLiteral("<p>"),
    };
    for (const TFavInfo &fav : favorites.Favs())
        lines.append(QStringLiteral("<DT><A HREF=\"%1\" FAV_POS=\"%2\" >%3</A>")
                         .arg(Escaped(fav.fav_url), fav.ranking, Escaped(fav.fav_name)));
    lines.append(QStringLiteral("</DL>"));
    lines.append(QStringLiteral("</p>"));

    return WriteWhole(fileName, ToGb18030(lines.join(QStringLiteral("\r\n")) + QStringLiteral("\r\n")));
}

bool ExportFavsForOtherBrowsers(TFavorites &favorites, const QString &fileName)
{
    favorites.LoadFavs();
    TFolder root;
    for (const TFavInfo &fav : favorites.Favs()) {
        QStringList parts = NameParts(fav.fav_name);
        const QString name = parts.takeLast();
        TFolder *folder = &root;
        for (const QString &part : qAsConst(parts))
            folder = &folder->Subfolder(part);
        folder->entries.push_back({nullptr, name, fav.fav_url});
    }
    QStringList lines{
        QStringLiteral("<!DOCTYPE NETSCAPE-Bookmark-file-1>"),
        QStringLiteral("<!-- This is an automatically generated file."),
        QStringLiteral("     It will be read and overwritten."),
        QStringLiteral("     DO NOT EDIT! -->"),
        QStringLiteral("<META HTTP-EQUIV=\"Content-Type\" CONTENT=\"text/html; charset=UTF-8\">"),
        QStringLiteral("<TITLE>Bookmarks</TITLE>"),
        QStringLiteral("<H1>Bookmarks</H1>"),
    };
    WriteFolder(root, QString(), lines);
    return WriteWhole(fileName, (lines.join(QLatin1Char('\n')) + QLatin1Char('\n')).toUtf8());
}

QString NameWithFolders(const QStringList &folders, const QString &name)
{
    return folders.isEmpty() ? name : folders.join(QLatin1Char('/')) + QLatin1Char('/') + name;
}

std::optional<QByteArray> ReadBookmarkBytes(const QString &fileName, QString &error)
{
    QFile file(fileName);
    if (!file.open(QIODevice::ReadOnly)) {
        error = file.exists() ? QStringLiteral("无法读取文件：没有读取权限或读取出错。")
                              : QStringLiteral("无法读取文件：文件不存在。");
        return std::nullopt;
    }
    if (file.size() > kMaxBookmarkFileBytes) {
        error = QStringLiteral("文件大于 %1 MB，无法导入。").arg(kMaxBookmarkFileBytes / (1024 * 1024));
        return std::nullopt;
    }
    return file.readAll();
}

TBookmarkSource ReadBookmarkFile(const QString &fileName, const TImportProgress &progress)
{
    TBookmarkSource source;
    const auto bytes = ReadBookmarkBytes(fileName, source.error);
    if (!bytes)
        return source;
    const QString text = DecodeBookmarkBytes(*bytes);
    if (text.contains(QChar(0))) {
        source.error = QStringLiteral("这不是收藏夹文件：文件不是文本。");
        return source;
    }
    return TBookmarkScanner(text, QUrl::fromLocalFile(fileName), progress).Scan();
}
