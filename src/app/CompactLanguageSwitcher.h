#pragma once

#include "core/LocalizationManager.h"

#include <QToolButton>

class QActionGroup;
class QMenu;
class QVariantAnimation;

namespace muralis {

// A small pill showing the current language's own name; its menu lists the 20
// languages in their own names with a check mark at the current one, and choosing
// one switches the interface language.
class CompactLanguageSwitcher final : public QToolButton {
    Q_OBJECT
public:
    static constexpr qreal FontSize = 12;
    static constexpr qreal ChevronSize = 8;
    static constexpr qreal CheckmarkSize = 10;
    static constexpr int RowSpacing = 6;
    static constexpr int MenuRowSpacing = 8;
    static constexpr int HorizontalPadding = 10;
    static constexpr int VerticalPadding = 6;
    static constexpr qreal CornerRadius = 8;
    static constexpr qreal HoverScale = 1.05;
    static constexpr qreal HoverResponse = 0.15;
    static constexpr qreal HoverDamping = 0.7;

    explicit CompactLanguageSwitcher(LocalizationManager& localization, QWidget* parent = nullptr);

    // The menu with its 20 rows (set out on first use).
    QMenu* languageMenu() const;
    bool isHovered() const { return m_hovered; }
    // How far the hover look has come (0 resting, 1 hovered).
    qreal hoverAmount() const { return m_hoverAmount; }

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override { return sizeHint(); }

protected:
    void paintEvent(QPaintEvent* event) override;
    void enterEvent(QEnterEvent* event) override;
    void leaveEvent(QEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;

private:
    void ensureMenuRows();
    void languageChanged();
    void setHovered(bool hovered);
    QSizeF pillSize() const;

    LocalizationManager& m_localization;
    QMenu* m_menu = nullptr;
    QActionGroup* m_group = nullptr;
    bool m_hovered = false;
    qreal m_hoverAmount = 0.0;
    QVariantAnimation* m_hoverAnimation = nullptr;
};

} // namespace muralis
