// The window's settings in orvane.ini beside the executable.
#pragma once

#include <string>

// Full path of the settings file.
std::string SettingsPath();

// Fills the four image fields, the window position and the filter boxes
// from the file; never fails.
void LoadSettings();

// Writes the seventeen keys; throws nocturo::EIniFileException at the first
// key that cannot be written.
void SaveSettings();
