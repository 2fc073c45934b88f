// The table file: byte layout, record access, flush and close, pack, copy, structure files.
#include <cstring>
#include <ctime>

#include "db_test_support.h"
#include "dbengine/byte_order.h"
#include "dbengine/structure_file.h"
#include "dbengine/table_file.h"

namespace {

using TableFileTest = DbTest;

DbTable* CreateGradeTable(const std::string& path)
{
    return Dbf_Create(path, GradeSchema().data(), static_cast<int>(GradeSchema().size()));
}

// Appends one record the way the work area does: raise the count, then write.
void AppendRaw(DbTable* table, const std::vector<uint8_t>& data)
{
    table->record[0] = ' ';
    std::memcpy(table->record.data() + 1, data.data(), data.size());
    Dbf_SetRecCount(table, Dbf_RecCount(table) + 1);
    Dbf_Write(table, Dbf_RecCount(table));
    table->headerDirty = true;
}

TEST_F(TableFileTest, GradeSchemaGivesTheDocumentedHeaderAndAnEmptyFileOf226Bytes)
{
    DbTable* table = CreateGradeTable(path("g.dbf"));
    ASSERT_NE(table, nullptr);
    Dbf_Close(table);
    std::vector<uint8_t> bytes = ReadFileBytes(path("g.dbf"));
    ASSERT_EQ(bytes.size(), 226u);
    EXPECT_EQ(bytes[0], 3);
    EXPECT_EQ(Le_Get32(&bytes[4]), 0u);
    EXPECT_EQ(Le_Get16(&bytes[8]), 225);
    EXPECT_EQ(Le_Get16(&bytes[10]), 165);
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
    struct Expected { const char* name; uint8_t length; };
    const Expected fields[] = {{"name", 31}, {"id", 3}, {"date", 11}, {"stime", 9}, {"etime", 9}, {"kekka", 101}};
    for (int f = 0; f < 6; ++f) {
        const uint8_t* d = &bytes[32 + 32 * f];
        EXPECT_EQ(std::string(reinterpret_cast<const char*>(d)), fields[f].name);
        for (size_t i = std::strlen(fields[f].name); i < 11; ++i) EXPECT_EQ(d[i], 0);
        EXPECT_EQ(d[11], 'C');
        EXPECT_EQ(d[16], fields[f].length);
        EXPECT_EQ(d[17], 0);
        for (int i : {12, 13, 14, 15, 18, 25, 31}) EXPECT_EQ(d[i], 0);
    }
    EXPECT_TRUE(errors_.codes().empty());
}

TEST_F(TableFileTest, RecordsLieAfterTheHeaderAndTheEndMarkerFollowsTheLast)
{
    DbTable* table = CreateGradeTable(path("g.dbf"));
    std::vector<uint8_t> first = GradeRecord("SATO", 1, "1996.04.01", "10:00:00");
    std::vector<uint8_t> second = GradeRecord("ITO", 2, "1996.04.02", "11:00:00");
    AppendRaw(table, first);
    AppendRaw(table, second);
    Dbf_Close(table);
    std::vector<uint8_t> bytes = ReadFileBytes(path("g.dbf"));
    ASSERT_EQ(bytes.size(), 225u + 2 * 165 + 1);
    EXPECT_EQ(Le_Get32(&bytes[4]), 2u);
    EXPECT_EQ(bytes[225], ' ');
    EXPECT_TRUE(std::equal(first.begin(), first.end(), bytes.begin() + 226));
    EXPECT_EQ(bytes[225 + 165], ' ');
    EXPECT_TRUE(std::equal(second.begin(), second.end(), bytes.begin() + 226 + 165));
    EXPECT_EQ(bytes.back(), 0x1A);
}

TEST_F(TableFileTest, ReadsOutsideTheRecordsRaiseEightAndKeepTheBuffer)
{
    DbTable* table = CreateGradeTable(path("g.dbf"));
    AppendRaw(table, GradeRecord("A", 1, "1996.04.01", "10:00:00"));
    AppendRaw(table, GradeRecord("B", 1, "1996.04.01", "10:00:00"));
    Dbf_Read(table, 1);
    std::vector<uint8_t> before = table->record;
    for (int64_t recno : {int64_t{0}, int64_t{-1}, int64_t{3}, int64_t{1} << 33}) {
        errors_.clear();
        Dbf_Read(table, recno);
        EXPECT_EQ(errors_.codes(), std::vector<DbError>{DbError::RecordNumber}) << recno;
        EXPECT_EQ(table->record, before) << recno;
        Dbf_Write(table, recno);
        EXPECT_EQ(errors_.codes(), (std::vector<DbError>{DbError::RecordNumber, DbError::RecordNumber})) << recno;
    }
    Dbf_Close(table);
}

TEST_F(TableFileTest, ARepeatedReadOfTheSameRecordDoesNotGoToTheFile)
{
    DbTable* table = CreateGradeTable(path("g.dbf"));
    AppendRaw(table, GradeRecord("A", 1, "1996.04.01", "10:00:00"));
    AppendRaw(table, GradeRecord("B", 1, "1996.04.01", "10:00:00"));
    Dbf_Flush(table);
    Dbf_Read(table, 2);
    // Change record 2 behind the engine's back: a second read must keep the cached bytes.
    std::vector<uint8_t> bytes = ReadFileBytes(path("g.dbf"));
    bytes[225 + 165 + 1] = 'Z';
    WriteFileBytes(path("g.dbf"), bytes);
    Dbf_Read(table, 2);
    EXPECT_EQ(table->record[1], 'B');
    Dbf_Read(table, 1);
    Dbf_Read(table, 2);
    EXPECT_EQ(table->record[1], 'Z');
    Dbf_Close(table);
}

TEST_F(TableFileTest, DeleteMarkRecallAndTest)
{
    DbTable* table = CreateGradeTable(path("g.dbf"));
    AppendRaw(table, GradeRecord("A", 1, "1996.04.01", "10:00:00"));
    Dbf_Delete(table, 1);
    EXPECT_TRUE(Dbf_Deleted(table, 1));
    EXPECT_EQ(ReadFileBytes(path("g.dbf"))[225], '*');  // written through at once
    Dbf_Recall(table, 1);
    EXPECT_FALSE(Dbf_Deleted(table, 1));
    EXPECT_EQ(ReadFileBytes(path("g.dbf"))[225], ' ');
    Dbf_Close(table);
}

TEST_F(TableFileTest, PackKeepsLiveRecordsInOrderInACompleteNewFile)
{
    DbTable* table = CreateGradeTable(path("g.dbf"));
    for (char c : std::string("ABCDE")) AppendRaw(table, GradeRecord(std::string(1, c), 1, "1996.04.01", "10:00:00"));
    Dbf_Delete(table, 2);
    Dbf_Delete(table, 4);
    Dbf_Pack(table);
    EXPECT_EQ(Dbf_RecCount(table), 3u);
    EXPECT_EQ(table->cachedRecord, 0u);
    // The packed file replaced the old one whole: count, records and end marker.
    EXPECT_EQ(FileSize(path("g.dbf")), 225u + 3 * 165 + 1);
    EXPECT_EQ(ReadFileBytes(path("g.dbf"))[4], 3);
    EXPECT_EQ(filesInDir(), std::vector<std::string>{"g.dbf"});
    std::string names;
    for (uint32_t r = 1; r <= 3; ++r) {
        Dbf_Read(table, r);
        names += static_cast<char>(table->record[1]);
    }
    EXPECT_EQ(names, "ACE");
    Dbf_Close(table);
    EXPECT_EQ(FileSize(path("g.dbf")), 225u + 3 * 165 + 1);
}

TEST_F(TableFileTest, PackWithoutDeletedRecordsMovesNothingAndFirstReadGoesToTheFile)
{
    DbTable* table = CreateGradeTable(path("g.dbf"));
    AppendRaw(table, GradeRecord("A", 1, "1996.04.01", "10:00:00"));
    AppendRaw(table, GradeRecord("B", 1, "1996.04.01", "10:00:00"));
    Dbf_Flush(table);
    Dbf_Read(table, 1);
    std::vector<uint8_t> before = ReadFileBytes(path("g.dbf"));
    Dbf_Pack(table);
    std::vector<uint8_t> after = ReadFileBytes(path("g.dbf"));
    EXPECT_EQ(after, before);
    // After pack the buffer is not trusted: a changed file shows through.
    after[226] = 'Q';
    WriteFileBytes(path("g.dbf"), after);
    Dbf_Read(table, 1);
    EXPECT_EQ(table->record[1], 'Q');
    Dbf_Close(table);
    EXPECT_EQ(ReadFileBytes(path("g.dbf")).back(), 0x1A);
}

TEST_F(TableFileTest, CloseAfterOnlyReadingLeavesTheDateBytes)
{
    DbTable* table = CreateGradeTable(path("g.dbf"));
    AppendRaw(table, GradeRecord("A", 1, "1996.04.01", "10:00:00"));
    Dbf_Close(table);
    std::vector<uint8_t> bytes = ReadFileBytes(path("g.dbf"));
    bytes[1] = 96;
    bytes[2] = 4;
    bytes[3] = 1;
    WriteFileBytes(path("g.dbf"), bytes);

    table = Dbf_Open(path("g.dbf"));
    ASSERT_NE(table, nullptr);
    Dbf_Read(table, 1);
    Dbf_Close(table);
    EXPECT_EQ(ReadFileBytes(path("g.dbf")), bytes);

    table = Dbf_Open(path("g.dbf"));
    Dbf_Read(table, 1);
    Dbf_Write(table, 1);
    Dbf_Close(table);
    std::vector<uint8_t> stamped = ReadFileBytes(path("g.dbf"));
    std::time_t now = std::time(nullptr);
    std::tm local{};
    localtime_r(&now, &local);
    EXPECT_EQ(stamped[1], local.tm_year);
    EXPECT_EQ(stamped[3], local.tm_mday);
}

TEST_F(TableFileTest, CopyMatchesFieldsByNameAndAlignsNumbersRight)
{
    const DbFieldSpec wide[] = {{"code", 'C', 6, 0}, {"amount", 'N', 6, 0}, {"extra", 'C', 2, 0}};
    const DbFieldSpec narrow[] = {{"amount", 'N', 3, 0}, {"code", 'C', 3, 0}, {"other", 'C', 2, 0}};
    DbTable* source = Dbf_Create(path("s.dbf"), wide, 3);
    DbTable* target = Dbf_Create(path("t.dbf"), narrow, 3);
    std::string data = "ABCDEF123456XY";
    AppendRaw(source, std::vector<uint8_t>(data.begin(), data.end()));
    source->record[0] = '*';  // a deleted source record
    Dbf_Write(source, 1);
    Dbf_Copy(source, target);
    EXPECT_EQ(Dbf_RecCount(target), 1u);
    Dbf_Read(target, 1);
    EXPECT_EQ(std::string(target->record.begin(), target->record.end()), " 456ABC  ");
    Dbf_Close(source);
    Dbf_Close(target);
    EXPECT_EQ(FileSize(path("t.dbf")), 129u + 9 + 1);
}

TEST_F(TableFileTest, FieldLookupIgnoresCaseButNotTheRestOfTheName)
{
    DbTable* table = CreateGradeTable(path("g.dbf"));
    for (const char* name : {"stime", "STIME", "sTiMe"}) {
        ASSERT_NE(Dbf_Field(table, name), nullptr) << name;
        EXPECT_EQ(Dbf_Field(table, name)->offset, 1 + 31 + 3 + 11) << name;
    }
    EXPECT_EQ(Dbf_Field(table, "stim"), nullptr);
    EXPECT_EQ(Dbf_Field(table, "stimes"), nullptr);
    EXPECT_EQ(Dbf_Field(table, "etime")->offset, 1 + 31 + 3 + 11 + 9);
    Dbf_Close(table);
}

TEST_F(TableFileTest, MissingTableRaisesThreeAndUncreatableRaisesTwo)
{
    EXPECT_EQ(Dbf_Open(path("none.dbf")), nullptr);
    EXPECT_EQ(Dbf_Create(path("no/such/dir.dbf"), GradeSchema().data(), 6), nullptr);
    EXPECT_EQ(errors_.codes(), (std::vector<DbError>{DbError::NoFile, DbError::Create}));
}

TEST_F(TableFileTest, FieldsOfNoBytesAtAllAreNotCreated)
{
    const DbFieldSpec fieldSpecs[] = {{"name", 'C', 0, 0}, {"id", 'C', 0, 0}};
    EXPECT_EQ(Dbf_Create(path("t.dbf"), fieldSpecs, 2), nullptr);
    EXPECT_EQ(Db_Create(path("a.dbf"), fieldSpecs, 2), nullptr);
    EXPECT_EQ(errors_.codes(), (std::vector<DbError>{DbError::Create, DbError::Create}));
    EXPECT_TRUE(filesInDir().empty());
}

// A structure file: FIELD_NAME C10, FIELD_TYPE C1, FIELD_LEN N3, FIELD_DEC N3.
void WriteStructureFile(const std::string& path, const std::vector<std::string>& rows,
                        bool withDecimals = true)
{
    std::vector<DbFieldSpec> fieldSpecs = {
        {"FIELD_NAME", 'C', 10, 0}, {"FIELD_TYPE", 'C', 1, 0}, {"FIELD_LEN", 'N', 3, 0}};
    if (withDecimals) fieldSpecs.push_back({"FIELD_DEC", 'N', 3, 0});
    DbTable* table = Dbf_Create(path, fieldSpecs.data(), static_cast<int>(fieldSpecs.size()));
    for (const std::string& row : rows) {
        std::string data = withDecimals ? row : row.substr(0, 14);
        AppendRaw(table, std::vector<uint8_t>(data.begin(), data.end()));
    }
    Dbf_Close(table);
}

TEST_F(TableFileTest, CreateFromStructureFileBuildsTheListedFields)
{
    WriteStructureFile(path("s.dbf"), {"name      C 31  0", "score     N  5  1", "when      D  8  0"});
    DbArea* area = Db_CreateFrom(path("new.dbf"), path("s.dbf"));
    ASSERT_NE(area, nullptr);
    DbTable* table = Db_Table(area);
    ASSERT_EQ(table->fieldCount, 3);
    EXPECT_STREQ(Db_Field(table, 1)->name, "name");
    EXPECT_EQ(Db_Field(table, 2)->type, 'N');
    EXPECT_EQ(Db_Field(table, 2)->length, 5);
    EXPECT_EQ(Db_Field(table, 2)->decimals, 1);
    EXPECT_EQ(Db_Field(table, 3)->type, 'D');
    EXPECT_EQ(Db_Field(table, 4), nullptr);
    EXPECT_EQ(Db_RecLen(area), 1 + 31 + 5 + 8);
    EXPECT_TRUE(Db_Bof(area) && Db_Eof(area));
    EXPECT_TRUE(errors_.codes().empty());
}

TEST_F(TableFileTest, UnusableStructureFilesRaiseTenAndCreateNothing)
{
    struct Case { const char* what; std::vector<std::string> rows; bool withDecimals; };
    const Case cases[] = {
        {"no FIELD_DEC", {"name      C 31  0"}, false},
        {"a field length of 0", {"name      C  0  0"}, true},
        {"a field length over 255", {"name      C300  0"}, true},
        {"an empty name", {"          C  5  0"}, true},
    };
    for (const Case& c : cases) {
        errors_.clear();
        WriteStructureFile(path("s.dbf"), c.rows, c.withDecimals);
        EXPECT_EQ(Db_CreateFrom(path("new.dbf"), path("s.dbf")), nullptr) << c.what;
        EXPECT_EQ(errors_.codes(), std::vector<DbError>{DbError::Structure}) << c.what;
        EXPECT_FALSE(std::filesystem::exists(path("new.dbf"))) << c.what;
    }
}

}  // namespace
