/*
 * Plays the melody of a music command line with a fresh player for each call.
 */
#include "media/music_command.h"

#include "media/command_line.h"
#include "media/mml_player.h"
#include "platform/sjis.h"

namespace media {

MusicResult Mml_Command(cai::Fread& reader, bool musicOn) {
  // The count is checked before musicOn, so a malformed command fails even with music off.
  if (reader.Split(kCommandSeparators) != 2)
    return MusicResult{false, pf::Sjis("パラメーターの数が違います\n")};
  if (!musicOn) return MusicResult{};
  MmlPlayer player;
  Mml_Init(player, 2, 60, 4);
  if (Mml_Play(player, reader.Token(1)) != 0) return MusicResult{false, player.message};
  return MusicResult{};
}

}  // namespace media
