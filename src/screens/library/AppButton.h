#pragma once

#include <QColor>
#include <QPointer>
#include <QPushButton>

class QVariantAnimation;

namespace muralis {

// A fixed-size rounded button with a base colour and a hover colour. The hover
// flag is the caller's: by default the button follows the pointer itself; a
// caller that keeps the flag turns that off and calls setHovered.
class AppButton final : public QPushButton {
    Q_OBJECT
public:
    static constexpr qreal CornerRadius = 12;
    static constexpr qreal TextSize = 15;
    static constexpr qreal HoverScale = 1.05;
    static constexpr int HoverMs = 200;

    AppButton(const QString& text, const QColor& baseColor, const QColor& hoverColor, int width, int height,
              QWidget* parent = nullptr);

    void setHovered(bool hovered);
    bool isHovered() const { return m_hovered; }
    void setFollowsPointer(bool follows) { m_followsPointer = follows; }

    QColor baseColor() const { return m_baseColor; }
    QColor hoverColor() const { return m_hoverColor; }
    // White text on the platform red, the primary text colour on anything else.
    QColor textColor() const;

signals:
    void hoverChanged(bool hovered);

protected:
    void paintEvent(QPaintEvent* event) override;
    void enterEvent(QEnterEvent* event) override;
    void leaveEvent(QEvent* event) override;

private:
    QColor m_baseColor;
    QColor m_hoverColor;
    bool m_hovered = false;
    bool m_followsPointer = true;
    double m_hover = 0.0;
    QPointer<QVariantAnimation> m_animation;
};

} // namespace muralis
