// dbftool check and reindex.
#include <cstdio>

#include "dbengine/dbengine.h"
#include "tools/dbftool/commands.h"

int CmdCheck(const ToolArgs& args) {
  if (args.positional.size() != 2) return ToolFail("usage: dbftool check TABLE INDEX");
  DbArea* area = ToolOpenArea(args.positional[0], {}, ToolAccess::kRead);
  if (!area) return 1;
  DbIndex* index = nullptr;
  DbIndexCheck check;
  bool read = ToolReading(area, [&] {
    index = NdxOpenReadOnly(args.positional[1]);
    if (index) check = DbCheckIndexOfTable(DbTableOf(area), index);
  });
  if (!read) return ToolFinish(area, 1);
  if (!index) {
    ToolFail("cannot open index " + args.positional[1]);
    return ToolFinish(area, 1);
  }
  NdxClose(index);
  for (const std::string& problem : check.problems) std::printf("problem: %s\n", problem.c_str());
  if (!check.problems.empty()) {
    std::printf("%s: NOT consistent\n", args.positional[1].c_str());
    return ToolFinish(area, 1);
  }
  std::printf("%s: consistent, %u entries for %u records, %u blocks, depth %d\n",
      args.positional[1].c_str(), check.entries, DbRecCount(area), check.blocks, check.depth);
  return ToolFinish(area, 0);
}

int CmdReindex(const ToolArgs& args) {
  if (args.positional.size() != 2)
    return ToolFail("usage: dbftool reindex TABLE INDEX [--expr EXPR] [--unique]");
  const std::string& indexPath = args.positional[1];
  std::string expression = args.Value("--expr");
  bool unique = args.Has("--unique");
  if (expression.empty()) {
    DbIndex* old = NdxOpenReadOnly(indexPath);
    if (!old) return ToolFail("cannot open index " + indexPath + " (give --expr to create it)");
    expression = NdxExpression(old);
    unique = unique || NdxUnique(old);
    NdxClose(old);
  }
  DbArea* area = ToolOpenArea(args.positional[0], {});
  if (!area) return 1;
  // A bad expression is refused before the index file is touched.
  DbKeyExpression parsed;
  if (!DbParseKeyExpression(DbTableOf(area), expression, parsed)) {
    ToolFail("\"" + expression + "\" makes no key of this table; " + indexPath + " is unchanged");
    return ToolFinish(area, 1);
  }
  DbMakeIndex(area, indexPath, expression, unique);
  if (DbLastError() != DbError::kNone) return ToolFinish(area, 1);
  DbSortReport report = DbLastSortReport();
  char summary[512];
  std::snprintf(summary, sizeof summary, "%s: %u keys on \"%s\"%s, %u runs, %d merge passes",
      indexPath.c_str(), report.items, expression.c_str(), unique ? " (unique)" : "", report.runs,
      report.passes);
  return ToolFinish(area, 0, summary);
}
