// The desktop services the window and its features use, and the general
// error report.
#pragma once

namespace nocturo {
class DesktopServices;
}

// Qt's boxes and the desktop's opener, unless a test has put a recorder here.
nocturo::DesktopServices& AppServices();
void SetAppServices(nocturo::DesktopServices* services);

// The general error report for a failure that escaped a command.
void ReportFailure(const char* message);
