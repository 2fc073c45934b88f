// The music command of a problem file: "%m MELODY" (the melody holds no blank).
//
// The lesson hands over its line reader holding the command line (as ReadLine or SetLine left
// it) and the 音楽 setting. The parameter count is checked even when music is off; with music on
// the melody is played from the starting state (octave 2, tempo 60, length 4).
#pragma once
#include <string>

#include "textfile/fread.h"

namespace media {

struct MusicResult {
  bool ok = true;
  std::string error;  // Shift-JIS data-error text when !ok
};

MusicResult MmlCommand(cai::Fread& reader, bool musicOn);

}  // namespace media
