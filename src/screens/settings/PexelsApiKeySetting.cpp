/*
 * Builds the settings row for the user's own catalogue key: a masked field in a frame that reacts
 * to focus, a reveal button and a clear button, help text with two buttons that open the service's
 * pages, and a status line. Typing writes the key to the settings at once. The settings' change
 * signal then comes back through keyChanged, which mirrors the stored key into the field,
 * refreshes the status and restarts a delayed save. Clearing skips the delay and saves at once.
 */
#include "screens/settings/PexelsApiKeySetting.h"

#include "core/LocalizationManager.h"
#include "core/SettingsManager.h"
#include "kit/BorderedButton.h"
#include "kit/ClampedLabel.h"
#include "kit/FlowLayoutView.h"
#include "kit/Labels.h"
#include "kit/Painting.h"
#include "kit/Palette.h"
#include "kit/SymbolView.h"
#include "platform/UrlOpener.h"
#include "screens/settings/SettingsRowFrame.h"
#include "screens/settings/SymbolButton.h"

#include <QBoxLayout>
#include <QDebug>
#include <QEvent>
#include <QFontDatabase>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>

namespace muralis {

namespace {

// Gap between the label and the field line, and between the help heading, its steps and the
// buttons.
constexpr int kBlockSpacing = 8;
constexpr int kStepSpacing = 4;
constexpr int kFieldPaddingX = 12;
constexpr int kFieldPaddingY = 8;
constexpr qreal kFieldRadius = 8;
constexpr qreal kFieldTextSize = 13;
constexpr qreal kHeadingSize = 14;
constexpr qreal kStepSize = 13;
constexpr qreal kStatusSize = 13;
constexpr qreal kStatusIconSize = 14;
constexpr int kStatusPaddingTop = 4;

// The rounded box around the key field, with a stronger border while it has focus.
class KeyFieldFrame final : public QWidget {
public:
    // Translucent, so only the painted rounded box shows and no widget background.
    explicit KeyFieldFrame(QWidget* parent) : QWidget(parent) { setAttribute(Qt::WA_TranslucentBackground); }
    void setFocused(bool focused)
    {
        // FocusWatch drives this, and update repaints so the change of border width and opacity
        // shows at once.
        m_focused = focused;
        update();
    }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        // The pen is centred on the path, so the rectangle is inset by half its width to keep the
        // whole stroke inside the widget: 1 px when focused, 0.5 px otherwise.
        const qreal width = m_focused ? 2.0 : 1.0;
        const QRectF r = QRectF(rect()).adjusted(width / 2, width / 2, -width / 2, -width / 2);
        const QPainterPath shape = Painting::roundedRect(r, kFieldRadius);
        painter.fillPath(shape, Palette::withOpacity(Palette::secondaryLabel(), 0.1));
        // Focus raises both the border's opacity (0.2 to 0.5) and its width (1 to 2).
        painter.setPen(QPen(Palette::withOpacity(Palette::secondaryLabel(), m_focused ? 0.5 : 0.2), width));
        painter.drawPath(shape);
    }

private:
    bool m_focused = false;
};

// Tells the frame when the field gains or loses the focus.
class FocusWatch final : public QObject {
public:
    // Holds the frame without owning it; both the frame and this filter are children of the
    // setting.
    FocusWatch(KeyFieldFrame* frame, QObject* parent) : QObject(parent), m_frame(frame) {}

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        // Only the field's own focus events arrive here, since the filter is installed on the
        // field alone.
        if (event->type() == QEvent::FocusIn)
            m_frame->setFocused(true);
        else if (event->type() == QEvent::FocusOut)
            m_frame->setFocused(false);
        // Passes on the base result, false, so the field still handles the focus event itself.
        return QObject::eventFilter(watched, event);
    }

private:
    KeyFieldFrame* m_frame;
};

// A key made only of spaces, tabs or newlines counts as blank: "  " is blank, " a " is not.
bool isBlank(const QString& text)
{
    return text.trimmed().isEmpty();
}

} // namespace

PexelsApiKeySetting::~PexelsApiKeySetting()
{
    // The field gives up the focus while its frame is whole: left to the end, it would
    // tell a frame that is already half gone.
    if (m_field && m_field->hasFocus())
        m_field->clearFocus();
}

PexelsApiKeySetting::PexelsApiKeySetting(SettingsManager& settings, Scheduler& scheduler, UrlOpener& opener,
                                         bool hasDefaultKey, QWidget* parent)
    : QWidget(parent)
    , m_settings(settings)
    , m_scheduler(scheduler)
    , m_opener(opener)
    , m_hasDefaultKey(hasDefaultKey)
{
    setObjectName(QStringLiteral("PexelsApiKeySetting"));
    setAttribute(Qt::WA_TranslucentBackground);
    // The frame sets the row's outer margins; 12 is the gap between the three blocks: entry, help
    // and status.
    QBoxLayout* stack = settingsRowFrame(this, RowStack::vertical, 12);

    // Key entry.
    auto* entry = new QVBoxLayout;
    entry->setSpacing(kBlockSpacing);
    entry->addWidget(settingsRowLabel(L(QStringLiteral("api_key")), this));
    auto* fieldLine = new QHBoxLayout;
    fieldLine->setSpacing(kBlockSpacing);
    auto* frame = new KeyFieldFrame(this);
    auto* inFrame = new QHBoxLayout(frame);
    // The trailing padding is halved because the reveal button sits at that edge.
    inFrame->setContentsMargins(kFieldPaddingX, kFieldPaddingY, kFieldPaddingX / 2, kFieldPaddingY);
    inFrame->setSpacing(4);
    m_field = new QLineEdit(frame);
    m_field->setObjectName(QStringLiteral("apiKeyField"));
    QFont mono = QFontDatabase::systemFont(QFontDatabase::FixedFont);
    mono.setPixelSize(qRound(kFieldTextSize));
    m_field->setFont(mono);
    m_field->setFrame(false);
    // Password echo masks the key; the reveal button switches it to Normal only between its press
    // and its release.
    m_field->setEchoMode(QLineEdit::Password);
    m_field->setPlaceholderText(L(QStringLiteral("pexels_api_key_placeholder")));
    m_field->setAccessibleName(L(QStringLiteral("pexels_api_key")));
    // The frame paints its own focus border, so the platform focus rectangle and the line edit's
    // own background and border are turned off.
    m_field->setAttribute(Qt::WA_MacShowFocusRect, false);
    m_field->setStyleSheet(QStringLiteral("QLineEdit { background: transparent; border: none; }"));
    Palette::useFieldTextColours(m_field);
    // Every focus change on the field restyles the frame around it.
    m_field->installEventFilter(new FocusWatch(frame, this));
    inFrame->addWidget(m_field, 1);
    // Shows the key while pressed; masked again on release.
    m_revealButton = new SymbolButton(QStringLiteral("eye"), 15, Palette::secondaryLabel(), nullptr, frame);
    m_revealButton->setObjectName(QStringLiteral("revealApiKey"));
    m_revealButton->setToolTip(L(QStringLiteral("show_api_key")));
    connect(m_revealButton, &QAbstractButton::pressed, this, [this] { m_field->setEchoMode(QLineEdit::Normal); });
    connect(m_revealButton, &QAbstractButton::released, this, [this] { m_field->setEchoMode(QLineEdit::Password); });
    inFrame->addWidget(m_revealButton);
    fieldLine->addWidget(frame, 1);
    // The clear button sits beside the frame, outside it, and goes through clearKey rather than
    // editing the field.
    m_clearButton = new SymbolButton(
        QStringLiteral("xmark.circle.fill"), 16, Palette::secondaryLabel(), [this] { clearKey(); }, this);
    m_clearButton->setObjectName(QStringLiteral("clearApiKey"));
    m_clearButton->setToolTip(L(QStringLiteral("clear_api_key")));
    fieldLine->addWidget(m_clearButton);
    entry->addLayout(fieldLine);
    stack->addLayout(entry);

    // How to get a key.
    auto* help = new QVBoxLayout;
    help->setSpacing(kBlockSpacing);
    help->addWidget(makePlainLabel(L(QStringLiteral("how_to_get_api_key")), Palette::font(kHeadingSize, QFont::Medium),
                                   Palette::primaryLabel(), this));
    auto* steps = new QVBoxLayout;
    steps->setSpacing(kStepSpacing);
    // Each step is a localisation key; word wrap lets a long translation break over lines instead
    // of widening the row.
    for (const char* key : {"step1_register", "step2_apply", "step3_paste"}) {
        QLabel* step = makePlainLabel(L(QLatin1String(key)), Palette::font(kStepSize), Palette::secondaryLabel(), this);
        step->setWordWrap(true);
        steps->addWidget(step);
    }
    help->addLayout(steps);
    // The two buttons wrap onto two lines when a language makes them wider than the row.
    auto* buttons = new FlowLayoutView(this);
    m_applyButton = new BorderedButton(L(QStringLiteral("apply_api_key")), BorderedButton::Prominence::prominent,
                                       BorderedButton::ControlSize::regular, this);
    m_applyButton->setObjectName(QStringLiteral("applyApiKey"));
    m_applyButton->setSymbol(QStringLiteral("link"));
    // Both page buttons open their pages through the injected UrlOpener.
    connect(m_applyButton, &QAbstractButton::clicked, this, &PexelsApiKeySetting::openApiPage);
    m_applyButton->setToolTip(L(QStringLiteral("open_pexels_api_page")));
    m_documentationButton
        = new BorderedButton(L(QStringLiteral("api_documentation")), BorderedButton::Prominence::standard,
                             BorderedButton::ControlSize::regular, this);
    m_documentationButton->setObjectName(QStringLiteral("apiDocumentation"));
    m_documentationButton->setSymbol(QStringLiteral("doc.text"));
    connect(m_documentationButton, &QAbstractButton::clicked, this, &PexelsApiKeySetting::openApiDocumentation);
    m_documentationButton->setToolTip(L(QStringLiteral("view_pexels_api_docs")));
    buttons->addChild(m_applyButton);
    buttons->addChild(m_documentationButton);
    help->addWidget(buttons);
    stack->addLayout(help);

    // Which key is in use.
    auto* status = new QHBoxLayout;
    status->setSpacing(6);
    status->setContentsMargins(0, kStatusPaddingTop, 0, 0);
    m_statusIcon = new SymbolView(QStringLiteral("info.circle.fill"), kStatusIconSize, Palette::orange(), this);
    // The label starts empty and orange; updateStatus sets its text, icon and colour right after
    // the field is filled.
    m_statusLabel = makePlainLabel(QString(), Palette::font(kStatusSize), Palette::tintedText(Palette::orange()), this);
    m_statusLabel->setObjectName(QStringLiteral("apiKeyStatus"));
    m_statusLabel->setWordWrap(true);
    status->addWidget(m_statusIcon, 0, Qt::AlignVCenter);
    status->addWidget(m_statusLabel, 1);
    stack->addLayout(status);

    // Field text and status are set before the two connections: setText does not emit textEdited
    // and keyChanged is not yet connected, so filling the row stores and schedules nothing.
    m_field->setText(settings.pexelsApiKey());
    updateStatus();
    // textEdited fires only on user edits, so each keystroke stores the field's whole current
    // text.
    connect(m_field, &QLineEdit::textEdited, this, [this](const QString& text) { m_settings.setPexelsApiKey(text); });
    connect(&settings, &SettingsManager::pexelsApiKeyChanged, this, &PexelsApiKeySetting::keyChanged);
}

// Reads the stored key, not the field, so it agrees with what the rest of the program reads.
bool PexelsApiKeySetting::hasCustomKey() const
{
    return !isBlank(m_settings.pexelsApiKey());
}

void PexelsApiKeySetting::keyChanged()
{
    // Only a change from elsewhere rewrites the field: typing keeps its cursor and focus.
    if (m_field->text() != m_settings.pexelsApiKey())
        m_field->setText(m_settings.pexelsApiKey());
    updateStatus();
    // Every stored change, from this field or from elsewhere, restarts the wait, so a burst of
    // keystrokes ends in one save 500 ms after the last.
    scheduleSave();
}

void PexelsApiKeySetting::scheduleSave()
{
    // Cancelling first makes the save trail the last change: with keys typed 200 ms apart only the
    // last scheduled task survives.
    m_saveTimer.cancel();
    // Held by the settings, not by the row: the save comes even when the page is gone.
    SettingsManager& settings = m_settings;
    // The lambda captures only the settings reference, not this.
    m_saveTimer = m_scheduler.runLater(SaveDelay, &settings, [&settings] { settings.saveSettings(); });
}

void PexelsApiKeySetting::clearKey()
{
    // The pending delayed save is dropped, since the save below comes at once.
    m_saveTimer.cancel();
    m_settings.setPexelsApiKey(QString());
    m_settings.saveSettings();
}

void PexelsApiKeySetting::openApiPage()
{
    // StrictMode parsing turns a malformed address into an invalid URL, and then nothing is
    // opened.
    const QUrl url(ApiPageUrl, QUrl::StrictMode);
    if (url.isValid())
        m_opener.open(url);
}

void PexelsApiKeySetting::openApiDocumentation()
{
    const QUrl url(DocumentationUrl, QUrl::StrictMode);
    if (url.isValid())
        m_opener.open(url);
}

void PexelsApiKeySetting::updateStatus()
{
    // The clear button shows for any non-empty stored key, while the status uses hasCustomKey,
    // which treats a key of only blanks as none: "  " shows the clear button beside the default or
    // required status.
    m_clearButton->setVisible(!m_settings.pexelsApiKey().isEmpty());
    struct Status {
        const char* symbol;
        QColor color;
        const char* text;
    };
    // Without a key of the user's own or a default one no catalogue request is sent.
    const Status status = hasCustomKey() ? Status{"checkmark.circle.fill", Palette::green(), "custom_api_key_set"}
        : m_hasDefaultKey                ? Status{"info.circle.fill", Palette::orange(), "using_default_api_key"}
                                         : Status{"exclamationmark.triangle.fill", Palette::red(), "api_key_required"};
    // The first matching case wins: a custom key gives green whether or not there is a default, a
    // default key alone gives orange, and no key at all gives red.
    m_statusIcon->setSymbol(QLatin1String(status.symbol));
    m_statusIcon->setColor(status.color);
    m_statusLabel->setText(L(QLatin1String(status.text)));
    // The label's colour is set again on each call, since its first orange came only from
    // construction.
    setLabelColor(m_statusLabel, Palette::tintedText(status.color));
}

} // namespace muralis
