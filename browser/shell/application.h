#pragma once

#include <QApplication>

#include <QTranslator>

// The browser's application object: Qt's own dialogs speak Chinese, and an exception that
// reaches the event loop is written to standard error as "[Quorinza]: message" and otherwise
// ignored.
class TApplication : public QApplication
{
public:
    TApplication(int &argc, char **argv);
    bool notify(QObject *receiver, QEvent *event) override;

private:
    QTranslator m_qtTexts;
};

// Sets the Chromium runtime's process-wide options; must run before the application object
// exists: locale zh-CN, and the sandbox off only when running as root.
void ConfigureEngineRuntime();
