#pragma once

#include "screens/settings/SettingsServices.h"

#include <QList>
#include <QPointer>
#include <QWidget>

#include <chrono>

class QScrollArea;

class QLabel;

namespace muralis {

class CacheInfoSetting;
class PageContext;
class SettingsItemRow;
class SettingsSearchField;
class SettingsSection;

// The settings page: a search field over six sections of setting cards (wallpaper
// changes, folders, cache, energy and playback, the catalogue key, application
// behaviour), in a scrolling column. The page is built once; each row follows its
// own setting in place, so a change never takes the focus from a field or stops
// a row's timer. Typing in the search field narrows the page to the cards whose
// title or description contains the text. The cache card's description carries
// the cache size, measured off the main thread each time the page is shown.
class SettingsView final : public QWidget {
    Q_OBJECT
public:
    static constexpr int Spacing = 24;
    static constexpr int SearchPaddingX = 24;
    // The band at the top kept clear for the window's language menu, which floats
    // over the top trailing corner of the pages (45 px tall with its hover room):
    // the column scrolls under it, cut off at its lower edge, so nothing shows
    // beneath the menu. The search field starts right below it.
    static constexpr int ClearTop = 48;
    static constexpr int BottomSpace = 40;
    static constexpr qreal NoMatchTextSize = 15;
    static constexpr int NoMatchPaddingTop = 40;
    static constexpr qreal CornerRadius = 20;
    static constexpr std::chrono::milliseconds ScrollStylingDelay{100};

    // `context` presents the page's sheets.
    SettingsView(const SettingsServices& services, PageContext& context, QWidget* parent = nullptr);
    ~SettingsView() override;

    QString searchText() const;
    void setSearchText(const QString& text);
    // The size text on the cache card; empty until the first measurement ends.
    QString cacheSize() const { return m_cacheSize; }
    bool isMeasuringCache() const { return m_measuring; }
    // Measures the cache again and shows the size when it is known.
    void refreshCacheSize();

    SettingsSearchField* searchField() const { return m_search; }
    QScrollArea* scrollArea() const { return m_scrollArea; }
    const QList<SettingsSection*>& sections() const { return m_sections; }
    // The card whose row has the object name `rowName` ("CacheInfoSetting", ...).
    SettingsItemRow* card(const QString& rowName) const;
    // The row of that card.
    template<typename Row>
    Row* row(const QString& rowName) const
    {
        return findChild<Row*>(rowName);
    }
    // The cards shown now, in page order, by title.
    QStringList visibleCardTitles() const;
    // The text shown in place of the cards when a search matches none; empty when hidden.
    QString noMatchText() const;
    // Brings the card of that row into view and focuses its text field (the row's
    // first one), clearing a search that hides it. Other pages ask for it with the
    // "revealSettingsRow" notification.
    void revealRow(const QString& rowName);

protected:
    void showEvent(QShowEvent* event) override;
    void paintEvent(QPaintEvent* event) override;

private:
    void buildSections();
    void applySearch();
    void updateCacheSubtitle();

    SettingsServices m_services;
    PageContext& m_context;
    QString m_cacheSize;
    bool m_measuring = false;
    quint64 m_cacheMeasurement = 0; // the latest measurement asked for; older answers are dropped
    QWidget* m_column = nullptr;
    QScrollArea* m_scrollArea = nullptr;
    SettingsSearchField* m_search = nullptr;
    QLabel* m_noMatch = nullptr;
    QList<SettingsSection*> m_sections;
    QPointer<SettingsItemRow> m_cacheCard;
};

} // namespace muralis
