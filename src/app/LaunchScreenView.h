#pragma once

#include "platform/Scheduler.h"

#include <QPointer>
#include <QWidget>

class QVariantAnimation;

namespace muralis {

class ActivitySpinner;

// The launch screen: a tinted gradient with the application's logo, its name
// and a spinner. The logo grows and fades in, then the title fades in.
class LaunchScreenView final : public QWidget {
    Q_OBJECT
public:
    static constexpr int LogoFrame = 120;
    static constexpr qreal LogoSymbolSize = 60;
    static constexpr int Spacing = 30;
    static constexpr qreal TitleSize = 26;
    static constexpr qreal SpinnerScale = 1.2;
    static constexpr int LogoMs = 600;
    static constexpr int TitleDelayMs = 300;
    static constexpr int TitleMs = 800;
    static constexpr int SpinnerHideDelayMs = 1500;
    static constexpr int SpinnerHideMs = 500;

    explicit LaunchScreenView(Scheduler& scheduler, QWidget* parent = nullptr);

    bool isLoading() const { return m_isLoading; }
    qreal logoScale() const { return m_logoScale; }
    double logoOpacity() const { return m_logoOpacity; }
    double titleOpacity() const { return m_titleOpacity; }

    // The bundled application logo, when there is one (":/images/AppIcon.png").
    static QString logoResource();

    void startAnimations();

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void showEvent(QShowEvent* event) override;

private:
    struct Layout {
        QRectF logo;
        QRectF title;
        QRectF spinner;
    };
    Layout columnLayout() const;
    void placeSpinner();

    Scheduler& m_scheduler;
    bool m_started = false;
    bool m_isLoading = true;
    qreal m_logoScale = 0.8;
    double m_logoOpacity = 0.0;
    double m_titleOpacity = 0.0;
    double m_spinnerOpacity = 1.0;
    ActivitySpinner* m_spinner = nullptr;
    QString m_logo;
    QPointer<QVariantAnimation> m_logoAnimation;
    QPointer<QVariantAnimation> m_titleAnimation;
    QPointer<QVariantAnimation> m_spinnerAnimation;
};

} // namespace muralis
