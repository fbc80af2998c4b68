/*
 * Extracts a download's file name from a Content-Disposition header value. The header is split
 * into parameters with lowercase names. A filename* value that decodes to a usable name wins at
 * once. Otherwise the first filename parameter that yields a non-empty name is used: it is
 * percent-decoded when it is pure ASCII with well-formed escapes, then passed through
 * FromUtf8OrGb18030. In both cases only the last path element is kept.
 */
#include "browser/engines/content_disposition.h"

#include "common/qrn_function.h"

#include <QTextCodec>

#include <algorithm>
#include <cctype>

namespace
{

struct TParameter {
    QByteArray name;
    QByteArray value;
};

// The parameters after the disposition type; quoted values lose their quotes and escapes.
QList<TParameter> Parameters(const QByteArray &header)
{
    QList<TParameter> parameters;
    int at = header.indexOf(';');
    // For attachment; filename="a\"b.txt"; size=3 this yields filename with the value a"b.txt, and
    // size with 3.
    while (at >= 0 && at < header.size()) {
        ++at; // past ';'
        const int equals = header.indexOf('=', at);
        // A trailing piece with no '=' ends the parsing and is dropped.
        if (equals < 0)
            break;
        TParameter parameter{header.mid(at, equals - at).trimmed().toLower(), QByteArray()};
        at = equals + 1;
        while (at < header.size() && (header[at] == ' ' || header[at] == '\t'))
            ++at;
        if (at < header.size() && header[at] == '"') {
            for (++at; at < header.size() && header[at] != '"'; ++at) {
                // A backslash keeps the character after it, including a quote.
                if (header[at] == '\\' && at + 1 < header.size())
                    ++at;
                parameter.value.append(header[at]);
            }
            // Anything after the closing quote up to the next ';' is skipped.
            at = header.indexOf(';', at);
        } else {
            const int end = header.indexOf(';', at);
            // A missing ';' means the value runs to the end of the header.
            parameter.value = header.mid(at, end < 0 ? -1 : end - at).trimmed();
            at = end;
        }
        parameters.append(parameter);
    }
    return parameters;
}

bool DecodeWith(QTextCodec *codec, const QByteArray &bytes, QString &text)
{
    if (!codec)
        return false;
    // Invalid bytes are counted rather than replaced, so the check below can reject them.
    QTextCodec::ConverterState state(QTextCodec::ConvertInvalidToNull);
    text = codec->toUnicode(bytes.constData(), bytes.size(), &state);
    // Invalid bytes or an incomplete sequence at the end both make the decoding fail.
    return state.invalidChars == 0 && state.remainingChars == 0;
}

// charset'language'percent-encoded; empty when the charset is unknown or the bytes do not fit it.
QString DecodeExtended(const QByteArray &value)
{
    const int first = value.indexOf('\'');
    const int second = first < 0 ? -1 : value.indexOf('\'', first + 1);
    if (second < 0)
        return QString();
    const QByteArray charset = value.left(first).trimmed();
    const QByteArray bytes = QByteArray::fromPercentEncoding(value.mid(second + 1));
    QString text;
    // An unknown charset gives a null codec and so an empty result; for example, UTF-8''a%20b.txt
    // decodes to "a b.txt".
    return DecodeWith(QTextCodec::codecForName(charset), bytes, text) ? text : QString();
}

bool IsPercentEscaped(const QByteArray &value)
{
    if (!value.contains('%'))
        return false;
    for (int i = 0; i < value.size(); ++i) {
        const auto byte = static_cast<unsigned char>(value[i]);
        if (byte >= 0x80)
            return false;
        // For example, a%20b passes, while a%2 and 100% fail because a '%' lacks two hex digits
        // after it.
        if (byte == '%' && !(i + 2 < value.size() && isxdigit(value[i + 1]) && isxdigit(value[i + 2])))
            return false;
    }
    return true;
}

// Only the last path element: the name must stay inside the chosen folder.
QString LastElement(const QString &name)
{
    // Both slash kinds count, so dir\..\x.txt gives x.txt; with no slash, -1 plus one keeps the
    // whole name.
    const int slash = std::max(name.lastIndexOf(QLatin1Char('/')), name.lastIndexOf(QLatin1Char('\\')));
    const QString element = name.mid(slash + 1).trimmed();
    return element == QLatin1String(".") || element == QLatin1String("..") ? QString() : element;
}

} // namespace

QString FileNameFromContentDisposition(const QByteArray &header)
{
    QString plain;
    for (const TParameter &parameter : Parameters(header)) {
        if (parameter.name == "filename*") {
            const QString name = LastElement(DecodeExtended(parameter.value));
            if (!name.isEmpty())
                return name;
        } else if (parameter.name == "filename" && plain.isEmpty()) {
            // An empty result leaves plain empty, so a later filename parameter is still tried.
            plain = LastElement(FromUtf8OrGb18030(IsPercentEscaped(parameter.value)
                                                      ? QByteArray::fromPercentEncoding(parameter.value)
                                                      : parameter.value));
        }
    }
    return plain;
}
