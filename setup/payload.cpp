/*
 * Finds the archive carried at the end of a file, verifies it, and unpacks it into a folder. Check
 * reads the fixed-size trailer at the file's end and parses its fields. It then hashes the archive
 * bytes before the trailer with SHA-256 and, only when they match, records their offset, size and
 * unpacked size. ExtractTo needs those values and refuses to start while the offset is still -1.
 * It streams that byte range through RangeReader into libarchive's xz/tar reader and writes each
 * entry to disk under the target folder, checking paths and cancellation along the way.
 */
#include "setup/payload.h"

#include <QCryptographicHash>
#include <QFile>

#include <archive.h>
#include <archive_entry.h>

#include <cerrno>
#include <memory>

namespace
{
// Compared with the trailer's first field plus a space, so the trailing space here is part of the
// match.
const QByteArray TrailerTag = "KESTAVA-PAYLOAD ";

// Lets unique_ptr free the libarchive handles on every early return of ExtractTo.
struct ArchiveDeleter {
    void operator()(archive *a) const { archive_read_free(a); }
};
struct WriterDeleter {
    void operator()(archive *a) const { archive_write_free(a); }
};

// Feeds libarchive the payload's byte range of the carrier file.
struct RangeReader {
    QFile file;
    qint64 remaining = 0;
    // A single 1 MiB block reused by every call; each read hands libarchive a pointer into this
    // same buffer.
    QByteArray buffer = QByteArray(1 << 20, Qt::Uninitialized);

    // libarchive read callback. It never hands over more than `remaining`, so reading stops where
    // the trailer begins even though the file goes on, and returning 0 signals the end of the
    // payload. Example: a 2.5 MiB payload yields 1 MiB, 1 MiB, 0.5 MiB, then 0.
    static la_ssize_t Read(archive *, void *self, const void **block)
    {
        auto *reader = static_cast<RangeReader *>(self);
        const qint64 wanted = std::min<qint64>(reader->remaining, reader->buffer.size());
        // Once nothing remains the file is not touched at all, and the 0 returned means end of
        // data.
        const qint64 got = wanted > 0 ? reader->file.read(reader->buffer.data(), wanted) : 0;
        if (got < 0)
            return ARCHIVE_FATAL;
        reader->remaining -= got;
        *block = reader->buffer.constData();
        return got;
    }
};

QString ArchiveError(archive *a)
{
    const char *text = archive_error_string(a);
    // Fallback text for when libarchive has no message of its own.
    return text ? QString::fromLocal8Bit(text) : QStringLiteral("未知错误");
}

// Why a file of the tree could not be written, in the user's words.
QString WriteError(archive *out, const QByteArray &path)
{
    // The errno of the disk writer's last failure tells a full disk or exhausted quota apart from
    // a file that is too large; anything else gets the plain message.
    const int error = archive_errno(out);
    if (error == ENOSPC || error == EDQUOT)
        return QStringLiteral("磁盘空间不足，无法写入") + QString::fromUtf8(path);
    if (error == EFBIG)
        return QStringLiteral("无法写入") + QString::fromUtf8(path) +
               QStringLiteral("（文件超过了允许的大小）");
    return QStringLiteral("无法写入") + QString::fromUtf8(path);
}
} // namespace

TPayload::TPayload(const QString &carrierFile) : m_file(carrierFile)
{
}

bool TPayload::Check(QString *error)
{
    QFile file(m_file);
    // A file shorter than the trailer, or one that cannot be positioned at it, is refused before
    // any parsing.
    if (!file.open(QIODevice::ReadOnly) || file.size() < TrailerSize ||
        !file.seek(file.size() - TrailerSize)) {
        *error = QStringLiteral("无法读取安装文件。");
        return false;
    }
    // The trailer is trimmed and split on single spaces into tag, payload size, hex digest and an
    // optional unpacked size, giving three or four fields.
    const QList<QByteArray> fields = file.read(TrailerSize).trimmed().split(' ');
    const bool known = fields.size() == 3 || fields.size() == 4;
    bool sizeOk = false;
    // A size that does not parse leaves sizeOk false, and the check below refuses it.
    const qint64 size = known ? fields.at(1).toLongLong(&sizeOk) : -1;
    const QByteArray digest = known ? QByteArray::fromHex(fields.at(2)) : QByteArray();
    // A missing field and an unparsable one both give 0, because toLongLong returns 0 on failure.
    const qint64 unpacked = fields.size() == 4 ? fields.at(3).toLongLong() : 0;
    // The digest must decode to 32 bytes, the SHA-256 length, and the size must fit between the
    // start of the file and the trailer.
    if (!known || fields.first() + ' ' != TrailerTag || !sizeOk || size <= 0 ||
        size > file.size() - TrailerSize || digest.size() != 32 || unpacked < 0) {
        *error = QStringLiteral("安装程序已损坏（找不到安装数据），请重新下载。");
        return false;
    }
    // The payload ends right where the trailer starts. Example: a 10128-byte file whose trailer
    // says 10000 gives offset 0.
    const qint64 offset = file.size() - TrailerSize - size;
    QCryptographicHash hash(QCryptographicHash::Sha256);
    file.seek(offset);
    qint64 remaining = size;
    QByteArray block(1 << 20, Qt::Uninitialized);
    while (remaining > 0) {
        const qint64 got = file.read(block.data(), std::min<qint64>(remaining, block.size()));
        // A short or failed read stops the loop; the leftover `remaining` then reports the data as
        // incomplete.
        if (got <= 0)
            break;
        hash.addData(block.constData(), static_cast<int>(got));
        remaining -= got;
    }
    if (remaining != 0 || hash.result() != digest) {
        *error = QStringLiteral("安装程序已损坏（安装数据不完整），请重新下载。");
        return false;
    }
    // Set only here, after the digest has matched; until then m_offset stays -1 and ExtractTo
    // refuses to run.
    m_offset = offset;
    m_size = size;
    m_unpackedSize = unpacked;
    return true;
}

bool TPayload::ExtractTo(const QString &folder, QString *error, const std::atomic<bool> *cancelled) const
{
    // Called before each entry's header and after each written block; it also fills in the
    // cancellation message, so callers only need to return false.
    const auto isCancelled = [cancelled, error] {
        if (cancelled && *cancelled)
            *error = QStringLiteral("安装已取消。");
        return cancelled && *cancelled;
    };
    // Declared before `in`, so it is destroyed after the archive that holds a pointer to it.
    RangeReader reader;
    reader.file.setFileName(m_file);
    reader.remaining = m_size;
    // A negative offset means Check has not succeeded on this object.
    if (m_offset < 0 || !reader.file.open(QIODevice::ReadOnly) || !reader.file.seek(m_offset)) {
        *error = QStringLiteral("无法读取安装文件。");
        return false;
    }
    std::unique_ptr<archive, ArchiveDeleter> in(archive_read_new());
    archive_read_support_filter_xz(in.get());
    archive_read_support_format_tar(in.get());
    // The payload is two tar archives one after the other (the runtime, then the programs).
    archive_read_set_options(in.get(), "tar:read_concatenated_archives");
    std::unique_ptr<archive, WriterDeleter> out(archive_write_disk_new());
    // Entries are written by their absolute path below `folder`, so the archive's own paths
    // are checked first: relative, without "..", and no hard links.
    archive_write_disk_set_options(out.get(), ARCHIVE_EXTRACT_PERM | ARCHIVE_EXTRACT_SECURE_NODOTDOT |
                                                  ARCHIVE_EXTRACT_SECURE_SYMLINKS);
    // No open or close callbacks are given because the reader's file is already open and
    // positioned.
    if (archive_read_open(in.get(), &reader, nullptr, &RangeReader::Read, nullptr) != ARCHIVE_OK) {
        *error = ArchiveError(in.get());
        return false;
    }
    // Makes sure exactly one slash separates the folder from the entry path: "/opt/app" and
    // "/opt/app/" both give "/opt/app/", and entry "bin/tool" becomes "/opt/app/bin/tool".
    const QByteArray root = QFile::encodeName(folder.endsWith(QLatin1Char('/')) ? folder : folder + '/');
    archive_entry *entry = nullptr;
    int status;
    while ((status = archive_read_next_header(in.get(), &entry)) == ARCHIVE_OK) {
        const QByteArray path = archive_entry_pathname(entry);
        // Catches absolute paths and ".." as a whole path or as its first, middle or last
        // component, for example "a/../b". Every hard-link entry is refused outright.
        if (path.startsWith('/') || path == ".." || path.startsWith("../") || path.contains("/../") ||
            path.endsWith("/..") || archive_entry_hardlink(entry)) {
            *error = QStringLiteral("安装数据中有不允许的路径：") + QString::fromUtf8(path);
            return false;
        }
        const QByteArray target = root + path;
        // The rewritten absolute path lets the disk writer place the entry under the folder
        // whatever the working directory is.
        archive_entry_set_pathname(entry, target.constData());
        // Checked before the header is written, so a cancelled run creates no new file.
        if (isCancelled())
            return false;
        if (archive_write_header(out.get(), entry) != ARCHIVE_OK) {
            *error = WriteError(out.get(), path);
            return false;
        }
        const void *data;
        size_t length;
        la_int64_t position;
        int block;
        // Each block carries its offset within the file, and it is passed to the writer unchanged.
        while ((block = archive_read_data_block(in.get(), &data, &length, &position)) == ARCHIVE_OK) {
            if (archive_write_data_block(out.get(), data, length, position) != ARCHIVE_OK) {
                *error = WriteError(out.get(), path);
                return false;
            }
            if (isCancelled())
                return false;
        }
        // Any result other than end of data, including a warning, ends extraction with the
        // reader's message.
        if (block != ARCHIVE_EOF) {
            *error = ArchiveError(in.get());
            return false;
        }
        if (archive_write_finish_entry(out.get()) != ARCHIVE_OK) {
            *error = WriteError(out.get(), path);
            return false;
        }
    }
    // The header loop also stops on warnings and errors, and these are reported as read failures.
    if (status != ARCHIVE_EOF) {
        *error = ArchiveError(in.get());
        return false;
    }
    // No single file is to blame for a failure at close, so the message is built without a name.
    if (archive_write_close(out.get()) != ARCHIVE_OK) {
        *error = WriteError(out.get(), QByteArray());
        return false;
    }
    return true;
}
