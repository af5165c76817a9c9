#pragma once

#include <QColor>
#include <QWidget>

namespace muralis {

// Plain text (never rich text) wrapped to the width it is given and cut after a
// number of lines, the last one shown ends with "…". Its height follows its width.
class ClampedLabel final : public QWidget {
    Q_OBJECT
public:
    ClampedLabel(const QString& text, const QFont& font, const QColor& color, int maximumLines,
                 Qt::Alignment alignment = Qt::AlignLeft, QWidget* parent = nullptr);

    QString text() const { return m_text; }
    int maximumLines() const { return m_maximumLines; }
    // The lines shown at `width`, each as drawn (the last one elided when cut).
    QStringList shownLines(int width) const;
    bool isCut(int width) const;

    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override;
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    struct Layout {
        QStringList lines;
        bool cut = false;
    };
    Layout layoutFor(int width) const;

    QString m_text;
    QColor m_color;
    int m_maximumLines;
    Qt::Alignment m_alignment;
};

} // namespace muralis
