#pragma once

#include <QPointer>
#include <QWidget>

class QBoxLayout;
class QLabel;
class QScrollArea;

namespace muralis {

class BorderedButton;
class UpdateManager;

// The body of the about page's update card, drawn from what the update checker
// publishes: the installed version and the last check, the check and settings
// buttons, the new-version block with its download button while a newer version
// is known, and the latest answer's release notes in a small scrolling box.
// Everything the service sent is shown as plain text. The buttons only signal;
// the page acts.
class AboutUpdateCard final : public QWidget {
    Q_OBJECT
public:
    static constexpr int ColumnSpacing = 20;
    static constexpr int Spacing = 12;
    static constexpr int ButtonSpacing = 12;
    static constexpr qreal SymbolSize = 16;
    static constexpr qreal RowTextSize = 15;
    static constexpr qreal DetailTextSize = 13;
    static constexpr qreal NotesTitleSize = 14;
    static constexpr qreal NotesTextSize = 13;
    static constexpr int NotesHeight = 150;
    static constexpr int NotesSpacing = 8;
    static constexpr int NotesPaddingX = 12;
    static constexpr int NotesPaddingY = 8;
    static constexpr qreal BoxCornerRadius = 8;
    static constexpr int BlockPaddingX = 12;
    static constexpr int BlockPaddingY = 8;
    // Below this width the notes go under the version column instead of beside
    // it: the two columns with their buttons do not fit side by side.
    static constexpr int SideBySideMinimumWidth = 560;

    AboutUpdateCard(UpdateManager& updates, QWidget* parent = nullptr);

    // Puts the notes under the version column (true) or beside it.
    void setStacked(bool stacked);
    bool isStacked() const { return m_stacked; }

    BorderedButton* checkButton() const { return m_checkButton; }
    BorderedButton* settingsButton() const { return m_settingsButton; }
    BorderedButton* downloadButton() const { return m_downloadButton; }
    QWidget* newVersionBlock() const { return m_newVersionBlock; }
    QLabel* lastCheckLabel() const { return m_lastCheck; }
    QLabel* latestVersionLabel() const { return m_latestVersion; }
    QLabel* releaseDateLabel() const { return m_releaseDate; }
    QLabel* fileSizeLabel() const { return m_fileSize; }
    QScrollArea* notesArea() const { return m_notesArea; }
    QLabel* notesTitleLabel() const { return m_notesTitle; }
    QLabel* notesLabel() const { return m_notes; }
    QLabel* notesPlaceholderLabel() const { return m_placeholder; }

signals:
    void checkRequested();
    void settingsRequested();
    void downloadRequested();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    QWidget* buildStatusColumn();
    QWidget* buildNewVersionBlock(QWidget* parent);
    QWidget* buildNotesColumn();
    // Tells a screen reader how a check asked for here ended.
    void announceCheckResult(bool success);
    void updateChecking();
    void updateLastCheck();
    void updateNewVersion();
    void updateNotes();
    void alignNotes();

    UpdateManager& m_updates;
    bool m_stacked = false;
    // The check button had the focus when a check began: it takes it back at the end.
    bool m_checkAsked = false; // a check started from the button runs
    QBoxLayout* m_columns = nullptr;
    BorderedButton* m_checkButton = nullptr;
    BorderedButton* m_settingsButton = nullptr;
    BorderedButton* m_downloadButton = nullptr;
    QWidget* m_newVersionBlock = nullptr;
    QLabel* m_lastCheck = nullptr;
    QLabel* m_latestVersion = nullptr;
    QLabel* m_releaseDate = nullptr;
    QLabel* m_fileSize = nullptr;
    QScrollArea* m_notesArea = nullptr;
    QLabel* m_notesTitle = nullptr;
    QLabel* m_notes = nullptr;
    QLabel* m_placeholder = nullptr;
};

} // namespace muralis
