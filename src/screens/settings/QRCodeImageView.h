#pragma once

#include <QImage>
#include <QUrl>
#include <QWidget>

#include <chrono>

class QPainter;

namespace muralis {

class ThumbnailCache;
class Scheduler;

// One payment code of the donation page. It shows the bundled picture at once;
// each time it is shown it asks, 1.0 s later, for the service's current picture
// of the same code, and shows that instead once it arrived. When the request
// fails the bundled picture stays, until the view is shown again. Without an
// address (no service configured) it never asks. The view is 250 wide; its
// height follows the shown picture. The bundled picture holds no text: under its
// mark the view writes the payment method (the text of `titleKey`) and that no
// payment account is configured, in the interface language.
class QRCodeImageView final : public QWidget {
    Q_OBJECT
public:
    // Resource: the bundled picture, nothing asked yet. Loading: a request runs,
    // the bundled picture shows. Online: the service's picture shows. Failed: the
    // request failed, the bundled picture shows.
    enum class State { resource, loading, online, failed };
    Q_ENUM(State)

    static constexpr std::chrono::milliseconds OnlineImageDelay{1000};
    static constexpr std::chrono::milliseconds RequestTimeout{15000};
    static constexpr qint64 MaxImageBytes = 2 * 1024 * 1024;
    static constexpr int MaxImageSide = 1024;
    static constexpr int Width = 250;
    static constexpr qreal CornerRadius = 16;
    // Where the bundled picture leaves room for the texts, in parts of the view's size.
    static constexpr qreal TextTop = 0.6;
    static constexpr qreal TextBottom = 0.88;
    static constexpr qreal TextInset = 0.14;
    static constexpr qreal TitleSize = 16;
    static constexpr qreal NoteSize = 12;
    static constexpr int TextSpacing = 4;

    QRCodeImageView(const QString& localImageName, const QString& titleKey, const QUrl& onlineURL,
                    ThumbnailCache& pictures, Scheduler& scheduler, QWidget* parent = nullptr);

    QString localImageName() const { return m_localImageName; }
    // The two lines written under the bundled picture's mark.
    QString titleText() const;
    static QString noteText();
    QUrl onlineURL() const { return m_onlineURL; }
    State state() const { return m_state; }
    // The loader is present: a request runs or its picture shows.
    bool useOnlineImage() const { return m_state == State::loading || m_state == State::online; }
    bool onlineImageLoaded() const { return m_state == State::online; }
    // The picture that shows now; null while the bundled one shows.
    QImage onlineImage() const { return m_onlineImage; }

    // Asks for the online picture 1.0 s from now (what showing the view does).
    void scheduleOnlineImage();

signals:
    void stateChanged(muralis::QRCodeImageView::State state);

protected:
    void showEvent(QShowEvent* event) override;
    void paintEvent(QPaintEvent* event) override;

private:
    void loadOnlineImage();
    void setState(State state);
    void fitHeight();
    void paintBundledTexts(QPainter& painter, const QRectF& box) const;

    QString m_localImageName;
    QString m_titleKey;
    QUrl m_onlineURL;
    ThumbnailCache& m_pictures;
    Scheduler& m_scheduler;
    State m_state = State::resource;
    QImage m_onlineImage;
};

} // namespace muralis
