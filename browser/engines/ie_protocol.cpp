/*
 * Encodes and decodes the messages between the browser and the compatibility-engine process.
 * Framed puts a big-endian 32-bit length before each payload. TFrameReader buffers incoming bytes
 * and hands out whole payloads, and stays broken after an empty or oversized length. TWriter
 * starts each payload with the message byte and the view, which TReader reads back before the
 * caller takes the fields. The readers for script values and images check tags, counts, nesting
 * and sizes before they build anything.
 */
#include "browser/engines/ie_protocol.h"

#include <QtEndian>

namespace IeWire
{
namespace
{
// Set on every writer and reader so that both ends encode each type the same way.
constexpr QDataStream::Version kVersion = QDataStream::Qt_5_15;
constexpr int kMaxValueDepth = 32;

enum TValueTag : quint8 { Null, Bool, Number, Text, List, Map };

bool ReadValue(QDataStream &stream, QVariant *value, int depth)
{
    quint8 tag = 0;
    stream >> tag;
    switch (tag) {
    case Null: *value = QVariant(); return true;
    case Bool: {
        bool flag = false;
        stream >> flag;
        *value = flag;
        return true;
    }
    case Number: {
        double number = 0;
        stream >> number;
        *value = number;
        return true;
    }
    case Text: {
        QString text;
        stream >> text;
        *value = text;
        return true;
    }
    case List:
    case Map: {
        // The top level is depth 0, so a list or map nested 33 deep is refused.
        if (depth >= kMaxValueDepth)
            return false;
        quint32 count = 0;
        stream >> count;
        QVariantList list;
        QVariantMap map;
        // Each entry takes at least a byte: a count beyond what is left is a lie.
        quint32 read = 0;
        for (; read < count && stream.status() == QDataStream::Ok && !stream.atEnd(); ++read) {
            QString key;
            if (tag == Map)
                stream >> key;
            QVariant item;
            if (!ReadValue(stream, &item, depth + 1))
                return false;
            if (tag == Map)
                map.insert(key, item);
            else
                list.append(item);
        }
        // Example: a count of 5 with only two entries left stops at the stream's end with read at
        // 2, so the value is refused.
        if (read != count)
            return false;
        *value = tag == Map ? QVariant(map) : QVariant(list);
        return stream.status() == QDataStream::Ok;
    }
    default: return false;
    }
}
} // namespace

// Example: a 10-byte payload becomes 14 bytes, with 10 in the first four, most significant byte
// first.
QByteArray Framed(const QByteArray &payload)
{
    QByteArray frame(4, Qt::Uninitialized);
    qToBigEndian(quint32(payload.size()), frame.data());
    return frame + payload;
}

TWriter::TWriter(TMessage message, qint32 view) : m_stream(&m_payload, QIODevice::WriteOnly)
{
    m_stream.setVersion(kVersion);
    m_stream << quint8(message) << view;
}

TReader::TReader(const QByteArray &payload, bool withHeader) : m_payload(payload), m_stream(m_payload)
{
    m_stream.setVersion(kVersion);
    if (!withHeader)
        return;
    quint8 message = 0;
    m_stream >> message >> m_view;
    m_message = TMessage(message);
}

void WriteScriptValue(QDataStream &stream, const QVariant &value)
{
    switch (value.type()) {
    case QVariant::Bool: stream << quint8(Bool) << value.toBool(); break;
    case QVariant::Int:
    case QVariant::UInt:
    case QVariant::LongLong:
    case QVariant::ULongLong:
    // Every integer type is sent as a Number, so the reader always gets a double back.
    case QVariant::Double: stream << quint8(Number) << value.toDouble(); break;
    case QVariant::String: stream << quint8(Text) << value.toString(); break;
    case QVariant::List:
    case QVariant::StringList: {
        const QVariantList list = value.toList();
        stream << quint8(List) << quint32(list.size());
        for (const QVariant &item : list)
            WriteScriptValue(stream, item);
        break;
    }
    case QVariant::Map: {
        const QVariantMap map = value.toMap();
        stream << quint8(Map) << quint32(map.size());
        for (auto it = map.cbegin(); it != map.cend(); ++it) {
            stream << it.key();
            WriteScriptValue(stream, it.value());
        }
        break;
    }
    default:
        // Other types are sent as their text when they convert to one and are not null; otherwise
        // they are sent as Null.
        if (value.canConvert<QString>() && !value.isNull())
            stream << quint8(Text) << value.toString();
        else
            stream << quint8(Null);
    }
}

bool ReadScriptValue(QDataStream &stream, QVariant *value)
{
    return ReadValue(stream, value, 0) && stream.status() == QDataStream::Ok;
}

void WriteImage(QDataStream &stream, const QImage &image)
{
    const QImage pixels = image.convertToFormat(QImage::Format_RGB32);
    stream << qint32(pixels.width()) << qint32(pixels.height());
    QByteArray bytes;
    bytes.reserve(pixels.width() * pixels.height() * 4);
    // Each row is packed as width*4 bytes, so a 3x2 picture sends 24 bytes.
    for (int y = 0; y < pixels.height(); ++y)
        bytes.append(reinterpret_cast<const char *>(pixels.constScanLine(y)), pixels.width() * 4);
    stream << bytes;
}

bool ReadImage(QDataStream &stream, QImage *image, int maxSide, qint64 maxPixels)
{
    qint32 width = 0;
    qint32 height = 0;
    stream >> width >> height;
    // The stated size is checked first, and the pixel bytes must then match it exactly: a 256x256
    // icon needs 262144 bytes.
    if (stream.status() != QDataStream::Ok || width < 0 || height < 0 || width > maxSide ||
        height > maxSide || qint64(width) * height > maxPixels)
        return false;
    QByteArray bytes;
    stream >> bytes;
    if (stream.status() != QDataStream::Ok || bytes.size() != qint64(width) * height * 4)
        return false;
    // A zero side with no bytes is a successful read that gives a null image.
    if (width == 0 || height == 0) {
        *image = QImage();
        return true;
    }
    QImage pixels(width, height, QImage::Format_RGB32);
    for (int y = 0; y < height; ++y)
        memcpy(pixels.scanLine(y), bytes.constData() + qint64(y) * width * 4, size_t(width) * 4);
    *image = pixels;
    return true;
}

bool TFrameReader::Feed(const QByteArray &bytes)
{
    // Once the reader is broken, new bytes are dropped. Only the first buffered frame's length is
    // checked here, as soon as its four bytes arrive.
    if (!m_broken)
        m_buffer.append(bytes);
    if (m_buffer.size() >= 4) {
        const quint32 length = qFromBigEndian<quint32>(m_buffer.constData());
        if (length == 0 || length > MaxFrameSize)
            m_broken = true;
    }
    return !m_broken;
}

bool TFrameReader::Next(QByteArray *payload)
{
    if (m_broken || m_buffer.size() < 4)
        return false;
    const quint32 length = qFromBigEndian<quint32>(m_buffer.constData());
    if (length == 0 || length > MaxFrameSize) {
        m_broken = true;
        return false;
    }
    // An incomplete frame stays in the buffer for a later Feed. The subtraction cannot wrap,
    // because at least four bytes are there.
    if (quint32(m_buffer.size()) - 4 < length)
        return false;
    *payload = m_buffer.mid(4, int(length));
    // Example: with a length of 10 and 14 bytes buffered, the payload is the 10 bytes after the
    // prefix, and all 14 are removed.
    m_buffer.remove(0, int(length) + 4);
    return true;
}
} // namespace IeWire
