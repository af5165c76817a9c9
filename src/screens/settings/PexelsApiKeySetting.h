#pragma once

#include "platform/Scheduler.h"

#include <QWidget>

#include <chrono>

class QLabel;
class QLineEdit;

namespace muralis {

class BorderedButton;
class SettingsManager;
class SymbolButton;
class SymbolView;
class UrlOpener;

// The user's own key for the catalogue. The masked field edits the stored key
// with every keystroke (a button shows it while held); the settings are saved
// half a second after the last change, even when the page has gone by then.
// Below: how to get a key, the two catalogue pages, and which key the program
// uses: the user's, its default one, or none (then a key is needed).
class PexelsApiKeySetting final : public QWidget {
    Q_OBJECT
public:
    static constexpr std::chrono::milliseconds SaveDelay{500};
    static inline const QString ApiPageUrl = QStringLiteral("https://www.pexels.com/api/");
    static inline const QString DocumentationUrl = QStringLiteral("https://www.pexels.com/api/documentation/");

    // `hasDefaultKey`: whether the program was given a default key for the catalogue.
    PexelsApiKeySetting(SettingsManager& settings, Scheduler& scheduler, UrlOpener& opener, bool hasDefaultKey,
                        QWidget* parent = nullptr);
    ~PexelsApiKeySetting() override;

    QLineEdit* keyField() const { return m_field; }
    SymbolButton* clearButton() const { return m_clearButton; }
    SymbolButton* revealButton() const { return m_revealButton; }
    BorderedButton* applyButton() const { return m_applyButton; }
    BorderedButton* documentationButton() const { return m_documentationButton; }
    QLabel* statusLabel() const { return m_statusLabel; }
    SymbolView* statusIcon() const { return m_statusIcon; }
    // True while the stored key counts as the user's own (not empty, not only blanks).
    bool hasCustomKey() const;

    // Restarts the half-second wait for the save.
    void scheduleSave();
    // Empties the key and saves at once.
    void clearKey();
    void openApiPage();
    void openApiDocumentation();

private:
    void keyChanged();
    void updateStatus();

    SettingsManager& m_settings;
    Scheduler& m_scheduler;
    UrlOpener& m_opener;
    bool m_hasDefaultKey = false;
    TaskHandle m_saveTimer;
    QLineEdit* m_field = nullptr;
    SymbolButton* m_clearButton = nullptr;
    SymbolButton* m_revealButton = nullptr;
    BorderedButton* m_applyButton = nullptr;
    BorderedButton* m_documentationButton = nullptr;
    SymbolView* m_statusIcon = nullptr;
    QLabel* m_statusLabel = nullptr;
};

} // namespace muralis
