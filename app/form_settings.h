// The window's settings in orvane.ini: beside the executable when run from
// its build or a portable folder, in the user's configuration folder when
// installed (settings/place.h).
#pragma once

#include <string>

// Full path of the settings file.
std::string SettingsPath();

// Full path of the guide that Help opens.
std::string HelpDocumentPath();

// Fills the four image fields, the window position and the filter boxes
// from the file; never fails.
void LoadSettings();

// Writes the seventeen keys; throws nocturo::EIniFileException at the first
// key that cannot be written.
void SaveSettings();
