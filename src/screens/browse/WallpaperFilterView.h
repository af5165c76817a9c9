#pragma once

#include "catalog/WallpaperCategory.h"
#include "catalog/WallpaperOrientation.h"
#include "catalog/WallpaperType.h"

#include <QList>
#include <QWidget>

#include <functional>

class QAbstractButton;
class QLineEdit;

namespace muralis {

class FlowLayoutView;
class WallpaperFilterChip;

// The panel at the top of the online page: a search row (search field, search
// button, collapse button) over the filter chips (14 categories, 3 orientations,
// 3 content types). The page owns the four filter values: it shows them here with
// the setters and hears the user's edits through the signals. Clicking a chip,
// submitting the field or clicking the search button calls `onSearch` (after the
// edit's signal). The chips hide while the panel is collapsed: by the user's
// collapse button, or by the page (while its grid is scrolled down).
class WallpaperFilterView final : public QWidget {
    Q_OBJECT
public:
    static constexpr int PanelSpacing = 10;
    static constexpr int PanelPadding = 10;
    static constexpr int SearchRowSpacing = 12;
    static constexpr int SearchPaddingX = 16;
    static constexpr int SearchPaddingY = 12;
    static constexpr qreal SearchCornerRadius = 28;
    static constexpr int ChipSectionSpacing = 16;
    static constexpr int ChipGap = 10;
    static constexpr int TypeGroupLeading = 20;

    WallpaperFilterView(std::function<void()> onSearch, QWidget* parent = nullptr);

    // The page's values, shown as given.
    void setSelectedCategory(WallpaperCategory category);
    void setSelectedOrientation(WallpaperOrientation orientation);
    void setSelectedType(WallpaperType type);
    void setSearchText(const QString& text);
    void setShouldCollapse(bool collapse);

    WallpaperCategory selectedCategory() const { return m_category; }
    WallpaperOrientation selectedOrientation() const { return m_orientation; }
    WallpaperType selectedType() const { return m_type; }
    QString searchText() const;
    bool shouldCollapse() const { return m_shouldCollapse; }
    bool isManuallyCollapsed() const { return m_manuallyCollapsed; }
    // Collapsed when the user or the page asks for it.
    bool isCollapsed() const { return m_manuallyCollapsed || m_shouldCollapse; }

    // The chip actions: show the value, announce it (also when it was already
    // selected), then search.
    void selectCategory(WallpaperCategory category);
    void selectOrientation(WallpaperOrientation orientation);
    void selectType(WallpaperType type);
    // Flips the user's collapse request; the page's request is left alone.
    void toggleCollapse();

    QLineEdit* searchField() const { return m_searchField; }
    QAbstractButton* searchButton() const { return m_searchButton; }
    QAbstractButton* collapseButton() const { return m_collapseButton; }
    QWidget* chipSections() const { return m_chipSections; }
    QList<WallpaperFilterChip*> categoryChips() const { return m_categoryChips; }
    QList<WallpaperFilterChip*> orientationChips() const { return m_orientationChips; }
    QList<WallpaperFilterChip*> typeChips() const { return m_typeChips; }
    // The collapse button's symbol: "chevron.down.circle.fill" while collapsed.
    QString collapseSymbol() const;

signals:
    void selectedCategoryChanged(muralis::WallpaperCategory category);
    void selectedOrientationChanged(muralis::WallpaperOrientation orientation);
    void selectedTypeChanged(muralis::WallpaperType type);
    void searchTextChanged(const QString& text);

private:
    void buildChips();
    void updateCollapsed();
    void search();

    std::function<void()> m_onSearch;
    WallpaperCategory m_category = WallpaperCategory::all;
    WallpaperOrientation m_orientation = WallpaperOrientation::allOrientations;
    WallpaperType m_type = WallpaperType::allTypes;
    bool m_manuallyCollapsed = false;
    bool m_shouldCollapse = false;

    QLineEdit* m_searchField = nullptr;
    QAbstractButton* m_searchButton = nullptr;
    QAbstractButton* m_collapseButton = nullptr;
    QWidget* m_chipSections = nullptr;
    FlowLayoutView* m_categoryFlow = nullptr;
    QList<WallpaperFilterChip*> m_categoryChips;
    QList<WallpaperFilterChip*> m_orientationChips;
    QList<WallpaperFilterChip*> m_typeChips;
};

} // namespace muralis
