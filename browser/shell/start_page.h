#pragma once

#include <QByteArray>
#include <QList>
#include <QString>

// One link of the start page.
struct TStartPageLink {
    QString Name; // shown as plain text; the address when empty
    QString Url;
};

// about:blank or the start page: a page that a favorite or the home page replaces in place.
bool IsEmptyOrStartPage(const QString &address);

// The start page in Chinese: a search box that searches with the engine whose query address
// (without scheme, the text follows it) is queryAddress, the fixed favorites and the most
// visited sites. Names and addresses are escaped; only web addresses become links. Needs no
// network.
QByteArray StartPageHtml(const QString &queryAddress, const QList<TStartPageLink> &favorites,
                         const QList<TStartPageLink> &mostVisited);
