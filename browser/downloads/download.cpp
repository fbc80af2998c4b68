#include "browser/downloads/download.h"

#include "browser/downloads/download_queue.h"
#include "common/messages.h"
#include "common/curl_easy.h"
#include "common/qrn_const.h"
#include "common/qrn_function.h"

#include <QDebug>
#include <QElapsedTimer>
#include <QFile>

#include <sys/resource.h>
#include <unistd.h>

#include <algorithm>
#include <memory>

namespace
{

const char UserAgent[] = "Mozilla/5.0 (Windows NT 6.1; WOW64) AppleWebKit/537.36 (KHTML, like Gecko) "
                         "Chrome/39.0.2171.95 Safari/537.36";
constexpr long StallSeconds = 60;
constexpr long ReceiveBufferSize = 256 * 1024;

// An address with characters outside the single-byte range gets its last segment sent as
// form-encoded UTF-8; everything up to the last "/" stays as it is.
QByteArray RequestAddress(const QString &url)
{
    if (!HasMultiByteChars(url))
        return url.toUtf8();
    const int slash = url.lastIndexOf(QLatin1Char('/'));
    return (url.left(slash + 1) + FormUrlEncode(url.mid(slash + 1).toUtf8())).toUtf8();
}

} // namespace

// The state of one request: the open file, the client and the counters of this body.
class TDownloadAttempt
{
public:
    explicit TDownloadAttempt(TDownload &owner) : m_owner(owner) {}

    bool Run();

private:
    static size_t WriteBody(char *data, size_t size, size_t count, void *self);
    static int Progress(void *self, curl_off_t, curl_off_t, curl_off_t, curl_off_t);

    bool OpenFile();
    size_t Write(const char *data, size_t size);
    void StartBody();
    void ReportProgress();
    std::unique_ptr<TDownloadInfo> Record(quint8 state) const;
    bool Fail(const QString &message);

    TDownload &m_owner;
    TCurlEasy m_curl;
    QFile m_file;
    qint64 m_start = 0; // first byte requested
    qint64 m_received = 0;
    bool m_bodyStarted = false;
    QElapsedTimer m_bodyTime;
    QElapsedTimer m_lastReport;
};

bool TDownloadAttempt::Run()
{
    m_start = m_owner.m_startPosition > 0 ? m_owner.m_startPosition - 1 : 0;
    if (!OpenFile())
        return Fail(QStringLiteral("cannot open %1: %2").arg(m_file.fileName(), m_file.errorString()));

    m_curl = NewCurlEasy();
    if (!m_curl)
        return Fail(QStringLiteral("cannot create the HTTP client"));
    const QByteArray rangeHeader = "Range: bytes=" + QByteArray::number(m_start) + '-';
    const TCurlHeaders headers(curl_slist_append(nullptr, rangeHeader));
    const QByteArray address = RequestAddress(m_owner.m_url);
    char errorText[CURL_ERROR_SIZE] = {};

    CURL *handle = m_curl.get();
    ConfigureSecureGet(handle, address, UserAgent);
    curl_easy_setopt(handle, CURLOPT_HTTPHEADER, headers.get());
    curl_easy_setopt(handle, CURLOPT_HTTP_VERSION, long(CURL_HTTP_VERSION_1_1));
    curl_easy_setopt(handle, CURLOPT_MAXREDIRS, 15L);
    curl_easy_setopt(handle, CURLOPT_FAILONERROR, 1L);
    curl_easy_setopt(handle, CURLOPT_CONNECTTIMEOUT, StallSeconds);
    curl_easy_setopt(handle, CURLOPT_LOW_SPEED_LIMIT, 1L);
    curl_easy_setopt(handle, CURLOPT_LOW_SPEED_TIME, StallSeconds);
    curl_easy_setopt(handle, CURLOPT_BUFFERSIZE, ReceiveBufferSize);
    curl_easy_setopt(handle, CURLOPT_ERRORBUFFER, errorText);
    curl_easy_setopt(handle, CURLOPT_WRITEFUNCTION, &TDownloadAttempt::WriteBody);
    curl_easy_setopt(handle, CURLOPT_WRITEDATA, this);
    // Called at least once a second even while no data flows, so a stop always ends the transfer.
    curl_easy_setopt(handle, CURLOPT_XFERINFOFUNCTION, &TDownloadAttempt::Progress);
    curl_easy_setopt(handle, CURLOPT_XFERINFODATA, this);
    curl_easy_setopt(handle, CURLOPT_NOPROGRESS, 0L);

    const CURLcode result = curl_easy_perform(handle);
    if (result != CURLE_OK)
        return Fail(QString::fromUtf8(errorText[0] ? errorText : curl_easy_strerror(result)));
    if (!m_bodyStarted)
        StartBody();
    m_file.close();
    if (m_file.error() != QFileDevice::NoError)
        return Fail(QStringLiteral("cannot write %1: %2").arg(m_file.fileName(), m_file.errorString()));
    // Only a complete body ends the task; the file is closed before anyone is told.
    if (m_owner.m_running)
        PostMessage(m_owner.Window, WM_DOWNLOAD_END, Record(TDownloadInfo::Finished), m_owner.Id);
    return true;
}

bool TDownloadAttempt::OpenFile()
{
    m_file.setFileName(m_owner.m_fileName);
    if (m_owner.m_startPosition == 0 || !m_file.exists()) {
        m_start = 0;
        m_owner.m_startPosition = 0;
        return m_file.open(QIODevice::WriteOnly | QIODevice::Truncate | QIODevice::Unbuffered);
    }
    if (!m_file.open(QIODevice::ReadWrite | QIODevice::Unbuffered))
        return false;
    // A file shorter than the stored position (it was cut, or its end never reached the disk)
    // resumes from its own end instead of leaving a hole.
    if (m_file.size() < m_start) {
        m_start = m_file.size();
        m_owner.m_startPosition = m_start > 0 ? m_start + 1 : 0;
    }
    return m_file.resize(m_start) && m_file.seek(m_start);
}

size_t TDownloadAttempt::WriteBody(char *data, size_t size, size_t count, void *self)
{
    return static_cast<TDownloadAttempt *>(self)->Write(data, size * count);
}

int TDownloadAttempt::Progress(void *self, curl_off_t, curl_off_t, curl_off_t, curl_off_t)
{
    return static_cast<TDownloadAttempt *>(self)->m_owner.m_running ? 0 : 1;
}

size_t TDownloadAttempt::Write(const char *data, size_t size)
{
    if (!m_owner.m_running)
        return 0; // aborts the transfer
    if (!m_bodyStarted)
        StartBody();
    if (m_file.write(data, qint64(size)) != qint64(size))
        return 0;
    m_received += qint64(size);
    ReportProgress();
    return size;
}

void TDownloadAttempt::StartBody()
{
    m_bodyStarted = true;
    m_bodyTime.start();
    long status = 0;
    curl_easy_getinfo(m_curl.get(), CURLINFO_RESPONSE_CODE, &status);
    // A server that ignores the range sends the whole file: it is written from the beginning.
    if (m_start > 0 && status == 200) {
        m_start = 0;
        m_owner.m_startPosition = 0;
        m_file.resize(0);
        m_file.seek(0);
    }
    curl_off_t count = -1;
    curl_easy_getinfo(m_curl.get(), CURLINFO_CONTENT_LENGTH_DOWNLOAD_T, &count);
    m_owner.m_totalSize = std::max<qint64>(count, 0) + m_owner.m_startPosition;
}

void TDownloadAttempt::ReportProgress()
{
    if (m_lastReport.isValid() && m_lastReport.elapsed() < m_owner.ProgressInterval.count())
        return;
    m_lastReport.start();
    const qint64 seconds = qRound64(m_bodyTime.elapsed() / 1000.0);
    const qint64 speed = qRound64(double(m_received) / double(seconds > 0 ? seconds : 1));
    auto record = Record(TDownloadInfo::Downloading);
    // The sizes are shown as 32-bit numbers, as everywhere in the list.
    record->SetSpeedText(QStringLiteral("%1/S %2/%3")
                             .arg(FormatSize(qint32(speed)), FormatSize(qint32(record->position)),
                                  FormatSize(qint32(record->total_size))));
    PostMessage(m_owner.Window, WM_DOWNLOAD_PROGRESS, std::move(record), m_owner.Id);
}

std::unique_ptr<TDownloadInfo> TDownloadAttempt::Record(quint8 state) const
{
    auto record = std::make_unique<TDownloadInfo>();
    record->SetUrl(m_owner.m_url);
    record->position = m_owner.m_startPosition + m_received;
    record->total_size = m_owner.m_totalSize;
    record->finished = state;
    return record;
}

bool TDownloadAttempt::Fail(const QString &message)
{
    if (m_owner.m_running)
        qWarning().noquote() << "DownloadThread Error: " + message;
    return false;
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
    while (m_running) {
        const TDownloadInfo stored = m_queue.GetTask(m_url);
        m_startPosition = stored.position;
        m_totalSize = stored.total_size;
        if (TDownloadAttempt(*this).Run() || !WaitForRetry())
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
