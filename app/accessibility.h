// What a screen reader needs from the window: a spoken name for every
// field, box and button, and the labels as their buddies. Nothing visible
// changes: no caption, size, place or tab stop.
#pragma once

#include <array>

#include "window_parts.h"

class QAbstractButton;
class QLabel;

struct AccessibleParts {
  FieldWidgets fields;
  std::array<QLabel*, kFieldCount> captions{};  // the label above each field
  QAbstractButton* run = nullptr;
  QAbstractButton* clear = nullptr;
  QAbstractButton* on_top = nullptr;
};

void MakeAccessible(const AccessibleParts& parts);
// The screens hidden at start, as they are built.
void MakeFilterScreenAccessible(QAbstractButton* clear_all, QAbstractButton* done,
                                const FilterBoxList& boxes);
void MakeAboutScreenAccessible(QAbstractButton* done, QAbstractButton* home_page);

// Menu items answer a screen reader's action at once and run their command
// right afterwards, so a command that shows a modal box never keeps the
// screen reader waiting. Installed once for the whole application.
void AnswerMenuActionsAtOnce();
