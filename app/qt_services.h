// The desktop services with Qt message boxes and the xdg-open opener.
#pragma once

#include "shell/services.h"

class QtDesktopServices : public nocturo::DesktopServices {
 public:
  void Open(const std::string& text) override;
  void ShowDataError(const std::string& message) override;
  void ShowErrorReport(const std::string& message) override;
};
