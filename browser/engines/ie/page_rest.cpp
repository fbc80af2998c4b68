/*
 * Keeps a WebKit page at rest. Each frame gets a script, injected when its window object is
 * cleared, that wraps setTimeout, setInterval and requestAnimationFrame so their callbacks wait
 * while the page is frozen. SetFrozen switches the page's visibility state and calls that script's
 * switch in every frame. SavedHistory writes the main frame's scroll position and then the history
 * into bytes. RestoreHistory reads them back in that same order and puts the scroll position back
 * once the next main-frame load finishes. A flag, cleared when the main frame's address changes,
 * lets FieldEdited fire once per document.
 */
#include "browser/engines/ie/page_rest.h"

#include <QDataStream>
#include <QPoint>
#include <QWebFrame>
#include <QWebHistory>
#include <QWebPage>

#include <functional>

namespace
{

// Runs before the page's scripts. A callback due while the page is frozen runs once when it
// goes on; a repeating timer's missed runs collapse into that one.
const char kTimerGate[] = R"(
(function () {
    'use strict';
    var win = window, held = [], frozen = false;
    function gated(callback) {
        var queued = false;
        var run = typeof callback === 'function' ? callback : function () { (0, eval)(String(callback)); };
        return function () {
            var self = this, args = arguments;
            if (!frozen)
                return run.apply(self, args);
            if (!queued) {
                queued = true;
                held.push(function () { queued = false; run.apply(self, args); });
            }
        };
    }
    ['setTimeout', 'setInterval', 'requestAnimationFrame'].forEach(function (name) {
        var original = win[name];
        if (typeof original !== 'function')
            return;
        win[name] = function (callback) {
            var args = Array.prototype.slice.call(arguments);
            args[0] = gated(callback);
            return original.apply(win, args);
        };
    });
    Object.defineProperty(win, '__pageRestFreeze', { value: function (on) {
        frozen = on;
        if (on)
            return;
        var due = held;
        held = [];
        due.forEach(function (callback) { try { callback(); } catch (e) {} });
    } });
})();
)";

// Visits the frame before its children, going depth-first through the whole frame tree.
void ForEachFrame(QWebFrame *frame, const std::function<void(QWebFrame *)> &visit)
{
    visit(frame);
    for (QWebFrame *child : frame->childFrames())
        ForEachFrame(child, visit);
}

} // namespace

TPageRest::TPageRest(QWebPage *page) : QObject(page), m_page(page)
{
    // The main frame already exists, so it is watched directly; frames made later come in through
    // frameCreated.
    Watch(page->mainFrame());
    connect(page, &QWebPage::frameCreated, this, &TPageRest::Watch);
    // A new document may be edited again, so FieldEdited can fire once more.
    connect(page->mainFrame(), &QWebFrame::urlChanged, this, [this] { m_edited = false; });
    // The engine's own state: fields typed into and not yet sent.
    connect(page, &QWebPage::contentsChanged, this, [this] {
        if (!m_edited && m_page->isModified()) {
            m_edited = true;
            emit FieldEdited();
        }
    });
}

void TPageRest::Watch(QWebFrame *frame)
{
    // This signal comes before the new document's own scripts run, so the gate is in place before
    // they can set any timer.
    connect(frame, &QWebFrame::javaScriptWindowObjectCleared, this, [this, frame] {
        frame->evaluateJavaScript(QString::fromUtf8(kTimerGate));
        // A document that loads while the page is frozen starts frozen too. Otherwise its timers
        // would run until the next change of state, and SetFrozen ignores a call that repeats the
        // current state.
        if (m_frozen)
            frame->evaluateJavaScript(QStringLiteral("__pageRestFreeze(true)"));
    });
}

void TPageRest::SetFrozen(bool frozen)
{
    if (frozen == m_frozen)
        return;
    m_frozen = frozen;
    m_page->setVisibilityState(frozen ? QWebPage::VisibilityStateHidden : QWebPage::VisibilityStateVisible);
    // The leading check keeps the call harmless in a frame where the gate script has not run.
    const QString call = QStringLiteral("window.__pageRestFreeze && __pageRestFreeze(%1)")
                             .arg(frozen ? QStringLiteral("true") : QStringLiteral("false"));
    ForEachFrame(m_page->mainFrame(), [&call](QWebFrame *frame) { frame->evaluateJavaScript(call); });
}

// The engine notes the current entry's scroll position only when the page is left: it goes
// along on its own.
QByteArray TPageRest::SavedHistory() const
{
    QByteArray saved;
    QDataStream stream(&saved, QIODevice::WriteOnly);
    // The scroll position goes first, which is the order RestoreHistory reads.
    stream << m_page->mainFrame()->scrollPosition() << *m_page->history();
    return saved;
}

void TPageRest::RestoreHistory(const QByteArray &saved)
{
    QDataStream stream(saved);
    QPoint scroll;
    stream >> scroll;
    QWebFrame *frame = m_page->mainFrame();
    // The connection lives only as long as this object, which deletes itself at the first
    // loadFinished, so the scroll is applied to one load only.
    auto *once = new QObject(this);
    connect(frame, &QWebFrame::loadFinished, once, [frame, scroll, once] {
        frame->setScrollPosition(scroll);
        once->deleteLater();
    });
    // The connection is made before the history is read in, so a load that the restore starts is
    // not missed.
    stream >> *m_page->history();
}
