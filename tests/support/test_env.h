#pragma once

#include <QString>
#include <QTemporaryDir>

// A private sandbox for one test program: HOME and the XDG folders point into a
// temporary folder, and the data file is a fresh copy of the build's template there.
class TestEnv
{
public:
    TestEnv();

    bool isValid() const { return m_dir.isValid(); }
    // The sandbox root, with a trailing "/".
    QString root() const;
    // A fresh copy of the template data file; each call gives a new file.
    QString freshDataFile(const QString &name = QStringLiteral("data.dat")) const;
    // A fresh program folder ("<root>/prog-N/") holding dat/data.dat, res/, tools/ and the
    // Chromium module.
    QString freshProgramFolder() const;

private:
    QTemporaryDir m_dir;
};
