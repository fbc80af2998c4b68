// TFavorites on fresh copies of the data-file template.
#include "tests/favorites_history/favorites_fixture.h"

#include <QtTest>

// Each test builds its own local FavStore from m_env, so rows and ids added in one test are gone
// by the next.
class FavoritesStoreTest : public QObject
{
    Q_OBJECT

private slots:
    void loadOrdersByRankingNumberThenId();
    void valuesWithQuotesAreData_data();
    void valuesWithQuotesAreData();
    void deleteByUrlRemovesEverySharer();
    void rankingMustBeAWholeNumber_data();
    void rankingMustBeAWholeNumber();
    void rankFavsNumbersInGivenOrder();
    void failedLoadKeepsList();
    void longNamesAreStoredCut_data();
    void longNamesAreStoredCut();

private:
    TestEnv m_env;
};

void FavoritesStoreTest::loadOrdersByRankingNumberThenId()
{
    FavStore store(m_env);
    TFavorites &favs = store.favorites;
    // Rankings go in as text, and "65535" is the ranking the add form gives a new favorite (see
    // the windows tests).
    QVERIFY(favs.AddFav("new 1", "http://n1.example/", "65535"));
    QVERIFY(favs.AddFav("seven", "http://seven.example/", "7"));
    QVERIFY(favs.AddFav("hundred", "http://hundred.example/", "100"));
    QVERIFY(favs.AddFav("new 2", "http://n2.example/", "65535"));
    QVERIFY(favs.AddFav("seven again", "http://seven2.example/", "7"));
    // LoadFavs sorts rankings as numbers and breaks ties by id. That gives 7, 7, 100, 65535,
    // 65535, with each tie in the order it was added.
    favs.LoadFavs();

    QStringList names;
    for (const TFavInfo &fav : favs.Favs())
        names << fav.fav_name;
    // As text "100" < "65535" < "7"; as numbers the new ones come last, in the order added.
    QCOMPARE(names, (QStringList{"seven", "seven again", "hundred", "new 1", "new 2"}));
    QCOMPARE(favs.Favs().at(3).ranking, QStringLiteral("65535"));
    // "new 1" was the first row added and "new 2" the fourth, so on a fresh store their ids are
    // exactly three apart.
    QCOMPARE(favs.Favs().at(3).id.toLongLong() + 3, favs.Favs().at(4).id.toLongLong());
}

void FavoritesStoreTest::valuesWithQuotesAreData_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("url");
    // Each row puts single quotes in one of the two columns.
    QTest::newRow("quote in name") << "O'Brien's page"
                                   << "http://obrien.example/";
    QTest::newRow("quote in address") << "search"
                                      << "http://q.example/?q='a'";
    // The last row holds texts that would end a statement and begin another if they were pasted
    // into SQL text.
    QTest::newRow("statement-like texts") << "x'); DELETE FROM sb_fav; --"
                                          << "http://x.example/' OR '1'='1";
}

// Quotes are stored, matched and changed like any other character, and never touch other rows.
void FavoritesStoreTest::valuesWithQuotesAreData()
{
    QFETCH(QString, name);
    QFETCH(QString, url);
    FavStore store(m_env);
    TFavorites &favs = store.favorites;
    // The bystander holds ranking 1, so the row under test is read back as the second stored row
    // and must come through every step unchanged.
    QVERIFY(favs.AddFav("bystander", "http://bystander.example/", "1"));
    QString id;
    // The optional out-parameter receives the new row's id, which UpdateFavById needs further
    // down.
    QVERIFY(favs.AddFav(name, url, "2", &id));
    QCOMPARE(StoredRows(store.db).at(1), (QStringList{name, url, "2"}));
    QVERIFY(favs.FavExists(url));
    // An address that differs by one trailing character must not match, so lookup is exact rather
    // than by prefix.
    QVERIFY(!favs.FavExists(url + "x"));

    const QString renamed = name + "'2";
    // The first edit finds the row by its old address; the second finds it by id. Neither edit
    // touches the ranking, which stays "2".
    QVERIFY(favs.UpdateFavByUrl(renamed, url, url + "'b"));
    QVERIFY(favs.UpdateFavById(id, renamed + "'3", url + "'c"));
    QCOMPARE(StoredRows(store.db).at(1), (QStringList{renamed + "'3", url + "'c", "2"}));

    QVERIFY(favs.DeleteFavByUrl(url + "'c"));
    QCOMPARE(StoredRows(store.db), (QList<QStringList>{{"bystander", "http://bystander.example/", "1"}}));
}

void FavoritesStoreTest::deleteByUrlRemovesEverySharer()
{
    FavStore store(m_env);
    TFavorites &favs = store.favorites;
    // Rows a and c share one address and b sits between them in ranking.
    QVERIFY(favs.AddFav("a", "http://shared.example/", "1"));
    QVERIFY(favs.AddFav("b", "http://other.example/", "2"));
    QVERIFY(favs.AddFav("c", "http://shared.example/", "3"));
    // A single delete by address removes both a and c, not just the first match.
    QVERIFY(favs.DeleteFavByUrl("http://shared.example/"));
    QCOMPARE(StoredUrls(store.db), QStringList{"http://other.example/"});
    QVERIFY(!favs.FavExists("http://shared.example/"));
}

void FavoritesStoreTest::rankingMustBeAWholeNumber_data()
{
    QTest::addColumn<QString>("ranking");
    QTest::addColumn<bool>("stored");
    // Only whole numbers are accepted, negatives included; empty text, words and fractions make
    // AddFav return false.
    QTest::newRow("number") << "12" << true;
    QTest::newRow("negative") << "-3" << true;
    QTest::newRow("empty") << "" << false;
    QTest::newRow("word") << "first" << false;
    QTest::newRow("fraction") << "1.5" << false;
}

void FavoritesStoreTest::rankingMustBeAWholeNumber()
{
    QFETCH(QString, ranking);
    QFETCH(bool, stored);
    FavStore store(m_env);
    QCOMPARE(store.favorites.AddFav("n", "http://n.example/", ranking), stored);
    // A refused ranking leaves no row behind.
    QCOMPARE(StoredRows(store.db).size(), stored ? 1 : 0);
}

void FavoritesStoreTest::rankFavsNumbersInGivenOrder()
{
    FavStore store(m_env);
    TFavorites &favs = store.favorites;
    // All three share ranking 65535, so after LoadFavs the list is in id order a, b, c.
    QVERIFY(favs.AddFav("a", "http://a.example/", "65535"));
    QVERIFY(favs.AddFav("b", "http://b.example/", "65535"));
    QVERIFY(favs.AddFav("c", "http://c.example/", "65535"));
    favs.LoadFavs();
    const QString a = favs.Favs().at(0).id, b = favs.Favs().at(1).id, c = favs.Favs().at(2).id;

    // RankFavs takes ids in the new order and writes each one's position, counted from 1, as its
    // ranking: c gets 1, a gets 2, b gets 3.
    QVERIFY(favs.RankFavs({c, a, b}));
    QCOMPARE(StoredRows(store.db), (QList<QStringList>{{"c", "http://c.example/", "1"},
                                                       {"a", "http://a.example/", "2"},
                                                       {"b", "http://b.example/", "3"}}));
}

void FavoritesStoreTest::failedLoadKeepsList()
{
    FavStore store(m_env);
    QVERIFY(store.favorites.AddFav("kept", "http://kept.example/", "1"));
    // The first load fills the list. Closing the database then makes the second load fail, and
    // that failure must leave the earlier list in place.
    store.favorites.LoadFavs();
    store.db.Close();
    store.favorites.LoadFavs();
    QCOMPARE(store.favorites.Favs().size(), 1);
    QCOMPARE(store.favorites.Favs().at(0).fav_name, QStringLiteral("kept"));
}

void FavoritesStoreTest::longNamesAreStoredCut_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("stored");
    const QString emoji = QString::fromUtf8("😀");
    // The stored name is capped at 512 UTF-16 units.
    QTest::newRow("as long as allowed") << QString(512, 'a') << QString(512, 'a');
    QTest::newRow("100,000 characters") << QString(100000, 'b') << QString(512, 'b');
    // The emoji takes two UTF-16 units, making 513 in all. A cut at 512 would split it, so the
    // whole emoji is dropped and 511 remain.
    QTest::newRow("never half a character") << QString(511, 'c') + emoji << QString(511, 'c');
}

// Every way a name is stored: add, both edits, and an import batch.
void FavoritesStoreTest::longNamesAreStoredCut()
{
    QFETCH(QString, name);
    QFETCH(QString, stored);
    FavStore store(m_env);
    // The name reaches the store four ways: AddFav here, UpdateFavById on c, UpdateFavByUrl on b,
    // and AddFavs for d.
    QVERIFY(store.favorites.AddFav(name, "http://a.example/", "1"));
    // The rows for b and c start with a short name, and the edits below then overwrite it with the
    // long one.
    QVERIFY(store.favorites.AddFav("x", "http://b.example/", "2"));
    QString id;
    QVERIFY(store.favorites.AddFav("x", "http://c.example/", "3", &id));
    QVERIFY(store.favorites.UpdateFavById(id, name, "http://c.example/"));
    QVERIFY(store.favorites.UpdateFavByUrl(name, "http://b.example/", "http://b.example/"));
    TFavInfo fav;
    fav.fav_name = name;
    fav.fav_url = "http://d.example/";
    fav.ranking = "4";
    QVERIFY(store.favorites.AddFavs({fav}));
    // Every one of the four rows must hold the cut form of the name.
    for (const QStringList &row : StoredRows(store.db))
        QCOMPARE(row.constFirst(), stored);
}

QTEST_GUILESS_MAIN(FavoritesStoreTest)
#include "favorites_store_test.moc"
