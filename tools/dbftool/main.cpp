// dbftool: a command-line tool for teachers and for checking grade tables (.DBF) and their
// indexes (.NDX), built on the engine's own operations. Exit status 0 on success, 1 with a
// message otherwise.
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "platform/program_info.h"
#include "tools/dbftool/commands.h"

namespace {

const char kHelp[] =
    "usage: dbftool COMMAND ARGUMENTS\n"
    "\n"
    "  info TABLE [--index INDEX]...       header, fields (and index headers)\n"
    "  dump TABLE [--index INDEX] [--csv]  records in record or index order, text as UTF-8;\n"
    "                                      --csv writes a header row and one row per record,\n"
    "                                      the last column _deleted holding * for a record\n"
    "                                      marked deleted. A character of the machine's own\n"
    "                                      rows (85 40-86 FC) is followed by an invisible\n"
    "                                      U+FE00 (U+FE01 in the full-width row) so that\n"
    "                                      append writes the same bytes back\n"
    "  check TABLE INDEX                   every record's key found once, in key order, with\n"
    "                                      the right record number, and the tree sound\n"
    "  reindex TABLE INDEX [--expr EXPR] [--unique]\n"
    "                                      rebuild the index (expression: the index's own);\n"
    "                                      an expression that makes no key is refused before\n"
    "                                      any file is touched\n"
    "  append TABLE [--index INDEX]... [--header] [--zero-end] < CSV\n"
    "                                      append UTF-8 CSV rows (fields in table order),\n"
    "                                      keeping every named index up to date; --header\n"
    "                                      skips a first row of names; --zero-end ends each\n"
    "                                      character field with a zero byte, as the drill\n"
    "                                      program stores text. Every row is checked first\n"
    "                                      (values, Shift-JIS, keys of unique indexes); then\n"
    "                                      all rows go in, or none and the row that stops\n"
    "                                      them is named\n"
    "  remove TABLE INDEX PREFIX [--index INDEX]... [--dry-run]\n"
    "                                      remove every record whose key in INDEX starts\n"
    "                                      with PREFIX, keeping every named index up to date\n"
    "  remove TABLE --student NAME [--index INDEX]... [--dry-run]\n"
    "                                      remove exactly the records whose name field is\n"
    "                                      NAME (found through an index that begins with the\n"
    "                                      name); give every other index with --index;\n"
    "                                      --dry-run lists what would go and changes nothing.\n"
    "                                      Both forms also keep the index named as the table\n"
    "                                      (SEITODB.NDX beside SEITODB.DBF) up to date; with\n"
    "                                      --student and no index at all they refuse\n"
    "  pack TABLE [--index INDEX]...       drop records marked deleted, rebuild the indexes\n"
    "\n"
    "pack and reindex write a new file and rename it over the old one; a file that has other\n"
    "names (hard links) is left as it is and the command fails, so that the names never part.\n"
    "\n"
    "Every command accepts --wait SECONDS: how long to wait while another program (a drill\n"
    "program, another dbftool) holds the table; past it the command fails with exit status\n"
    "1. Without it the command waits as long as it takes. info, dump and check only read\n"
    "(they work on read-only files); every command reports on standard error what it found\n"
    "to repair (a write cut short, an index that does not match its table).\n"
    "\n"
    "Text in the tables is Shift-JIS; the tool reads and writes UTF-8.\n";

struct Command {
  const char* name;
  std::vector<std::string> withValue;
  std::vector<std::string> flags;
  std::function<int(const ToolArgs&)> run;
};

const std::vector<Command>& Commands() {
  static const std::vector<Command> list = {
      {"info", {"--index"}, {}, CmdInfo},
      {"dump", {"--index"}, {"--csv"}, CmdDump},
      {"check", {}, {}, CmdCheck},
      {"reindex", {"--expr"}, {"--unique"}, CmdReindex},
      {"append", {"--index"}, {"--header", "--zero-end"}, CmdAppend},
      {"remove", {"--index", "--student"}, {"--dry-run"}, CmdRemove},
      {"pack", {"--index"}, {}, CmdPack},
  };
  return list;
}

// --wait SECONDS: how long to wait for another program's lock on the table (default: for
// as long as it takes). A notice on standard error says when a wait has begun.
bool SetLockWait(const ToolArgs& args, std::string& error) {
  if (!args.All("--wait").empty()) {
    const std::string text = args.Value("--wait");
    char* end = nullptr;
    double seconds = std::strtod(text.c_str(), &end);
    if (text.empty() || *end != '\0' || !(seconds >= 0) || seconds > 1e6) {
      error = "--wait needs a number of seconds, not \"" + text + "\"";
      return false;
    }
    DbSetLockWait(seconds);
  }
  DbSetLockWaitNotice([](bool waiting) {
    if (!waiting) return;
    ToolReportEngineErrors();
    std::fputs("dbftool: waiting for another program to finish with the table...\n", stderr);
  });
  return true;
}

}  // namespace

int main(int argc, char** argv) {
  pf::AnswerInfoOption(argc, argv, {"dbftool", kHelp});
  if (argc < 2 || std::strcmp(argv[1], "--help") == 0 || std::strcmp(argv[1], "-h") == 0) {
    std::fputs(kHelp, argc < 2 ? stderr : stdout);
    return argc < 2 ? 1 : 0;
  }
  for (const Command& command : Commands()) {
    if (command.name != std::string(argv[1])) continue;
    ToolArgs args;
    std::string error;
    std::vector<std::string> withValue = command.withValue;
    withValue.push_back("--wait");
    if (!ToolParseArgs(argc, argv, 2, withValue, command.flags, args, error))
      return ToolFail(error);
    if (!SetLockWait(args, error)) return ToolFail(error);
    ToolReportEngineErrors();  // nothing yet: from here on the engine's errors are recorded
    const int status = command.run(args);
    ToolReportEngineErrors();  // what a command left unreported
    return status;
  }
  return ToolFail(std::string("unknown command ") + argv[1] + " (see dbftool --help)");
}
