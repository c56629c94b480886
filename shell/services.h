// What the queries and the window need from the desktop: opening a text with
// the user's default handler and the two message boxes.
#pragma once

#include <string>

namespace nocturo {

// The caption of the input error box and the general error report.
inline constexpr const char kDataErrorCaption[] = "Data Error";
inline constexpr const char kApplicationTitle[] = "Nocturo";

class DesktopServices {
 public:
  virtual ~DesktopServices() = default;
  // Hands an address or a file path to the desktop; the result is not examined.
  virtual void Open(const std::string& text) = 0;
  // The modal "Data Error" box: one OK button, the error icon.
  virtual void ShowDataError(const std::string& message) = 0;
  // The general error report for a failure that escaped a command: caption
  // "Nocturo", the message followed by a full stop.
  virtual void ShowErrorReport(const std::string& message) = 0;
};

// The text of the general error report for a failure message.
inline std::string ErrorReportText(const std::string& message) { return message + "."; }

// Starts xdg-open with `text` as its only argument: no shell, no quoting,
// detached, never waited for and never left as a zombie.
void OpenWithDesktop(const std::string& text);

}  // namespace nocturo
