// Files written beside their names and renamed into place, when a name is one of several.
#include <cstring>

#include "db_test_support.h"
#include "dbengine/table_sharing.h"

namespace {

using FileReplaceTest = DbTest;

// A first start (table and index created as a pair) whose index name is a hard link to a file
// of another folder: that file is never replaced or parted from the name; the table is made
// and stays whole, and a later start refuses the index the same way.
TEST_F(FileReplaceTest, AFirstStartLeavesAHardLinkedIndexAsItIs) {
  WriteFileBytes(Path("kept.ndx"), std::vector<uint8_t>(1024, 0x5A));
  std::filesystem::create_hard_link(Path("kept.ndx"), Path("g.ndx"));
  for (int start = 0; start < 2; ++start) {
    errors_.Clear();
    DbArea* area = DbCreatePair(Path("g.dbf"), GradeSchema().data(),
        static_cast<int>(GradeSchema().size()), Path("g.ndx"), "name+id+date+stime", false);
    EXPECT_EQ(area, nullptr) << "start " << start;
    std::vector<std::string> messages;  // each error as a program would tell it
    for (const DbFailure& failure : errors_.Failures())
      messages.push_back(std::string(DbErrorName(failure.code)) + " " + failure.detail);
    ASSERT_FALSE(messages.empty()) << "start " << start;
    EXPECT_EQ(
        messages.front(), "DBE_WRITE " + Path("g.ndx") +
                              ": it has other names (hard links); a new copy "
                              "under this name would part it from them, so it was left as it is");
    EXPECT_EQ(ReadFileBytes(Path("kept.ndx")), std::vector<uint8_t>(1024, 0x5A))
        << "start " << start;
    EXPECT_TRUE(std::filesystem::equivalent(Path("kept.ndx"), Path("g.ndx"))) << "start " << start;
  }
  DbArea* table = DbUse(Path("g.dbf"));
  ASSERT_NE(table, nullptr) << "the table itself was made whole";
  EXPECT_EQ(DbRecCount(table), 0u);
}

}  // namespace
