/*
 * Carries out page commands on whichever engine the tab's kernel shows, picked through
 * VisibleChromium and VisibleIe, so a tab of any other kernel gets no engine call at all. Zoom
 * keeps the tab's own ZoomStep counter and moves the engine relatively: Chromium's factor is
 * multiplied, and the compatibility page's body style zoom is changed by script. Page source comes
 * from the engine and is encoded by EncodePageSource, where DeclareCharset rewrites the charset
 * declarations to name the encoding actually written, before WritePageSource stores it. Snapshots
 * and printing pass straight through to the engine.
 */
#include "browser/engines/page_commands.h"

#include "browser/engines/browser_tab.h"
#include "browser/engines/chromium_engine.h"
#include "browser/engines/domain_kernel.h"
#include "browser/engines/ie_engine.h"
#include "common/messages.h"

#include <QFile>
#include <QImage>
#include <QPrinter>
#include <QRegularExpression>
#include <QTextCodec>

#include <cmath>

namespace
{
// Chromium's zoom level 0.5 up or down; a level is a factor of 1.2.
constexpr double kChromiumLevelStep = 0.5;
// Added to the body's style zoom per step, so four steps in from 1 read 1.4.
constexpr double kIeBodyZoomStep = 0.1;
// Pictures taller than this would need more memory than a page picture is worth.
constexpr int kMaxSnapshotSide = 16384;

// Null unless the tab's kernel is Chromium, so callers that try both helpers do nothing for any
// other kernel.
TChromiumEngine *VisibleChromium(const TBrowserTab &tab)
{
    return tab.Kernel == KernelChromium ? tab.Browser.data() : nullptr;
}

TIeEngine *VisibleIe(const TBrowserTab &tab)
{
    return tab.Kernel == KernelIe ? tab.WebBrowser.data() : nullptr;
}

void ChangeChromiumLevel(TChromiumEngine &engine, double levels)
{
    // Relative to the current factor: from 1.0, one step of 0.5 levels gives 1.2^0.5 ≈ 1.095 and
    // two steps give 1.2; only ZoomRestore sets an absolute factor.
    engine.SetZoomFactor(engine.ZoomFactor() * std::pow(1.2, levels));
}

// The body's style zoom moved by `delta`; false when the body has none that reads as a number.
bool ChangeIeBodyZoom(TIeEngine &engine, double delta)
{
    // An empty inline zoom counts as 1, so the first step in writes "1.1"; a value such as "150%"
    // gives NaN, which the script leaves alone while returning false.
    const QVariant changed = engine.RunScript(
        QStringLiteral("(function(d){var b=document.body;if(!b)return false;"
                       "var z=b.style.zoom===''?1:Number(b.style.zoom);if(isNaN(z))return false;"
                       "b.style.zoom=String(z+d);return true;})(%1)")
            .arg(delta));
    return changed.toBool();
}

QTextCodec *Utf8()
{
    return QTextCodec::codecForName("UTF-8");
}

// Multi-byte Unicode forms cannot carry an ASCII declaration; such pages are written as UTF-8.
bool IsWideUnicode(const QTextCodec *codec)
{
    const int mib = codec->mibEnum();
    return mib == 1013 || mib == 1014 || mib == 1015 || (mib >= 1017 && mib <= 1019);
}

// Every meta charset declaration names `name` unless it already names `codec`; with none, one is
// put first into the head.
QString DeclareCharset(const QString &source, const QTextCodec *codec, const QString &name)
{
    // Each meta tag is searched for charset= from its own start; a match ending past the tag's
    // closing bracket belongs to later markup and is skipped, so only values inside a tag count.
    static const QRegularExpression meta(QStringLiteral("<meta\\b[^>]*>"),
                                         QRegularExpression::CaseInsensitiveOption);
    static const QRegularExpression charset(QStringLiteral("(charset\\s*=\\s*[\"']?)([^\"'\\s;/>]+)"),
                                            QRegularExpression::CaseInsensitiveOption);
    QString result;
    int copied = 0;
    bool declared = false;
    QRegularExpressionMatchIterator tags = meta.globalMatch(source);
    while (tags.hasNext()) {
        const QRegularExpressionMatch tag = tags.next();
        const QRegularExpressionMatch value = charset.match(source, tag.capturedStart());
        if (!value.hasMatch() || value.capturedEnd() > tag.capturedEnd())
            continue;
        declared = true;
        // A declaration already naming the written codec counts as declared but stays as it is;
        // for the others only the value in group 2 is replaced, which keeps the quotes and the
        // charset= prefix.
        if (QTextCodec::codecForName(value.captured(2).toLatin1()) == codec)
            continue;
        result += source.midRef(copied, value.capturedStart(2) - copied);
        result += name;
        copied = value.capturedEnd(2);
    }
    result += source.midRef(copied);
    if (declared)
        return result;
    // With no declaration anywhere, one goes right after the opening head tag, or at the very
    // start when there is none: "<head><title>" with UTF-8 becomes "<head><meta
    // charset="UTF-8"><title>".
    static const QRegularExpression head(QStringLiteral("<head\\b[^>]*>"),
                                         QRegularExpression::CaseInsensitiveOption);
    const QRegularExpressionMatch open = head.match(result);
    return result.insert(open.hasMatch() ? open.capturedEnd() : 0,
                         QStringLiteral("<meta charset=\"%1\">").arg(name));
}
} // namespace

TZoomTexts ZoomTexts(int zoomStep)
{
    if (zoomStep == 0)
        return {QStringLiteral("页面缩放"), QStringLiteral("100%")};
    // Each step is 25%: step 2 reads 150% and step -3 reads 25%; the lowest step would compute 0%,
    // so it reads 10%.
    const int percent = zoomStep == MinZoomStep ? 10 : 100 + 25 * zoomStep;
    return {QStringLiteral("页面缩放(%1%)").arg(percent), QStringLiteral("%1%").arg(percent)};
}

bool ZoomIn(TBrowserTab &tab)
{
    // The counter moves before the engine, so it changes even when the compatibility page's zoom
    // cannot and false is returned; there is no upper bound.
    ++tab.ZoomStep;
    if (TIeEngine *ie = VisibleIe(tab))
        return ChangeIeBodyZoom(*ie, kIeBodyZoomStep);
    if (TChromiumEngine *chromium = VisibleChromium(tab))
        ChangeChromiumLevel(*chromium, kChromiumLevelStep);
    return true;
}

bool ZoomOut(TBrowserTab &tab)
{
    // At MinZoomStep neither the counter nor any engine is touched.
    if (tab.ZoomStep <= MinZoomStep)
        return false;
    --tab.ZoomStep;
    if (TIeEngine *ie = VisibleIe(tab))
        return ChangeIeBodyZoom(*ie, -kIeBodyZoomStep);
    if (TChromiumEngine *chromium = VisibleChromium(tab))
        ChangeChromiumLevel(*chromium, -kChromiumLevelStep);
    return true;
}

void ZoomRestore(TBrowserTab &tab)
{
    tab.ZoomStep = 0;
    // Sets an absolute 1 instead of undoing the steps, so a body zoom that was not a number is
    // overwritten too.
    if (TIeEngine *ie = VisibleIe(tab))
        ie->RunScript(QStringLiteral("if(document.body)document.body.style.zoom='1';"));
    else if (TChromiumEngine *chromium = VisibleChromium(tab))
        chromium->SetZoomFactor(1.0);
}

void FindInPage(const TBrowserTab &tab, const TFindRequest &request, std::function<void(int matches)> done)
{
    // Chromium is tried first; for a tab of neither kernel, done is never called.
    if (TChromiumEngine *chromium = VisibleChromium(tab))
        chromium->FindText(request.Text, request.Forward, request.MatchCase, std::move(done));
    else if (TIeEngine *ie = VisibleIe(tab))
        ie->FindText(request.Text, request.Forward, request.MatchCase, std::move(done));
}

void StopFindInPage(const TBrowserTab &tab)
{
    if (TChromiumEngine *chromium = VisibleChromium(tab))
        chromium->StopFinding();
    else if (TIeEngine *ie = VisibleIe(tab))
        ie->StopFinding();
}

void RequestPageSource(const TBrowserTab &tab,
                       const std::function<void(const QString &, const QString &)> &done)
{
    if (TIeEngine *ie = VisibleIe(tab)) {
        // The compatibility engine answers synchronously, so done runs before this returns; its
        // encoding is the document's characterSet read by script.
        done(ie->PageMarkup(), ie->RunScript(QStringLiteral("document.characterSet")).toString());
        return;
    }
    if (TChromiumEngine *chromium = VisibleChromium(tab))
        chromium->RequestSource(done);
}

QByteArray EncodePageSource(const QString &source, const QString &encoding)
{
    // An empty or unknown encoding, a wide Unicode form, or one that cannot encode a character of
    // the source falls back to UTF-8: "ISO-8859-1" with a Chinese character in the text is written
    // and declared as UTF-8.
    QTextCodec *codec = encoding.isEmpty() ? nullptr : QTextCodec::codecForName(encoding.toLatin1());
    if (!codec || IsWideUnicode(codec) || !codec->canEncode(source))
        codec = Utf8();
    const QString name = codec == Utf8() ? QStringLiteral("UTF-8") : encoding;
    return codec->fromUnicode(DeclareCharset(source, codec, name) + QLatin1Char('\n'));
}

bool WritePageSource(const QString &file, const QString &source, const QString &encoding)
{
    QFile out(file);
    // Short-circuits to false when the file cannot be opened, the write fails or the flush fails;
    // Truncate drops any earlier content.
    return out.open(QIODevice::WriteOnly | QIODevice::Truncate) &&
           out.write(EncodePageSource(source, encoding)) >= 0 && out.flush();
}

bool SnapshotWebBrowser(TIeEngine &engine, const QString &file)
{
    return engine.PagePicture(kMaxSnapshotSide).save(file, "JPG", 90);
}

bool SnapshotWindow(TChromiumEngine &engine, const QString &file)
{
    // The grab is converted to 24-bit RGB before saving, which drops any alpha channel, since JPEG
    // cannot hold one.
    return engine.grab().toImage().convertToFormat(QImage::Format_RGB888).save(file, "JPG", 90);
}

void PrintPage(const TBrowserTab &tab, QPrinter &printer, const std::function<void()> &done)
{
    // Chromium calls done itself when its asynchronous print ends; the compatibility engine prints
    // before returning, so done follows at once.
    if (TChromiumEngine *chromium = VisibleChromium(tab)) {
        chromium->Print(printer, done);
    } else if (TIeEngine *ie = VisibleIe(tab)) {
        ie->Print(printer);
        done();
    }
}

