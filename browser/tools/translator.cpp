/*
 * Translates text line by line through a web service over libcurl. Settings come from the
 * program's settings file, each line becomes its own request URL, and one easy handle is reset and
 * reused for every line. The first entry of each JSON answer's translation array goes to the
 * caller. The cancel predicate is polled by libcurl's progress callback during a transfer and also
 * between lines.
 */
#include "browser/tools/translator.h"

#include "common/curl_easy.h"
#include "common/platform_integration.h"
#include "common/qrn_function.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSettings>

#include <optional>

namespace
{

// A translation of one line is a few kilobytes.
constexpr int MaxAnswerBytes = 1024 * 1024;

// Progress callback: a nonzero return makes libcurl abort the transfer, so a true cancel predicate
// ends the request with an error.
int CheckCancelled(void *userData, curl_off_t, curl_off_t, curl_off_t, curl_off_t)
{
    return (*static_cast<const std::function<bool()> *>(userData))() ? 1 : 0;
}

// Element 0 of the answer's "translation" array; nothing for any other body.
std::optional<QString> ReadTranslation(const QByteArray &body)
{
    // A body that is not an object, has no such key or has an empty array yields an undefined
    // value, which fails the string test.
    const QJsonValue first = QJsonDocument::fromJson(body).object().value(QStringLiteral("translation"))[0];
    if (!first.isString())
        return std::nullopt;
    return first.toString();
}

std::optional<QString> Translate(CURL *handle, const QString &url, const std::function<bool()> &cancelled)
{
    TCappedBody body(MaxAnswerBytes);
    ConfigureSecureGet(handle, url.toUtf8(), "Mozilla/5.0 Lumetta");
    // Set after ConfigureSecureGet, which turns redirects on, so that redirects are not followed
    // here.
    curl_easy_setopt(handle, CURLOPT_FOLLOWLOCATION, 0L);
    // An HTTP status of 400 or above makes the perform call fail, so error pages are never parsed.
    curl_easy_setopt(handle, CURLOPT_FAILONERROR, 1L);
    curl_easy_setopt(handle, CURLOPT_CONNECTTIMEOUT, 10L);
    curl_easy_setopt(handle, CURLOPT_TIMEOUT, 30L);
    CollectBody(handle, body);
    // libcurl only calls the progress function with NOPROGRESS off; the data pointer is the
    // caller's function object, which outlives the perform call.
    curl_easy_setopt(handle, CURLOPT_NOPROGRESS, 0L);
    curl_easy_setopt(handle, CURLOPT_XFERINFOFUNCTION, &CheckCancelled);
    curl_easy_setopt(handle, CURLOPT_XFERINFODATA, &cancelled);
    // A transport error, a body over the cap or a cancellation all return nothing.
    if (curl_easy_perform(handle) != CURLE_OK)
        return std::nullopt;
    return ReadTranslation(body.Bytes);
}

} // namespace

TTranslateSettings ReadTranslateSettings()
{
    const QSettings file(ProgramSettingsFile(), QSettings::IniFormat);
    TTranslateSettings settings;
    settings.Host =
        file.value(QStringLiteral("Translate/Host"), QStringLiteral("https://fanyi.youdao.com/")).toString();
    // The trailing slash lets TranslateUrl append the path directly.
    if (!settings.Host.endsWith(QLatin1Char('/')))
        settings.Host += QLatin1Char('/');
    settings.KeyFrom = file.value(QStringLiteral("Translate/KeyFrom"), QStringLiteral("Pelvane")).toString();
    settings.Key = file.value(QStringLiteral("Translate/Key"), QStringLiteral("7384259023")).toString();
    return settings;
}

QString TranslateUrl(const TTranslateSettings &settings, const QString &line)
{
    return settings.Host + QStringLiteral("openapi.do?keyfrom=") + FormUrlEncode(settings.KeyFrom.toUtf8()) +
           QStringLiteral("&key=") + FormUrlEncode(settings.Key.toUtf8()) +
           QStringLiteral("&type=data&doctype=json&version=1.1&q=") + FormUrlEncode(line.trimmed().toUtf8());
}

void TranslateLines(const TTranslateSettings &settings, const QStringList &lines,
                    const std::function<void(const QString &)> &onTranslation,
                    const std::function<bool()> &cancelled)
{
    const TCurlEasy curl = NewCurlEasy();
    // Without a handle nothing is sent and no callback runs.
    if (!curl)
        return;
    for (const QString &line : lines) {
        if (cancelled())
            return;
        if (line.trimmed().isEmpty())
            continue;
        // Clears every option set for the previous line, so each request is configured from
        // scratch.
        curl_easy_reset(curl.get());
        const std::optional<QString> translation =
            Translate(curl.get(), TranslateUrl(settings, line), cancelled);
        // Checking again drops a translation that arrived after cancellation.
        if (translation && !cancelled())
            onTranslation(*translation);
    }
}
