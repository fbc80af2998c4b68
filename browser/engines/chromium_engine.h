#pragma once

#include "browser/engines/engine.h"

#include <QWebEnginePage>
#include <QWebEngineView>

class QWebEngineProfile;

// The Chromium engine of a tab.
class TChromiumEngine : public QWebEngineView, public TEngine
{
    Q_OBJECT
public:
    TChromiumEngine(QWebEngineProfile *profile, QWidget *parent);

    QWidget *View() override { return this; }
    void Load(const QString &address) override;
    QString Address() const override;
    QString PageTitle() const override;
    bool IsLoading() const override { return m_loading; }
    void GoBack() override { back(); }
    void GoForward() override { forward(); }
    void Reload() override { reload(); }
    void StopLoading() override { stop(); }

signals:
    // Loading state as the tab strip and the Refresh/Stop buttons need it.
    void LoadingStateChanged(bool loading);

private:
    bool m_loading = false;
};
