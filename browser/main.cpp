/*
 * Starts the browser: takes the folder of the running executable, sets up the engine runtime and
 * shared OpenGL contexts before the application object exists, then shows the main window, or
 * exits with 1 when it got no profile slot.
 */
#include "browser/shell/application.h"
#include "browser/shell/form_main.h"
#include "browser/store/db.h"
#include "common/chinese_font.h"
#include "common/global.h"

#include <QFileInfo>

int main(int argc, char *argv[])
{
    ProgramFolder =
        GetShortPath(QFileInfo(QStringLiteral("/proc/self/exe")).canonicalPath() + QLatin1Char('/'));
    ConfigureEngineRuntime();
    QCoreApplication::setAttribute(Qt::AA_ShareOpenGLContexts);
    TApplication app(argc, argv);
    UseCarriedChineseFontIfNeeded(ProgramFolder);

    TDb db;
    TFormMain form(db, argc > 1 ? QString::fromLocal8Bit(argv[1]) : QString());
    if (!form.HasProfileSlot())
        return 1;
    form.show();
    return app.exec();
}
