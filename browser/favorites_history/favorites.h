#pragma once

#include <QList>
#include <QSet>
#include <QString>
#include <QStringList>

#include <functional>
#include <optional>

class TDb;

// One row of sb_fav. image_index is the favorite's picture in the favorites bar's image list.
struct TFavInfo {
    QString id;
    QString fav_name;
    QString fav_url;
    QString ranking;
    qint32 image_index = 0;
    qint32 button_index = 0;
};

// The favorites table and the list as last loaded, in display order (ranking, then id).
// Writes report failure by returning false; nothing is shown. Names longer than kMaxNameLength
// characters are stored cut to it. Only Favs(), LoadFavs() and SetFavs()
// belong to the user-interface thread.
class TFavorites
{
public:
    static constexpr int kMaxNameLength = 512;
    // The ranking favorites added by hand get: after every ranked one.
    static constexpr qint64 kUnranked = 65535;

    explicit TFavorites(TDb &db);

    // True for a whole number, the only text a ranking can be.
    static bool IsRanking(const QString &text);

    // ranking must be a whole number ("65535" for favorites added by hand). The new row's id,
    // as text, goes to newId when given.
    bool AddFav(const QString &name, const QString &url, const QString &ranking, QString *newId = nullptr);
    bool DeleteFavById(const QString &id);
    // Removes every favorite with that address.
    bool DeleteFavByUrl(const QString &url);
    bool UpdateFavById(const QString &id, const QString &name, const QString &url);
    bool UpdateFavByUrl(const QString &name, const QString &oldUrl, const QString &newUrl);
    bool FavExists(const QString &url);
    // Every stored address, and the highest stored ranking (0 without favorites).
    QSet<QString> StoredUrls();
    qint64 MaxRanking();
    // Adds name, address and ranking of every entry in one transaction; false adds none.
    bool AddFavs(const QList<TFavInfo> &favs);
    // Refills Favs() from the table; a failed query keeps the list as it was.
    void LoadFavs();
    // Reads the table as LoadFavs does, without touching Favs(); nothing when the query failed.
    // The reader may run on any thread and needs only the data file, not this object.
    using TFavsReader = std::function<std::optional<QList<TFavInfo>>()>;
    TFavsReader Reader() const;
    void SetFavs(QList<TFavInfo> favs) { m_favs = std::move(favs); }
    // Rankings 1, 2, 3... for the given ids in this order, in one transaction.
    bool RankFavs(const QStringList &ids);

    QList<TFavInfo> &Favs() { return m_favs; }
    const QList<TFavInfo> &Favs() const { return m_favs; }

private:
    TDb &m_db;
    QList<TFavInfo> m_favs;
};
