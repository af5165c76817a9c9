#pragma once

#include "kit/StatusCard.h"

#include <functional>

class QAbstractButton;

namespace muralis {

// The card shown when loading failed: a warning symbol, the message as given and
// a retry button that calls `retry`.
class ErrorView final : public StatusCard {
    Q_OBJECT
public:
    ErrorView(const QString& message, std::function<void()> retry, QWidget* parent = nullptr);

    QAbstractButton* retryButton() const { return m_retryButton; }

private:
    QAbstractButton* m_retryButton = nullptr;
};

} // namespace muralis
