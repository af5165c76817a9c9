#pragma once

#include <QPointer>
#include <QUuid>
#include <QWidget>

#include <functional>

namespace muralis {

class NotificationCenter;

// Holds a view made by a factory and makes it anew, with fresh texts and fresh view
// state, each time "languageChanged" is posted. The old view fades out over the new
// one.
class LanguageChangeListener final : public QWidget {
    Q_OBJECT
public:
    using Factory = std::function<QWidget*()>;
    static constexpr int FadeDurationMs = 300;

    LanguageChangeListener(Factory factory, NotificationCenter& center, QWidget* parent = nullptr);

    QWidget* content() const { return m_content; }
    // A new identity for every build of the content.
    QUuid refreshId() const { return m_refreshId; }

signals:
    void contentRebuilt(QWidget* content);

private:
    void rebuild();

    Factory m_factory;
    QPointer<QWidget> m_content;
    QUuid m_refreshId;
};

} // namespace muralis
