#pragma once

#include <QPointer>
#include <QWidget>

class QLineEdit;
class QVariantAnimation;

namespace muralis {

class SymbolView;

// The search field at the top of the settings page: a magnifying glass and a
// plain text field on a frosted rounded box. While the field has the focus, its
// border, shadows and size grow with a spring and the glass takes the accent colour.
// Like the cards, its background is painted by the page's column (paintBackdrop).
class SettingsSearchField final : public QWidget {
    Q_OBJECT
public:
    static constexpr qreal CornerRadius = 12;
    static constexpr int PaddingX = 16;
    static constexpr int PaddingY = 12;
    static constexpr qreal IconSize = 16;
    static constexpr qreal TextSize = 14;
    static constexpr qreal FocusScale = 1.01;

    SettingsSearchField(const QString& placeholder, QWidget* parent = nullptr);

    QLineEdit* field() const { return m_field; }
    QString text() const;
    bool isFocused() const { return m_focused; }
    double focusAmount() const { return m_focus; }

    void setBackdropHost(QWidget* host) { m_backdropHost = host; }
    void paintBackdrop(QPainter& painter, const QRectF& rect) const;

signals:
    void textChanged(const QString& text);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void paintEvent(QPaintEvent* event) override;

private:
    void setFocused(bool focused);
    void repaintBackdrop();

    QLineEdit* m_field = nullptr;
    SymbolView* m_icon = nullptr;
    QPointer<QWidget> m_backdropHost;
    bool m_focused = false;
    double m_focus = 0.0;
    QPointer<QVariantAnimation> m_animation;
};

} // namespace muralis
