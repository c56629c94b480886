// "Plan Night" in the window: Ctrl+P and the main screen's context menu
// open the dialog; the object picked fills the position fields; the
// choices are saved with the window's own settings.
#pragma once

#include "window_parts.h"

// Called once from the window's constructor. Reads and builds nothing of
// the planner: that waits for the dialog's first opening.
void InstallPlanNight(const WindowParts& parts);

// Whether the dialog has been opened over `window` yet.
bool PlanNightOpened(const QWidget* window);
