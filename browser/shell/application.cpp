#include "browser/shell/application.h"

#include <QByteArray>
#include <QLibraryInfo>
#include <QLocale>

#include <cstdio>
#include <exception>
#include <unistd.h>

TApplication::TApplication(int &argc, char **argv) : QApplication(argc, argv)
{
    QLocale::setDefault(QLocale(QLocale::Chinese, QLocale::China));
    if (m_qtTexts.load(QStringLiteral("qt_zh_CN"), QLibraryInfo::location(QLibraryInfo::TranslationsPath)))
        installTranslator(&m_qtTexts);
}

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

void ConfigureEngineRuntime()
{
    QByteArray flags = qgetenv("QTWEBENGINE_CHROMIUM_FLAGS");
    if (!flags.contains("--lang="))
        flags += " --lang=zh-CN";
    // All pages of one site share a renderer process instead of one each; different sites
    // stay in separate processes.
    if (!flags.contains("--process-per-site"))
        flags += " --process-per-site";
    qputenv("QTWEBENGINE_CHROMIUM_FLAGS", flags.trimmed());
    // Chromium refuses to start its sandbox as root; a normal user keeps it.
    if (geteuid() == 0)
        qputenv("QTWEBENGINE_DISABLE_SANDBOX", "1");
}
