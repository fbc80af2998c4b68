#pragma once

#include <QByteArray>
#include <QString>
#include <QTemporaryDir>

// A temporary folder holding the pages of a test site, for a LocalHttpServer to serve.
class TestSite
{
public:
    QString path() const { return m_dir.path(); }
    QString filePath(const QString &name) const { return m_dir.filePath(name); }
    // Writes a file of the site; true once all of body is written.
    bool write(const QString &name, const QByteArray &body) const;

private:
    QTemporaryDir m_dir;
};
