#pragma once

#include "kit/StatusCard.h"

class QLabel;

namespace muralis {

// The card shown where a page has nothing to show: while it waits for its first
// answer, the loading texts; once a search has come back empty, that nothing was
// found for the words searched, with a hint to try others.
class EmptyStateView final : public StatusCard {
    Q_OBJECT
public:
    explicit EmptyStateView(QWidget* parent = nullptr);

    void showWaiting();
    void showNoResults(const QString& query);

    QString title() const;
    QString message() const;

private:
    void refitCard();

    QLabel* m_title = nullptr;
    QLabel* m_message = nullptr;
};

} // namespace muralis
