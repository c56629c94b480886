// Access keys as on the original platform: a visible control's Alt+letter
// wins over the menu bar's, so "&Always On top" and "Clear &All" take Alt+A
// from "&About" while they are shown.
#pragma once

class QWidget;

// Routes Alt+letter to the one shown, enabled button of `window` whose
// caption has that access key; otherwise the menu bar keeps it. Keys never
// reach a control of a hidden screen.
void RouteAccessKeys(QWidget* window);
