#pragma once

#include <QApplication>
#include <QTest>

#include "browser/shell/application.h"

// Like QTEST_MAIN, but with the OpenGL context sharing that the Chromium engine needs set
// before the application object exists.
#define LUMETTA_ENGINE_TEST_MAIN(TestObject)                                                                 \
    int main(int argc, char *argv[])                                                                         \
    {                                                                                                        \
        QCoreApplication::setAttribute(Qt::AA_ShareOpenGLContexts);                                          \
        QApplication app(argc, argv);                                                                        \
        TestObject test;                                                                                     \
        QTEST_SET_MAIN_SOURCE_PATH                                                                           \
        return QTest::qExec(&test, argc, argv);                                                              \
    }

// The same with the browser's own application object, for tests of what it adds.
#define LUMETTA_TEST_APPLICATION_MAIN(TestObject)                                                            \
    int main(int argc, char *argv[])                                                                         \
    {                                                                                                        \
        QCoreApplication::setAttribute(Qt::AA_ShareOpenGLContexts);                                          \
        TApplication app(argc, argv);                                                                        \
        TestObject test;                                                                                     \
        QTEST_SET_MAIN_SOURCE_PATH                                                                           \
        return QTest::qExec(&test, argc, argv);                                                              \
    }
