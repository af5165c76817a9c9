#pragma once

#include <QWidget>

#include <functional>

class QPushButton;

namespace muralis {

// "Photo by" / the photographer's name as a link / "on Pexels" (in the interface
// language), right-aligned in white, over a photo. Names come from the catalogue
// and are shown as plain text.
class PhotographerCredit final : public QWidget {
    Q_OBJECT
public:
    PhotographerCredit(const QString& photographer, const QString& photographerUrl,
                       std::function<void(const QUrl&)> openUrl, QWidget* parent = nullptr);

    QPushButton* nameButton() const { return m_name; }
    // The lines' alignment: right (the default, in a card's top-trailing corner) or left.
    void setAlignment(Qt::Alignment alignment);
    // Opens the photographer's page when the address is a valid http or https one.
    void openPhotographerProfile();

private:
    QString m_url;
    std::function<void(const QUrl&)> m_openUrl;
    QPushButton* m_name = nullptr;
};

} // namespace muralis
