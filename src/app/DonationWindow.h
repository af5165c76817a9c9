#pragma once

#include <QPointer>
#include <QWidget>

#include <functional>

namespace muralis {

class LanguageChangeListener;
class LocalizationManager;

// The separate donation window: titled, closable and resizable, with the content
// made by the given factory filling it. Closing it only hides it, so it can be shown
// again as it was. A language change makes its content and title anew.
class DonationWindow final : public QWidget {
    Q_OBJECT
public:
    static constexpr QSize ContentSize{450, 600};
    static constexpr QSize MinimumSize{400, 500};
    static inline const QString ObjectName = QStringLiteral("donationWindow");

    DonationWindow(std::function<QWidget*()> makeContent, LocalizationManager& localization, QWidget* parent = nullptr);

    QWidget* content() const;

protected:
    void closeEvent(QCloseEvent* event) override;

private:
    void retitle();

    LanguageChangeListener* m_listener;
};

} // namespace muralis
