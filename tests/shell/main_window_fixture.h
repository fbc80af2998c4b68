#pragma once

#include "browser/engines/browser_tab.h"
#include "browser/engines/domain_kernel.h"
#include "browser/shell/form_main.h"
#include "browser/store/config.h"
#include "browser/store/db.h"
#include "common/global.h"
#include "common/platform_integration.h"
#include "tests/support/test_env.h"
#include "tests/support/test_site.h"

#include <QApplication>
#include <QBuffer>
#include <QImage>
#include <QKeyEvent>
#include <QTest>

#include <memory>

// A main window started on its own program folder (a private copy of the data file) in a
// private HOME, with settings preset before start-up.
struct MainWindowFixture {
    TestEnv env;
    TDb db;
    std::unique_ptr<TFormMain> form;

    // Writes the given settings into the program folder's data file before start.
    explicit MainWindowFixture(const QList<QPair<int, QString>> &settings = {}, bool withDataFile = true)
    {
        ProgramFolder = env.freshProgramFolder();
        if (!withDataFile)
            QFile::remove(ProgramFolder + QStringLiteral("dat/data.dat"));
        if (!settings.isEmpty()) {
            TDb setupDb;
            setupDb.Open(ProgramFolder + QStringLiteral("dat/data.dat"));
            TConfig config(setupDb);
            for (const auto &s : settings)
                config.WriteSetting(s.first, s.second);
        }
    }

    // Starts the window and waits until message 2030 has been handled.
    bool start(const QString &commandLineUrl = QString())
    {
        form = std::make_unique<TFormMain>(db, commandLineUrl);
        form->show();
        return QTest::qWaitFor([this] { return form->InitDone.load(); }, 20000);
    }

    // What the user's switch to the compatibility engine does for the host of url.
    void listForIe(const QString &url) { form->DomainKernel->StoreKernel(url, KernelIe); }

    // Opens url in a new tab of the kernel and waits until the tab has loaded. A compatibility
    // tab shows a host the user listed for that engine.
    TBrowserTab *openAndWait(const QString &url, int kernel)
    {
        if (kernel == KernelIe)
            listForIe(url);
        form->OpenInNewTab(url, kernel);
        TBrowserTab *tab = form->FindTab(form->TabIdCounter);
        if (tab && !QTest::qWaitFor([tab] { return tab->Loaded; }, 15000))
            qWarning("tab did not finish loading");
        return tab;
    }
};

// A Ctrl shortcut pressed as a user presses it (Ctrl down, the key, Ctrl up); the shortcut's
// action, which runs once the key has been delivered, has run on return.
inline void pressCtrlShortcut(QWidget *target, Qt::Key key, Qt::KeyboardModifiers extra = Qt::NoModifier)
{
    QTest::keyClick(target, key, Qt::ControlModifier | extra);
    // QTest's own Ctrl release still says "Ctrl held", and offscreen the last key event's
    // modifiers are the keyboard's state: let Ctrl go for good.
    QTest::keyRelease(target, Qt::Key_Control);
    QCoreApplication::sendPostedEvents(nullptr, QEvent::MetaCall);
}

// Every visit fetches the site's icon; with one served by the site, no fetch looks beyond it.
inline bool writeFavicon(const TestSite &site, const QColor &colour)
{
    QImage icon(16, 16, QImage::Format_ARGB32);
    icon.fill(colour);
    QBuffer png;
    return png.open(QIODevice::WriteOnly) && icon.save(&png, "PNG") &&
           site.write(QStringLiteral("favicon.ico"), png.data());
}
