#pragma once

#include "browser/engines/engine.h"

#include <QWebView>

class QNetworkAccessManager;

// The compatibility (WebKit) engine of a tab.
class TIeEngine : public QWebView, public TEngine
{
    Q_OBJECT
public:
    TIeEngine(QNetworkAccessManager *network, QWidget *parent);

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
    void LoadingStateChanged(bool loading);

private:
    bool m_loading = false;
};
