// The table file: byte layout, record access, flush and close, pack, copy, structure files.
#include <cstring>
#include <ctime>

#include "db_test_support.h"
#include "dbengine/byte_order.h"
#include "dbengine/structure_file.h"
#include "dbengine/table_file.h"

namespace {

using TableFileTest = DbTest;

DbTable* CreateGradeTable(const std::string& path) {
  return DbfCreate(path, GradeSchema().data(), static_cast<int>(GradeSchema().size()));
}

// Appends one record the way the work area does: raise the count, then write.
void AppendRaw(DbTable* table, const std::vector<uint8_t>& data) {
  table->record[0] = ' ';
  std::memcpy(table->record.data() + 1, data.data(), data.size());
  DbfSetRecCount(table, DbfRecCount(table) + 1);
  DbfWrite(table, DbfRecCount(table));
  table->headerDirty = true;
}

TEST_F(TableFileTest, GradeSchemaGivesTheDocumentedHeaderAndAnEmptyFileOf226Bytes) {
  DbTable* table = CreateGradeTable(Path("g.dbf"));
  ASSERT_NE(table, nullptr);
  DbfClose(table);
  std::vector<uint8_t> bytes = ReadFileBytes(Path("g.dbf"));
  ASSERT_EQ(bytes.size(), 226u);
  EXPECT_EQ(bytes[0], 3);
  EXPECT_EQ(LeGet32(&bytes[4]), 0u);
  EXPECT_EQ(LeGet16(&bytes[8]), 225);
  EXPECT_EQ(LeGet16(&bytes[10]), 165);
  for (int i = 12; i < 32; ++i) EXPECT_EQ(bytes[i], 0) << i;
  EXPECT_EQ(bytes[224], 0x0D);
  EXPECT_EQ(bytes[225], 0x1A);
  // The date of the close: year - 1900, month, day.
  std::time_t now = std::time(nullptr);
  std::tm local{};
  localtime_r(&now, &local);
  EXPECT_EQ(bytes[1], local.tm_year);
  EXPECT_EQ(bytes[2], local.tm_mon + 1);
  EXPECT_EQ(bytes[3], local.tm_mday);
  // Descriptors: name NUL-padded, type, zero reserved bytes, length, decimals, zeros.
  struct Expected {
    const char* name;
    uint8_t length;
  };
  const Expected fields[] = {
      {"name", 31}, {"id", 3}, {"date", 11}, {"stime", 9}, {"etime", 9}, {"kekka", 101}};
  for (int f = 0; f < 6; ++f) {
    const uint8_t* d = &bytes[32 + 32 * f];
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(d)), fields[f].name);
    for (size_t i = std::strlen(fields[f].name); i < 11; ++i) EXPECT_EQ(d[i], 0);
    EXPECT_EQ(d[11], 'C');
    EXPECT_EQ(d[16], fields[f].length);
    EXPECT_EQ(d[17], 0);
    for (int i : {12, 13, 14, 15, 18, 25, 31}) EXPECT_EQ(d[i], 0);
  }
  EXPECT_TRUE(errors_.Codes().empty());
}

TEST_F(TableFileTest, RecordsLieAfterTheHeaderAndTheEndMarkerFollowsTheLast) {
  DbTable* table = CreateGradeTable(Path("g.dbf"));
  std::vector<uint8_t> first = GradeRecord("SATO", 1, "1996.04.01", "10:00:00");
  std::vector<uint8_t> second = GradeRecord("ITO", 2, "1996.04.02", "11:00:00");
  AppendRaw(table, first);
  AppendRaw(table, second);
  DbfClose(table);
  std::vector<uint8_t> bytes = ReadFileBytes(Path("g.dbf"));
  ASSERT_EQ(bytes.size(), 225u + 2 * 165 + 1);
  EXPECT_EQ(LeGet32(&bytes[4]), 2u);
  EXPECT_EQ(bytes[225], ' ');
  EXPECT_TRUE(std::equal(first.begin(), first.end(), bytes.begin() + 226));
  EXPECT_EQ(bytes[225 + 165], ' ');
  EXPECT_TRUE(std::equal(second.begin(), second.end(), bytes.begin() + 226 + 165));
  EXPECT_EQ(bytes.back(), 0x1A);
}

TEST_F(TableFileTest, ReadsOutsideTheRecordsRaiseEightAndKeepTheBuffer) {
  DbTable* table = CreateGradeTable(Path("g.dbf"));
  AppendRaw(table, GradeRecord("A", 1, "1996.04.01", "10:00:00"));
  AppendRaw(table, GradeRecord("B", 1, "1996.04.01", "10:00:00"));
  DbfRead(table, 1);
  std::vector<uint8_t> before = table->record;
  for (int64_t recno : {int64_t{0}, int64_t{-1}, int64_t{3}, int64_t{1} << 33}) {
    errors_.Clear();
    DbfRead(table, recno);
    EXPECT_EQ(errors_.Codes(), std::vector<DbError>{DbError::kRecordNumber}) << recno;
    EXPECT_EQ(table->record, before) << recno;
    DbfWrite(table, recno);
    EXPECT_EQ(
        errors_.Codes(), (std::vector<DbError>{DbError::kRecordNumber, DbError::kRecordNumber}))
        << recno;
  }
  DbfClose(table);
}

TEST_F(TableFileTest, ARepeatedReadOfTheSameRecordDoesNotGoToTheFile) {
  DbTable* table = CreateGradeTable(Path("g.dbf"));
  AppendRaw(table, GradeRecord("A", 1, "1996.04.01", "10:00:00"));
  AppendRaw(table, GradeRecord("B", 1, "1996.04.01", "10:00:00"));
  DbfFlush(table);
  DbfRead(table, 2);
  // Change record 2 behind the engine's back: a second read must keep the cached bytes.
  std::vector<uint8_t> bytes = ReadFileBytes(Path("g.dbf"));
  bytes[225 + 165 + 1] = 'Z';
  WriteFileBytes(Path("g.dbf"), bytes);
  DbfRead(table, 2);
  EXPECT_EQ(table->record[1], 'B');
  DbfRead(table, 1);
  DbfRead(table, 2);
  EXPECT_EQ(table->record[1], 'Z');
  DbfClose(table);
}

TEST_F(TableFileTest, DeleteMarkRecallAndTest) {
  DbTable* table = CreateGradeTable(Path("g.dbf"));
  AppendRaw(table, GradeRecord("A", 1, "1996.04.01", "10:00:00"));
  DbfDelete(table, 1);
  EXPECT_TRUE(DbfDeleted(table, 1));
  EXPECT_EQ(ReadFileBytes(Path("g.dbf"))[225], '*');  // written through at once
  DbfRecall(table, 1);
  EXPECT_FALSE(DbfDeleted(table, 1));
  EXPECT_EQ(ReadFileBytes(Path("g.dbf"))[225], ' ');
  DbfClose(table);
}

TEST_F(TableFileTest, PackKeepsLiveRecordsInOrderInACompleteNewFile) {
  DbTable* table = CreateGradeTable(Path("g.dbf"));
  for (char c : std::string("ABCDE"))
    AppendRaw(table, GradeRecord(std::string(1, c), 1, "1996.04.01", "10:00:00"));
  DbfDelete(table, 2);
  DbfDelete(table, 4);
  DbfPack(table);
  EXPECT_EQ(DbfRecCount(table), 3u);
  EXPECT_EQ(table->cachedRecord, 0u);
  // The packed file replaced the old one whole: count, records and end marker.
  EXPECT_EQ(FileSize(Path("g.dbf")), 225u + 3 * 165 + 1);
  EXPECT_EQ(ReadFileBytes(Path("g.dbf"))[4], 3);
  EXPECT_EQ(FilesInDir(), std::vector<std::string>{"g.dbf"});
  std::string names;
  for (uint32_t r = 1; r <= 3; ++r) {
    DbfRead(table, r);
    names += static_cast<char>(table->record[1]);
  }
  EXPECT_EQ(names, "ACE");
  DbfClose(table);
  EXPECT_EQ(FileSize(Path("g.dbf")), 225u + 3 * 165 + 1);
}

TEST_F(TableFileTest, PackWithoutDeletedRecordsMovesNothingAndFirstReadGoesToTheFile) {
  DbTable* table = CreateGradeTable(Path("g.dbf"));
  AppendRaw(table, GradeRecord("A", 1, "1996.04.01", "10:00:00"));
  AppendRaw(table, GradeRecord("B", 1, "1996.04.01", "10:00:00"));
  DbfFlush(table);
  DbfRead(table, 1);
  std::vector<uint8_t> before = ReadFileBytes(Path("g.dbf"));
  DbfPack(table);
  std::vector<uint8_t> after = ReadFileBytes(Path("g.dbf"));
  EXPECT_EQ(after, before);
  // After pack the buffer is not trusted: a changed file shows through.
  after[226] = 'Q';
  WriteFileBytes(Path("g.dbf"), after);
  DbfRead(table, 1);
  EXPECT_EQ(table->record[1], 'Q');
  DbfClose(table);
  EXPECT_EQ(ReadFileBytes(Path("g.dbf")).back(), 0x1A);
}

TEST_F(TableFileTest, CloseAfterOnlyReadingLeavesTheDateBytes) {
  DbTable* table = CreateGradeTable(Path("g.dbf"));
  AppendRaw(table, GradeRecord("A", 1, "1996.04.01", "10:00:00"));
  DbfClose(table);
  std::vector<uint8_t> bytes = ReadFileBytes(Path("g.dbf"));
  bytes[1] = 96;
  bytes[2] = 4;
  bytes[3] = 1;
  WriteFileBytes(Path("g.dbf"), bytes);

  table = DbfOpen(Path("g.dbf"));
  ASSERT_NE(table, nullptr);
  DbfRead(table, 1);
  DbfClose(table);
  EXPECT_EQ(ReadFileBytes(Path("g.dbf")), bytes);

  table = DbfOpen(Path("g.dbf"));
  DbfRead(table, 1);
  DbfWrite(table, 1);
  DbfClose(table);
  std::vector<uint8_t> stamped = ReadFileBytes(Path("g.dbf"));
  std::time_t now = std::time(nullptr);
  std::tm local{};
  localtime_r(&now, &local);
  EXPECT_EQ(stamped[1], local.tm_year);
  EXPECT_EQ(stamped[3], local.tm_mday);
}

TEST_F(TableFileTest, CopyMatchesFieldsByNameAndAlignsNumbersRight) {
  const DbFieldSpec wide[] = {{"code", 'C', 6, 0}, {"amount", 'N', 6, 0}, {"extra", 'C', 2, 0}};
  const DbFieldSpec narrow[] = {{"amount", 'N', 3, 0}, {"code", 'C', 3, 0}, {"other", 'C', 2, 0}};
  DbTable* source = DbfCreate(Path("s.dbf"), wide, 3);
  DbTable* target = DbfCreate(Path("t.dbf"), narrow, 3);
  std::string data = "ABCDEF123456XY";
  AppendRaw(source, std::vector<uint8_t>(data.begin(), data.end()));
  source->record[0] = '*';  // a deleted source record
  DbfWrite(source, 1);
  DbfCopy(source, target);
  EXPECT_EQ(DbfRecCount(target), 1u);
  DbfRead(target, 1);
  EXPECT_EQ(std::string(target->record.begin(), target->record.end()), " 456ABC  ");
  DbfClose(source);
  DbfClose(target);
  EXPECT_EQ(FileSize(Path("t.dbf")), 129u + 9 + 1);
}

TEST_F(TableFileTest, FieldLookupIgnoresCaseButNotTheRestOfTheName) {
  DbTable* table = CreateGradeTable(Path("g.dbf"));
  for (const char* name : {"stime", "STIME", "sTiMe"}) {
    ASSERT_NE(DbfField(table, name), nullptr) << name;
    EXPECT_EQ(DbfField(table, name)->offset, 1 + 31 + 3 + 11) << name;
  }
  EXPECT_EQ(DbfField(table, "stim"), nullptr);
  EXPECT_EQ(DbfField(table, "stimes"), nullptr);
  EXPECT_EQ(DbfField(table, "etime")->offset, 1 + 31 + 3 + 11 + 9);
  DbfClose(table);
}

TEST_F(TableFileTest, MissingTableRaisesThreeAndUncreatableRaisesTwo) {
  EXPECT_EQ(DbfOpen(Path("none.dbf")), nullptr);
  EXPECT_EQ(DbfCreate(Path("no/such/dir.dbf"), GradeSchema().data(), 6), nullptr);
  EXPECT_EQ(errors_.Codes(), (std::vector<DbError>{DbError::kNoFile, DbError::kCreate}));
}

TEST_F(TableFileTest, FieldsOfNoBytesAtAllAreNotCreated) {
  const DbFieldSpec fieldSpecs[] = {{"name", 'C', 0, 0}, {"id", 'C', 0, 0}};
  EXPECT_EQ(DbfCreate(Path("t.dbf"), fieldSpecs, 2), nullptr);
  EXPECT_EQ(DbCreate(Path("a.dbf"), fieldSpecs, 2), nullptr);
  EXPECT_EQ(errors_.Codes(), (std::vector<DbError>{DbError::kCreate, DbError::kCreate}));
  EXPECT_TRUE(FilesInDir().empty());
}

// A structure file: FIELD_NAME C10, FIELD_TYPE C1, FIELD_LEN N3, FIELD_DEC N3.
void WriteStructureFile(
    const std::string& path, const std::vector<std::string>& rows, bool withDecimals = true) {
  std::vector<DbFieldSpec> fieldSpecs = {
      {"FIELD_NAME", 'C', 10, 0}, {"FIELD_TYPE", 'C', 1, 0}, {"FIELD_LEN", 'N', 3, 0}};
  if (withDecimals) fieldSpecs.push_back({"FIELD_DEC", 'N', 3, 0});
  DbTable* table = DbfCreate(path, fieldSpecs.data(), static_cast<int>(fieldSpecs.size()));
  for (const std::string& row : rows) {
    std::string data = withDecimals ? row : row.substr(0, 14);
    AppendRaw(table, std::vector<uint8_t>(data.begin(), data.end()));
  }
  DbfClose(table);
}

TEST_F(TableFileTest, CreateFromStructureFileBuildsTheListedFields) {
  WriteStructureFile(
      Path("s.dbf"), {"name      C 31  0", "score     N  5  1", "when      D  8  0"});
  DbArea* area = DbCreateFrom(Path("new.dbf"), Path("s.dbf"));
  ASSERT_NE(area, nullptr);
  DbTable* table = DbTableOf(area);
  ASSERT_EQ(table->fieldCount, 3);
  EXPECT_STREQ(DbFieldOf(table, 1)->name, "name");
  EXPECT_EQ(DbFieldOf(table, 2)->type, 'N');
  EXPECT_EQ(DbFieldOf(table, 2)->length, 5);
  EXPECT_EQ(DbFieldOf(table, 2)->decimals, 1);
  EXPECT_EQ(DbFieldOf(table, 3)->type, 'D');
  EXPECT_EQ(DbFieldOf(table, 4), nullptr);
  EXPECT_EQ(DbRecLen(area), 1 + 31 + 5 + 8);
  EXPECT_TRUE(DbBof(area) && DbEof(area));
  EXPECT_TRUE(errors_.Codes().empty());
}

TEST_F(TableFileTest, UnusableStructureFilesRaiseTenAndCreateNothing) {
  struct Case {
    const char* what;
    std::vector<std::string> rows;
    bool withDecimals;
  };
  const Case cases[] = {
      {"no FIELD_DEC", {"name      C 31  0"}, false},
      {"a field length of 0", {"name      C  0  0"}, true},
      {"a field length over 255", {"name      C300  0"}, true},
      {"an empty name", {"          C  5  0"}, true},
  };
  for (const Case& c : cases) {
    errors_.Clear();
    WriteStructureFile(Path("s.dbf"), c.rows, c.withDecimals);
    EXPECT_EQ(DbCreateFrom(Path("new.dbf"), Path("s.dbf")), nullptr) << c.what;
    EXPECT_EQ(errors_.Codes(), std::vector<DbError>{DbError::kStructure}) << c.what;
    EXPECT_FALSE(std::filesystem::exists(Path("new.dbf"))) << c.what;
  }
}

}  // namespace
