// The box for a text that nothing on this desktop could open: it says why,
// shows the text for copying, and has already put it on the clipboard.
#pragma once

#include <string>

#include "shell/services.h"

class QWidget;

// Puts `text` on the clipboard, then shows the modal box over `owner`.
void ShowOpenFailure(const nocturo::OpenResult& result, const std::string& text, QWidget* owner);
