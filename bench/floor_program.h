#pragma once

// A bare program with `count` tabs of one web view type showing one address: the floor the
// benchmarks hold the browser against. Prints "shown", "loaded" and "ready" for them to time.
#include <QApplication>
#include <QTabWidget>
#include <QTimer>
#include <QWindow>

#include <cstdio>
#include <cstdlib>

// Usage of the program: URL [count].
template <typename WebView> int RunFloor(int argc, char **argv)
{
    if (argc < 2)
        return 2;
    QApplication app(argc, argv);
    const QUrl url(QString::fromLocal8Bit(argv[1]));
    const int count = argc > 2 ? std::max(1, atoi(argv[2])) : 1;

    QTabWidget window;
    window.resize(1026, 741);
    int loaded = 0;
    for (int i = 0; i < count; ++i) {
        auto *view = new WebView;
        window.addTab(view, QString::number(i + 1));
        QObject::connect(view, &WebView::loadFinished, [&loaded, count] {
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
