#pragma once

#include <QWidget>

namespace muralis {

// The separate donation window: titled, closable and resizable, with the given
// content filling it. Closing it only hides it, so it can be shown again as it was.
class DonationWindow final : public QWidget {
    Q_OBJECT
public:
    static constexpr QSize ContentSize{450, 600};
    static constexpr QSize MinimumSize{400, 500};
    static inline const QString ObjectName = QStringLiteral("donationWindow");

    // Takes `content` over.
    DonationWindow(QWidget* content, const QString& title, QWidget* parent = nullptr);

    QWidget* content() const { return m_content; }

protected:
    void closeEvent(QCloseEvent* event) override;

private:
    QWidget* m_content;
};

} // namespace muralis
