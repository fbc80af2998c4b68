#pragma once

// Records shared by several parts of the browser.

#include <QString>

#include <algorithm>

// The browser's own pages, shown by the Chromium engine at "lumetta://<name>/".
constexpr char InternalScheme[] = "lumetta";
// The start page of a home page the user has not set: search, fixed favorites, most visited.
constexpr char StartPageAddress[] = "lumetta://start/";

// One download task: a row of sb_download and the payload of the download messages
// (progress, end, new-download request). A plain fixed-size record, copied by value; a
// record created with `TDownloadInfo info{}` or `std::make_unique<TDownloadInfo>()` is zero-filled.
struct TDownloadInfo {
    static constexpr int FileNameSize = 261; // 260 characters and the terminating NUL
    static constexpr int UrlSize = 1001;
    static constexpr int SpeedTextSize = 261;

    // Values of `finished`.
    static constexpr quint8 Stopped = 0;
    static constexpr quint8 Finished = 1;
    static constexpr quint8 Downloading = 2;
    static constexpr quint8 Failed = 3; // stopped by an error that retrying cannot mend, or
                                        // by too many failed attempts in a row
    // Only in progress messages, never stored (the task is Downloading): an attempt failed and
    // another follows; the text says which and why.
    static constexpr quint8 Retrying = 4;

    char16_t file_name[FileNameSize];
    char16_t url[UrlSize];
    qint64 position;   // bytes received so far
    qint64 total_size; // 0 when the server gave no length
    quint8 finished;
    char16_t speed_text[SpeedTextSize];

    QString FileName() const { return QString::fromUtf16(file_name); }
    QString Url() const { return QString::fromUtf16(url); }
    QString SpeedText() const { return QString::fromUtf16(speed_text); }

    // Each setter stores as much of the text as the field holds and tells whether it all fitted.
    bool SetFileName(const QString &text) { return CopyText(file_name, text); }
    bool SetUrl(const QString &text) { return CopyText(url, text); }
    bool SetSpeedText(const QString &text) { return CopyText(speed_text, text); }

    static bool FitsFileName(const QString &text) { return text.size() < FileNameSize; }
    static bool FitsUrl(const QString &text) { return text.size() < UrlSize; }

private:
    template <int Size> static bool CopyText(char16_t (&field)[Size], const QString &text)
    {
        int length = std::min(text.size(), Size - 1);
        // Never keep half of a surrogate pair.
        if (length < text.size() && length > 0 && text.at(length - 1).isHighSurrogate())
            --length;
        const QChar *source = text.constData();
        for (int i = 0; i < length; ++i)
            field[i] = source[i].unicode();
        std::fill(field + length, field + Size, u'\0');
        return length == text.size();
    }
};
