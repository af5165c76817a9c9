#pragma once

#include <QWidget>

class QAbstractButton;
class QGridLayout;
class QLabel;

namespace muralis {

// One line of the about page's contact card: a symbol, a value the person may select
// (an address) and the button that acts on it, side by side where they fit. Where the
// card is narrower the button goes under the value, so that the value is never cut.
class ContactRow final : public QWidget {
    Q_OBJECT
public:
    static constexpr int Spacing = 12;

    // Takes `symbol`, `value` and `button` into the row.
    ContactRow(QWidget* symbol, QLabel* value, QAbstractButton* button, QWidget* parent = nullptr);

    // Whether the button went under the value.
    bool isStacked() const { return m_stacked; }

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    void arrange();
    int valueWidth() const;

    QGridLayout* m_grid;
    QWidget* m_symbol;
    QLabel* m_value;
    QAbstractButton* m_button;
    bool m_arranged = false;
    bool m_stacked = false;
};

} // namespace muralis
