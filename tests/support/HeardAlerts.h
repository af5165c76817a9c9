#pragma once

// What a screen reader hears as alerts while one of these lives. An alert is an
// object with the alert role that appears (a screen reader over AT-SPI reads it
// when it starts showing); this records each one's text as it appears, and the
// window it is in.

#include <QAccessible>
#include <QApplication>
#include <QEvent>
#include <QList>
#include <QPointer>
#include <QWidget>

namespace muralis::test {

class HeardAlerts final : public QObject {
public:
    struct Alert {
        QString text;
        QPointer<QWidget> window;
    };

    HeardAlerts() { qApp->installEventFilter(this); }
    ~HeardAlerts() override { qApp->removeEventFilter(this); }

    void clear() { m_alerts.clear(); }
    const QList<Alert>& alerts() const { return m_alerts; }
    QStringList texts() const
    {
        QStringList texts;
        for (const Alert& alert : m_alerts)
            texts << alert.text;
        return texts;
    }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (event->type() == QEvent::Show) {
            auto* widget = qobject_cast<QWidget*>(watched);
            QAccessibleInterface* iface = widget ? QAccessible::queryAccessibleInterface(widget) : nullptr;
            if (iface && iface->role() == QAccessible::AlertMessage)
                m_alerts.append({iface->text(QAccessible::Name), widget->window()});
        }
        return QObject::eventFilter(watched, event);
    }

private:
    QList<Alert> m_alerts;
};

} // namespace muralis::test
