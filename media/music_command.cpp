#include "media/music_command.h"

#include "media/command_line.h"
#include "media/mml_player.h"
#include "platform/sjis.h"

namespace media {

MusicResult MmlCommand(cai::Fread& reader, bool musicOn) {
  if (reader.Split(kCommandSeparators) != 2)
    return MusicResult{false, pf::Sjis("パラメーターの数が違います\n")};
  if (!musicOn) return MusicResult{};
  MmlPlayer player;
  MmlInit(player, 2, 60, 4);
  if (MmlPlay(player, reader.Token(1)) != 0) return MusicResult{false, player.message};
  return MusicResult{};
}

}  // namespace media
