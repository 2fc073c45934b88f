// The selector's state for one run: its settings, the group and set cards, where each menu
// stands, and what start-up saved of the system so that the exit can put it back.
#pragma once
#include "selector/sel_cards.h"
#include "selector/sel_settings.h"
#include "uilib/crt.h"
#include "uilib/function_keys.h"
#include "uilib/mwindow.h"
#include "uilib/screen_primitives.h"

struct Selector {
  SelSettings settings;
  SelCardTable groups;
  SelCardTable sets;

  // 1 while the group menu is on the screen, 0 while a set menu is.
  bool groupsShown = false;
  int groupBox = 0, groupEntry = 0;  // box 0..4, entry 0-based
  int setBox = 0, setEntry = 0;

  Crt crt;
  Mwindow quitDialog;
  FkeyDefs fkeys;
  BreakVectors breakVectors;

  // The table, box and entry of the menu on the screen.
  const SelCardTable& ShownTable() const { return groupsShown ? groups : sets; }
  int& Box() { return groupsShown ? groupBox : setBox; }
  int& Entry() { return groupsShown ? groupEntry : setEntry; }
  int Box() const { return groupsShown ? groupBox : setBox; }
  int Entry() const { return groupsShown ? groupEntry : setEntry; }
  const SelCard& CurrentCard() const { return ShownTable().cards[Box()]; }
};
