#pragma once

#include "kit/StatusCard.h"

namespace muralis {

// "Loading wallpapers" card: an accent spinner over the loading text.
class LoadingView final : public StatusCard {
    Q_OBJECT
public:
    explicit LoadingView(QWidget* parent = nullptr);
};

} // namespace muralis
