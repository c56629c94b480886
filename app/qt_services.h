// The desktop services with Qt message boxes and the xdg-open opener.
#pragma once

#include <functional>

#include "shell/services.h"

class QWidget;

class QtDesktopServices : public nocturo::DesktopServices {
 public:
  // `owner` gives the window the boxes stand over at the moment they show
  // (none while there is no window).
  explicit QtDesktopServices(std::function<QWidget*()> owner) : owner_(std::move(owner)) {}

  // When nothing could open the text, the user gets it on the clipboard and
  // a box that says why.
  nocturo::OpenResult Open(const std::string& text) override;
  void ShowDataError(const std::string& message) override;
  void ShowErrorReport(const std::string& message) override;

 private:
  void ShowErrorBox(const char* caption, const std::string& text);
  std::function<QWidget*()> owner_;
};
