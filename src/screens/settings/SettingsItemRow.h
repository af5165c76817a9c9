#pragma once

#include "screens/settings/SettingsItem.h"

#include <QPointer>
#include <QWidget>

class QLabel;
class QVariantAnimation;

namespace muralis {

class ClampedLabel;

// One settings card: a green check mark, the title over a description of at most
// two lines, a thin separator and, at the right, the setting row in a column 200
// to 280 wide. Under the pointer its border, shadows and size grow with a spring.
//
// The card's background reaches beyond the card (its shadows), so a backdrop host
// (the page's column) paints it under the card; without a host the card paints it
// inside its own bounds.
class SettingsItemRow final : public QWidget {
    Q_OBJECT
public:
    static constexpr qreal CornerRadius = 18;
    static constexpr int PaddingX = 24;
    static constexpr int PaddingY = 20;
    static constexpr int Spacing = 20;
    static constexpr int IconSize = 18;
    static constexpr int TextSpacing = 6;
    static constexpr qreal TitleSize = 16;
    static constexpr qreal SubtitleSize = 14;
    static constexpr int SeparatorHeight = 40;
    static constexpr int SeparatorPaddingX = 8;
    static constexpr int ControlMinWidth = 200;
    static constexpr int ControlMaxWidth = 280;
    static constexpr int ControlPaddingLeading = 8;
    static constexpr qreal HoverScale = 1.02;
    static constexpr double HoverResponse = 0.15;
    static constexpr double HoverDamping = 0.7;

    explicit SettingsItemRow(const SettingsItem& item, QWidget* parent = nullptr);

    QString title() const { return m_title; }
    QString subtitle() const { return m_subtitle; }
    // A new description, shown in place (the cache card's size arrives later).
    void setSubtitle(const QString& subtitle);
    QWidget* content() const { return m_content; }
    QLabel* titleLabel() const { return m_titleLabel; }
    // The description as drawn: at most two lines, the second cut with an ellipsis.
    QStringList shownSubtitleLines() const;

    // Whether the title or the description contains `text`, in any case and with or
    // without accents ("cle" finds "Clé"); an empty text matches. A row whose content
    // says it is not offered on this desktop (OfferedProperty false) matches nothing.
    bool matches(const QString& text) const;
    static constexpr auto OfferedProperty = "offered";
    // `text` as searches compare it: case folded, accents and other marks dropped.
    static QString foldedForSearch(const QString& text);

    bool isHovered() const { return m_hovered; }
    void setHovered(bool hovered);
    double hoverAmount() const { return m_hover; }

    // Lets `host`, an ancestor, paint the background (see paintBackdrop).
    void setBackdropHost(QWidget* host);
    // Paints the card's background for a card at `cardRect` of the painter's device.
    void paintBackdrop(QPainter& painter, const QRectF& cardRect) const;

protected:
    void paintEvent(QPaintEvent* event) override;
    void enterEvent(QEnterEvent* event) override;
    void leaveEvent(QEvent* event) override;

private:
    void updateSubtitleText();
    void repaintBackdrop();

    QString m_title;
    QString m_subtitle;
    QWidget* m_content = nullptr;
    QLabel* m_titleLabel = nullptr;
    ClampedLabel* m_subtitleView = nullptr;
    QPointer<QWidget> m_backdropHost;
    bool m_hovered = false;
    double m_hover = 0.0;
    QPointer<QVariantAnimation> m_animation;
};

} // namespace muralis
