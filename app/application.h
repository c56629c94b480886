#pragma once

#include <QApplication>
#include <QIcon>

// No exception may cross the event loop: one that escapes a handler becomes
// the general error report, and the application goes on.
class NocturoApplication : public QApplication {
 public:
  NocturoApplication(int& argc, char** argv);
  bool notify(QObject* receiver, QEvent* event) override;
};

// The classic look the design was drawn for: group box captions on the frame.
void ApplyApplicationLook();

// The window's icon, from the pixels the build stored (no image decoder).
QIcon ApplicationIcon();

// Chooses the platform before Qt starts. False (with the reason printed)
// when there is no display to open the window on.
bool PrepareDisplay();
