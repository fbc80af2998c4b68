#include "browser/downloads/download.h"

#include "browser/downloads/download_http.h"
#include "browser/downloads/download_queue.h"
#include "common/curl_easy.h"
#include "common/messages.h"
#include "common/qrn_const.h"
#include "common/qrn_function.h"

#include <QDebug>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QUrl>

#include <sys/resource.h>
#include <unistd.h>

#include <algorithm>
#include <cstring>
#include <memory>

namespace
{

constexpr long StallSeconds = 60;
constexpr long ReceiveBufferSize = 256 * 1024;
// How much of its end a file without a validator asks again, to compare with what it holds.
constexpr qint64 UnvalidatedOverlap = 64 * 1024;

// Failures that another attempt may get past: the network, the server's load, time-outs.
bool IsTransient(CURLcode result, long status)
{
    switch (result) {
    case CURLE_HTTP_RETURNED_ERROR: return status == 408 || status == 429 || status >= 500;
    case CURLE_UNSUPPORTED_PROTOCOL:
    case CURLE_URL_MALFORMAT:
    case CURLE_TOO_MANY_REDIRECTS:
    case CURLE_PEER_FAILED_VERIFICATION:
    case CURLE_SSL_CERTPROBLEM:
    case CURLE_SSL_CACERT_BADFILE: return false;
    default: return true;
    }
}

// What the user reads about a failure that another attempt may get past.
QString TransientFailure(CURLcode result, long status, const QString &detail)
{
    switch (result) {
    case CURLE_COULDNT_RESOLVE_HOST:
    case CURLE_COULDNT_RESOLVE_PROXY: return QStringLiteral("找不到服务器");
    case CURLE_COULDNT_CONNECT: return QStringLiteral("无法连接服务器");
    case CURLE_OPERATION_TIMEDOUT: return QStringLiteral("连接超时");
    case CURLE_HTTP_RETURNED_ERROR: return QStringLiteral("服务器暂时无法响应（HTTP %1）").arg(status);
    case CURLE_PARTIAL_FILE:
    case CURLE_RECV_ERROR:
    case CURLE_SEND_ERROR:
    case CURLE_GOT_NOTHING: return QStringLiteral("连接中断");
    default: return QStringLiteral("网络错误：") + detail;
    }
}

const QString ChangedOnServer = QStringLiteral("服务器上的文件已改变，从头重新下载");

QString WriteFailure(const QFile &file)
{
    // Qt reports a full disk (ENOSPC) as a resource error.
    if (file.error() == QFileDevice::ResourceError)
        return QStringLiteral("磁盘空间不足");
    return QStringLiteral("无法写入文件：") + file.errorString();
}

} // namespace

// The state of one request: the open file, the client and the counters of this body.
class TDownloadAttempt
{
public:
    enum TOutcome { Done, RetryLater, RetryNow, Failed };

    explicit TDownloadAttempt(TDownload &owner) : m_owner(owner) {}

    TOutcome Run();
    // Why the attempt failed for good (with Failed).
    QString Reason() const { return m_reason; }

private:
    // libcurl's callbacks: nothing is thrown through libcurl; a failure ends the transfer.
    static size_t WriteBody(char *data, size_t size, size_t count, void *self) noexcept;
    static size_t Header(char *data, size_t size, size_t count, void *self) noexcept;
    static int Progress(void *self, curl_off_t, curl_off_t, curl_off_t, curl_off_t);

    qint64 ResumePosition();
    bool OpenFile(qint64 resumeAt);
    size_t Write(const char *data, size_t size);
    bool StartBody();
    void Restart();
    void ReportProgress();
    std::unique_ptr<TDownloadInfo> Record(quint8 state) const;
    TOutcome Transfer();
    TOutcome Finish();
    TOutcome Fail(TOutcome outcome, const QString &message);

    TDownload &m_owner;
    TCurlEasy m_curl;
    QFile m_file;
    qint64 m_start = 0; // file offset of the first byte requested
    qint64 m_received = 0;
    bool m_bodyStarted = false;
    bool m_mismatch = false; // the server's bytes do not continue the file
    bool m_writeFailed = false;
    QByteArray m_held; // the file's last bytes: the response must repeat them
    QByteArray m_etag;
    QByteArray m_lastModified;
    QByteArray m_contentRange;
    QString m_reason;
    QElapsedTimer m_bodyTime;
    QElapsedTimer m_lastReport;
};

TDownloadAttempt::TOutcome TDownloadAttempt::Run()
{
    if (!OpenFile(ResumePosition()))
        return Fail(Failed, QStringLiteral("无法创建文件：") + m_file.errorString());
    m_owner.m_fileIsOurs = true;
    const TOutcome outcome = Transfer();
    m_file.close();
    return outcome;
}

// Where the file continues: from its own end when it holds an earlier part of this task.
qint64 TDownloadAttempt::ResumePosition()
{
    const qint64 held = QFileInfo(m_owner.m_fileName).size();
    if (!QFile::exists(m_owner.m_fileName) || (m_owner.m_storedPosition <= 0 && !m_owner.m_fileIsOurs))
        return 0;
    if (m_owner.m_totalSize > 0 && held > m_owner.m_totalSize)
        return 0;
    return held;
}

bool TDownloadAttempt::OpenFile(qint64 resumeAt)
{
    m_file.setFileName(m_owner.m_fileName);
    if (resumeAt <= 0) {
        m_start = 0;
        m_owner.m_validator.clear();
        return m_file.open(QIODevice::WriteOnly | QIODevice::Truncate | QIODevice::Unbuffered);
    }
    // The response starts with bytes the file holds, compared instead of written: the last one
    // when a validator names the version, else a real overlap, as only the bytes can tell then
    // whether the file changed on the server.
    const qint64 overlap = m_owner.m_validator.isEmpty() ? std::min(resumeAt, UnvalidatedOverlap) : 1;
    m_start = resumeAt - overlap;
    if (!m_file.open(QIODevice::ReadWrite | QIODevice::Unbuffered) || !m_file.seek(m_start))
        return false;
    m_held = m_file.read(overlap);
    return m_held.size() == overlap;
}

TDownloadAttempt::TOutcome TDownloadAttempt::Transfer()
{
    // A server that does not continue a file properly is asked again at once, from 0; one
    // that fails even so waits like any other failure.
    const TOutcome mismatch = m_held.isEmpty() ? RetryLater : RetryNow;
    m_curl = NewCurlEasy();
    if (!m_curl)
        return Fail(RetryLater, QStringLiteral("无法建立网络连接"));
    TCurlHeaders headers(curl_slist_append(nullptr, "Range: bytes=" + QByteArray::number(m_start) + '-'));
    // The rest of the file is only what the server still has of the same version.
    if (m_start > 0 && !m_owner.m_validator.isEmpty())
        curl_slist_append(headers.get(), "If-Range: " + m_owner.m_validator);
    char errorText[CURL_ERROR_SIZE] = {};

    CURL *handle = m_curl.get();
    ConfigureSecureGet(handle, DownloadRequestAddress(m_owner.m_url), DownloadUserAgent);
    curl_easy_setopt(handle, CURLOPT_HTTPHEADER, headers.get());
    curl_easy_setopt(handle, CURLOPT_HTTP_VERSION, long(CURL_HTTP_VERSION_1_1));
    curl_easy_setopt(handle, CURLOPT_MAXREDIRS, 15L);
    curl_easy_setopt(handle, CURLOPT_FAILONERROR, 1L);
    curl_easy_setopt(handle, CURLOPT_CONNECTTIMEOUT, StallSeconds);
    curl_easy_setopt(handle, CURLOPT_LOW_SPEED_LIMIT, 1L);
    curl_easy_setopt(handle, CURLOPT_LOW_SPEED_TIME, StallSeconds);
    curl_easy_setopt(handle, CURLOPT_BUFFERSIZE, ReceiveBufferSize);
    curl_easy_setopt(handle, CURLOPT_ERRORBUFFER, errorText);
    curl_easy_setopt(handle, CURLOPT_HEADERFUNCTION, &TDownloadAttempt::Header);
    curl_easy_setopt(handle, CURLOPT_HEADERDATA, this);
    curl_easy_setopt(handle, CURLOPT_WRITEFUNCTION, &TDownloadAttempt::WriteBody);
    curl_easy_setopt(handle, CURLOPT_WRITEDATA, this);
    // Called at least once a second even while no data flows, so a stop always ends the transfer.
    curl_easy_setopt(handle, CURLOPT_XFERINFOFUNCTION, &TDownloadAttempt::Progress);
    curl_easy_setopt(handle, CURLOPT_XFERINFODATA, this);
    curl_easy_setopt(handle, CURLOPT_NOPROGRESS, 0L);

    const CURLcode result = curl_easy_perform(handle);
    long status = 0;
    curl_easy_getinfo(handle, CURLINFO_RESPONSE_CODE, &status);
    if (m_mismatch) {
        Restart();
        return Fail(mismatch, ChangedOnServer);
    }
    if (m_writeFailed)
        return Fail(Failed, WriteFailure(m_file));
    if (result == CURLE_HTTP_RETURNED_ERROR && status == 416 && m_start > 0) {
        Restart(); // the server has less than the file: another version
        return Fail(RetryNow, ChangedOnServer);
    }
    if (result != CURLE_OK) {
        const QString text = QString::fromUtf8(errorText[0] ? errorText : curl_easy_strerror(result));
        if (IsTransient(result, status))
            return Fail(RetryLater, TransientFailure(result, status, text));
        return Fail(Failed, result == CURLE_HTTP_RETURNED_ERROR
                                ? QStringLiteral("服务器拒绝了请求（HTTP %1）").arg(status)
                                : QStringLiteral("无法下载：") + text);
    }
    // A body that ends before it has repeated the bytes held belongs to a shorter version.
    if ((!m_bodyStarted && !StartBody()) || m_received < m_held.size()) {
        Restart();
        return Fail(mismatch, ChangedOnServer);
    }
    return Finish();
}

// A body counts as complete only when the file holds every byte of the known total.
TDownloadAttempt::TOutcome TDownloadAttempt::Finish()
{
    if (!m_file.flush())
        return Fail(Failed, WriteFailure(m_file));
    const qint64 held = m_file.size();
    if (m_owner.m_totalSize > 0 && held != m_owner.m_totalSize) {
        if (held > m_owner.m_totalSize)
            Restart();
        return Fail(RetryLater,
                    QStringLiteral("连接中断（收到 %1 / %2 字节）").arg(held).arg(m_owner.m_totalSize));
    }
    if (m_owner.m_totalSize <= 0)
        m_owner.m_totalSize = held;
    m_file.close();
    if (m_file.error() != QFileDevice::NoError)
        return Fail(Failed, WriteFailure(m_file));
    // Only a complete body ends the task; the file is closed before anyone is told.
    if (m_owner.m_running)
        PostMessage(m_owner.Window, WM_DOWNLOAD_END, Record(TDownloadInfo::Finished), m_owner.Id);
    return Done;
}

size_t TDownloadAttempt::Header(char *data, size_t size, size_t count, void *self) noexcept
try {
    auto *attempt = static_cast<TDownloadAttempt *>(self);
    const THeaderLine header = ReadHeaderLine(data, size * count);
    if (header.startsResponse) {
        attempt->m_etag.clear();
        attempt->m_lastModified.clear();
        attempt->m_contentRange.clear();
    } else if (header.name == "etag") {
        attempt->m_etag = header.value;
    } else if (header.name == "last-modified") {
        attempt->m_lastModified = header.value;
    } else if (header.name == "content-range") {
        attempt->m_contentRange = header.value;
    }
    return size * count;
} catch (...) {
    return 0;
}

size_t TDownloadAttempt::WriteBody(char *data, size_t size, size_t count, void *self) noexcept
try {
    return static_cast<TDownloadAttempt *>(self)->Write(data, size * count);
} catch (...) {
    return 0;
}

int TDownloadAttempt::Progress(void *self, curl_off_t, curl_off_t, curl_off_t, curl_off_t)
{
    return static_cast<TDownloadAttempt *>(self)->m_owner.m_running ? 0 : 1;
}

size_t TDownloadAttempt::Write(const char *data, size_t size)
{
    if (!m_owner.m_running)
        return 0; // aborts the transfer
    if (!m_bodyStarted && !StartBody()) {
        m_mismatch = true;
        return 0;
    }
    const qint64 compared = std::clamp(qint64(m_held.size()) - m_received, qint64(0), qint64(size));
    if (compared > 0 && std::memcmp(data, m_held.constData() + m_received, size_t(compared)) != 0) {
        m_mismatch = true;
        return 0;
    }
    const qint64 fresh = qint64(size) - compared;
    if (m_file.write(data + compared, fresh) != fresh) {
        m_writeFailed = true;
        return 0;
    }
    m_received += qint64(size);
    if (fresh > 0)
        ReportProgress();
    return size;
}

// Checks that the response continues the file and takes the whole size from it. False when
// the server sends another version or another part than the one asked for.
bool TDownloadAttempt::StartBody()
{
    m_bodyStarted = true;
    m_bodyTime.start();
    long status = 0;
    curl_easy_getinfo(m_curl.get(), CURLINFO_RESPONSE_CODE, &status);
    curl_off_t count = -1;
    curl_easy_getinfo(m_curl.get(), CURLINFO_CONTENT_LENGTH_DOWNLOAD_T, &count);
    // A weak ETag must not be used for a range; the date then stands in.
    const QByteArray validator = !m_etag.isEmpty() && !m_etag.startsWith("W/") ? m_etag : m_lastModified;
    if (status == 206) {
        const TContentRange range = ParseContentRange(m_contentRange);
        if (!range.valid || range.first != m_start)
            return false;
        if (range.total >= 0) {
            if (m_owner.m_totalSize > 0 && m_start > 0 && range.total != m_owner.m_totalSize)
                return false;
            m_owner.m_totalSize = range.total;
        } else if (count >= 0 && m_owner.m_totalSize <= 0) {
            m_owner.m_totalSize = m_start + count;
        }
        if (m_start > 0 && !validator.isEmpty() && !m_owner.m_validator.isEmpty() &&
            validator != m_owner.m_validator)
            return false;
    } else {
        // The whole file: it replaces whatever the file held.
        m_start = 0;
        m_held.clear();
        m_file.resize(0);
        m_file.seek(0);
        m_owner.m_totalSize = count >= 0 ? qint64(count) : 0;
    }
    if (validator != m_owner.m_validator) {
        m_owner.m_validator = validator;
        m_owner.m_queue.SetValidator(m_owner.m_url, validator);
    }
    return true;
}

// The bytes held belong to another version: the next attempt starts from an empty file.
void TDownloadAttempt::Restart()
{
    m_file.resize(0);
    m_held.clear();
    m_received = 0;
    m_start = 0;
    m_owner.m_totalSize = 0;
    m_owner.m_validator.clear();
    m_owner.m_queue.SetValidator(m_owner.m_url, QByteArray());
}

void TDownloadAttempt::ReportProgress()
{
    if (m_lastReport.isValid() && m_lastReport.elapsed() < m_owner.ProgressInterval.count())
        return;
    m_lastReport.start();
    const qint64 seconds = qRound64(m_bodyTime.elapsed() / 1000.0);
    const qint64 speed = qRound64(double(m_received) / double(seconds > 0 ? seconds : 1));
    auto record = Record(TDownloadInfo::Downloading);
    record->SetSpeedText(
        QStringLiteral("%1/S %2/%3")
            .arg(FormatSize(speed), FormatSize(record->position), FormatSize(record->total_size)));
    PostMessage(m_owner.Window, WM_DOWNLOAD_PROGRESS, std::move(record), m_owner.Id);
}

// The position is what the file holds, never more.
std::unique_ptr<TDownloadInfo> TDownloadAttempt::Record(quint8 state) const
{
    auto record = std::make_unique<TDownloadInfo>();
    record->SetUrl(m_owner.m_url);
    record->position = m_start + m_received;
    record->total_size = m_owner.m_totalSize;
    record->finished = state;
    return record;
}

TDownloadAttempt::TOutcome TDownloadAttempt::Fail(TOutcome outcome, const QString &message)
{
    m_reason = message;
    if (m_owner.m_running)
        qWarning().noquote() << "DownloadThread Error: " + message;
    return outcome;
}

TDownload::TDownload(TDownloadQueue &queue, const QString &fileName, const QString &url)
    : m_queue(queue), m_url(url), m_fileName(fileName)
{
}

TDownload::~TDownload()
{
    StopDownload();
    if (m_thread.joinable())
        m_thread.join();
}

void TDownload::Resume()
{
    if (m_thread.joinable())
        return;
    m_ended = false;
    m_thread = std::thread([this] { Run(); });
}

void TDownload::StopDownload()
{
    {
        const std::lock_guard<std::mutex> guard(m_waitLock);
        m_running = false;
    }
    m_wake.notify_all();
}

void TDownload::Run()
{
    setpriority(PRIO_PROCESS, id_t(gettid()), 19); // downloads yield to the rest of the desktop
    int failures = 0;                              // failed attempts in a row that added nothing to the file
    while (m_running) {
        const TDownloadInfo stored = m_queue.GetTask(m_url);
        m_storedPosition = stored.position;
        m_totalSize = std::max<qint64>(stored.total_size, 0);
        m_validator = m_queue.Validator(m_url);
        const qint64 before = QFileInfo(m_fileName).size();
        TDownloadAttempt attempt(*this);
        const TDownloadAttempt::TOutcome outcome = attempt.Run();
        if (outcome == TDownloadAttempt::Done)
            break;
        const qint64 onDisk = QFileInfo(m_fileName).size();
        failures = onDisk > before ? 1 : failures + 1;
        const bool givingUp = outcome == TDownloadAttempt::Failed || failures >= MaxFailures;
        if (!m_running)
            break;
        // The row shows what the file really holds, and why the transfer stopped or waits.
        auto record = std::make_unique<TDownloadInfo>();
        record->SetUrl(m_url);
        record->position = onDisk;
        record->total_size = m_totalSize;
        if (givingUp) {
            record->finished = TDownloadInfo::Failed;
            record->SetSpeedText(outcome == TDownloadAttempt::Failed
                                     ? attempt.Reason()
                                     : attempt.Reason() +
                                           QStringLiteral("（已连续失败 %1 次）").arg(failures));
            PostMessage(Window, WM_DOWNLOAD_END, std::move(record), Id);
            break;
        }
        record->finished = TDownloadInfo::Retrying;
        record->SetSpeedText(QStringLiteral("重试中（第 %1 次）：").arg(failures) + attempt.Reason());
        PostMessage(Window, WM_DOWNLOAD_PROGRESS, std::move(record), Id);
        if (outcome == TDownloadAttempt::RetryLater && !WaitForRetry())
            break;
    }
    m_ended = true;
}

bool TDownload::WaitForRetry()
{
    std::unique_lock<std::mutex> lock(m_waitLock);
    m_wake.wait_for(lock, RetryInterval, [this] { return !m_running; });
    return m_running;
}
