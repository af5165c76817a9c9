#pragma once

#include "kit/StatusCard.h"

namespace muralis {

// The card shown where a page has nothing to show yet.
class EmptyStateView final : public StatusCard {
    Q_OBJECT
public:
    explicit EmptyStateView(QWidget* parent = nullptr);
};

} // namespace muralis
