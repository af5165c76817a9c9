#pragma once

#include <QWidget>

namespace muralis {

class FlowLayout;

// A container whose children wrap into rows (FlowLayout); it takes the width it is
// given and is as tall as its rows.
class FlowLayoutView final : public QWidget {
    Q_OBJECT
public:
    explicit FlowLayoutView(QWidget* parent = nullptr);

    // Appends a child at the end of the flow; the view takes ownership.
    void addChild(QWidget* child);
    FlowLayout* flowLayout() const { return m_layout; }

private:
    FlowLayout* m_layout;
};

} // namespace muralis
