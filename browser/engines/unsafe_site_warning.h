#pragma once

#include <QPointer>
#include <QUrl>
#include <QWidget>

#include <functional>

// The page a tab shows instead of a site on the unsafe list, before anything of the site loads,
// until the user decides: "返回" leaves the tab where it was, "仍然访问" runs `proceed`. It
// covers the engine's view while it lives.
class TUnsafeSiteWarning : public QWidget
{
public:
    // Replaces the warning held in `slot`, if any, by one for url over `engine`.
    static void Show(QPointer<TUnsafeSiteWarning> &slot, QWidget *engine, const QUrl &url,
                     const std::function<void()> &proceed);
    // Ends the warning held in `slot`, if any. It may be the caller of the load that ends it.
    static void Close(QPointer<TUnsafeSiteWarning> &slot);

private:
    TUnsafeSiteWarning(QWidget *engine, const QUrl &url, const std::function<void()> &proceed);

    bool eventFilter(QObject *watched, QEvent *event) override;
};
