/*
 * Keeps the sb_fav table of favorites behind typed calls on a TDb and holds the list as last
 * loaded. Each id or ranking given as text is parsed by WholeNumber first, and a non-number
 * returns false before any statement runs; names pass through CappedName before they are written.
 * AddFavs and RankFavs build their whole batch before handing it to ExecuteScript, so one bad
 * entry leaves the table untouched. ReadFavs is the single read of the list, shared by LoadFavs
 * and by the function Reader returns.
 */
#include "browser/favorites_history/favorites.h"

#include "browser/store/db.h"

#include <optional>

namespace
{

// Rankings and ids are whole numbers; anything else could never have been a valid statement.
std::optional<qint64> WholeNumber(const QString &text)
{
    bool ok = false;
    // Trimming lets " 42 " give 42, while "4.2" or "12a" sets ok to false and gives nothing.
    const qint64 value = text.trimmed().toLongLong(&ok);
    if (!ok)
        return std::nullopt;
    return value;
}

// A name cut to the stored length, never inside a surrogate pair.
QString CappedName(const QString &name)
{
    if (name.size() <= TFavorites::kMaxNameLength)
        return name;
    int size = TFavorites::kMaxNameLength;
    // With the limit of 512, a high surrogate at index 511 would lose its low half at 512, so 511
    // characters are kept.
    if (name.at(size - 1).isHighSurrogate())
        --size;
    return name.left(size);
}

} // namespace

TFavorites::TFavorites(TDb &db) : m_db(db)
{
}

bool TFavorites::IsRanking(const QString &text)
{
    return WholeNumber(text).has_value();
}

bool TFavorites::AddFav(const QString &name, const QString &url, const QString &ranking, QString *newId)
{
    const auto rank = WholeNumber(ranking);
    if (!rank)
        return false;
    const qint64 id =
        m_db.Insert(QStringLiteral("INSERT INTO sb_fav (fav_name, fav_url, ranking) VALUES (?, ?, ?)"),
                    {CappedName(name), url, *rank});
    // An id of 0 counts as a failed insert, and newId is then left unchanged.
    if (id == 0)
        return false;
    if (newId)
        *newId = QString::number(id);
    return true;
}

bool TFavorites::DeleteFavById(const QString &id)
{
    const auto key = WholeNumber(id);
    // Short-circuits, so an id that is not a number runs no statement.
    return key && m_db.Execute(QStringLiteral("DELETE FROM sb_fav WHERE id = ?"), {*key});
}

bool TFavorites::DeleteFavByUrl(const QString &url)
{
    return m_db.Execute(QStringLiteral("DELETE FROM sb_fav WHERE fav_url = ?"), {url});
}

bool TFavorites::UpdateFavById(const QString &id, const QString &name, const QString &url)
{
    const auto key = WholeNumber(id);
    return key && m_db.Execute(QStringLiteral("UPDATE sb_fav SET fav_name = ?, fav_url = ? WHERE id = ?"),
                               {CappedName(name), url, *key});
}

bool TFavorites::UpdateFavByUrl(const QString &name, const QString &oldUrl, const QString &newUrl)
{
    return m_db.Execute(QStringLiteral("UPDATE sb_fav SET fav_name = ?, fav_url = ? WHERE fav_url = ?"),
                        {CappedName(name), newUrl, oldUrl});
}

bool TFavorites::FavExists(const QString &url)
{
    const auto table = m_db.Query(QStringLiteral("SELECT id FROM sb_fav WHERE fav_url = ?"), {url});
    // A failed query reads as no such favorite.
    return table && table->Count() > 0;
}

QSet<QString> TFavorites::StoredUrls()
{
    QSet<QString> urls;
    auto table = m_db.Query(QStringLiteral("SELECT fav_url FROM sb_fav"));
    for (; table && !table->Eof(); table->Next())
        urls.insert(table->FieldAsString(0));
    return urls;
}

qint64 TFavorites::MaxRanking()
{
    const auto table = m_db.Query(QStringLiteral("SELECT MAX(ranking) FROM sb_fav"));
    // A failed query also gives 0.
    return table ? table->FieldAsInteger(0) : 0;
}

bool TFavorites::AddFavs(const QList<TFavInfo> &favs)
{
    QList<TSqlStatement> batch;
    batch.reserve(favs.size());
    for (const TFavInfo &fav : favs) {
        const auto rank = WholeNumber(fav.ranking);
        if (!rank)
            return false;
        batch.append({QStringLiteral("INSERT INTO sb_fav (fav_name, fav_url, ranking) VALUES (?, ?, ?);"),
                      {CappedName(fav.fav_name), fav.fav_url, *rank}});
    }
    return m_db.ExecuteScript(batch);
}

namespace
{
std::optional<QList<TFavInfo>> ReadFavs(TDb &db)
{
    // The ranking column has integer affinity, so this orders by number.
    auto table = db.Query(QStringLiteral("SELECT id, fav_name, fav_url, ranking FROM sb_fav "
                                         "ORDER BY ranking, id ASC"));
    if (!table)
        return std::nullopt;
    QList<TFavInfo> favs;
    favs.reserve(table->Count());
    for (; !table->Eof(); table->Next()) {
        TFavInfo fav;
        fav.id = table->FieldAsString(0);
        fav.fav_name = table->FieldAsString(1);
        fav.fav_url = table->FieldAsString(2);
        fav.ranking = table->FieldAsString(3);
        favs.append(fav);
    }
    return favs;
}
} // namespace

void TFavorites::LoadFavs()
{
    if (auto favs = ReadFavs(m_db))
        m_favs = std::move(*favs);
}

TFavorites::TFavsReader TFavorites::Reader() const
{
    // Captures the database by reference rather than this, so the reader outlives this object but
    // not the TDb.
    return [&db = m_db] { return ReadFavs(db); };
}

bool TFavorites::RankFavs(const QStringList &ids)
{
    QList<TSqlStatement> batch;
    for (int i = 0; i < ids.size(); ++i) {
        const auto key = WholeNumber(ids.at(i));
        if (!key)
            return false;
        // Positions start at 1: ids {"7", "3"} give id 7 ranking 1 and id 3 ranking 2.
        batch.append({QStringLiteral("UPDATE sb_fav SET ranking = ? WHERE id = ?;"), {i + 1, *key}});
    }
    return m_db.ExecuteScript(batch);
}
