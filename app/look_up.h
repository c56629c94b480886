// Looking a name up in the built-in catalogue from the window: Ctrl+L and
// the target field's context menu open the "Look Up Position" dialog, which
// fills the six position fields. The window's design stays as it is.
#pragma once

#include <functional>
#include <optional>

#include "look_up_line.h"
#include "window_parts.h"

class QLineEdit;
class QWidget;

// Called once from the window's constructor. `owner` is the window the
// dialog opens over, `target` the target field, whose text the dialog starts
// with and whose context menu lists the command. `site`, asked each time
// the dialog opens, gives the remembered site for the line's "tonight".
// Builds nothing of the catalogue: the dialog's names are made when it
// first opens.
void InstallLookUp(QWidget* owner, QLineEdit* target,
                   std::function<void(const PositionTexts&)> fill,
                   std::function<std::optional<RememberedSite>()> site = {});

// Whether the dialog's completer names have been built yet.
bool LookUpNamesBuilt();
