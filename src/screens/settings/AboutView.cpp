/*
 * Builds the about page: a scrolling column with the app header, a grid of terms, update and
 * contact cards, and a footer, and it carries out what the cards ask for. The update card's
 * signals lead to checkForUpdatesNow, toggleUpdateSettings and downloadUpdate, which act through
 * the page's services; the contact buttons copy the email or open the website. The layout follows
 * the viewport width: a show and every viewport resize go through applyPageWidth, which picks the
 * grid's columns and stacks the update card when its share of the width is too narrow. A show
 * requested by the application also schedules scroll styling and may start an automatic update
 * check.
 */
#include "screens/settings/AboutView.h"

#include "app/MenuItem.h"
#include "app/PageContext.h"
#include "app/PageServices.h"
#include "base/AppConfig.h"
#include "base/LogCategories.h"
#include "catalog/UpdateManager.h"
#include "catalog/UrlPolicy.h"
#include "core/GlobalNotificationManager.h"
#include "core/LocalizationManager.h"
#include "core/SettingsManager.h"
#include "kit/Announcement.h"
#include "kit/BorderedButton.h"
#include "kit/Labels.h"
#include "kit/Palette.h"
#include "kit/ScrollViewStyling.h"
#include "kit/SymbolView.h"
#include "platform/Clipboard.h"
#include "platform/Scheduler.h"
#include "platform/UrlOpener.h"
#include "screens/settings/AboutCardGrid.h"
#include "screens/settings/AboutCardView.h"
#include "screens/settings/AboutTermItem.h"
#include "screens/settings/AboutUpdateCard.h"
#include "screens/settings/AppImageView.h"
#include "screens/settings/ContactRow.h"
#include "screens/settings/UpdateSettingsView.h"

#include <QDebug>
#include <QFontDatabase>
#include <QLabel>
#include <QScrollArea>
#include <QShowEvent>
#include <QVBoxLayout>

namespace muralis {

namespace {} // namespace

AboutView::AboutView(PageContext& context, QWidget* parent)
    : QWidget(parent)
    , m_context(context)
    , m_services(context.services())
{
    setObjectName(QStringLiteral("aboutView"));
    setAttribute(Qt::WA_TranslucentBackground);
    auto* root = new QVBoxLayout(this);
    root->setContentsMargins(0, 0, 0, 0);

    m_scrollArea = makeClearScrollArea(QStringLiteral("aboutScroll"), this);
    root->addWidget(m_scrollArea);

    // No parent here; it is passed to setClearContent with the scroll area once it is filled.
    auto* content = new QWidget;
    content->setObjectName(QStringLiteral("aboutContent"));
    content->setAttribute(Qt::WA_TranslucentBackground);
    auto* column = new QVBoxLayout(content);
    column->setContentsMargins(SidePadding, 0, SidePadding, 0);
    column->setSpacing(ContentSpacing);
    column->addWidget(buildHeader(content));

    m_grid = new AboutCardGrid(content);
    m_grid->setObjectName(QStringLiteral("aboutCardGrid"));
    // The cards are built without a parent; each AboutCardView reparents its content widget to
    // itself.
    m_termsCard = new AboutCardView(L(QStringLiteral("terms_of_use")), QStringLiteral("doc.text.fill"), Palette::blue(),
                                    buildTerms());
    m_termsCard->setObjectName(QStringLiteral("termsCard"));
    m_update = new AboutUpdateCard(m_services.updates());
    connect(m_update, &AboutUpdateCard::checkRequested, this, &AboutView::checkForUpdatesNow);
    connect(m_update, &AboutUpdateCard::settingsRequested, this, &AboutView::toggleUpdateSettings);
    connect(m_update, &AboutUpdateCard::downloadRequested, this, &AboutView::downloadUpdate);
    m_updateCard = new AboutCardView(L(QStringLiteral("update_check")), QStringLiteral("arrow.triangle.2.circlepath"),
                                     Palette::green(), m_update);
    m_updateCard->setObjectName(QStringLiteral("updateCard"));
    m_contactCard = new AboutCardView(L(QStringLiteral("contact_info")), QStringLiteral("person.circle.fill"),
                                      Palette::orange(), buildContact());
    m_contactCard->setObjectName(QStringLiteral("contactCard"));
    // The cards are passed in the order terms, update, contact.
    m_grid->setCards({m_termsCard, m_updateCard, m_contactCard});
    column->addWidget(m_grid);
    column->addWidget(buildFooter(content));
    column->addStretch(1);

    setClearContent(m_scrollArea, content);
    nameScrollBars(m_scrollArea, MenuItems::title(MenuItem::about));
    // Viewport resizes then reach eventFilter, which applies the new width to the grid and the
    // update card.
    m_scrollArea->viewport()->installEventFilter(this);
}

// Closes the update settings sheet if one is still open when the page is destroyed.
AboutView::~AboutView()
{
    // The sheet belongs to the page that opened it.
    if (m_sheet)
        m_sheet->close();
}

QWidget* AboutView::buildHeader(QWidget* parent)
{
    auto* header = new QWidget(parent);
    header->setObjectName(QStringLiteral("aboutHeader"));
    auto* layout = new QVBoxLayout(header);
    layout->setContentsMargins(0, HeaderPaddingTop, 0, 0);
    layout->setSpacing(HeaderSpacing);
    layout->addWidget(new AppImageView(QStringLiteral("icon"), IconSize, IconCornerRadius, Qt::transparent, header), 0,
                      Qt::AlignHCenter);
    // The localized template gets the app title for {title} and the isolated installed version for
    // {version}.
    m_title = makePlainLabel(
        L(QStringLiteral("app_title_version"))
            .replace(QStringLiteral("{title}"), L(QStringLiteral("app_title")))
            .replace(QStringLiteral("{version}"), isolatedValue(m_services.updates().currentVersion())),
        Palette::font(TitleSize, QFont::Bold), Palette::primaryLabel(), header);
    m_title->setObjectName(QStringLiteral("aboutTitle"));
    m_title->setAlignment(Qt::AlignHCenter);
    m_title->setWordWrap(true);
    layout->addWidget(m_title);
    QLabel* subtitle = makePlainLabel(L(QStringLiteral("app_subtitle")), Palette::font(SubtitleSize),
                                      Palette::secondaryLabel(), header);
    subtitle->setAlignment(Qt::AlignHCenter);
    subtitle->setWordWrap(true);
    layout->addWidget(subtitle);
    return header;
}

QWidget* AboutView::buildTerms()
{
    auto* terms = new QWidget;
    terms->setAttribute(Qt::WA_TranslucentBackground);
    auto* layout = new QVBoxLayout(terms);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(TermsSpacing);
    // Six term lines, added in this order; each key is looked up through L when its line is built.
    const struct {
        const char* icon;
        QColor color;
        const char* key;
    } items[] = {
        {"info.circle.fill", Palette::blue(), "terms_free_resources"},
        {"checkmark.circle.fill", Palette::green(), "terms_free_software"},
        {"heart.circle.fill", Palette::pink(), "terms_voluntary_donation"},
        {"exclamationmark.triangle.fill", Palette::orange(), "terms_no_resale"},
        {"lock.shield.fill", Palette::purple(), "terms_privacy"},
        {"chevron.left.forwardslash.chevron.right", Palette::cyan(), "terms_open_source"},
    };
    for (const auto& item : items)
        layout->addWidget(new AboutTermItem(QLatin1String(item.icon), item.color, L(QLatin1String(item.key)), terms));
    return terms;
}

QWidget* AboutView::buildContact()
{
    auto* contact = new QWidget;
    contact->setAttribute(Qt::WA_TranslucentBackground);
    auto* layout = new QVBoxLayout(contact);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(ContactSpacing);
    // The system fixed-width font at ContactTextSize rounded to whole pixels, so the email and
    // host show in a monospaced face.
    QFont mono = QFontDatabase::systemFont(QFontDatabase::FixedFont);
    mono.setPixelSize(qRound(ContactTextSize));

    const AppConfig& config = m_services.config();
    // The lambda writes the new label and button into the members passed by reference. That is why
    // all four members exist when their object names are set after the two calls.
    const auto addRow = [&](const char* icon, const QString& value, const char* buttonKey, bool enabled,
                            void (AboutView::*action)(), QLabel*& label, BorderedButton*& button) {
        auto* symbol = new SymbolView(QLatin1String(icon), ContactSymbolSize, Palette::accent(), contact);
        label = makePlainLabel(value, mono, Palette::primaryLabel(), contact);
        // A stop of Tab, so that the keyboard reaches the card at the page's end and
        // the address can be selected and copied there; without a value it is not shown.
        label->setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
        label->setAccessibleName(value);
        // With an empty value the label is hidden; the button's enabled state comes separately
        // from `enabled`.
        label->setVisible(!value.isEmpty());
        button = new BorderedButton(L(QLatin1String(buttonKey)), BorderedButton::Prominence::standard,
                                    BorderedButton::ControlSize::small, contact);
        button->setEnabled(enabled);
        connect(button, &QAbstractButton::clicked, this, action);
        layout->addWidget(new ContactRow(symbol, label, button, contact));
    };
    // Copying is enabled only when a contact email is configured.
    addRow("envelope.fill", config.contactEmail, "copy_email", !config.contactEmail.isEmpty(),
           &AboutView::copyContactEmail, m_emailLabel, m_copyEmail);
    // The button is enabled by the same websiteUrl test that openWebsite uses, so it is active
    // only when a press can open something.
    addRow("globe", config.websiteHost, "visit_website", websiteUrl(config.websiteHost).isValid(),
           &AboutView::openWebsite, m_websiteLabel, m_visitWebsite);
    m_emailLabel->setObjectName(QStringLiteral("contactEmailLabel"));
    m_websiteLabel->setObjectName(QStringLiteral("websiteLabel"));
    m_copyEmail->setObjectName(QStringLiteral("copyEmailButton"));
    m_visitWebsite->setObjectName(QStringLiteral("visitWebsiteButton"));
    return contact;
}

QWidget* AboutView::buildFooter(QWidget* parent)
{
    auto* footer = new QWidget(parent);
    footer->setObjectName(QStringLiteral("aboutFooter"));
    auto* layout = new QVBoxLayout(footer);
    layout->setContentsMargins(0, 0, 0, FooterPaddingBottom);
    layout->setSpacing(FooterSpacing);
    const QString credit = m_services.config().creditLine;
    m_credit = makePlainLabel(credit, Palette::font(CreditSize), Palette::secondaryLabel(), footer);
    m_credit->setObjectName(QStringLiteral("creditLabel"));
    m_credit->setAlignment(Qt::AlignHCenter);
    m_credit->setWordWrap(true);
    // With no configured credit line, the label is hidden and only the thanks line shows.
    m_credit->setVisible(!credit.isEmpty());
    layout->addWidget(m_credit);
    QLabel* thanks = makePlainLabel(L(QStringLiteral("thank_you_for_using")), Palette::font(ThanksSize),
                                    Palette::withOpacity(Palette::secondaryLabel(), 0.7), footer);
    thanks->setAlignment(Qt::AlignHCenter);
    layout->addWidget(thanks);
    return footer;
}

// The host is trimmed and becomes an https URL with that host and the root path. An empty name, a
// host that StrictMode rejects, or a URL the policy will not open in a browser gives an invalid
// QUrl.
QUrl AboutView::websiteUrl(const QString& host)
{
    const QString name = host.trimmed();
    if (name.isEmpty())
        return {};
    QUrl url;
    url.setScheme(QStringLiteral("https"));
    url.setHost(name, QUrl::StrictMode);
    url.setPath(QStringLiteral("/"));
    if (!url.isValid() || url.host().isEmpty() || !UrlPolicy::isOpenableInBrowser(url))
        return {};
    return url;
}

void AboutView::checkForUpdatesNow()
{
    // When no update service is configured, an error notice is shown instead of starting a check.
    if (!m_services.updates().isServiceConfigured()) {
        // Nothing could answer: say so instead of a check that ends in silence.
        m_services.notices().showError(L(QStringLiteral("update_check_unavailable")));
        return;
    }
    m_services.updates().checkForUpdates();
}

void AboutView::toggleUpdateSettings()
{
    // When the sheet is open, a press closes it instead of opening a second one.
    if (m_sheet) {
        m_sheet->close();
        return;
    }
    m_sheet = new UpdateSettingsView(m_services.settings());
    m_context.presentSheet(m_sheet);
}

void AboutView::downloadUpdate()
{
    // The callback captures only the notices pointer, not the page, so it does not touch the page
    // even if it runs after the page is gone.
    GlobalNotificationManager* notices = &m_services.notices();
    // The notice comes also when the page was left meanwhile: the user asked for it.
    m_services.updates().openDownloadPage(notices, [notices](UpdateManager::PageOpening opening) {
        if (opening == UpdateManager::PageOpening::failed)
            notices->showError(L(QStringLiteral("update_page_open_failed")));
    });
}

void AboutView::copyContactEmail()
{
    const QString email = m_services.config().contactEmail;
    // An empty email does nothing; the copy button is also disabled in that case.
    if (email.isEmpty())
        return;
    m_services.clipboard().setText(email);
    // Nothing changes on the page: a screen reader hears that it was copied.
    Announcement::announce(m_copyEmail, L(QStringLiteral("email_copied")));
}

void AboutView::openWebsite()
{
    // The URL is rebuilt from the configuration with the same rules that decided whether the
    // button is enabled.
    const QUrl url = websiteUrl(m_services.config().websiteHost);
    if (!url.isValid())
        return;
    m_services.urlOpener().open(url);
}

void AboutView::checkForUpdatesOnAppear()
{
    // The scroll styling is scheduled on every such appearance, even when the update check below
    // is skipped.
    m_services.scheduler().runLater(ScrollStylingDelay, this, [] { styleKeyWindowScrollViews(); });
    // Three silent gates: the automatic-check setting, the manager's own shouldCheckForUpdates,
    // and a configured service. Unlike a manual check, none of them shows a notice.
    if (!m_services.settings().autoCheckUpdate())
        return;
    UpdateManager& updates = m_services.updates();
    if (!updates.shouldCheckForUpdates())
        return;
    if (!updates.isServiceConfigured())
        return;
    qCInfo(lcScreens).noquote() << "Automatic update check";
    updates.checkForUpdates();
}

void AboutView::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    // Shows that come from the window system are skipped; only shows requested by the application
    // lay out the page again and may check for updates.
    if (event->spontaneous())
        return;
    // The current viewport width is applied first, because no resize event is guaranteed when the
    // page appears.
    applyPageWidth(m_scrollArea->viewport()->width());
    checkForUpdatesOnAppear();
}

void AboutView::applyPageWidth(int width)
{
    const AboutCardGrid::Columns columns = AboutCardGrid::columnsFor(width);
    // The update card's width is its grid column minus the card's padding on both sides. A
    // 600-pixel column gives 600 − 48 = 552, which is below 560, so the card stacks; a 640-pixel
    // column gives 592 and keeps the columns side by side.
    const int updateWidth = int(columns.width) - 2 * AboutCardView::PaddingX;
    m_update->setStacked(updateWidth < AboutUpdateCard::SideBySideMinimumWidth);
    m_grid->setColumns(columns);
}

bool AboutView::eventFilter(QObject* watched, QEvent* event)
{
    // The scroll area exists from the constructor on, before this filter is installed, so its
    // viewport can be compared directly.
    if (watched == m_scrollArea->viewport() && event->type() == QEvent::Resize)
        applyPageWidth(m_scrollArea->viewport()->width());
    return QWidget::eventFilter(watched, event);
}

} // namespace muralis
