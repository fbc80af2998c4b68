#pragma once

#include <QString>

class QNetworkAccessManager;
class QObject;
class QWidget;
class TIeEngine;

// What the compatibility module offers. Everything that uses the compatibility engine's
// libraries lives in that module, so a browser that never shows such a page never maps them.
class TIeModule
{
public:
    // The network the compatibility pages of a window share; their page icons are kept in
    // iconFolder.
    virtual QNetworkAccessManager *NewNetwork(const QString &iconFolder, QObject *parent) = 0;
    virtual TIeEngine *NewEngine(QNetworkAccessManager *network, QWidget *parent) = 0;
    // The pages and pictures the engine keeps in memory, and what `network` keeps on disk.
    virtual void ClearCaches(QNetworkAccessManager &network) = 0;

protected:
    ~TIeModule() = default;
};

// The module, loaded on the first call from the program folder (or already linked in).
// Null when it cannot be loaded; `error` then says why.
TIeModule *IeModule(QString *error = nullptr);
// What the user is told when the module cannot be loaded.
QString IeUnavailableText();
