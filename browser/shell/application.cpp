#include "browser/shell/application.h"

#include <QByteArray>

#include <cstdio>
#include <exception>
#include <unistd.h>

TApplication::TApplication(int &argc, char **argv) : QApplication(argc, argv) {}

bool TApplication::notify(QObject *receiver, QEvent *event)
{
    try {
        return QApplication::notify(receiver, event);
    } catch (const std::exception &e) {
        std::fprintf(stderr, "[%s]: %s\n", "Quorinza", e.what());
    } catch (...) {
        std::fprintf(stderr, "[%s]: %s\n", "Quorinza", "unknown error");
    }
    return false;
}

void ConfigureEngineRuntime(const QString &programFolder)
{
    QByteArray flags = qgetenv("QTWEBENGINE_CHROMIUM_FLAGS");
    const auto addFlag = [&flags](const QByteArray &flag) {
        if (!flags.contains(flag.left(flag.indexOf('=') + 1)))
            flags += ' ' + flag;
    };
    addFlag("--lang=zh-CN");
    addFlag("--disk-cache-dir=" + (programFolder + QStringLiteral("cache/")).toLocal8Bit());
    qputenv("QTWEBENGINE_CHROMIUM_FLAGS", flags.trimmed());
    if (geteuid() == 0)
        qputenv("QTWEBENGINE_DISABLE_SANDBOX", "1");
    // The engine's locale follows the process locale for the Accept-Language default and UI texts.
    qputenv("LANGUAGE", "zh_CN");
}
