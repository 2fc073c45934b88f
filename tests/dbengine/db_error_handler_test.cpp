// The drill program's database error handler: its message table, the quiet return for a
// missing file, and the report and exit status 1 for every other code.
#include <fstream>

#include "db_test_support.h"
#include "drill/db_error_handler.h"

namespace {

std::string Bytes(std::initializer_list<int> values) {
  std::string text;
  for (int v : values) text += static_cast<char>(v);
  return text;
}

// The texts in Shift-JIS as the program must show them.
const std::string kBofEof = Bytes({0x82, 0x61, 0x82, 0x6e, 0x82, 0x65, 0x82, 0xdc, 0x82, 0xbd, 0x82,
    0xcd, 0x82, 0x64, 0x82, 0x6e, 0x82, 0x65});
const std::string kNoMemory = Bytes({0x83, 0x81, 0x83, 0x82, 0x83, 0x8a, 0x95, 0x73, 0x91, 0xab});
const std::string kCannotCreate = Bytes({0x83, 0x74, 0x83, 0x40, 0x83, 0x43, 0x83, 0x8b, 0x83, 0x49,
    0x81, 0x5b, 0x83, 0x76, 0x83, 0x93, 0x83, 0x47, 0x83, 0x89, 0x81, 0x5b, 0x20});
// "ファイルがロックされている"
const std::string kLocked = Bytes({0x83, 0x74, 0x83, 0x40, 0x83, 0x43, 0x83, 0x8b, 0x82, 0xaa, 0x83,
    0x8d, 0x83, 0x62, 0x83, 0x4e, 0x82, 0xb3, 0x82, 0xea, 0x82, 0xc4, 0x82, 0xa2, 0x82, 0xe9});
const std::string kHeading = Bytes({0x83, 0x66, 0x81, 0x5b, 0x83, 0x5e, 0x83, 0x78, 0x81, 0x5b,
    0x83, 0x58, 0x82, 0xc5, 0x83, 0x47, 0x83, 0x89, 0x81, 0x5b, 0x82, 0xaa, 0x94, 0xad, 0x90, 0xb6,
    0x82, 0xb5, 0x82, 0xdc, 0x82, 0xb5, 0x82, 0xbd});
const std::string kLabel = Bytes({0x83, 0x47, 0x83, 0x89, 0x81, 0x5b, 0x83, 0x81, 0x83, 0x62, 0x83,
    0x5a, 0x81, 0x5b, 0x83, 0x57, 0x20, 0x81, 0x46, 0x20});

using DbErrorHandlerTest = DbTest;

TEST_F(DbErrorHandlerTest, MessageTableInShiftJis) {
  EXPECT_EQ(CaiDbErrorMessage(DbError::kNoMemory), kNoMemory);
  EXPECT_EQ(CaiDbErrorMessage(DbError::kCreate), kCannotCreate);
  EXPECT_EQ(CaiDbErrorMessage(DbError::kBofEof), kBofEof);
  EXPECT_EQ(CaiDbErrorMessage(DbError::kLocked), kLocked);
  for (int number : {0, 15, -1, 999})
    EXPECT_EQ(CaiDbErrorMessage(static_cast<DbError>(number)), "??????????") << number;
  // Every code has a message of its own, all of it double-byte text but for DBE_CREATE's blank.
  for (int number = 1; number <= DbErrorNumber(DbError::kLocked); ++number) {
    const DbError code = static_cast<DbError>(number);
    const std::string& message = CaiDbErrorMessage(code);
    EXPECT_FALSE(message.empty()) << number;
    EXPECT_EQ(message.size() % 2, code == DbError::kCreate ? 1u : 0u) << number;
    for (int other = 1; other < number; ++other)
      EXPECT_NE(message, CaiDbErrorMessage(static_cast<DbError>(other)));
  }
  EXPECT_EQ(CaiDbErrorReport(DbError::kBofEof), "\n" + kHeading + "\n" + kLabel + kBofEof + "\n");
}

TEST_F(DbErrorHandlerTest, MissingFileReturnsQuietly) {
  bool called = false;
  CaiDbErrorActions actions{
      [&] { called = true; }, [&](const std::string&) { called = true; }, [&] { called = true; }};
  CaiHandleDbError(DbError::kNoFile, actions);
  EXPECT_FALSE(called);
}

// Runs the handler in a child process whose actions log to a file; the parent reads it.
class HandlerDeathTest : public DbTest {
 protected:
  CaiDbErrorActions LoggingActions() {
    std::string log = Path("log");
    auto append = [log](const std::string& text) {
      std::ofstream(log, std::ios::app | std::ios::binary) << text;
    };
    return {[append] { append("[cleanup]"); }, [append](const std::string& text) { append(text); },
        [append] { append("[key]"); }};
  }
  std::string Log() {
    std::vector<uint8_t> bytes = ReadFileBytes(Path("log"));
    return std::string(bytes.begin(), bytes.end());
  }
};

TEST_F(HandlerDeathTest, EveryOtherCodeCleansUpReportsWaitsAndExitsWithOne) {
  GTEST_FLAG_SET(death_test_style, "fast");
  for (int number : {1, 2, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 77}) {
    const DbError code = static_cast<DbError>(number);
    std::filesystem::remove(Path("log"));
    EXPECT_EXIT(CaiHandleDbError(code, LoggingActions()), ::testing::ExitedWithCode(1), "")
        << number;
    EXPECT_EQ(Log(), "[cleanup]" + CaiDbErrorReport(code) + "[key]") << number;
  }
}

// The engine's failures come back to the caller, which hands them to the handler at its edge:
// the missing file passes quietly, the get at EOF ends the program.
TEST_F(HandlerDeathTest, GetAtEofComesBackOutOfTheEngineAndItsReportEndsTheProgram) {
  GTEST_FLAG_SET(death_test_style, "fast");
  CaiDbErrorActions actions = LoggingActions();
  actions.exitCleanup = [inner = actions.exitCleanup] {
    DbCloseAll();
    inner();
  };
  auto run = [&] {
    DbErrorScope recorded;
    EXPECT_EQ(DbUse(Path("SEITODB.DBF")), nullptr);
    DbArea* area = CreateGradeDatabase(Path("SEITODB.DBF"), Path("SEITODB.NDX"));
    std::vector<uint8_t> buffer(kGradeDataLength);
    DbGet(area, buffer.data());  // returns: nothing ends the program inside the engine
    const std::vector<DbFailure> failures = recorded.Take();
    if (failures.size() != 2 || failures[0].code != DbError::kNoFile) std::exit(2);
    for (const DbFailure& failure : failures) CaiHandleDbError(failure.code, actions);
    std::exit(0);  // not reached
  };
  EXPECT_EXIT(run(), ::testing::ExitedWithCode(1), "");
  EXPECT_EQ(Log(), "[cleanup]" + CaiDbErrorReport(DbError::kBofEof) + "[key]");
  EXPECT_NE(Log().find(kBofEof), std::string::npos);
  // The clean-up closed the database properly: both files are whole.
  EXPECT_EQ(FileSize(Path("SEITODB.DBF")), 226u);
  EXPECT_EQ(FileSize(Path("SEITODB.NDX")), 1024u);
}

}  // namespace
