#pragma once

#include "app/PageServices.h"
#include "screens/settings/UpdateSettingsView.h"

#include <QPointer>
#include <QUrl>
#include <QWidget>

#include <chrono>

class QLabel;
class QScrollArea;

namespace muralis {

class AboutCardGrid;
class AboutCardView;
class AboutUpdateCard;
class BorderedButton;
class PageContext;

// The about page: the program's icon, name, version and motto over three cards in
// an adaptive grid (the terms of use, the update check, the contact rows) and a
// short credit footer. The update card follows the update checker; showing the
// page starts an automatic check when the settings allow it and one is due.
// The contact values and the credit line are the maker's configuration; an empty
// value leaves its row without a value and its button disabled.
class AboutView final : public QWidget {
    Q_OBJECT
public:
    static constexpr std::chrono::milliseconds ScrollStylingDelay{100};
    static constexpr int ContentSpacing = 32;
    static constexpr int SidePadding = 40;
    static constexpr int HeaderSpacing = 16;
    static constexpr int HeaderPaddingTop = 40;
    static constexpr QSize IconSize{80, 80};
    static constexpr qreal IconCornerRadius = 16;
    static constexpr qreal TitleSize = 28;
    static constexpr qreal SubtitleSize = 16;
    static constexpr int TermsSpacing = 10;
    static constexpr int ContactSpacing = 12;
    static constexpr qreal ContactSymbolSize = 16;
    static constexpr qreal ContactTextSize = 15;
    static constexpr int FooterSpacing = 8;
    static constexpr int FooterPaddingBottom = 40;
    static constexpr qreal CreditSize = 14;
    static constexpr qreal ThanksSize = 12;

    AboutView(PageContext& context, QWidget* parent = nullptr);
    ~AboutView() override;

    // The web site's address for a configured host name: https on that host, or an
    // invalid address when the value is empty or not a host name.
    static QUrl websiteUrl(const QString& host);

    // The page's actions.
    void checkForUpdatesNow();
    void toggleUpdateSettings();
    void downloadUpdate();
    void copyContactEmail();
    void openWebsite();
    // Run each time the page is shown.
    void checkForUpdatesOnAppear();

    bool isShowingUpdateSettings() const { return !m_sheet.isNull(); }
    UpdateSettingsView* updateSettingsSheet() const { return m_sheet; }

    QScrollArea* scrollArea() const { return m_scrollArea; }
    AboutCardGrid* cardGrid() const { return m_grid; }
    AboutCardView* termsCard() const { return m_termsCard; }
    AboutCardView* updateCard() const { return m_updateCard; }
    AboutCardView* contactCard() const { return m_contactCard; }
    AboutUpdateCard* updateCardContent() const { return m_update; }
    QLabel* titleLabel() const { return m_title; }
    QLabel* emailLabel() const { return m_emailLabel; }
    QLabel* websiteLabel() const { return m_websiteLabel; }
    BorderedButton* copyEmailButton() const { return m_copyEmail; }
    BorderedButton* visitWebsiteButton() const { return m_visitWebsite; }
    QLabel* creditLabel() const { return m_credit; }

protected:
    void showEvent(QShowEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    QWidget* buildHeader(QWidget* parent);
    QWidget* buildTerms();
    QWidget* buildContact();
    QWidget* buildFooter(QWidget* parent);
    void applyPageWidth(int width);

    PageContext& m_context;
    PageServices m_services;
    QScrollArea* m_scrollArea = nullptr;
    AboutCardGrid* m_grid = nullptr;
    AboutCardView* m_termsCard = nullptr;
    AboutCardView* m_updateCard = nullptr;
    AboutCardView* m_contactCard = nullptr;
    AboutUpdateCard* m_update = nullptr;
    QLabel* m_title = nullptr;
    QLabel* m_emailLabel = nullptr;
    QLabel* m_websiteLabel = nullptr;
    BorderedButton* m_copyEmail = nullptr;
    BorderedButton* m_visitWebsite = nullptr;
    QLabel* m_credit = nullptr;
    QPointer<UpdateSettingsView> m_sheet;
};

} // namespace muralis
