#pragma once

#include <QColor>
#include <QWidget>

namespace muralis {

class QRCodeImageView;

// A payment card of the donation page: the code on white with a soft shadow,
// padded on a frosted rounded panel outlined in the payment's colour.
class PaymentCardView final : public QWidget {
    Q_OBJECT
public:
    static constexpr int Padding = 20;
    static constexpr qreal CornerRadius = 16;
    static constexpr qreal ShadowRadius = 12;
    static constexpr qreal ShadowOffsetY = 6;

    // Takes `code` over.
    PaymentCardView(QRCodeImageView* code, const QColor& borderColor, QWidget* parent = nullptr);

    QRCodeImageView* code() const { return m_code; }
    QColor borderColor() const { return m_border; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QRCodeImageView* m_code;
    QColor m_border;
};

} // namespace muralis
