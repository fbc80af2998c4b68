// The compatibility-engine process: every page of the older engine of one browser process lives
// here, so nothing a listed site sends is parsed in the browser. It speaks frames on its standard
// input and output and ends when the browser closes its end.
#include "browser/engines/ie/host_session.h"

#include <QApplication>

#include <malloc.h>
#include <unistd.h>

int main(int argc, char *argv[])
{
    // Whatever the libraries print must not land in the channel: the channel keeps the original
    // standard output, which from now on is the standard error.
    const int channel = ::dup(STDOUT_FILENO);
    if (channel < 0 || ::dup2(STDERR_FILENO, STDOUT_FILENO) < 0)
        return 1;
    // The engine's threads each get an allocator arena of their own otherwise; the pages of a
    // browser window are not worth the memory that costs.
    mallopt(M_ARENA_MAX, 1);
    // Pages draw in software here: without the window system's OpenGL the process never maps a
    // GL driver, whose software rasteriser alone costs about 25 MiB.
    qputenv("QT_XCB_GL_INTEGRATION", "none");
    QApplication app(argc, argv);
    QApplication::setQuitOnLastWindowClosed(false);
    const QStringList arguments = QApplication::arguments();
    THostSession session(STDIN_FILENO, channel, arguments.value(1), arguments.value(2));
    return app.exec();
}
