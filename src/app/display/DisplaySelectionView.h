#pragma once

#include "engine/DisplayTarget.h"

#include <QList>
#include <QWidget>

#include <functional>

class QAbstractButton;
class QScrollArea;
class QVBoxLayout;

namespace muralis {

class CloseButton;
class DisplayManager;
class DisplayOptionRow;
class SheetButton;

// The content of the display-choice window: a header with its title, a line of
// description and a close button; the list of targets (all displays first, then
// every attached display), of which one is chosen; Cancel and Set. The list follows
// the attached displays while it is shown.
class DisplaySelectionView final : public QWidget {
    Q_OBJECT
public:
    static constexpr int Width = 320;
    static constexpr int HeaderPaddingX = 20;
    static constexpr int HeaderPaddingTop = 16;
    static constexpr int HeaderPaddingBottom = 12;
    static constexpr int HeaderTextSpacing = 4;
    static constexpr qreal TitleSize = 16;
    static constexpr qreal DescriptionSize = 12;
    static constexpr int ListMaxHeight = 200;
    static constexpr int ListSpacing = 8;
    static constexpr int ListPaddingX = 16;
    static constexpr int ListPaddingY = 12;
    static constexpr int ButtonSpacing = 12;
    static constexpr int ButtonsPaddingX = 20;
    static constexpr int ButtonsPaddingY = 16;
    static constexpr qreal DividerOpacity = 0.3;

    using Selection = std::function<void(const DisplayTarget&)>;

    DisplaySelectionView(DisplayManager& displays, Selection onSelection, std::function<void()> onCancel,
                         QWidget* parent = nullptr);

    const DisplayTarget& selectedTarget() const { return m_selectedTarget; }
    void setSelectedTarget(const DisplayTarget& target);
    // What the view does each time it is shown: reads the displays again and
    // chooses all displays.
    void appear();
    // Puts the keyboard on the chosen row.
    void focusChoice();
    // Confirms the chosen target (the Set button).
    void confirmSelection();

    QList<DisplayOptionRow*> rows() const { return m_rows; }
    DisplayOptionRow* row(const DisplayTarget& target) const;
    CloseButton* closeButton() const { return m_closeButton; }
    SheetButton* cancelButton() const { return m_cancelButton; }
    SheetButton* setButton() const { return m_setButton; }

signals:
    // The window's close box was used.
    void closing();

protected:
    void paintEvent(QPaintEvent* event) override;
    void closeEvent(QCloseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    bool focusNextPrevChild(bool next) override;
    bool event(QEvent* event) override;

private:
    void rebuildRows();
    QWidget* makeDivider();

    DisplayManager& m_displays;
    Selection m_onSelection;
    std::function<void()> m_onCancel;
    DisplayTarget m_selectedTarget = DisplayTarget::all();
    bool m_choiceFocusPending = false;
    QList<DisplayOptionRow*> m_rows;
    QScrollArea* m_scroll = nullptr;
    QWidget* m_list = nullptr;
    QVBoxLayout* m_listLayout = nullptr;
    CloseButton* m_closeButton = nullptr;
    SheetButton* m_cancelButton = nullptr;
    SheetButton* m_setButton = nullptr;
};

} // namespace muralis
