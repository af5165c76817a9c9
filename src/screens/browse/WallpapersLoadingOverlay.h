#pragma once

#include <QPointer>
#include <QWidget>

class QGraphicsOpacityEffect;
class QLabel;
class QVariantAnimation;

namespace muralis {

class ActivitySpinner;

// The card the online page lays over its centre while a search runs: a spinner
// over "loading, please wait" on a frosted rounded card. It fades in and out.
class WallpapersLoadingOverlay final : public QWidget {
    Q_OBJECT
public:
    static constexpr int Spacing = 16;
    static constexpr int Padding = 24;
    static constexpr qreal CornerRadius = 12;
    static constexpr qreal SpinnerScale = 1.2;
    static constexpr qreal TextSize = 16;
    static constexpr int FadeMs = 300;

    explicit WallpapersLoadingOverlay(QWidget* parent = nullptr);

    // Fades the card in or out; it is hidden once faded out.
    void setLoading(bool loading);
    bool isLoading() const { return m_loading; }
    QLabel* textLabel() const { return m_text; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    bool m_loading = false;
    ActivitySpinner* m_spinner = nullptr;
    QLabel* m_text = nullptr;
    QGraphicsOpacityEffect* m_opacity = nullptr;
    QPointer<QVariantAnimation> m_fade;
};

} // namespace muralis
