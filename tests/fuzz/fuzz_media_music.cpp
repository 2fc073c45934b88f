// Fuzzes the music player: any bytes as a melody, played on the headless (virtual-time) beeper.
#include <string_view>

#include "media/mml_player.h"
#include "platform/frontend/headless.h"
#include "platform/platform.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  // A fresh platform now and then, so the beeper's timeline does not grow without end.
  static int runs = 0;
  if (runs++ % 1000 == 0) {
    if (pf::Started()) pf::Stop();
    pf::StartWith(pf::MakeHeadless(pf::StringLines(""), {}));
  }
  media::MmlPlayer player;
  media::MmlInit(player, 2, 60, 4);
  media::MmlPlay(player, std::string_view(reinterpret_cast<const char*>(data), size));
  return 0;
}
