// The web server's class list (rows read, problems named by row, passcodes hashed), the slowing
// of failed sign-ins, the sessions, the forms it takes and the tar archive of its downloads.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <filesystem>
#include <fstream>
#include <sstream>

#include "platform/sjis.h"
#include "tools/pavoweb/class_list.h"
#include "tools/pavoweb/secret.h"
#include "tools/pavoweb/sign_in_throttle.h"
#include "tools/pavoweb/tar_archive.h"
#include "tools/pavoweb/web_forms.h"
#include "tools/pavoweb/web_sessions.h"

namespace pavoweb {
namespace {

class Secrets : public ::testing::Test {
 protected:
  static void SetUpTestSuite() { ASSERT_TRUE(StartSecrets()); }
};

using ClassList = Secrets;

TEST_F(ClassList, RowsOfEveryEncodingAreReadAndTheirPasscodesHashed) {
  struct Case {
    const char* what;
    std::string bytes;
    std::vector<std::string> names;
  } cases[] = {
      {"UTF-8 with a mark, CR LF",
          "\xEF\xBB\xBF氏名,パスコード\r\n山田 花子,hana2026\r\nKen,umi4567\r\n",
          {"山田 花子", "Ken"}},
      {"columns swapped, English, spaces", "passcode , Name\n  abcd , Aiko  \n\n", {"Aiko"}},
      {"Shift-JIS", pf::Sjis("名前,パスコード\r\n佐藤,pass1234\r\n"), {"佐藤"}},
      {"quoted cells", "氏名,パスコード\n\"Lee, Ann\",\"a\"\"bcd\"\n", {"Lee, Ann"}},
  };
  for (const Case& c : cases) {
    ClassListRead list = ReadClassList(c.bytes);
    ASSERT_TRUE(list.problems.empty()) << c.what << ": " << ProblemLines("list", list.problems);
    ASSERT_EQ(list.students.size(), c.names.size()) << c.what;
    EXPECT_TRUE(list.hadPlainPasscodes) << c.what;
    for (size_t k = 0; k < c.names.size(); ++k) {
      EXPECT_EQ(list.students[k].name, c.names[k]) << c.what;
      EXPECT_TRUE(LooksHashed(list.students[k].passcodeHash)) << c.what;
    }
  }
  ClassListRead quoted = ReadClassList(cases[3].bytes);
  EXPECT_TRUE(SecretMatches(quoted.students[0].passcodeHash, "a\"bcd"));
  EXPECT_FALSE(SecretMatches(quoted.students[0].passcodeHash, "abcd"));
}

TEST_F(ClassList, StoredFormIsReadBackWithTheSameHashesAndNothingPlain) {
  ClassListRead first =
      ReadClassList("氏名,パスコード\nAiko,sakura123\n\"O'Neil, Jo\",pass-4567\n");
  ASSERT_TRUE(first.problems.empty());
  const std::string stored = ClassListCsv(first.students);
  EXPECT_TRUE(stored.starts_with("\xEF\xBB\xBF氏名,パスコード\r\n"));
  EXPECT_EQ(stored.find("sakura123"), std::string::npos);
  ClassListRead again = ReadClassList(stored);
  ASSERT_TRUE(again.problems.empty()) << ProblemLines("stored", again.problems);
  EXPECT_FALSE(again.hadPlainPasscodes);
  ASSERT_EQ(again.students.size(), 2u);
  EXPECT_EQ(again.students[1].name, "O'Neil, Jo");
  EXPECT_EQ(again.students[0].passcodeHash, first.students[0].passcodeHash);
  EXPECT_TRUE(SecretMatches(again.students[1].passcodeHash, "pass-4567"));
}

TEST_F(ClassList, ProblemsAreNamedWithTheirRowAndNothingIsHashed) {
  struct Case {
    std::string bytes;
    std::string lines;
  } cases[] = {
      {"", "L: the list has no header row naming the columns 氏名 and パスコード\n"},
      {"氏名,合言葉\nAiko,abcd\n",
          "L:1: unknown column \"合言葉\"\nL:1: the header names no 氏名 (name) or no パスコード "
          "(passcode) column\n"},
      {"氏名,氏名,パスコード\n", "L:1: the column \"氏名\" is named twice\n"},
      {"氏名,パスコード\n", "L: the list names no student\n"},
      {"氏名,パスコード\n\n ,abcd\nAiko,abc\n",
          "L:3: the name is empty\nL:4: the passcode has 3 characters, not 4 to 64\n"},
      {"氏名,パスコード\nAiko,abcd\naiko ,efgh\nAiko,ijkl\n", "L:4: \"Aiko\" is named twice\n"},
      {"氏名,パスコード\nあいうえおかきくけこさしすせそた,abcd\n",
          "L:2: \"あいうえおかきくけこさしすせそた\" is longer than 30 bytes in Shift-JIS (15 "
          "full-width characters)\n"},
      {"氏名,パスコード\n\xF0\x9F\x98\x80,abcd\n",
          "L:2: \"\xF0\x9F\x98\x80\" has a character the drill program cannot show\n"},
      {"氏名,パスコード\nAiko,abcd,extra\n", "L:2: a cell stands in a column without a name\n"},
      {"氏名,パスコード\n\"Aiko,abcd\n",
          "L:2: a quoted field is not closed, or a quote stands inside a field that is not "
          "quoted\n"},
  };
  for (const Case& c : cases) {
    ClassListRead list = ReadClassList(c.bytes);
    EXPECT_EQ(ProblemLines("L", list.problems), c.lines) << c.bytes;
    for (const ClassStudent& s : list.students)
      EXPECT_FALSE(LooksHashed(s.passcodeHash)) << c.bytes;
  }
}

TEST(ClassListNames, SameStudentAsTheGradeTableKeepsThem) {
  EXPECT_TRUE(SameStudent("Aiko", "Aiko "));
  EXPECT_FALSE(SameStudent("Aiko", "aiko"));  // the drill program tells them apart too
  EXPECT_EQ(GradeTableName("Ken"), "Ken" + std::string(27, ' '));
  EXPECT_EQ(GradeTableName("山田"), pf::Sjis("山田") + std::string(26, ' '));
}

TEST(ClassListFiles, ReplacedWholeAndReadableByTheOwnerAlone) {
  const std::string dir = testing::TempDir() + "/pavoweb-replace";
  std::filesystem::create_directories(dir);
  const std::string path = dir + "/STUDENTS.CSV";
  std::string error;
  ASSERT_TRUE(ReplaceFileContents(path, "first", error)) << error;
  ASSERT_TRUE(ReplaceFileContents(path, "second", error)) << error;
  std::ifstream in(path);
  std::stringstream s;
  s << in.rdbuf();
  EXPECT_EQ(s.str(), "second");
  struct stat st {};
  ASSERT_EQ(stat(path.c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0600u);
  EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir), {}), 1)
      << "nothing left beside it";
  EXPECT_FALSE(ReplaceFileContents(dir + "/missing/STUDENTS.CSV", "x", error));
  EXPECT_FALSE(error.empty());
  std::filesystem::remove_all(dir);
}

TEST(SignInThrottle, FailuresOfANameOrAnAddressSlowTheNextAttempt) {
  using Clock = SignInThrottle::Clock;
  using std::chrono::seconds;
  const Clock::time_point t0{};
  SignInThrottle throttle;
  for (int k = 0; k < 2; ++k) throttle.Failed("Aiko", "10.0.0.1", t0);
  EXPECT_EQ(throttle.Wait("Aiko", "10.0.0.1", t0), Clock::duration::zero())
      << "two failures are free";
  throttle.Failed("Aiko", "10.0.0.1", t0);
  struct Case {
    const char* name;
    const char* address;
    Clock::time_point at;
    Clock::duration wait;
  } third[] = {
      {"Aiko", "10.0.0.1", t0, seconds(1)},
      {"Aiko", "10.0.0.2", t0, seconds(1)},  // the name from elsewhere
      {"Ken", "10.0.0.1", t0, seconds(1)},   // another name from the address
      {"Ken", "10.0.0.2", t0, Clock::duration::zero()},
      {"Aiko", "10.0.0.1", t0 + seconds(1), Clock::duration::zero()},
  };
  for (const Case& c : third)
    EXPECT_EQ(throttle.Wait(c.name, c.address, c.at), c.wait) << c.name << " " << c.address;
  throttle.Failed("Aiko", "10.0.0.3", t0 + seconds(1));
  EXPECT_EQ(throttle.Wait("Aiko", "10.0.0.4", t0 + seconds(1)), seconds(2)) << "the wait doubles";
  for (int k = 0; k < 30; ++k) throttle.Failed("Aiko", "10.0.0.3", t0 + seconds(2));
  EXPECT_EQ(throttle.Wait("Aiko", "10.0.0.4", t0 + seconds(2)), std::chrono::minutes(5))
      << "and stops at five minutes";
  throttle.Succeeded("Aiko", "10.0.0.3");
  EXPECT_EQ(throttle.Wait("Aiko", "10.0.0.3", t0 + seconds(2)), Clock::duration::zero());
  EXPECT_EQ(throttle.Wait("Ken", "10.0.0.1", t0), seconds(1)) << "another address keeps its count";
}

TEST(SignInThrottle, AddressesWithoutEndKeepTheTableSmall) {
  SignInThrottle throttle;
  const SignInThrottle::Clock::time_point t0{};
  using std::chrono::milliseconds;
  for (int k = 0; k < 40000; ++k)
    throttle.Failed("", "10.1." + std::to_string(k), t0 + milliseconds(k));
  const auto later = t0 + milliseconds(40000);
  for (int k = 0; k < 3; ++k) throttle.Failed("", "10.2.0.1", later);
  EXPECT_GT(throttle.Wait("", "10.2.0.1", later).count(), 0) << "the newest is kept";
  for (int k = 0; k < 3; ++k) throttle.Failed("", "10.1.39999", later);
  EXPECT_GT(throttle.Wait("", "10.1.39999", later).count(), 0) << "and a recent one";
}

TEST_F(Secrets, SessionsAreFoundByTheirTokenUntilTheyEnd) {
  WebSessions sessions;
  const auto now = WebSessions::Clock::now();
  const std::string aiko = sessions.Open({"Aiko", false, "", now + std::chrono::hours(1)});
  const std::string ken = sessions.Open({"Ken", false, "", now + std::chrono::hours(1)});
  const std::string old = sessions.Open({"Ken", false, "", now + std::chrono::seconds(1)});
  ASSERT_EQ(aiko.size(), 64u);
  auto found = sessions.Find(aiko, now);
  ASSERT_TRUE(found);
  EXPECT_EQ(found->student, "Aiko");
  EXPECT_EQ(found->formToken.size(), 64u);
  EXPECT_NE(found->formToken, aiko);
  EXPECT_FALSE(sessions.Find(aiko.substr(1) + "0", now)) << "a token one digit off";
  EXPECT_FALSE(sessions.Find("", now));
  EXPECT_FALSE(sessions.Find(old, now + std::chrono::seconds(1))) << "expired";
  sessions.CloseStudent("Ken ");
  EXPECT_FALSE(sessions.Find(ken, now));
  EXPECT_TRUE(sessions.Find(aiko, now));
  sessions.Close(aiko);
  EXPECT_FALSE(sessions.Find(aiko, now));
}

Request Posted(const std::string& type, const std::string& body) {
  Request r{http::verb::post, "/signin", 11};
  r.set(http::field::content_type, type);
  r.body() = body;
  return r;
}

TEST(WebForms, PostedFieldsOfBothEncodings) {
  const std::string multipart =
      "--XyZ\r\nContent-Disposition: form-data; name=\"form\"\r\n\r\nabc\r\n"
      "--XyZ\r\nContent-Disposition: form-data; name=\"list\"; filename=\"a.csv\"\r\nContent-Type: "
      "text/csv\r\n\r\n"
      "氏名,パスコード\r\nAiko,x\r\n\r\n--XyZ--\r\n";
  struct Case {
    Request request;
    std::optional<FormFields> fields;
  } cases[] = {
      {Posted("application/x-www-form-urlencoded",
           "name=%E5%B1%B1%E7%94%B0+%E8%8A%B1&passcode=a%26b%3D&x"),
          FormFields{{"name", "山田 花"}, {"passcode", "a&b="}, {"x", ""}}},
      {Posted("application/x-www-form-urlencoded", "name=%E5%B1%B"), std::nullopt},
      {Posted("application/x-www-form-urlencoded", "name=%zz"), std::nullopt},
      {Posted("multipart/form-data; boundary=XyZ", multipart),
          FormFields{{"form", "abc"}, {"list", "氏名,パスコード\r\nAiko,x\r\n"}}},
      {Posted("multipart/form-data; boundary=\"XyZ\"", multipart.substr(0, 60)), std::nullopt},
      {Posted("multipart/form-data", multipart), std::nullopt},
      {Posted("text/plain", "name=Aiko"), std::nullopt},
  };
  for (const Case& c : cases) EXPECT_EQ(PostedForm(c.request), c.fields) << c.request.body();
}

TEST(WebForms, TextIsEscapedForPagesAndAddresses) {
  EXPECT_EQ(HtmlEscaped("<a href=\"x\">&'"), "&lt;a href=&quot;x&quot;&gt;&amp;&#39;");
  EXPECT_EQ(UrlEncoded("山 a/b"), "%E5%B1%B1%20a%2Fb");
  EXPECT_EQ(UrlDecoded(UrlEncoded("O'Neil & 花子")), "O'Neil & 花子");
  EXPECT_EQ(
      CookieSetting("c", "v", "/a/", 60), "c=v; Path=/a/; HttpOnly; SameSite=Strict; Max-Age=60");
}

TEST(TarArchive, HeadersAsTarReadsThem) {
  TarArchive archive;
  archive.Add("SEITODB.DBF", std::string(700, 'x'), 1700000000);
  archive.Add("SEITODB.NDX", "", 1700000000);
  const std::string tar = archive.Finish();
  ASSERT_EQ(tar.size(), 512u + 1024u + 512u + 1024u);
  EXPECT_EQ(tar.substr(0, 11), "SEITODB.DBF");
  EXPECT_EQ(tar.substr(124, 12), std::string("00000001274") + '\0');
  EXPECT_EQ(tar.substr(257, 6), std::string("ustar") + '\0');
  unsigned sum = 0;
  for (size_t i = 0; i < 512; ++i)
    sum += (i >= 148 && i < 156) ? ' ' : static_cast<unsigned char>(tar[i]);
  EXPECT_EQ(std::stoul(tar.substr(148, 6), nullptr, 8), sum);
  EXPECT_EQ(tar.substr(1536, 11), "SEITODB.NDX");
  EXPECT_EQ(tar.substr(512 + 699, 2), std::string("x") + '\0');
}

}  // namespace
}  // namespace pavoweb
