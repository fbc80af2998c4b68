#pragma once

#include <QString>
#include <QStringList>

#include <functional>

// Where and as whom translation requests go; read from the program's settings file.
struct TTranslateSettings {
    QString Host;    // ends with "/"
    QString KeyFrom; // the application name registered with the service
    QString Key;     // the key registered for that name
};

// "Translate/Host", "Translate/KeyFrom" and "Translate/Key" of the program's settings file.
TTranslateSettings ReadTranslateSettings();

// The request for one line: host + "openapi.do" with the query in the service's order, the
// trimmed line sent as form-encoded UTF-8.
QString TranslateUrl(const TTranslateSettings &settings, const QString &line);

// Sends every non-empty line in order and hands each translation to `onTranslation`; a line
// that fails (transport, status, body) is skipped. `cancelled` is polled while a request runs
// and between lines; once it is true nothing more is sent or handed on. Blocks its caller.
void TranslateLines(const TTranslateSettings &settings, const QStringList &lines,
                    const std::function<void(const QString &)> &onTranslation,
                    const std::function<bool()> &cancelled);
