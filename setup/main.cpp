#include "common/chinese_font.h"
#include "setup/close_on_signal.h"
#include "setup/form_install.h"

#include <QApplication>
#include <QLibraryInfo>
#include <QLocale>
#include <QTranslator>

int main(int argc, char *argv[])
{
    QApplication app(argc, argv);
    UseCarriedChineseFontIfNeeded(QCoreApplication::applicationDirPath());
    QLocale::setDefault(QLocale(QLocale::Chinese, QLocale::China));
    QTranslator qtTexts;
    if (qtTexts.load(QStringLiteral("qt_zh_CN"), QLibraryInfo::location(QLibraryInfo::TranslationsPath)))
        app.installTranslator(&qtTexts);
    // The installation tree travels at the end of the setup program's file, which the launcher
    // names; started on its own, the program looks at the end of its own file.
    TFormInstall form(argc > 1 ? QString::fromLocal8Bit(argv[1]) : QStringLiteral("/proc/self/exe"));
    CloseOnTerminationSignal(&form);
    form.show();
    return app.exec();
}
