// What a screen reader needs from the window: a spoken name for every
// field, box and button, and the labels as their buddies. Nothing visible
// changes: no caption, size, place or tab stop.
#pragma once

class TForm1;

void MakeAccessible(TForm1* form);

// Menu items answer a screen reader's action at once and run their command
// right afterwards, so a command that shows a modal box never keeps the
// screen reader waiting. Installed once for the whole application.
void AnswerMenuActionsAtOnce();
