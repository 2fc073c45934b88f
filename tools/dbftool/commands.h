// The commands of dbftool. Each returns the exit status: 0 on success, 1 after a message.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "dbengine/dbengine.h"
#include "tools/dbftool/options.h"

int CmdInfo(const ToolArgs& args);
int CmdDump(const ToolArgs& args);
int CmdCheck(const ToolArgs& args);
int CmdReindex(const ToolArgs& args);
int CmdAppend(const ToolArgs& args);
int CmdRemove(const ToolArgs& args);
int CmdPack(const ToolArgs& args);

// A field's text for showing: up to its first zero byte, trailing blanks dropped, as UTF-8.
std::string ToolFieldText(const DbTable* table, const DbField& field);
// How a command uses the files: info, dump and check only read them (and work on read-only
// files and media); the others change them.
enum class ToolAccess { kRead, kWrite };
// Opens a table as a work area with the given indexes (the first one controlling), reporting
// on standard error what the engine repaired on the way. None, after a message, when any of
// them cannot be opened.
DbArea* ToolOpenArea(const std::string& table, const std::vector<std::string>& indexes,
    ToolAccess access = ToolAccess::kWrite);
// Runs `read` under a shared lock of the area, so that no program writes meanwhile; false
// (after the engine's message) when the lock was not had.
bool ToolReading(DbArea* area, const std::function<void()>& read);
// Reports on standard error what the engine repaired since the last report.
void ToolReportRepairs(const DbArea* area);
// Closes everything and turns any engine error seen on the way into exit status 1. The
// summary line is printed only when everything was written (status 0, no engine error).
int ToolFinish(DbArea* area, int status, const std::string& summary = "");
// A field by name, found without regard to case (dBASE writes names in upper case).
const DbField* ToolFindField(const DbTable* table, const std::string& name);
// One record as dump shows it: "recno * | field | ...".
void ToolPrintRecord(DbTable* table, uint32_t recno);
