// "Copy Address": Run's checks and composition, with the address put on the
// clipboard instead of being opened. Ctrl+Shift+C, and an item in the context
// menus of "&Run" and of the main screen.
#pragma once

#include <functional>

#include "window_parts.h"

class QAbstractButton;
class QWidget;

// The caption of the command and of its context-menu item.
inline constexpr const char kCopyAddressCaption[] = "Copy Address";
// What the tip at "&Run" says after a copy, and for how long.
inline constexpr const char kCopiedTip[] = "Address copied to the clipboard";
inline constexpr int kCopiedTipMilliseconds = 2000;

// Called once, from the window's constructor. `run` is "&Run", `screen` the
// main screen, `run_with` Run with the address handed on.
void InstallCopyAddress(QAbstractButton* run, QWidget* screen,
                        std::function<void(AddressUse)> run_with);
