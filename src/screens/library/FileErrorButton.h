#pragma once

#include <QAbstractButton>
#include <QColor>

namespace muralis {

// The buttons under a file error: a symbol and a text in white on a rounded
// coloured face, a little lighter under the pointer and darker while pressed.
class FileErrorButton final : public QAbstractButton {
    Q_OBJECT
public:
    static constexpr int PaddingX = 20;
    static constexpr int PaddingY = 12;
    static constexpr int Spacing = 8;
    static constexpr qreal CornerRadius = 8;
    static constexpr qreal TextSize = 13;

    FileErrorButton(const QString& symbol, const QString& title, const QColor& face, QWidget* parent = nullptr);

    QColor face() const { return m_face; }
    QString symbol() const { return m_symbol; }
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override { return sizeHint(); }

protected:
    void paintEvent(QPaintEvent* event) override;
    void enterEvent(QEnterEvent* event) override;
    void leaveEvent(QEvent* event) override;

private:
    QString m_symbol;
    QColor m_face;
    bool m_hovered = false;
};

} // namespace muralis
