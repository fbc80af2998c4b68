#pragma once

#include <QByteArray>
#include <QDataStream>
#include <QImage>
#include <QVariant>

// What the browser and the compatibility-engine process say to each other. A frame is a 32-bit
// length and then a QDataStream holding the message number, the view it is about (0: none) and
// the message's own fields. The process is not trusted: the browser takes frames of at most
// MaxFrameSize and reads exactly the fields each message has, nothing that can name a type.
namespace IeWire
{
constexpr quint32 MaxFrameSize = 128u * 1024 * 1024;
// The pixels a picture of the page may have: under the frame limit with room to spare.
constexpr qint64 MaxPicturePixels = 24ll * 1024 * 1024;
// The largest page icon taken from the process.
constexpr int MaxIconSide = 256;

enum TMessage : quint8 {
    // browser -> process
    Start = 1,  // QVector<quint32> shortcut keys (key | modifiers), bool embedded
    CreateView, // qint32 width, qint32 height
    DestroyView,
    Load, // QString url
    Back,
    Forward,
    Reload,
    Stop,
    Resize,     // qint32 width, qint32 height
    RunScript,  // quint32 serial, QString script -> Reply: script value
    Find,       // quint32 serial, QString text, bool forward, bool matchCase -> Reply: bool found
    StopFind,   //
    Markup,     // quint32 serial -> Reply: QString
    Picture,    // quint32 serial, qint32 maxSide -> Reply: image
    PrintPages, // quint32 serial, qint32 width, qint32 height -> Reply: qint32 page count
    PrintPage,  // quint32 serial, qint32 index -> Reply: image
    PageAction, // qint32 action (QWebPage::WebAction)
    Input, // qint32 kind (TInput), qint32 x, qint32 y, qint32 key or button, qint32 modifiers, QString text
    ClearCaches,
    ClearCookies,
    Answer,         // quint32 serial, then the question's answer
    FocusPage,      // bool forward: Tab brought the keyboard, to the first (last) element
    ShowWindow,     // bool shown: the page's window is embedded and its tab shown, or hidden again
    Freeze,         // bool frozen
    SaveHistory,    // quint32 serial -> Reply: QByteArray, kept by the browser as it is
    RestoreHistory, // QByteArray from SaveHistory
    TakeKeys,       // the keyboard goes to the page: its window listens for keys, then takes the focus

    // process -> browser
    Ready = 64,
    Window,        // quint64 native window
    Title,         // QString
    Icon,          // image
    Address,       // QString
    Loading,       // bool loading, QString address
    Status,        // QString
    CloseRequest,  //
    Download,      // QString url, QString file name, qint64 size
    ContextMenu,   // qint32 x, qint32 y, QString link, QString image, quint32 enabled actions
    Key,           // qint32 type, qint32 key, qint32 modifiers, bool autoRepeat
    OpenExternal,  // QString url
    Reply,         // quint32 serial, then the answer
    FocusLeaves,   // bool forward: Tab went past the last (first) element
    FieldEdited,   //
    Question = 96, // quint32 serial, qint32 kind (TQuestion), then its fields; answered by Answer
};

enum TQuestion : qint32 {
    Alert = 1,   // QString message -> nothing
    Confirm,     // QString message -> bool
    Prompt,      // QString message, QString default -> bool, QString
    Navigation,  // QString url, bool byBrowser, bool userNavigation, bool inDialog -> bool show
    NewWindow,   // bool fromLink -> qint32 view (0: refused)
    Certificate, // QString url, QString problems, bool ask -> bool proceed
    SignIn,      // QString url, QString realm -> bool, QString user, QString password
};

enum TInput : qint32 { MousePress = 1, MouseRelease, MouseMove, KeyPress, KeyRelease, ContextClick };

// Page actions the browser's menu may ask for (QWebPage::WebAction numbers).
enum TPageAction : qint32 {
    ActionBack = 1,
    ActionForward = 2,
    ActionStop = 3,
    ActionReload = 4,
    ActionCut = 5,
    ActionCopy = 6,
    ActionPaste = 7,
    ActionSelectAll = 34
};

QByteArray Framed(const QByteArray &payload);
// The bytes of a message number, a view and a serial at the start of a payload.
constexpr int HeaderSize = 1 + 4;
constexpr int SerialSize = 4;

// A message: number, view and fields, as a frame's payload.
class TWriter
{
public:
    TWriter(TMessage message, qint32 view);
    template <typename T> TWriter &operator<<(const T &value)
    {
        m_stream << value;
        return *this;
    }
    QByteArray Payload() const { return m_payload; }
    QDataStream &Stream() { return m_stream; }

private:
    QByteArray m_payload;
    QDataStream m_stream;
};

// A frame's payload read field by field; Complete() tells whether every field was there and
// nothing more.
class TReader
{
public:
    // A whole payload, or with withHeader false only the fields of one.
    explicit TReader(const QByteArray &payload, bool withHeader = true);
    TMessage Message() const { return m_message; }
    qint32 View() const { return m_view; }
    template <typename T> TReader &operator>>(T &value)
    {
        m_stream >> value;
        return *this;
    }
    bool Ok() const { return m_stream.status() == QDataStream::Ok; }
    bool Complete() const { return Ok() && m_stream.atEnd(); }
    QDataStream &Stream() { return m_stream; }

private:
    QByteArray m_payload;
    QDataStream m_stream;
    TMessage m_message = TMessage(0);
    qint32 m_view = 0;
};

// A script's result as plain values (null, bools, numbers, texts, lists and maps of them).
void WriteScriptValue(QDataStream &stream, const QVariant &value);
bool ReadScriptValue(QDataStream &stream, QVariant *value);

// Raw 32-bit pixels with their size; read back only within maxPixels and maxSide.
void WriteImage(QDataStream &stream, const QImage &image);
bool ReadImage(QDataStream &stream, QImage *image, int maxSide, qint64 maxPixels);

// Cuts a byte stream into frames. A frame over the limit, or empty, breaks the channel.
class TFrameReader
{
public:
    // Adds bytes; false once the stream is broken.
    bool Feed(const QByteArray &bytes);
    // The next whole frame's payload, if one has arrived.
    bool Next(QByteArray *payload);
    bool Broken() const { return m_broken; }

private:
    QByteArray m_buffer;
    bool m_broken = false;
};
} // namespace IeWire
