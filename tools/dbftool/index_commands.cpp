// dbftool check and reindex.
#include <cstdio>

#include "dbengine/dbengine.h"
#include "tools/dbftool/commands.h"

int Cmd_Check(const ToolArgs& args)
{
    if (args.positional.size() != 2) return Tool_Fail("usage: dbftool check TABLE INDEX");
    DbArea* area = Tool_OpenArea(args.positional[0], {}, ToolAccess::Read);
    if (!area) return 1;
    DbIndex* index = nullptr;
    DbIndexCheck check;
    bool read = Tool_Reading(area, [&] {
        index = Ndx_OpenReadOnly(args.positional[1]);
        if (index) check = Db_CheckIndexOfTable(Db_Table(area), index);
    });
    if (!read) return Tool_Finish(area, 1);
    if (!index) {
        Tool_Fail("cannot open index " + args.positional[1]);
        return Tool_Finish(area, 1);
    }
    Ndx_Close(index);
    for (const std::string& problem : check.problems) std::printf("problem: %s\n", problem.c_str());
    if (!check.problems.empty()) {
        std::printf("%s: NOT consistent\n", args.positional[1].c_str());
        return Tool_Finish(area, 1);
    }
    std::printf("%s: consistent, %u entries for %u records, %u blocks, depth %d\n",
                args.positional[1].c_str(), check.entries, Db_RecCount(area), check.blocks,
                check.depth);
    return Tool_Finish(area, 0);
}

int Cmd_Reindex(const ToolArgs& args)
{
    if (args.positional.size() != 2)
        return Tool_Fail("usage: dbftool reindex TABLE INDEX [--expr EXPR] [--unique]");
    const std::string& indexPath = args.positional[1];
    std::string expression = args.value("--expr");
    bool unique = args.has("--unique");
    if (expression.empty()) {
        DbIndex* old = Ndx_OpenReadOnly(indexPath);
        if (!old) return Tool_Fail("cannot open index " + indexPath + " (give --expr to create it)");
        expression = Ndx_Expression(old);
        unique = unique || Ndx_Unique(old);
        Ndx_Close(old);
    }
    DbArea* area = Tool_OpenArea(args.positional[0], {});
    if (!area) return 1;
    // A bad expression is refused before the index file is touched.
    DbKeyExpression parsed;
    if (!Db_ParseKeyExpression(Db_Table(area), expression, parsed)) {
        Tool_Fail("\"" + expression + "\" makes no key of this table; " + indexPath + " is unchanged");
        return Tool_Finish(area, 1);
    }
    Db_MakeIndex(area, indexPath, expression, unique);
    if (Db_LastError() != DbError::None) return Tool_Finish(area, 1);
    DbSortReport report = Db_LastSortReport();
    char summary[512];
    std::snprintf(summary, sizeof summary, "%s: %u keys on \"%s\"%s, %u runs, %d merge passes",
                  indexPath.c_str(), report.items, expression.c_str(), unique ? " (unique)" : "",
                  report.runs, report.passes);
    return Tool_Finish(area, 0, summary);
}
