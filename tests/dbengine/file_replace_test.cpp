// Files written beside their names and renamed into place, when a name is one of several.
#include <cstring>

#include "db_test_support.h"
#include "dbengine/table_sharing.h"

namespace {

using FileReplaceTest = DbTest;

// A first start (table and index created as a pair) whose index name is a hard link to a file
// of another folder: that file is never replaced or parted from the name; the table is made
// and stays whole, and a later start refuses the index the same way.
TEST_F(FileReplaceTest, AFirstStartLeavesAHardLinkedIndexAsItIs)
{
    WriteFileBytes(path("kept.ndx"), std::vector<uint8_t>(1024, 0x5A));
    std::filesystem::create_hard_link(path("kept.ndx"), path("g.ndx"));
    for (int start = 0; start < 2; ++start) {
        errors_.clear();
        DbArea* area = Db_CreatePair(path("g.dbf"), GradeSchema().data(), static_cast<int>(GradeSchema().size()),
                                     path("g.ndx"), "name+id+date+stime", false);
        EXPECT_EQ(area, nullptr) << "start " << start;
        std::vector<std::string> messages;  // each error as a program would tell it
        for (const DbFailure& failure : errors_.failures())
            messages.push_back(std::string(Db_ErrorName(failure.code)) + " " + failure.detail);
        ASSERT_FALSE(messages.empty()) << "start " << start;
        EXPECT_EQ(messages.front(), "DBE_WRITE " + path("g.ndx") + ": it has other names (hard links); a new copy "
                                    "under this name would part it from them, so it was left as it is");
        EXPECT_EQ(ReadFileBytes(path("kept.ndx")), std::vector<uint8_t>(1024, 0x5A)) << "start " << start;
        EXPECT_TRUE(std::filesystem::equivalent(path("kept.ndx"), path("g.ndx"))) << "start " << start;
    }
    DbArea* table = Db_Use(path("g.dbf"));
    ASSERT_NE(table, nullptr) << "the table itself was made whole";
    EXPECT_EQ(Db_RecCount(table), 0u);
}

}  // namespace
