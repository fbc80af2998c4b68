#pragma once

#include <QByteArray>
#include <QString>

// The file name a Content-Disposition header offers, without any folder part, or an empty
// text when it offers none. "filename*" (RFC 5987: charset'language'percent-encoded bytes) is
// preferred to "filename" (RFC 6266). A raw name is read as UTF-8 when it is valid UTF-8, else
// as GB18030 (Chinese sites send the code-page bytes as they are); a name written entirely in
// percent escapes is unescaped first.
QString FileNameFromContentDisposition(const QByteArray &header);
