// The desktop services with Qt message boxes and the xdg-open opener.
#pragma once

#include "shell/services.h"

class QtDesktopServices : public nocturo::DesktopServices {
 public:
  // When nothing could open the text, the user gets it on the clipboard and
  // a box that says why.
  nocturo::OpenResult Open(const std::string& text) override;
  void ShowDataError(const std::string& message) override;
  void ShowErrorReport(const std::string& message) override;
};
