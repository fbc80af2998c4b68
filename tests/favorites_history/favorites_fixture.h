#pragma once

// Shared pieces of the favorites tests: a store on a fresh data file, the rows as stored,
// a main-window stand-in that records posted messages, and an answerer for message boxes.

#include "browser/favorites_history/favorites.h"
#include "common/messages.h"
#include "browser/store/db.h"
#include "tests/support/test_env.h"

#include <QAbstractButton>
#include <QApplication>
#include <QEvent>
#include <QMessageBox>
#include <QPushButton>
#include <QTimer>

#include <memory>

struct FavStore {
    explicit FavStore(const TestEnv &env) { db.Open(env.freshDataFile()); }
    TDb db;
    TFavorites favorites{db};
};

// name, address, ranking of every row, in the given order.
inline QList<QStringList> StoredRows(TDb &db, const QString &order = QStringLiteral("ranking, id"))
{
    QList<QStringList> rows;
    auto table = db.Query(QStringLiteral("SELECT fav_name, fav_url, ranking FROM sb_fav ORDER BY ") + order);
    for (; table && !table->Eof(); table->Next())
        rows.append({table->FieldAsString(0), table->FieldAsString(1), table->FieldAsString(2)});
    return rows;
}

inline QStringList StoredUrls(TDb &db)
{
    QStringList urls;
    for (const QStringList &row : StoredRows(db))
        urls.append(row.at(1));
    return urls;
}

// Records the private messages posted to it.
class MainWindowStandIn : public QObject
{
public:
    QList<int> messages;

protected:
    bool event(QEvent *event) override
    {
        const int type = event->type();
        if (type >= WM_HISTORY_RELOAD && type <= WM_AUTH_REQUEST) {
            messages.append(type);
            return true;
        }
        return QObject::event(event);
    }
};

// Answers every message box that opens while alive with its default button and keeps its text.
class MessageBoxAnswerer
{
public:
    MessageBoxAnswerer()
    {
        m_timer.setInterval(10);
        QObject::connect(&m_timer, &QTimer::timeout, [this] {
            auto *box = qobject_cast<QMessageBox *>(QApplication::activeModalWidget());
            if (!box || !box->isVisible())
                return;
            texts.append(box->text());
            box->defaultButton() ? box->defaultButton()->click() : box->buttons().constFirst()->click();
        });
        m_timer.start();
    }
    QStringList texts;

private:
    QTimer m_timer;
};
