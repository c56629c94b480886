// Window tests start from a fresh window with no settings file, and the
// desktop replaced by a recorder that opens nothing.
#pragma once

#include <gtest/gtest.h>

#include <QTest>

#include <cstdio>
#include <string>
#include <sys/stat.h>

#include "form_settings.h"
#include "shell/recording_services.h"
#include "unit1.h"

// The screens shown, by name; a screen never opened is not built just to ask.
inline std::string ShownScreens() {
  const FilterScreenParts* filters = Form1->BuiltFilterScreen();
  const AboutScreenParts* about = Form1->BuiltAboutScreen();
  return std::string(Form1->Panel1->isVisible() ? "main" : "") +
         (filters && filters->filterPanel->isVisible() ? "filter" : "") +
         (about && about->Panel2->isVisible() ? "about" : "");
}

class WindowFixture : public ::testing::Test {
 protected:
  void SetUp() override {
    std::remove(SettingsPath().c_str());
    SetAppServices(&services_);
  }
  // Shows the window and waits until it has the keyboard.
  void Start() {
    new TForm1;
    Form1->show();
    Form1->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(Form1));
  }
  void TearDown() override {
    delete Form1;
    Form1 = nullptr;
    SetAppServices(nullptr);
    chmod(SettingsPath().c_str(), 0644);  // a test may have made it unwritable
    std::remove(SettingsPath().c_str());
  }

  nocturo::RecordingServices services_;
};

// The same, with the window shown before each test.
class StartedWindow : public WindowFixture {
 protected:
  void SetUp() override {
    WindowFixture::SetUp();
    Start();
  }
};
