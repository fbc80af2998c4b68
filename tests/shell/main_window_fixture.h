#pragma once

#include "browser/shell/form_main.h"
#include "browser/store/config.h"
#include "browser/store/db.h"
#include "common/global.h"
#include "common/platform_integration.h"
#include "tests/support/test_env.h"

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
};
