// The selector's menu loops: the group menu (when group files exist) and the set menu, moved
// through with the arrow keys, Return to open a group or run a set entry, ESC to go back or to
// be asked whether to quit.
#pragma once
#include <string>

#include "selector/selector.h"

// Sets up the quit dialog (start-up).
void SelPrepareQuitDialog(Selector& s);
// Asks whether to quit; true when the user confirms.
bool SelAskQuit(Selector& s);

// The group menu when group files were loaded, else the set menu on the current directory.
// Returns when the user confirms the quit dialog.
void SelMenus(Selector& s);
void SelGroupMenu(Selector& s);
// dir: the directory of the set files, "" for the set file pattern as it stands.
void SelSetMenu(Selector& s, const std::string& dir);
