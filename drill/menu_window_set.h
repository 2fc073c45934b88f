// MenuWindowSet: the sixteen menu windows of the drill program. They exist from before
// start-up; start-up gives each its line store, geometry, texts, fixed lines, frame colour and
// function-key flag, applies the configured correct and wrong messages to windows 5 and 6, and
// gives all of them the configured frame style.
#pragma once
#include <array>

#include "lesson/window_numbers.h"
#include "uilib/mwindow.h"

namespace cai {

struct CaiConfig;

class MenuWindowSet {
 public:
  Mwindow& operator[](int number) { return windows_[number - 1]; }
  const Mwindow& operator[](int number) const { return windows_[number - 1]; }

  // Start-up's configuration of all sixteen windows from the settings read so far.
  void Configure(const CaiConfig& config);

 private:
  std::array<Mwindow, kWindowCount> windows_;
};

}  // namespace cai
