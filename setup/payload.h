#pragma once

#include <QByteArray>
#include <QString>

#include <atomic>

// The installation tree carried at the end of the setup program's own file: a tar.xz archive
// followed by a one-line trailer "KESTAVA-PAYLOAD <size> <sha256> <unpacked size>" padded to 128
// bytes (the unpacked size may be missing).
class TPayload
{
public:
    static constexpr qint64 TrailerSize = 128;

    explicit TPayload(const QString &carrierFile);

    // True when the trailer is there and the archive's bytes have the digest it names; a
    // truncated or damaged file is refused before anything is written. Otherwise `error` says why.
    bool Check(QString *error);
    // Bytes the unpacked tree takes (known after Check; 0 when the trailer does not say).
    qint64 UnpackedSize() const { return m_unpackedSize; }
    // Extracts every entry into `folder` (which must exist). Paths that would leave the folder
    // are refused. False, with `error` set, when the archive cannot be read to its end, a file
    // cannot be written, or `cancelled` is set while it works.
    bool ExtractTo(const QString &folder, QString *error, const std::atomic<bool> *cancelled = nullptr) const;

private:
    QString m_file;
    qint64 m_offset = -1;
    qint64 m_size = 0;
    qint64 m_unpackedSize = 0;
};
