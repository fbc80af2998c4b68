#pragma once

#include <QByteArray>

// Reads the conditional comments of an HTML document as Internet Explorer 9 reads them: a
// block whose condition holds is shown, any other is hidden. It works on the document's bytes
// as they arrive: the markers are ASCII, and no byte of a multi-byte GBK or UTF-8 character is
// '<', so a marker is never found inside a character.
class TConditionalComments
{
public:
    // The next piece of the document; answers what may be passed on already. A block is held
    // back until its end has arrived.
    QByteArray Feed(const QByteArray &data);
    // The document ended: what was held back, with any unfinished block as it was.
    QByteArray Finish();

    // Whether a condition ("IE", "lt IE 9", "!(IE 7)|(gte IE 9)") holds for Internet Explorer 9;
    // 0 when it is not one, so that its block stays as written.
    static int Holds(const QByteArray &condition); // 1 holds, -1 does not, 0 not a condition

private:
    QByteArray Process(bool final);

    QByteArray m_pending;
};
