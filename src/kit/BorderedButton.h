#pragma once

#include <QAbstractButton>
#include <QColor>

namespace muralis {

class ActivitySpinner;

// A push button in the desktop's bordered look: a light rounded face with a thin
// edge, or, when prominent, a face in the accent colour with white text. It comes
// in three control sizes, may lead its title with a symbol, and can show a small
// spinner in the symbol's place while its work runs. Titles are shown as given.
class BorderedButton final : public QAbstractButton {
    Q_OBJECT
public:
    enum class Prominence { standard, prominent };
    enum class ControlSize { small, regular, large };

    static constexpr int Spacing = 6;
    static constexpr qreal SpinnerScale = 0.8;

    BorderedButton(const QString& title, Prominence prominence, ControlSize size, QWidget* parent = nullptr);

    Prominence prominence() const { return m_prominence; }
    ControlSize controlSize() const { return m_size; }

    // The symbol before the title; empty for none.
    void setSymbol(const QString& name);
    QString symbol() const { return m_symbol; }
    // The title's (and symbol's) colour instead of the prominence's own, such as red
    // for a destructive action; an invalid colour goes back to the default.
    void setTitleColor(const QColor& color);
    // While busy, a small spinner stands in the symbol's place.
    void setBusy(bool busy);
    bool isBusy() const { return m_busy; }

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override { return sizeHint(); }

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void changeEvent(QEvent* event) override;

private:
    struct Metrics {
        qreal textSize;
        int height;
        int paddingX;
        qreal symbolSize;
        qreal cornerRadius;
    };
    Metrics metrics() const;
    QColor textColor() const;
    // The width of the leading symbol or spinner; 0 when there is neither.
    int leadingWidth() const;
    void placeSpinner();

    Prominence m_prominence;
    ControlSize m_size;
    QString m_symbol;
    QColor m_titleColor;
    bool m_busy = false;
    ActivitySpinner* m_spinner = nullptr;
};

} // namespace muralis
