/*
 * Starts the current entry's command as a child process: Sel_BuildCommand makes the argument
 * vector, dos::Spawn runs it, and a failed start is thrown with its reason.
 */
#include "selector/sel_run.h"

#include <cerrno>

#include "platform/dos.h"
#include "selector/sel_command.h"
#include "selector/sel_failure.h"

std::string Sel_SpawnFailureReason(int errorCode) {
  switch (errorCode) {
    case ENOENT: return Sel_Text("パスまたはファイル名が見つからない");
    case ENOMEM: return Sel_Text("メモリ不足");
    case EINVAL: return Sel_Text("引数が正しくない");
    case E2BIG: return Sel_Text("引数リストが長すぎる");
    case ENOEXEC: return Sel_Text("exec 書式エラー");
    default: return "";
  }
}

void Sel_Run(Selector& s) {
  const SelCard& card = s.CurrentCard();
  const std::vector<std::string> args =
      Sel_BuildCommand(card.texts[s.Entry()], s.settings.keyLines);
  int errorCode = 0;
  const int status = dos::Spawn(args, errorCode);
  Cursor_Off();
  // Only a negative status counts as a failed start; any other value is ignored.
  if (status < 0)
    Sel_Refuse(Sel_Text("エラーが発生しました（") + Sel_SpawnFailureReason(errorCode) +
                   Sel_Text("）\n"),
               true);
}
