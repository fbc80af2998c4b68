#pragma once

// Shared pieces of the history and page-log tests: a store on its own fresh copy of the
// data-file template, and the addresses of the rows a store lists.

#include "browser/favorites_history/history.h"
#include "browser/favorites_history/page_log.h"
#include "browser/store/db.h"
#include "tests/support/test_env.h"

#include <QStringList>

#include <memory>

// A Store and the connection it works on; used like a pointer to the store.
template <typename Store> class FreshStore
{
public:
    // Opens a fresh copy of the data file in env and a Store on it; false if the file did not open.
    bool open(const TestEnv &env)
    {
        m_path = env.freshDataFile();
        return reopen();
    }

    // Opens the same file again, as the next start of the browser would.
    bool reopen()
    {
        close();
        m_db = std::make_unique<TDb>();
        if (!m_db->Open(m_path))
            return false;
        m_store = std::make_unique<Store>(*m_db);
        return true;
    }

    // The store goes before the connection it uses.
    void close()
    {
        m_store.reset();
        m_db.reset();
    }

    TDb &db() const { return *m_db; }
    const QString &path() const { return m_path; }
    Store &operator*() const { return *m_store; }
    Store *operator->() const { return m_store.get(); }

private:
    QString m_path;
    std::unique_ptr<TDb> m_db;
    std::unique_ptr<Store> m_store;
};

inline const QString &urlOf(const THistoryInfo &row)
{
    return row.site_url;
}

inline const QString &urlOf(const TPageInfo &page)
{
    return page.url;
}

// The addresses of the rows, in their order.
template <typename Row> QStringList Urls(const QList<Row> &rows)
{
    QStringList urls;
    for (const Row &row : rows)
        urls.append(urlOf(row));
    return urls;
}
