#include "selector/sel_run.h"

#include <cerrno>

#include "platform/dos.h"
#include "selector/sel_command.h"
#include "selector/sel_failure.h"

std::string SelSpawnFailureReason(int errorCode) {
  switch (errorCode) {
    case ENOENT: return SelText("パスまたはファイル名が見つからない");
    case ENOMEM: return SelText("メモリ不足");
    case EINVAL: return SelText("引数が正しくない");
    case E2BIG: return SelText("引数リストが長すぎる");
    case ENOEXEC: return SelText("exec 書式エラー");
    default: return "";
  }
}

void SelRun(Selector& s) {
  const SelCard& card = s.CurrentCard();
  const std::vector<std::string> args = SelBuildCommand(card.texts[s.Entry()], s.settings.keyLines);
  int errorCode = 0;
  const int status = dos::Spawn(args, errorCode);
  CursorOff();
  if (status < 0)
    SelRefuse(
        SelText("エラーが発生しました（") + SelSpawnFailureReason(errorCode) + SelText("）\n"),
        true);
}
