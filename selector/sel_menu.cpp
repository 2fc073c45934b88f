#include "selector/sel_menu.h"

#include "platform/console.h"
#include "selector/sel_failure.h"
#include "selector/sel_run.h"
#include "selector/sel_screen.h"
#include "uilib/key_codes.h"

namespace {

enum class MenuLevel { kTop, kBelowGroup };

int EntryCount(const Selector& s) { return s.CurrentCard().count; }

// The highlight only where there is an entry: a box without any (no file loaded in that slot)
// would otherwise show a highlighted " 1." with no name, which Return could not run.
void Redraw(Selector& s) {
  SelDrawScreen(s);
  SelDrawBoxes(s, s.Box());
  if (EntryCount(s) > 0) SelHighlight(s, true);
}

void MoveEntry(Selector& s, int step) {
  const int count = EntryCount(s);
  if (count == 0) return;
  SelHighlight(s, false);
  s.Entry() = (s.Entry() + step + count) % count;
  SelHighlight(s, true);
}

void MoveBox(Selector& s, int step) {
  s.Box() = (s.Box() + step + kSelCardSlots) % kSelCardSlots;
  SelDrawBoxes(s, s.Box());
  s.Entry() = 0;
  if (EntryCount(s) > 0) SelHighlight(s, true);
}

// Return: opens the chosen group's sets, or runs the chosen set entry. A box without entries
// has nothing to choose, so Return does nothing there.
void Choose(Selector& s) {
  if (EntryCount(s) == 0) return;
  const std::string text = s.CurrentCard().texts[s.Entry()];
  if (s.groupsShown) {
    s.groupsShown = false;
    SelSetMenu(s, text);
    s.groupsShown = true;
  } else {
    SelRun(s);
  }
  Redraw(s);
}

// True when the loop ends: ESC below a group goes back, ESC at the top asks first.
bool Escape(Selector& s, MenuLevel level) {
  if (level == MenuLevel::kBelowGroup) return true;
  return SelAskQuit(s);
}

void MenuLoop(Selector& s, MenuLevel level) {
  s.Box() = 0;
  s.Entry() = 0;
  Redraw(s);
  for (;;) {
    switch (con::Getch()) {
      case ui::kKeyDown: MoveEntry(s, +1); break;
      case ui::kKeyUp: MoveEntry(s, -1); break;
      case ui::kKeyRight: MoveBox(s, +1); break;
      case ui::kKeyLeft: MoveBox(s, -1); break;
      case ui::kKeyReturn: Choose(s); break;
      case ui::kKeyEsc:
        if (KeyEscAlone() && Escape(s, level)) return;
        break;
      default: break;  // any other byte, and the bytes after an ESC of a key sequence
    }
  }
}

}  // namespace

void SelPrepareQuitDialog(Selector& s) {
  Mwindow& w = s.quitDialog;
  w.AllocItems(30, 2);
  w.SetSize(30, 2);
  w.SetPos(0, 0);
  w.SetTitle(SelText(" 終了してもよろしいですか？").c_str());
  w.SetGuide(SelText("↑↓  CR:選択 ESC:中止").c_str());
  w.SetItem(1, SelText(" いいですよ").c_str());
  w.SetItem(2, SelText(" いやだよ").c_str());
  w.SetColor(3);
  w.FkeyOff();
}

bool SelAskQuit(Selector& s) {
  s.crt.CrtPushScrn();
  int line = 1;
  const int result = s.quitDialog.Run(line, s.settings.colour, Mwindow::kSelect);
  s.crt.CrtPopScrn();
  return result == Mwindow::kResultPicked && line == 1;
}

void SelGroupMenu(Selector& s) {
  s.groupsShown = true;
  MenuLoop(s, MenuLevel::kTop);
}

void SelSetMenu(Selector& s, const std::string& dir) {
  SelLoadSets(s.sets, dir, s.settings.setPattern);
  MenuLoop(s, s.groups.loaded == 0 ? MenuLevel::kTop : MenuLevel::kBelowGroup);
}

void SelMenus(Selector& s) {
  if (s.groups.loaded > 0) {
    SelGroupMenu(s);
  } else {
    s.groupsShown = false;
    SelSetMenu(s, "");
  }
}
