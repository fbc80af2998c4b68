// The floor of the Chromium figures: bare QWebEngineView tabs.
// Usage: bench_floor_webengine URL [count]
#include "floor_program.h"

#include <QWebEngineView>

#include <unistd.h>

int main(int argc, char **argv)
{
    // The same runtime conditions as the browser: no sandbox as root, shared GL contexts.
    if (geteuid() == 0)
        qputenv("QTWEBENGINE_DISABLE_SANDBOX", "1");
    QCoreApplication::setAttribute(Qt::AA_ShareOpenGLContexts);
    return RunFloor<QWebEngineView>(argc, argv);
}
