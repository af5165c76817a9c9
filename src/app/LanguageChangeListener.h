#pragma once

#include <QPointer>
#include <QUuid>
#include <QWidget>

#include <functional>

namespace muralis {

class LocalizationManager;

// How views follow a language change, in one of two ways, both on the localization's
// `currentLanguageChanged`: a view with no state of its own to keep is held by a
// listener, which makes it anew from its factory, with fresh texts and fresh view
// state (the old view fades out over the new one); a view whose state must outlive
// the change (an open dialog, a card in a grid that stays) sets its own texts
// again through `follow`.
//
// A widget of the old view marked with `keepAcrossLanguageChange` is not lost with
// it: it moves into the new view, into the widget named as its old parent was. A
// named scroll area of the new view shows the part the old one showed (the named
// widget at its top, as far down it as before).
class LanguageChangeListener final : public QWidget {
    Q_OBJECT
public:
    using Factory = std::function<QWidget*()>;
    static constexpr int FadeDurationMs = 300;

    LanguageChangeListener(Factory factory, LocalizationManager& localization, QWidget* parent = nullptr);

    // Calls `retranslate` after each language change, for as long as `context` lives.
    static void follow(QObject* context, LocalizationManager& localization, std::function<void()> retranslate);
    // Marks `widget` to be kept when the view holding it is made anew.
    static void keepAcrossLanguageChange(QWidget* widget);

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
