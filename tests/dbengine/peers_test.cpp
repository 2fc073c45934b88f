// Other dBASE software reads what the engine writes: python3-dbfread, python3-dbf, dbview,
// GDAL's ogrinfo, and the Perl module XBase::Index for the index. And the engine reads a
// table that python3-dbf writes. A missing peer fails the test with the package to install.
#include <cstring>
#include <sstream>

#include "db_test_support.h"
#include "dbengine/index_check.h"
#include "dbengine/table_sharing.h"

namespace {

const std::string kScripts = PEER_SCRIPT_DIR;

// One record of the peer table: UTF-8 text, its Shift-JIS bytes, and the other fields.
struct PeerRow {
  std::string utf8;
  std::string sjis;
  int course;
  double score;
  int day;
};

std::vector<PeerRow> PeerRows() {
  const PeerRow names[] = {
      {"山田　花子", "\x8e\x52\x93\x63\x81\x40\x89\xd4\x8e\x71", 0, 0, 0},
      {"ソニー表", "\x83\x5c\x83\x6a\x81\x5b\x95\x5c", 0, 0, 0},  // trail bytes 0x5C
      {"ﾃｽﾄ", "\xc3\xbd\xc4", 0, 0, 0},
      {"Smith", "Smith", 0, 0, 0},
      {"中村　大輔", "\x92\x86\x91\xba\x81\x40\x91\xe5\x95\xe3", 0, 0, 0},
  };
  std::vector<PeerRow> rows;
  for (int i = 0; i < 30; ++i) {
    PeerRow row = names[(i * 3) % 5];
    row.course = i % 4;
    row.score = (i * 37 % 1000) / 10.0 - 10;
    row.day = 1 + i % 28;
    rows.push_back(row);
  }
  return rows;
}

std::string Format(const char* pattern, double value) {
  char text[32];
  std::snprintf(text, sizeof text, pattern, value);
  return text;
}

std::string Id(int course) { return Format("%02.0f", course); }
std::string Date(int day) { return "1996.04." + Format("%02.0f", day); }
// The D field form has no dots: day 5 gives 19960405, where Date gives 1996.04.05.
std::string When(int day) { return "199604" + Format("%02.0f", day); }

class PeersTest : public DbTest {
 protected:
  // The grade fields plus a numeric and a date field, records appended through the index.
  void SetUp() override {
    DbTest::SetUp();
    std::vector<DbFieldSpec> fieldSpecs = GradeSchema();
    fieldSpecs.push_back({"score", 'N', 5, 1});
    fieldSpecs.push_back({"when", 'D', 8, 0});
    DbArea* area =
        DbCreate(Path("peer.dbf"), fieldSpecs.data(), static_cast<int>(fieldSpecs.size()));
    ASSERT_NE(area, nullptr);
    ASSERT_EQ(DbMakeIndex(area, Path("peer.ndx"), "name+id+date+stime", false), 1);
    {
      DbLock batch(area, DbLockMode::kExclusive);
      for (const PeerRow& row : PeerRows()) {
        std::vector<uint8_t> data =
            GradeRecord(row.sjis, row.course, Date(row.day), "10:00:00", "oxo");
        std::string more = Format("%5.1f", row.score) + When(row.day);
        data.insert(data.end(), more.begin(), more.end());
        DbAppend(area, data.data());
      }
    }
    DbClose(area);
    ASSERT_TRUE(errors_.Codes().empty());
  }

  static void RequirePeer(const std::string& probe, const std::string& package) {
    ASSERT_EQ(RunCommand(probe + " >/dev/null 2>&1"), 0)
        << "peer tool missing: install the Debian package " << package << " (scripts/deps.sh)";
  }

  // What every peer must read, in the canonical form of the peer scripts.
  static std::string ExpectedCanonical() {
    std::string text =
        "F name C 31 0\nF id C 3 0\nF date C 11 0\nF stime C 9 0\nF etime C 9 0\n"
        "F kekka C 101 0\nF score N 5 1\nF when D 8 0\n";
    for (const PeerRow& row : PeerRows())
      text += "R " + row.utf8 + "|" + Id(row.course) + "|" + Date(row.day) +
              "|10:00:00|10:00:00|oxo|" + Format("%.1f", row.score) + "|" + When(row.day) + "\n";
    return text;
  }

  static std::vector<std::string> Lines(const std::string& text) {
    std::vector<std::string> lines;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);) lines.push_back(line);
    return lines;
  }
};

TEST_F(PeersTest, PythonDbfreadReadsTheSameFieldsAndRecords) {
  RequirePeer("/usr/bin/python3 -c 'import dbfread'", "python3-dbfread");
  std::string output;
  ASSERT_EQ(
      RunCommand("/usr/bin/python3 " + kScripts + "/read_dbfread.py " + Path("peer.dbf"), &output),
      0)
      << output;
  EXPECT_EQ(output, ExpectedCanonical());
}

TEST_F(PeersTest, PythonDbfReadsTheSameFieldsAndRecords) {
  RequirePeer("/usr/bin/python3 -c 'import dbf'", "python3-dbf");
  std::string output;
  ASSERT_EQ(
      RunCommand(
          "/usr/bin/python3 " + kScripts + "/read_dbf.py " + Path("peer.dbf") + " 2>&1", &output),
      0)
      << output;
  EXPECT_EQ(output, ExpectedCanonical());
}

TEST_F(PeersTest, DbviewReadsTheSameFieldsAndRecords) {
  RequirePeer("command -v dbview", "dbview");
  std::string info, records;
  ASSERT_EQ(RunCommand("dbview -i -e -o " + Path("peer.dbf"), &info), 0);
  for (const char* text : {"File version  : 3", "Number of recs: 30", "Header length : 289",
           "Record length : 178", "name      \t  C\t   31\t    0", "score     \t  N\t    5\t    1",
           "when      \t  D\t    8\t    0"})
    EXPECT_NE(info.find(text), std::string::npos) << text << "\n" << info;
  EXPECT_NE(info.find("/2026") == std::string::npos ? info.find("/20") : info.find("/2026"),
      std::string::npos)
      << "the update year is stored as year - 1900\n"
      << info;
  ASSERT_EQ(RunCommand("dbview -b -t -d '|' " + Path("peer.dbf"), &records), 0);
  std::vector<std::string> lines = Lines(records);
  std::vector<PeerRow> rows = PeerRows();
  ASSERT_EQ(lines.size(), rows.size());
  for (size_t i = 0; i < rows.size(); ++i) {
    const PeerRow& row = rows[i];
    std::string expected = row.sjis + "|" + Id(row.course) + "|" + Date(row.day) +
                           "|10:00:00|10:00:00|oxo|" + Format("%.1f", row.score) + "|" +
                           When(row.day) + "|";
    EXPECT_EQ(lines[i], expected) << i;
  }
}

TEST_F(PeersTest, OgrinfoReadsTheSameFieldsAndRecords) {
  RequirePeer("command -v ogrinfo", "gdal-bin");
  std::string output;
  ASSERT_EQ(
      RunCommand(
          "ogrinfo -ro -al --config SHAPE_ENCODING CP932 " + Path("peer.dbf") + " 2>&1", &output),
      0);
  for (const char* text : {"Feature Count: 30", "name: String (31.0)", "id: String (3.0)",
           "kekka: String (101.0)", "score: Real (5.1)", "when: Date (10.0)"})
    EXPECT_NE(output.find(text), std::string::npos) << text;
  std::vector<std::string> names, scores;
  for (const std::string& line : Lines(output)) {
    if (line.rfind("  name (String) = ", 0) == 0) names.push_back(line.substr(18));
    if (line.rfind("  score (Real) = ", 0) == 0) scores.push_back(line.substr(17));
  }
  std::vector<PeerRow> rows = PeerRows();
  ASSERT_EQ(names.size(), rows.size()) << output.substr(0, 2000);
  for (size_t i = 0; i < rows.size(); ++i) {
    EXPECT_EQ(names[i], rows[i].utf8) << i;
    EXPECT_DOUBLE_EQ(std::stod(scores[i]), rows[i].score) << i;
  }
}

// Our walk of an index: record numbers and keys in hex, one line per entry.
std::string OurWalk(const std::string& table, const std::string& index) {
  DbArea* area = DbUse(table);
  EXPECT_EQ(DbSetIndex(area, index), 1);
  std::string lines;
  for (DbGoTop(area); !DbEof(area); DbSkip(area, 1)) {
    std::vector<uint8_t> data = CurrentData(area);
    char hex[3];
    std::string key;
    for (size_t i = 0; i < kGradeKeyLength; ++i) {
      std::snprintf(hex, sizeof hex, "%02x", data[i]);
      key += hex;
    }
    lines += std::to_string(DbRecNo(area)) + " " + key + "\n";
  }
  DbClose(area);
  return lines;
}

TEST_F(PeersTest, XBaseIndexWalksOurIndexesInOurOrder) {
  RequirePeer("perl -MXBase::Index -e 1", "libdbd-xbase-perl");
  // Besides the small index: one grown by 600 inserts with splits over three levels, and
  // the same keys bulk-loaded.
  DbArea* area = CreateGradeDatabase(Path("big.dbf"), Path("grown.ndx"));
  {
    DbLock batch(area, DbLockMode::kExclusive);
    for (int i = 0; i < 600; ++i)
      DbAppend(
          area, GradeRecord("S" + std::to_string(i * 7919 % 613), i % 5, "1996.04.01", "10:00:00")
                    .data());
  }
  ASSERT_EQ(DbMakeIndex(area, Path("built.ndx"), "name+id+date+stime", false), 2);
  DbClose(area);
  struct Case {
    std::string table, index;
    size_t entries;
  };
  for (const Case& c :
      {Case{Path("peer.dbf"), Path("peer.ndx"), 30}, Case{Path("big.dbf"), Path("grown.ndx"), 600},
          Case{Path("big.dbf"), Path("built.ndx"), 600}}) {
    std::string output;
    ASSERT_EQ(RunCommand("perl " + kScripts + "/walk_ndx.pl " + c.index + " 2>&1", &output), 0)
        << output;
    std::string expected = OurWalk(c.table, c.index);
    EXPECT_EQ(Lines(expected).size(), c.entries) << c.index;
    EXPECT_EQ(output, expected) << c.index;
  }
}

TEST_F(PeersTest, XBaseIndexWalksBuiltIndexesWhoseLastBlockOfALevelHasOneChildTooFew) {
  RequirePeer("perl -MXBase::Index -e 1", "libdbd-xbase-perl");
  // 57 keys make 9 leaves and 3,585 keys 513: the ninth leaf (the 513th) would be the only
  // child of a block of its own, a block that XBase::Index does not follow.
  for (int count : {57, 3585}) {
    std::string table = Path("t" + std::to_string(count) + ".dbf"),
                index = Path("t" + std::to_string(count) + ".ndx");
    DbArea* area = DbCreate(table, GradeSchema().data(), 6);
    {
      DbLock batch(area, DbLockMode::kExclusive);
      for (int i = 0; i < count; ++i)
        DbAppend(
            area, GradeRecord("S" + std::to_string(i * 7919 % 613), i % 5, "1996.04.01", "10:00:00")
                      .data());
    }
    ASSERT_EQ(DbMakeIndex(area, index, "name+id+date+stime", false), 1);
    EXPECT_TRUE(DbCheckIndex(DbTableOf(area), DbIndexOf(area, 1)).problems.empty()) << count;
    DbClose(area);
    std::string output;
    ASSERT_EQ(RunCommand("perl " + kScripts + "/walk_ndx.pl " + index + " 2>&1", &output), 0)
        << output;
    EXPECT_EQ(Lines(output).size(), size_t(count));
    EXPECT_EQ(output, OurWalk(table, index)) << count;
  }
}

TEST_F(PeersTest, WeReadATableThatPythonDbfWrites) {
  RequirePeer("/usr/bin/python3 -c 'import dbf'", "python3-dbf");
  std::string output;
  ASSERT_EQ(
      RunCommand("/usr/bin/python3 " + kScripts + "/write_dbf.py " + Path("theirs.dbf") + " 2>&1",
          &output),
      0)
      << output;
  DbArea* area = DbUse(Path("theirs.dbf"));
  ASSERT_NE(area, nullptr);
  ASSERT_EQ(DbRecCount(area), 3u);
  DbTable* table = DbTableOf(area);
  ASSERT_NE(DbfField(table, "SCORE"), nullptr);
  EXPECT_EQ(DbfField(table, "SCORE")->type, 'N');
  DbGoTop(area);
  std::vector<uint8_t> first = CurrentData(area);
  EXPECT_EQ(
      std::string(first.begin(), first.begin() + 10), "\x8e\x52\x93\x63\x81\x40\x89\xd4\x8e\x71");
  const DbField* day = DbfField(table, "DAY");
  ASSERT_NE(day, nullptr);
  EXPECT_EQ(
      std::string(first.begin() + day->offset - 1, first.begin() + day->offset + 7), "19960401");
  DbSkip(area, 1);
  EXPECT_EQ(DbDeleted(area), 1);
  ASSERT_EQ(DbMakeIndex(area, Path("theirs.ndx"), "SCORE", false), 1);
  std::vector<uint32_t> order;
  for (; !DbEof(area); DbSkip(area, 1)) order.push_back(DbRecNo(area));
  EXPECT_EQ(order, (std::vector<uint32_t>{3, 1, 2}));
  EXPECT_TRUE(DbCheckIndex(table, DbIndexOf(area, 1)).problems.empty());
  EXPECT_TRUE(errors_.Codes().empty());
}

}  // namespace
