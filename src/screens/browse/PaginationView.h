#pragma once

#include <QList>
#include <QString>
#include <QWidget>

#include <functional>
#include <optional>

class QHBoxLayout;
class QVBoxLayout;
class QLabel;
class QLineEdit;
class QPushButton;

namespace muralis {

class PageButton;

// The page navigator under a result grid: first / previous, up to seven page
// numbers around the current page, next / last, a field to jump to a typed page
// and the page information, on one frosted bar. It owns no paging state: the
// caller gives the current page, the result count and the page size, receives the
// requested page through `onPageChange`, and calls setValues() once it has loaded it.
class PaginationView final : public QWidget {
    Q_OBJECT
public:
    using PageChange = std::function<void(qint64 page)>;

    static constexpr int MaxVisiblePages = 7;
    static constexpr int Spacing = 8;
    static constexpr int JumpSpacing = 6;
    static constexpr int PaddingX = 24;
    static constexpr int PaddingY = 16;
    static constexpr qreal CornerRadius = 20;
    static constexpr qreal ShadowRadius = 12;
    static constexpr qreal ShadowOffsetY = 6;
    static constexpr int JumpFieldWidth = 40;
    // Between the two rows the bar takes where one row is too narrow.
    static constexpr int RowSpacing = 10;

    PaginationView(qint64 currentPage, qint64 totalResults, qint64 perPage, PageChange onPageChange,
                   const QString& jumpToPage = {}, QWidget* parent = nullptr);

    // Shows new values; a change of the current page also puts it into the jump field.
    void setValues(qint64 currentPage, qint64 totalResults, qint64 perPage);

    qint64 currentPage() const { return m_currentPage; }
    qint64 totalResults() const { return m_totalResults; }
    qint64 perPage() const { return m_perPage; }
    qint64 totalPages() const { return totalPages(m_totalResults, m_perPage); }
    // The page the last-page button asks for and the highest page the jump accepts.
    qint64 lastPage() const { return std::max<qint64>(1, totalPages()); }
    QList<qint64> visiblePages() const { return visiblePages(m_currentPage, totalPages()); }

    // Whole pages needed for the results; 0 without results or with a page size below 1.
    static qint64 totalPages(qint64 totalResults, qint64 perPage);
    // Up to seven consecutive numbers with `currentPage` fourth where it can be;
    // all pages (at least page 1) when there are fewer than eight.
    static QList<qint64> visiblePages(qint64 currentPage, qint64 totalPages);
    // A jump text as a number: an optional sign and ASCII digits only, in range.
    static std::optional<qint64> parsePageNumber(const QString& text);
    // The words of a "jump_to_page_field" phrase before and after its "{page}".
    static QStringList jumpPhraseAround(const QString& phrase);
    // "page_info" with its placeholders filled.
    static QString pageInfoText(qint64 currentPage, qint64 lastPage, qint64 totalResults);

    // Requests the typed page when it is a number from 1 to the last page, and the
    // last page (shown in the field) for a number past it; else nothing.
    void jumpToEnteredPage();

    QString jumpToPage() const;
    QLineEdit* jumpField() const { return m_jumpField; }
    QPushButton* jumpButton() const { return m_jumpButton; }
    // The page-number buttons in order.
    QList<PageButton*> pageButtons() const { return m_pageButtons; }
    // A navigation button ("firstPage", "previousPage", "nextPage", "lastPage"); null when not shown.
    PageButton* navigationButton(const QString& name) const;
    QLabel* pageInfoLabel() const { return m_pageInfo; }
    // Whether the jump and the page information went onto a second row.
    bool isTwoRows() const { return m_twoRows; }

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    bool event(QEvent* event) override;

private:
    void rebuildButtons();
    void arrange();
    int oneRowWidth() const;
    void requestPage(qint64 page);
    QRectF barRect() const;

    qint64 m_currentPage;
    qint64 m_totalResults;
    qint64 m_perPage;
    PageChange m_onPageChange;

    QVBoxLayout* m_rows = nullptr;
    QHBoxLayout* m_firstRow = nullptr;
    QHBoxLayout* m_secondRow = nullptr;
    QHBoxLayout* m_buttonRow = nullptr;
    QWidget* m_jumpGroup = nullptr;
    QLabel* m_jumpBefore = nullptr;
    QLabel* m_jumpAfter = nullptr;
    bool m_arranged = false;
    bool m_twoRows = false;
    QList<PageButton*> m_pageButtons;
    QList<PageButton*> m_navigationButtons;
    QLineEdit* m_jumpField = nullptr;
    QPushButton* m_jumpButton = nullptr;
    QLabel* m_pageInfo = nullptr;
};

} // namespace muralis
