/*
 * Writes one file of the site folder; a short write counts as failure.
 */
#include "tests/support/test_site.h"

#include <QFile>

bool TestSite::write(const QString &name, const QByteArray &body) const
{
    QFile file(filePath(name));
    return file.open(QIODevice::WriteOnly) && file.write(body) == body.size();
}
