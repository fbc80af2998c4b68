#include "browser/shell/start_page.h"

#include "browser/engines/external_scheme.h"
#include "common/qrn_const.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QUrl>

namespace
{

// A section of links; one with no web address in it says `none`.
QString LinkSection(const QString &caption, const QList<TStartPageLink> &links, const QString &none)
{
    QString items;
    for (const TStartPageLink &link : links) {
        const QUrl url(link.Url);
        // An entry whose address does not parse or fails IsHttpScheme is skipped; if every entry
        // is skipped, the list shows the `none` item.
        if (!url.isValid() || !IsHttpScheme(url))
            continue;
        // A name of only spaces counts as empty, so the readable form of the address is shown
        // instead.
        const QString name = link.Name.trimmed().isEmpty() ? url.toDisplayString() : link.Name.trimmed();
        // The link uses the fully encoded address and the tooltip the readable one; all three
        // values are HTML-escaped because they go into attribute values and text.
        items += QStringLiteral("<li><a href=\"%1\" title=\"%2\">%3</a></li>")
                     .arg(url.toString(QUrl::FullyEncoded).toHtmlEscaped(),
                          url.toDisplayString().toHtmlEscaped(), name.toHtmlEscaped());
    }
    if (items.isEmpty())
        items = QStringLiteral("<li class=\"none\">%1</li>").arg(none.toHtmlEscaped());
    return QStringLiteral("<section><h2>%1</h2><ul>%2</ul></section>").arg(caption.toHtmlEscaped(), items);
}

// A text as a script's string literal that cannot end the script element.
QString ScriptString(const QString &text)
{
    // A one-element JSON array makes QJsonDocument write a quoted, escaped string; for example,
    // a"b becomes ["a\"b"].
    QString json = QString::fromUtf8(QJsonDocument(QJsonArray{text}).toJson(QJsonDocument::Compact));
    // Escaping '<' keeps "</script>" from appearing in the markup; in the script the escape still
    // reads as '<'.
    json.replace(QLatin1Char('<'), QLatin1String("\\u003c"));
    // Indexing the array gives an expression whose value is the text itself, such as ["x"][0].
    return json + QStringLiteral("[0]");
}

} // namespace

bool IsEmptyOrStartPage(const QString &address)
{
    return address.compare(QLatin1String("about:blank"), Qt::CaseInsensitive) == 0 ||
           address == QLatin1String(StartPageAddress);
}

QByteArray StartPageHtml(const QString &queryAddress, const QList<TStartPageLink> &favorites,
                         const QList<TStartPageLink> &mostVisited)
{
    // The three-argument arg() fills %1..%3 in one pass, so a "%2" inside a link name is not
    // substituted again; the onsubmit handler returns false so the form itself is never submitted.
    const QString page =
        QStringLiteral(
            "<!DOCTYPE html><html lang=\"zh-CN\"><head><meta charset=\"utf-8\"><title>起始页</title><style>"
            "body{font-family:sans-serif;background:#f4f6f9;color:#222;margin:0}"
            "main{max-width:760px;margin:60px auto;padding:0 20px}"
            "h1{font-size:32px;color:#2d6fd2;text-align:center;margin-bottom:24px}"
            "form{display:flex;margin-bottom:36px}"
            "input{flex:1;font-size:16px;padding:10px;border:1px solid #9ab;border-radius:4px 0 0 4px}"
            "button{font-size:16px;padding:0 24px;border:0;background:#2d6fd2;color:#fff;"
            "border-radius:0 4px 4px 0}"
            "h2{font-size:15px;color:#555;border-bottom:1px solid #dde;padding-bottom:4px}"
            "ul{list-style:none;padding:0;display:flex;flex-wrap:wrap}"
            "li{width:25%;margin:6px 0;overflow:hidden;white-space:nowrap;text-overflow:ellipsis}"
            "li.none{width:auto;color:#888}a{color:#1a4fa0;text-decoration:none}a:hover{text-decoration:"
            "underline}"
            "</style></head><body><main><h1>Lumetta</h1>"
            "<form id=\"search\"><input id=\"text\" autofocus placeholder=\"搜索网页\">"
            "<button type=\"submit\">搜索</button></form>%1%2</main><script>"
            "document.getElementById('search').onsubmit=function(){"
            "var text=document.getElementById('text').value.trim();"
            "location.href='http://'+%3+encodeURIComponent(text);return false;};"
            "</script></body></html>")
            .arg(LinkSection(QStringLiteral("常用网站"), favorites, QStringLiteral("还没有常用网站")),
                 LinkSection(QStringLiteral("最常访问"), mostVisited, QStringLiteral("还没有浏览记录")),
                 ScriptString(queryAddress));
    // UTF-8 matches the page's meta charset.
    return page.toUtf8();
}
