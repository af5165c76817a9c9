#pragma once

#include <QAbstractButton>

#include <functional>

namespace muralis {

// A push button in the desktop's usual looks: `prominent` (accent fill, white
// text), `bordered` (a light grey fill with a rim), at the regular or the large
// control size, with an optional symbol before the title. Dims while pressed and
// fades while disabled.
class SystemButton final : public QAbstractButton {
    Q_OBJECT
public:
    enum class Style { prominent, bordered };
    enum class Size { regular, large };
    static constexpr qreal CornerRadius = 7;
    static constexpr int SymbolSpacing = 6;

    SystemButton(const QString& title, const QString& symbol, Style style, Size size, std::function<void()> action,
                 QWidget* parent = nullptr);

    Style style() const { return m_style; }
    QString symbol() const { return m_symbol; }
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override { return sizeHint(); }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    int controlHeight() const;
    qreal textSize() const;
    int paddingX() const;

    QString m_symbol;
    Style m_style;
    Size m_size;
};

} // namespace muralis
