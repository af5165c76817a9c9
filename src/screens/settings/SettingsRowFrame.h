#pragma once

#include <QString>

#include <functional>

class QBoxLayout;
class QObject;
class QWidget;

namespace muralis {

class ClampedText;
class SettingsManager;

// The frame of every setting row: its controls in a stack, horizontal with the
// children centred vertically or vertical with them at the leading edge, 4 apart
// from the row's top and bottom. Returns the stack, installed on `row`.
enum class RowStack { horizontal, vertical };
QBoxLayout* settingsRowFrame(QWidget* row, RowStack stack, int spacing = 12);

// Saves the settings each time the setting whose change signal is `changed`
// changes while `row` lives: never for the value present when the row is made,
// and never for an assignment of the same value.
void saveSettingsOnChange(QObject* row, SettingsManager& settings, void (SettingsManager::*changed)());

// The label that starts a row: the text at 15 medium, primary colour, at least
// `minimumWidth` wide, aligned to the leading edge; a text too long for its room
// (another language) takes a second line, then ends with an ellipsis.
ClampedText* settingsRowLabel(const QString& text, QWidget* parent, int minimumWidth = 0);

} // namespace muralis
