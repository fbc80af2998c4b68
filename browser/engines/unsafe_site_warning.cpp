/*
 * Builds a warning that covers the engine view as its child and follows the engine's size through
 * an event filter. Callers hold it only through a QPointer slot: Show closes whatever the slot
 * holds, then creates the new warning. Close hides it and schedules its deletion. Either button
 * also ends it with deleteLater, after which the slot's QPointer reads null.
 */
#include "browser/engines/unsafe_site_warning.h"

#include <QEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

void TUnsafeSiteWarning::Show(QPointer<TUnsafeSiteWarning> &slot, QWidget *engine, const QUrl &url,
                              const std::function<void()> &proceed)
{
    // One warning per slot: the old one is hidden now, so it never shows over the new one.
    Close(slot);
    slot = new TUnsafeSiteWarning(engine, url, proceed);
}

void TUnsafeSiteWarning::Close(QPointer<TUnsafeSiteWarning> &slot)
{
    if (slot) {
        slot->hide();
        // deleteLater rather than delete, because Close may run from within the warning's own
        // button handler, through proceed.
        slot->deleteLater();
    }
    slot.clear();
}

TUnsafeSiteWarning::TUnsafeSiteWarning(QWidget *engine, const QUrl &url, const std::function<void()> &proceed)
    : QWidget(engine)
{
    setObjectName(QStringLiteral("UnsafeSiteWarning"));
    setAutoFillBackground(true);
    setStyleSheet(QStringLiteral("#UnsafeSiteWarning { background: #fff5f5; }"));
    auto *title = new QLabel(QStringLiteral("此网站可能不安全"), this);
    title->setStyleSheet(QStringLiteral("color: #b00020; font-size: 24px; font-weight: bold;"));
    auto *text =
        new QLabel(QStringLiteral("%1 在危险网站名单上。它可能骗取您的密码、银行卡等信息，或在您的电脑上安装"
                                  "恶意程序。建议您不要访问。")
                       .arg(url.host()),
                   this);
    text->setTextFormat(Qt::PlainText); // the host as written, never as markup
    text->setWordWrap(true);
    auto *back = new QPushButton(QStringLiteral("返回"), this);
    auto *visit = new QPushButton(QStringLiteral("仍然访问"), this);
    back->setDefault(true);
    auto *buttons = new QHBoxLayout;
    buttons->addWidget(back);
    buttons->addWidget(visit);
    buttons->addStretch();
    auto *column = new QVBoxLayout;
    column->addStretch(1);
    column->addWidget(title);
    column->addWidget(text);
    column->addSpacing(12);
    column->addLayout(buttons);
    column->addStretch(2);
    auto *layout = new QHBoxLayout(this);
    layout->addStretch(1);
    layout->addLayout(column, 3);
    layout->addStretch(1);
    connect(back, &QPushButton::clicked, this, &QObject::deleteLater);
    connect(visit, &QPushButton::clicked, this, [this, proceed] {
        // Scheduled deletion keeps this alive while proceed runs, so proceed may call Close on the
        // same slot.
        deleteLater();
        proceed();
    });
    // Following the engine's resizes keeps the whole view covered.
    engine->installEventFilter(this);
    setGeometry(engine->rect());
    show();
    raise();
    back->setFocus();
}

bool TUnsafeSiteWarning::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == parent() && event->type() == QEvent::Resize)
        setGeometry(parentWidget()->rect());
    // False lets the engine handle its own resize as usual.
    return false;
}
