#pragma once

#include "kit/StatusCard.h"

#include <functional>

class QAbstractButton;

namespace muralis {

// The card shown when loading failed: a warning symbol, the message as given and
// a retry button that calls `retry`. Where a retry cannot help until the user has
// entered a catalogue key, `openKeySettings` adds the button that leads there.
class ErrorView final : public StatusCard {
    Q_OBJECT
public:
    ErrorView(const QString& message, std::function<void()> retry, QWidget* parent = nullptr);
    ErrorView(const QString& message, std::function<void()> retry, std::function<void()> openKeySettings,
              QWidget* parent = nullptr);

    QAbstractButton* retryButton() const { return m_retryButton; }
    // Absent without `openKeySettings`.
    QAbstractButton* keySettingsButton() const { return m_keySettingsButton; }

private:
    QAbstractButton* m_retryButton = nullptr;
    QAbstractButton* m_keySettingsButton = nullptr;
};

} // namespace muralis
