// The interface thread's responsiveness through a heavy user's session, in one process with a
// real window: a data file with 1,000,000 history rows and 5,000 favorites; ten words typed into
// the address bar letter by letter; 20 tabs opened from the favorites bar; a 50 MB bookmark file
// imported; the history window paged through; a 1.5 GiB download from a local server with the
// download manager open; the window closed. A timer every 4 ms measures its own lateness; each
// step prints its longest stall, the p99 lateness and the ticks later than 50 ms, from the
// window's first exposure on. Asserts nothing.
// Usage (needs an X server): bench_session [--stacks] [history rows] [download MiB]
//   --stacks  prints to stderr the interface thread's stacks sampled during stalls, per step.
#include "bench/bench_data.h"
#include "bench/bench_support.h"
#include "bench/history_rows.h"
#include "bench/responsiveness_probe.h"
#include "browser/downloads/form_download_save.h"
#include "browser/engines/browser_tab.h"
#include "browser/engines/engine.h"
#include "browser/favorites_history/favorites.h"
#include "browser/favorites_history/favorites_bar.h"
#include "browser/favorites_history/form_import_export_fav.h"
#include "browser/favorites_history/form_manage_history.h"
#include "browser/shell/application.h"
#include "browser/shell/browser_frame.h"
#include "browser/shell/form_main.h"
#include "browser/store/db.h"
#include "common/global.h"
#include "tests/support/local_http_server.h"
#include "tests/support/test_env.h"

#include <QAction>
#include <QApplication>
#include <QEventLoop>
#include <QFile>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QTest>
#include <QTimer>
#include <QToolButton>
#include <QWindow>

#include <cstdio>
#include <memory>

namespace
{

// The number of favorites written into the data file. Import waits until the list grows past it,
// that is, until imported entries appear.
constexpr int Favorites = 5000;
// Also the number of bar buttons that FirstPage waits for and that FillFavorites is given.
constexpr int TabsFromBar = 20;
constexpr int BookmarkLinks = 276000; // about 50 MB
// How many times the history window's previous-page action is triggered.
constexpr int HistoryPages = 20;
constexpr int TypingPauseMs = 120; // a quick typist
constexpr int ClickPauseMs = 300;
// Typed one key per letter. Ctrl+A before each word makes its first letter replace the previous
// word.
const QStringList Words = {
    QStringLiteral("site1"), QStringLiteral("example"), QStringLiteral("page/12"), QStringLiteral("weather"),
    QStringLiteral("site42.example"), QStringLiteral("news"),  QStringLiteral("taobao"), QStringLiteral("map"),
    QStringLiteral("zhongwen"),       QStringLiteral("qq"),
};

// The user's own pace between two actions; the event loop runs meanwhile.
void Pause(int ms)
{
    // A local event loop instead of a sleep, so the probe's timer and the application's own events
    // keep running during the pause.
    QEventLoop loop;
    QTimer::singleShot(ms, &loop, &QEventLoop::quit);
    loop.exec();
}

// A sparse file: no disk and no time to make.
bool WriteLargeFile(const QString &path, qint64 size)
{
    QFile file(path);
    // resize extends the new, empty file to size bytes without writing them. The result is false
    // if either open or resize fails.
    return file.open(QIODevice::WriteOnly) && file.resize(size);
}

template <typename T> T *ModalWindow()
{
    // Null when no modal widget is up, or when the modal widget is not a T, since qobject_cast
    // returns null on a type mismatch.
    return qobject_cast<T *>(QApplication::activeModalWidget());
}

// Presses the default button of a message box that is up; true when there was one.
bool AnswerMessageBox()
{
    auto *box = ModalWindow<QMessageBox>();
    if (!box)
        return false;
    box->accept();
    return true;
}

class TSession
{
public:
    // Holds the form by reference, so the form must outlive its use here. main resets the form
    // only in the last step, and the session is not used after that.
    TSession(TFormMain &form, const QString &pageUrl) : m_form(form), m_pageUrl(pageUrl) {}

    bool FirstPage()
    {
        // Waits up to 300000 ms (five minutes) for three things: initialisation, the current tab
        // showing pageUrl, and at least TabsFromBar bar buttons for OpenTabsFromBar to click.
        return WaitUntil(
            [&] {
                return m_form.InitDone && ShowsPage(m_form.CurrentTab(), m_pageUrl) && m_form.FavoritesBar &&
                       m_form.FavoritesBar->Buttons().size() >= TabsFromBar;
            },
            300000);
    }

    bool TypeWords()
    {
        QLineEdit *edit = m_form.FrameBrowser1->EditUrl;
        // The click focuses the address field, so the key clicks sent to the window below land in
        // it.
        QTest::mouseClick(edit, Qt::LeftButton);
        for (const QString &word : Words) {
            QTest::keyClick(m_form.windowHandle(), Qt::Key_A, Qt::ControlModifier);
            for (const QChar letter : word) {
                QTest::keyClick(m_form.windowHandle(), letter.toLatin1());
                Pause(TypingPauseMs);
            }
        }
        QTest::keyClick(m_form.windowHandle(), Qt::Key_Escape);
        return true;
    }

    bool OpenTabsFromBar()
    {
        // The wait checks ids firstNew through firstNew + TabsFromBar - 1 as the clicked tabs. For
        // example, a counter of 1 gives ids 2 to 21.
        const int firstNew = m_form.TabIdCounter + 1;
        const QList<QToolButton *> buttons = m_form.FavoritesBar->Buttons();
        if (buttons.size() < TabsFromBar)
            return false;
        for (int i = 0; i < TabsFromBar; ++i) {
            QTest::mouseClick(buttons.at(i), Qt::LeftButton);
            Pause(ClickPauseMs);
        }
        return WaitUntil(
            [&] {
                for (int id = firstNew; id < firstNew + TabsFromBar; ++id) {
                    const TBrowserTab *tab = m_form.FindTab(id);
                    // A missing id counts as not loaded, so the wait also covers tabs that do not
                    // exist yet.
                    if (!tab || !tab->Loaded)
                        return false;
                }
                return true;
            },
            300000);
    }

    bool Import(const QString &file)
    {
        TFormImportExportFav *window = TFormImportExportFav::Open(&m_form, *m_form.Favorites, &m_form);
        window->ImportFrom(file);
        bool answered = false;
        // Waits up to 600000 ms (ten minutes) for a modal message box. The poll that finds it
        // accepts it, and answered then stays true.
        if (!WaitUntil([&] { return answered = answered || AnswerMessageBox(); }, 600000))
            return false;
        // More than Favorites entries means at least one imported link has joined the 5,000
        // written by FillFavorites.
        return WaitUntil([&] { return m_form.Favorites->Favs().size() > Favorites; }, 300000);
    }

    bool PageHistory()
    {
        bool paged = false;
        // This is queued before OpenHistoryWindow, and paged is read once that call returns. The
        // paging therefore runs from the event loop inside OpenHistoryWindow while the window is
        // modal, and the reject below lets that call return.
        QTimer::singleShot(0, [&] {
            auto *window = ModalWindow<TFormManageHistory>();
            auto *loading = window ? window->findChild<QWidget *>(QStringLiteral("PanelLoading")) : nullptr;
            auto *prior = window ? window->findChild<QAction *>(QStringLiteral("bsSkinSpeedButtonPrior")) : nullptr;
            // If the window or either named child is not found, paged stays false and the step
            // reports failure.
            if (!loading || !prior)
                return;
            // The loading panel being hidden marks a page as loaded. Each wait allows 60000 ms.
            const auto loaded = [loading] { return loading->isHidden(); };
            paged = WaitUntil(loaded, 60000);
            // Stops at the first page not loaded within a minute, leaving paged false.
            for (int i = 0; paged && i < HistoryPages; ++i) {
                prior->trigger();
                paged = WaitUntil(loaded, 60000);
                Pause(ClickPauseMs);
            }
            // Rejected whether or not paging succeeded, which closes the modal window.
            window->reject();
        });
        m_form.OpenHistoryWindow();
        return paged;
    }

    bool Download(const QString &url, qint64 size)
    {
        // Opened first so the download runs with the manager showing.
        m_form.OpenDownloadManager();
        m_form.RequestDownload(url, QStringLiteral("big.bin"), size);
        bool started = false;
        QToolButton *counter = m_form.bsSkinSpeedButtonDownload;
        return WaitUntil(
            [&] {
                // The save dialog is answered from inside the poll, so it is handled whenever it
                // comes up after the request.
                if (auto *save = ModalWindow<TFormDownloadSave>())
                    save->bsSkinButtonDownload->click();
                // started latches the first time the counter's text differs from "下载". The wait,
                // which allows 1800000 ms (30 minutes), ends once the text is back to it.
                started = started || counter->text() != QStringLiteral("下载");
                return started && counter->text() == QStringLiteral("下载");
            },
            1800000);
    }

private:
    bool ShowsPage(const TBrowserTab *tab, const QString &url) const
    {
        const TEngine *engine = m_form.VisibleEngine(tab);
        // Loaded alone is not enough; the visible engine must also be at url.
        return tab && tab->Loaded && engine && engine->Address() == url;
    }

    TFormMain &m_form;
    const QString m_pageUrl;
};

} // namespace

int main(int argc, char **argv)
{
    QStringList arguments;
    for (int i = 1; i < argc; ++i)
        arguments.append(QString::fromLocal8Bit(argv[i]));
    // --stacks may appear anywhere. Removing it leaves the row and size arguments at indexes 0 and
    // 1.
    const bool stacks = arguments.removeAll(QStringLiteral("--stacks")) > 0;
    // A non-numeric argument gives 0 rows, because toInt returns 0 on failure.
    const int historyRows = arguments.value(0, QStringLiteral("1000000")).toInt();
    // The size is in MiB. The default 1536 gives 1536 × 1024 × 1024 = 1610612736 bytes, printed as
    // 1.5 GiB.
    const qint64 downloadBytes = arguments.value(1, QStringLiteral("1536")).toLongLong() * 1024 * 1024;

    TestEnv env; // HOME and the XDG folders, before the engines read them
    ConfigureEngineRuntime();
    // Qt requires this attribute to be set before the application object is constructed.
    QCoreApplication::setAttribute(Qt::AA_ShareOpenGLContexts);
    TApplication app(argc, argv);

    const QString site = env.root() + QStringLiteral("site");
    const QString bookmarks = env.root() + QStringLiteral("bookmarks.html");
    if (!WriteBenchPage(site) || !WriteLargeFile(site + QStringLiteral("/big.bin"), downloadBytes) ||
        !WriteBookmarkFile(bookmarks, BookmarkLinks))
        return 1;
    LocalHttpServer server(site);
    if (!server.isRunning())
        return 1;
    const QString pageUrl = server.url(QStringLiteral("page.html"));
    ProgramFolder = PrepareProgramFolder(env, pageUrl, false);
    const QString dataFile = ProgramFolder + QStringLiteral("dat/data.dat");
    // Both fills write the data file before any form opens it.
    if (!FillHistory(dataFile, historyRows) ||
        !FillFavorites(dataFile, Favorites, TabsFromBar, server.url(QStringLiteral("page.html?tab=")),
                       server.url(QStringLiteral("fav/"))))
        return 1;
    std::printf("%d history rows, %d favorites, %d links imported, %.1f GiB download\n", historyRows, Favorites,
                BookmarkLinks, downloadBytes / 1073741824.0);
    std::fflush(stdout);

    TResponsivenessProbe probe(stacks);
    TDb db;
    auto form = std::make_unique<TFormMain>(db, pageUrl);
    form->show();
    // Allows up to a minute for exposure. The first BeginStep comes only after this, so lateness
    // before exposure is not counted.
    if (!WaitUntil([&] { return form->windowHandle() && form->windowHandle()->isExposed(); }, 60000))
        return 1;
    TSession session(*form, pageUrl);
    // Each step is bracketed by BeginStep and EndStep, so a step that fails still gets its figures
    // recorded.
    const auto step = [&](const char *name, const std::function<bool()> &work) {
        probe.BeginStep(QString::fromLatin1(name));
        const bool done = work();
        probe.EndStep();
        if (!done)
            std::fprintf(stderr, "step \"%s\" did not complete\n", name);
        return done;
    };
    // && stops at the first failing step, so later steps are neither run nor listed.
    const bool completed =
        step("first page", [&] { return session.FirstPage(); }) &&
        step("typing", [&] { return session.TypeWords(); }) &&
        step("20 tabs from the bar", [&] { return session.OpenTabsFromBar(); }) &&
        step("bookmark import", [&] { return session.Import(bookmarks); }) &&
        step("history window", [&] { return session.PageHistory(); }) &&
        step("download", [&] { return session.Download(server.url(QStringLiteral("big.bin")), downloadBytes); }) &&
        step("close", [&] {
            form->close();
            // Destroying the form inside this step makes its teardown count towards the step's
            // lateness.
            form.reset();
            return true;
        });

    std::printf("interface-thread lateness per step, in ms (timer every %d ms)\n", TResponsivenessProbe::IntervalMs);
    std::printf("%-22s %10s %8s %8s %8s\n", "step", "longest", "p99", ">50ms", "ticks");
    for (const TStepFigures &figures : probe.Steps())
        std::printf("%-22s %10.1f %8.1f %8d %8d\n", qPrintable(figures.name), figures.longestMs, figures.p99Ms,
                    figures.over50, figures.ticks);
    // The exit status is 1 when any step did not complete.
    return completed ? 0 : 1;
}
