// The floor of the Chromium figures: a bare program with `count` QWebEngineView tabs of one
// address. Prints "shown", "loaded" and "ready" for the benchmarks that time it.
// Usage: bench_floor_webengine URL [count]
#include <QApplication>
#include <QTabWidget>
#include <QTimer>
#include <QWebEngineView>
#include <QWindow>

#include <cstdio>
#include <cstdlib>
#include <unistd.h>

int main(int argc, char **argv)
{
    if (argc < 2)
        return 2;
    // The same runtime conditions as the browser: no sandbox as root, shared GL contexts.
    if (geteuid() == 0)
        qputenv("QTWEBENGINE_DISABLE_SANDBOX", "1");
    QCoreApplication::setAttribute(Qt::AA_ShareOpenGLContexts);
    QApplication app(argc, argv);
    const QUrl url(QString::fromLocal8Bit(argv[1]));
    const int count = argc > 2 ? std::max(1, atoi(argv[2])) : 1;

    QTabWidget window;
    window.resize(1026, 741);
    int loaded = 0;
    for (int i = 0; i < count; ++i) {
        auto *view = new QWebEngineView;
        window.addTab(view, QString::number(i + 1));
        QObject::connect(view, &QWebEngineView::loadFinished, [&loaded, count] {
            if (++loaded == count) {
                std::printf("loaded\nready\n");
                std::fflush(stdout);
            }
        });
        view->load(url);
    }
    window.show();
    QTimer exposed;
    QObject::connect(&exposed, &QTimer::timeout, [&] {
        if (window.windowHandle() && window.windowHandle()->isExposed()) {
            exposed.stop();
            std::printf("shown\n");
            std::fflush(stdout);
        }
    });
    exposed.start(2);
    return app.exec();
}
