#pragma once

#include "platform/Scheduler.h"

#include <QPixmap>
#include <QPointer>
#include <QWidget>

#include <functional>

class QAbstractButton;
class QLabel;
class QVariantAnimation;

namespace muralis {

class LocalizationManager;

// What both delete confirmations share: a dimmed backdrop over the page that
// closes the dialog when clicked, and a card with a title, a message, Cancel and
// Delete. The card grows in with a spring when the dialog is shown. The page owns
// whether the dialog is shown: the dialog only says, once, that it is done
// (`dismissed`), and then fades out and deletes itself. Delete closes the dialog
// at once and runs the deletion 0.1 s later on the main thread, whether or not
// the dialog or the page still exist by then.
class DeleteConfirmationOverlay : public QWidget {
    Q_OBJECT
public:
    static constexpr int CardWidth = 360;
    static constexpr int CardPadding = 32;
    static constexpr int CardSpacing = 24;
    static constexpr int ButtonSpacing = 16;
    static constexpr qreal CornerRadius = 20;
    static constexpr qreal TitleSize = 18;
    static constexpr qreal MessageSize = 14;
    static constexpr double BackdropOpacity = 0.4;
    static constexpr double AppearResponse = 0.4;
    static constexpr double AppearDamping = 0.8;
    static constexpr qreal HiddenScale = 0.8;
    static constexpr int DismissMs = 300;
    static constexpr Scheduler::Duration DeleteDelay{100};

    ~DeleteConfirmationOverlay() override;

    // True until the dialog was cancelled or confirmed.
    bool isPresented() const { return m_isPresented; }
    // True once the appearance has begun.
    bool isAnimating() const { return m_isAnimating; }

    QLabel* titleLabel() const { return m_title; }
    QLabel* messageLabel() const { return m_message; }
    QAbstractButton* cancelButton() const { return m_cancel; }
    QAbstractButton* deleteButton() const { return m_delete; }
    QWidget* card() const { return m_card; }

    // Cancel, or a click on the backdrop.
    void dismissWithAnimation();
    // Delete: closes the dialog, then deletes 0.1 s later.
    void confirmDelete();

signals:
    // The dialog was cancelled or confirmed: the page stops showing it.
    void dismissed();
    // Delete was chosen (before dismissed()).
    void confirmed();

protected:
    // Builds the card over `parent`, covering it.
    DeleteConfirmationOverlay(Scheduler& scheduler, QWidget* parent);
    // Fills the card; the overlay takes the buttons and connects them.
    void build(const QString& title, const QString& message, QAbstractButton* cancel, QAbstractButton* remove);
    // The dialog's texts in the interface language.
    struct Texts {
        QString title;
        QString message;
        QString cancel;
        QString remove;
    };
    // Keeps the dialog open across a language change, moved onto the page made in
    // the new language, with the texts `texts` gives then.
    void followLanguage(LocalizationManager& localization, std::function<Texts()> texts);
    // The deletion, holding copies of all it needs: it runs after the dialog is gone.
    virtual std::function<void()> deletion() const = 0;

    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void showEvent(QShowEvent* event) override;
    bool event(QEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void placeCard();
    void setAppearance(double value);
    void finishDismissal();
    // Back where the focus was before the dialog (or the nearest thing around it that takes it).
    void returnFocus();
    // Confirmed from a card in a grid: the keyboard moves on from that card now.
    void focusPastRemovedCard();

    Scheduler& m_scheduler;
    bool m_isPresented = true;
    bool m_isAnimating = false;
    double m_appearance = 0.0; // 0 hidden .. 1 shown (the spring overshoots a little)
    double m_opacity = 1.0;    // of the whole dialog, while it fades out
    QPixmap m_cardImage;       // the card drawn while it grows in
    QWidget* m_card = nullptr;
    QLabel* m_title = nullptr;
    QLabel* m_message = nullptr;
    QAbstractButton* m_cancel = nullptr;
    QAbstractButton* m_delete = nullptr;
    QPointer<QVariantAnimation> m_appearAnimation;
    QPointer<QVariantAnimation> m_fadeAnimation;
    QPointer<QWidget> m_focusBefore;
};

} // namespace muralis
