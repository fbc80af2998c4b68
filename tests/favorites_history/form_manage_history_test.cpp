// The history window over a real data file, with the history clock fixed.
#include "browser/favorites_history/favicon.h"
#include "browser/favorites_history/form_manage_history.h"
#include "browser/store/db.h"
#include "common/global.h"
#include "common/qrn_function.h"
#include "tests/favorites_history/recorded_messages.h"
#include "tests/favorites_history/store_fixture.h"
#include "tests/support/test_env.h"

#include <QAbstractButton>
#include <QAction>
#include <QApplication>
#include <QMessageBox>
#include <QTreeWidget>
#include <QtTest>

#include <memory>

namespace
{

// A fixed local time from which every visit and every paging window in these tests is measured.
const QDateTime Now = QDateTime(QDate(2024, 5, 10), QTime(12, 0), Qt::LocalTime);

} // namespace

class FormManageHistoryTest : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();

    void opensOnTheLatestTwoDays();
    void pagingMovesByTwoDaysAndKeepsRowsWhenNothingFound();
    void emptyLatestWindowStillPagesToOlderVisits();
    void pagingStepsOverEmptyWindows();
    void doubleClickAsksMainWindowToOpenTheAddress();
    void deleteRemovesTheSelectedRowOnly();
    void deleteAllAsksFirst_data();
    void deleteAllAsksFirst();

private:
    void visit(const QString &url, const QString &title, const QDateTime &when);
    std::unique_ptr<TFormManageHistory> openWindow();
    QTreeWidget *list(QWidget *form) const;
    QStringList shownUrls(QWidget *form) const;
    void trigger(QWidget *form, const char *action);
    bool loaded(QWidget *form) const;

    TestEnv m_env;
    // Opened in init and closed in cleanup, so each case starts on a fresh data file.
    FreshStore<THistory> m_history;
    RecordedMessages m_mainWindow;
};

void FormManageHistoryTest::initTestCase()
{
    QVERIFY(m_env.isValid());
    // Points the program's data folder into the test environment before any case runs.
    ProductDataFolder = m_env.root() + QStringLiteral("Quorinza/");
    QVERIFY(QDir().mkpath(ProductDataFolder));
}

void FormManageHistoryTest::init()
{
    QVERIFY(m_history.open(m_env));
    m_mainWindow.messages.clear();
}

void FormManageHistoryTest::cleanup()
{
    m_history.close();
}

void FormManageHistoryTest::visit(const QString &url, const QString &title, const QDateTime &when)
{
    // The store takes its time from Now, so Now is set to the visit's time for AddHistory and then
    // reset to the fixed time.
    m_history->Now = [when] { return when; };
    THistoryInfo info;
    info.site_url = url;
    info.site_name = title;
    QVERIFY(m_history->AddHistory(info));
    m_history->Now = [] { return Now; };
}

std::unique_ptr<TFormManageHistory> FormManageHistoryTest::openWindow()
{
    // The first window shown is computed from the store's clock, so the clock is fixed before the
    // form is built.
    m_history->Now = [] { return Now; };
    auto form = std::make_unique<TFormManageHistory>(&m_mainWindow, *m_history);
    form->show();
    return form;
}

QTreeWidget *FormManageHistoryTest::list(QWidget *form) const
{
    // Rows show the time in column 0, the title in 1, the address in 2 and the id in a hidden
    // column 3.
    return form->findChild<QTreeWidget *>(QStringLiteral("bsSkinListView1"));
}

QStringList FormManageHistoryTest::shownUrls(QWidget *form) const
{
    QStringList urls;
    QTreeWidget *view = list(form);
    for (int i = 0; i < view->topLevelItemCount(); ++i)
        urls.append(view->topLevelItem(i)->text(2));
    return urls;
}

void FormManageHistoryTest::trigger(QWidget *form, const char *action)
{
    QAction *found = form->findChild<QAction *>(QLatin1String(action));
    QVERIFY(found);
    QVERIFY(found->isEnabled());
    found->trigger();
}

// Done when the paging buttons are back and the loading picture has gone.
bool FormManageHistoryTest::loaded(QWidget *form) const
{
    return form->findChild<QAction *>(QStringLiteral("bsSkinSpeedButtonLast"))->isEnabled() &&
           !form->findChild<QWidget *>(QStringLiteral("PanelLoading"))->isVisible();
}

void FormManageHistoryTest::opensOnTheLatestTwoDays()
{
    // The visits sit at three days, exactly two days and one hour back. The first window covers
    // the last two days, bound included, newest first.
    visit("http://old.example/", "Old", Now.addDays(-3));
    visit("http://bound.example/", "On the bound", Now.addDays(-2));
    visit("http://recent.example/", "Recent", Now.addSecs(-3600));
    // A page with an icon file shows it; others show the default page picture.
    QImage icon(32, 32, QImage::Format_RGB32);
    icon.fill(Qt::blue);
    QVERIFY(icon.save(FaviconFile("http://recent.example/"), "PNG"));

    auto form = openWindow();
    QCOMPARE(form->windowTitle(), QStringLiteral("浏览历史管理"));
    // Loading runs after the window opens; until it ends, the Last button is disabled, which is
    // why the tests poll with QTRY.
    QVERIFY(!form->findChild<QAction *>(QStringLiteral("bsSkinSpeedButtonLast"))->isEnabled());
    QTRY_VERIFY(loaded(form.get()));

    QCOMPARE(shownUrls(form.get()), (QStringList{"http://recent.example/", "http://bound.example/"}));
    const QTreeWidgetItem *row = list(form.get())->topLevelItem(0);
    // Times are shown to the minute.
    QCOMPARE(row->text(0), Now.addSecs(-3600).toString("yyyy-MM-dd hh:mm"));
    // The time of day is not cut off beside the icon.
    QVERIFY(list(form.get())->columnWidth(0) >=
            list(form.get())->fontMetrics().horizontalAdvance(row->text(0)) + 16 + 8);
    QCOMPARE(row->text(1), QStringLiteral("Recent"));
    QCOMPARE(row->text(3), m_history->GetHistoryLike("recent.example").value(0).id);
    QVERIFY(list(form.get())->isColumnHidden(3));
    const QImage shown = row->icon(0).pixmap(16, 16).toImage();
    // Samples the middle of the 16 by 16 icon.
    QCOMPARE(shown.pixelColor(8, 8), QColor(Qt::blue));
    const QImage fallback = list(form.get())->topLevelItem(1)->icon(0).pixmap(16, 16).toImage();
    QVERIFY(fallback.pixelColor(8, 8) != QColor(Qt::blue));
}

void FormManageHistoryTest::pagingMovesByTwoDaysAndKeepsRowsWhenNothingFound()
{
    visit("http://old.example/", "Old", Now.addDays(-3));
    visit("http://bound.example/", "On the bound", Now.addDays(-2));
    visit("http://recent.example/", "Recent", Now.addSecs(-3600));
    auto form = openWindow();
    QTRY_VERIFY(loaded(form.get()));

    // Prior moves the window back two days, to between four and two days ago. The visit exactly
    // two days back shows here as well as in the first window.
    trigger(form.get(), "bsSkinSpeedButtonPrior");
    QTRY_VERIFY(loaded(form.get()));
    QCOMPARE(shownUrls(form.get()), (QStringList{"http://bound.example/", "http://old.example/"}));

    // Nothing four to six days back: the earlier rows stay, and so does the window.
    trigger(form.get(), "bsSkinSpeedButtonPrior");
    QTRY_VERIFY(loaded(form.get()));
    QCOMPARE(shownUrls(form.get()), (QStringList{"http://bound.example/", "http://old.example/"}));

    trigger(form.get(), "bsSkinSpeedButtonNext");
    QTRY_VERIFY(loaded(form.get()));
    QCOMPARE(shownUrls(form.get()), (QStringList{"http://recent.example/", "http://bound.example/"}));

    // No future rows.
    trigger(form.get(), "bsSkinSpeedButtonNext");
    QTRY_VERIFY(loaded(form.get()));
    QCOMPARE(shownUrls(form.get()), (QStringList{"http://recent.example/", "http://bound.example/"}));
}

void FormManageHistoryTest::emptyLatestWindowStillPagesToOlderVisits()
{
    visit("http://old.example/", "Old", Now.addDays(-3));
    auto form = openWindow();
    QTRY_VERIFY(loaded(form.get()));
    QVERIFY(shownUrls(form.get()).isEmpty());

    // An empty newest window still lets Prior reach the older visit.
    trigger(form.get(), "bsSkinSpeedButtonPrior");
    QTRY_VERIFY(loaded(form.get()));
    QCOMPARE(shownUrls(form.get()), QStringList{"http://old.example/"});
}

// Weeks without a visit are crossed in one click, both ways, in whole two-day windows.
void FormManageHistoryTest::pagingStepsOverEmptyWindows()
{
    visit("http://recent.example/", "Recent", Now.addSecs(-3600));
    // Counting in two-day steps back from Now, 19.5 days falls in the window from 20 to 18 days,
    // and 21 days in the window from 22 to 20. So each of these visits is shown alone.
    visit("http://weeks.example/", "Weeks ago", Now.addDays(-19).addSecs(-12 * 3600));
    visit("http://older.example/", "Older", Now.addDays(-21));
    auto form = openWindow();
    QTRY_VERIFY(loaded(form.get()));
    QCOMPARE(shownUrls(form.get()), QStringList{"http://recent.example/"});

    const QList<QPair<const char *, QStringList>> steps{
        {"bsSkinSpeedButtonPrior", {"http://weeks.example/"}},
        {"bsSkinSpeedButtonPrior", {"http://older.example/"}},
        {"bsSkinSpeedButtonPrior", {"http://older.example/"}}, // nothing older: stays
        {"bsSkinSpeedButtonNext", {"http://weeks.example/"}},
        {"bsSkinSpeedButtonNext", {"http://recent.example/"}},
        {"bsSkinSpeedButtonNext", {"http://recent.example/"}},
    };
    for (const auto &step : steps) {
        trigger(form.get(), step.first);
        QTRY_VERIFY(loaded(form.get()));
        QCOMPARE(shownUrls(form.get()), step.second);
    }
}

void FormManageHistoryTest::doubleClickAsksMainWindowToOpenTheAddress()
{
    visit("http://a.example/", "A", Now.addSecs(-7200));
    // The stored address keeps its percent escapes and a quote.
    visit("http://b.example/%E4%B8%AD%20it's?q=%26", "B", Now.addSecs(-3600));
    auto form = openWindow();
    QTRY_VERIFY(loaded(form.get()));

    QTreeWidget *view = list(form.get());
    // Shown decoded for reading, opened exactly as stored.
    QCOMPARE(view->topLevelItem(0)->text(2), QStringLiteral("http://b.example/中 it's?q=%26"));
    const QRect rect = view->visualItemRect(view->topLevelItem(0));
    // An item view takes a double click as the second press of a click pair.
    QTest::mouseClick(view->viewport(), Qt::LeftButton, Qt::NoModifier, rect.center());
    QTest::mouseDClick(view->viewport(), Qt::LeftButton, Qt::NoModifier, rect.center());
    // Exactly one open request is sent, carrying the address as stored and parameter 0, and the
    // history window stays open.
    QTRY_COMPARE(m_mainWindow.ofType(WM_OPEN_URL).size(), 1);
    QCOMPARE(m_mainWindow.ofType(WM_OPEN_URL).first().text, QStringLiteral("http://b.example/%E4%B8%AD%20it's?q=%26"));
    QCOMPARE(m_mainWindow.ofType(WM_OPEN_URL).first().param, 0);
    QVERIFY(form->isVisible());
}

void FormManageHistoryTest::deleteRemovesTheSelectedRowOnly()
{
    visit("http://a.example/", "A", Now.addSecs(-7200));
    visit("http://b.example/", "B", Now.addSecs(-3600));
    auto form = openWindow();
    QTRY_VERIFY(loaded(form.get()));

    // Nothing selected: nothing happens.
    list(form.get())->clearSelection();
    trigger(form.get(), "bsSkinSpeedButtonDelete");
    QCOMPARE(shownUrls(form.get()).size(), 2);

    // Row 0 is the newest visit, b, and only that visit leaves both the list and the store.
    list(form.get())->topLevelItem(0)->setSelected(true);
    trigger(form.get(), "bsSkinSpeedButtonDelete");
    QCOMPARE(shownUrls(form.get()), QStringList{"http://a.example/"});
    QCOMPARE(m_history->GetHistoryLike("example").size(), 1);
    QCOMPARE(m_history->GetHistoryLike("example").first().site_url, QStringLiteral("http://a.example/"));
}

void FormManageHistoryTest::deleteAllAsksFirst_data()
{
    QTest::addColumn<int>("answer");
    QTest::addColumn<int>("rowsLeft");
    // Answering Yes removes both visits; answering No keeps them.
    QTest::newRow("yes") << int(QMessageBox::Yes) << 0;
    QTest::newRow("no") << int(QMessageBox::No) << 2;
}

void FormManageHistoryTest::deleteAllAsksFirst()
{
    QFETCH(int, answer);
    QFETCH(int, rowsLeft);
    visit("http://a.example/", "A", Now.addSecs(-7200));
    visit("http://b.example/", "B", Now.addSecs(-3600));
    auto form = openWindow();
    QTRY_VERIFY(loaded(form.get()));

    QString question;
    // Queued before the trigger so it runs inside the message box's own event loop. It reads the
    // question and presses the button for this row's answer.
    QTimer::singleShot(0, [&] {
        auto *box = qobject_cast<QMessageBox *>(QApplication::activeModalWidget());
        QVERIFY(box);
        question = box->text();
        box->button(QMessageBox::StandardButton(answer))->click();
    });
    trigger(form.get(), "bsSkinSpeedButtonDeleteAll");

    QCOMPARE(question, QStringLiteral("确定要全部删除吗？"));
    QCOMPARE(shownUrls(form.get()).size(), rowsLeft);
    // An empty search text matches every stored visit, so this counts all the rows left.
    QCOMPARE(m_history->GetHistoryLike(QString()).size(), rowsLeft);
}

QTEST_MAIN(FormManageHistoryTest)
#include "form_manage_history_test.moc"
