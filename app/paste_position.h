// Pasting a position copied from a page: pasted into the target name or any
// of the six position fields, a text that holds a whole position fills all
// six; "Paste Position" (Ctrl+Shift+V, the main screen's context menu) does
// it from anywhere. A plain number pasted into one field still just pastes.
#pragma once

#include <QString>
#include <array>
#include <functional>
#include <string>
#include <vector>

class QAction;
class QLineEdit;
class QMenu;
class QWidget;

struct PastePositionParts {
  QWidget* window = nullptr;       // the shortcut works anywhere in it
  QWidget* main_screen = nullptr;  // its context menu lists the command
  std::vector<QLineEdit*> fields;  // the target name and the six position fields
  std::function<void(const std::array<std::string, 6>&)> fill;
  // Says why a text is no position; nothing is changed.
  std::function<void(const QString& problem)> refuse;
};

// What pasting `text` does: fills the six fields and returns true; or, for
// a text meant as a position (or always, when `always_say`), refuses it and
// returns true; otherwise returns false and the text is pasted as it is.
bool PastePosition(const PastePositionParts& parts, const QString& text, bool always_say);

QAction* InstallPastePosition(const PastePositionParts& parts);

// The "Paste" item of a line edit's standard context menu, or nullptr.
QAction* StandardPasteAction(const QMenu* menu);

// The refusal as a box over `window`, as the Data Error box stands.
void ShowPasteProblem(QWidget* window, const QString& problem);
