// Start-up time of the browser window: from process start to the window shown and to
// message 2030 handled (stores ready). Each run is a fresh process on a private copy of the
// data file. Usage: bench_startup [runs]   (prints medians in milliseconds)
#include "browser/shell/application.h"
#include "browser/shell/form_main.h"
#include "browser/store/db.h"
#include "common/global.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>

#include <algorithm>
#include <cstdio>
#include <vector>

namespace
{

int runOnce(int argc, char **argv, const QString &programFolder)
{
    QElapsedTimer clock;
    clock.start();
    ProgramFolder = programFolder;
    ConfigureEngineRuntime();
    QCoreApplication::setAttribute(Qt::AA_ShareOpenGLContexts);
    TApplication app(argc, argv);
    TDb db;
    TFormMain form(db, QString());
    form.show();
    if (!QTest::qWaitForWindowExposed(&form, 20000))
        return 1;
    const qint64 shown = clock.elapsed();
    if (!QTest::qWaitFor([&form] { return form.InitDone.load(); }, 20000))
        return 1;
    const qint64 ready = clock.elapsed();
    std::printf("%lld %lld\n", static_cast<long long>(shown), static_cast<long long>(ready));
    form.close();
    return 0;
}

double median(std::vector<double> values)
{
    std::sort(values.begin(), values.end());
    return values.empty() ? 0 : values[values.size() / 2];
}

} // namespace

int main(int argc, char **argv)
{
    if (argc >= 3 && QByteArray(argv[1]) == "--once")
        return runOnce(argc, argv, QString::fromLocal8Bit(argv[2]));

    QCoreApplication app(argc, argv);
    const int runs = argc > 1 ? std::max(1, atoi(argv[1])) : 7;
    const QString self = QString::fromLocal8Bit(argv[0]);
    const QString templateFile = QFileInfo(self).absolutePath() + QStringLiteral("/../dat/data.dat");
    std::vector<double> shown, ready;
    for (int i = 0; i < runs; ++i) {
        QTemporaryDir home;
        QDir().mkpath(home.path() + QStringLiteral("/prog/dat"));
        QFile::copy(templateFile, home.path() + QStringLiteral("/prog/dat/data.dat"));
        // Already the default browser, so start-up asks nothing.
        QDir().mkpath(home.path() + QStringLiteral("/config"));
        {
            QFile mimeapps(home.path() + QStringLiteral("/config/mimeapps.list"));
            if (mimeapps.open(QIODevice::WriteOnly))
                mimeapps.write("[Default Applications]\nx-scheme-handler/http=Quorinza.desktop\n");
        }
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("HOME"), home.path());
        env.insert(QStringLiteral("XDG_DATA_HOME"), home.path() + QStringLiteral("/share"));
        env.insert(QStringLiteral("XDG_CONFIG_HOME"), home.path() + QStringLiteral("/config"));
        QProcess child;
        child.setProcessEnvironment(env);
        child.start(self, {QStringLiteral("--once"), home.path() + QStringLiteral("/prog/")});
        if (!child.waitForFinished(60000))
            std::fprintf(stderr, "run %d: %s\n", i, qPrintable(child.errorString()));
        const QList<QByteArray> numbers = child.readAllStandardOutput().trimmed().split(' ');
        if (numbers.size() == 2) {
            shown.push_back(numbers[0].toDouble());
            ready.push_back(numbers[1].toDouble());
        }
    }
    std::printf(
        "runs: %zu\nwindow shown: %.0f ms (median)\nstart-up complete (2030 handled): %.0f ms (median)\n",
        shown.size(), median(shown), median(ready));
    return shown.empty() ? 1 : 0;
}
