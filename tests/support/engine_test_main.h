#pragma once

#include <QApplication>
#include <QTest>

// Like QTEST_MAIN, but with the OpenGL context sharing that the Chromium engine needs set
// before the application object exists.
#define LUMETTA_ENGINE_TEST_MAIN(TestObject)                                                                 \
    int main(int argc, char *argv[])                                                                       \
    {                                                                                                      \
        QCoreApplication::setAttribute(Qt::AA_ShareOpenGLContexts);                                        \
        QApplication app(argc, argv);                                                                      \
        app.setAttribute(Qt::AA_Use96Dpi, true);                                                           \
        TestObject test;                                                                                   \
        QTEST_SET_MAIN_SOURCE_PATH                                                                         \
        return QTest::qExec(&test, argc, argv);                                                            \
    }
