/*
 * Shows a three-line credit (a "photo by" line, the photographer's name as a flat underlined
 * button, and a source line) in translucent white with a soft dark halo. Clicking the name runs
 * openPhotographerProfile(), which parses the stored address strictly, checks it with UrlPolicy
 * and passes it to the caller's openUrl callback. No browser is opened here directly.
 * setAlignment() can move every line away from the right edge after construction.
 */
#include "screens/browse/PhotographerCredit.h"

#include "catalog/UrlPolicy.h"
#include "core/LocalizationManager.h"
#include "kit/Labels.h"
#include "kit/Palette.h"

#include <QGraphicsDropShadowEffect>
#include <QPushButton>
#include <QUrl>
#include <QVBoxLayout>

namespace muralis {

namespace {
// White at 70 % opacity (alpha 178), shared by both labels and the name's style sheet.
const QColor kTextColor(255, 255, 255, int(255 * 0.7));
} // namespace

PhotographerCredit::PhotographerCredit(const QString& photographer, const QString& photographerUrl,
                                       std::function<void(const QUrl&)> openUrl, QWidget* parent)
    : QWidget(parent)
    , m_url(photographerUrl)
    , m_openUrl(std::move(openUrl))
{
    setObjectName(QStringLiteral("photographerCredit"));
    setAttribute(Qt::WA_TranslucentBackground);
    auto* column = new QVBoxLayout(this);
    column->setSpacing(2);
    column->setContentsMargins(0, 0, 0, 0);
    const QFont small = Palette::font(10, QFont::Medium);
    column->addWidget(makePlainLabel(L(QStringLiteral("photo_by")), small, kTextColor, this), 0, Qt::AlignRight);

    m_name = new QPushButton(this); // a button's text is never read as markup
    m_name->setObjectName(QStringLiteral("photographerName"));
    // ... but an "&" would mark a shortcut and vanish: doubled, it shows as given.
    m_name->setText(QString(photographer).replace(QLatin1Char('&'), QStringLiteral("&&")));
    QFont nameFont = Palette::font(11, QFont::DemiBold);
    nameFont.setUnderline(true);
    m_name->setFont(nameFont);
    m_name->setFlat(true);
    m_name->setCursor(Qt::PointingHandCursor);
    m_name->setToolTip(L(QStringLiteral("visit_photographer_profile")));
    // HexArgb keeps the 70 % alpha in the style sheet. No border, background or padding leaves the
    // name looking like linked text.
    m_name->setStyleSheet(
        QStringLiteral("QPushButton { color: %1; border: none; background: transparent; padding: 0; }")
            .arg(kTextColor.name(QColor::HexArgb)));
    connect(m_name, &QPushButton::clicked, this, &PhotographerCredit::openPhotographerProfile);
    column->addWidget(m_name, 0, Qt::AlignRight);

    column->addWidget(makePlainLabel(L(QStringLiteral("on_pexels")), small, kTextColor, this), 0, Qt::AlignRight);

    // White text over a light photo still reads with a soft dark halo.
    auto* halo = new QGraphicsDropShadowEffect(this);
    halo->setBlurRadius(6);
    halo->setOffset(0, 0);
    halo->setColor(QColor(0, 0, 0, 140));
    // The effect covers the whole widget, so all three lines get the same halo.
    setGraphicsEffect(halo);
}

void PhotographerCredit::setAlignment(Qt::Alignment alignment)
{
    // This relies on the QVBoxLayout set in the constructor; each of its items is realigned in
    // turn.
    auto* column = static_cast<QVBoxLayout*>(layout());
    for (int i = 0; i < column->count(); ++i)
        column->setAlignment(column->itemAt(i)->widget(), alignment);
}

void PhotographerCredit::openPhotographerProfile()
{
    // With no address, a click does nothing.
    if (m_url.isEmpty())
        return;
    // In strict mode a malformed address yields an invalid QUrl instead of a repaired one, and the
    // policy check then decides.
    const QUrl url(m_url, QUrl::StrictMode);
    if (!UrlPolicy::isOpenableInBrowser(url))
        return;
    // An empty callback leaves the click without effect.
    if (m_openUrl)
        m_openUrl(url);
}

} // namespace muralis
