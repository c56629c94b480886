// Desktop services that only remember what they were asked: for tests,
// benchmarks and the build step that computes the guide's examples.
#pragma once

#include <string>
#include <vector>

#include "shell/services.h"

namespace nocturo {

class RecordingServices : public DesktopServices {
 public:
  std::vector<std::string> opened, data_errors, reports;  // reports end with a full stop
  OpenResult Open(const std::string& text) override {
    opened.push_back(text);
    return {};
  }
  void ShowDataError(const std::string& message) override { data_errors.push_back(message); }
  void ShowErrorReport(const std::string& message) override {
    reports.push_back(ErrorReportText(message));
  }
  // What the last run produced: the address, or else the message.
  std::string Last() const {
    if (!opened.empty()) return opened.back();
    return data_errors.empty() ? std::string() : data_errors.back();
  }
};

}  // namespace nocturo
