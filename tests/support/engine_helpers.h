#pragma once

// Scripts and page positions in either engine, and the engines as rows of a table-driven test.

#include "browser/engines/chromium/chromium_view.h"
#include "browser/engines/domain_kernel.h"
#include "browser/engines/ie_proxy.h"

#include <QPoint>
#include <QTest>
#include <QVariant>
#include <QWebEngineView>

// The web view inside a tab's Chromium engine.
inline QWebEngineView *webView(TChromiumEngine *engine)
{
    return static_cast<TChromiumView *>(engine)->WebView();
}

// The widget that takes an engine's keys and clicks: the Chromium page's render widget (null
// until the page has one), or the compatibility engine itself, which hands them to its page
// where there is no window system to show the page's own window.
inline QWidget *inputWidget(QWidget *engineView)
{
    if (auto *chromium = qobject_cast<TChromiumEngine *>(engineView))
        return webView(chromium)->focusProxy();
    return engineView;
}

// Runs script in the page and waits for its result: the Chromium engine answers later.
inline QVariant runJs(TChromiumEngine *engine, const QString &script)
{
    QVariant result;
    bool done = false;
    webView(engine)->page()->runJavaScript(script, [&](const QVariant &value) {
        result = value;
        done = true;
    });
    if (!QTest::qWaitFor([&] { return done; }, 10000))
        qWarning("script did not answer");
    return result;
}

inline QVariant runJs(TIeEngine *engine, const QString &script)
{
    return engine->RunScript(script);
}

// The centre of the element with the given id, in the engine's view; a null point if none.
template <typename Engine> QPoint elementCentre(Engine *engine, const QString &id)
{
    const QVariantList box = runJs(engine, QStringLiteral("(function(){var r=document.getElementById('%1')"
                                                          ".getBoundingClientRect();return [r.left+r.width/2,"
                                                          "r.top+r.height/2];})()")
                                               .arg(id))
                                 .toList();
    return box.size() == 2 ? QPoint(box[0].toInt(), box[1].toInt()) : QPoint();
}

// A column "kernel" with one row for each engine.
inline void addKernelRows()
{
    QTest::addColumn<int>("kernel");
    QTest::newRow("Chromium") << int(KernelChromium);
    QTest::newRow("IE") << int(KernelIe);
}
