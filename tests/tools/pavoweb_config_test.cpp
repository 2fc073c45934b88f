// The web server's configuration file: a school's classes, each at its own path with its own
// folder, class list and teacher's password, and every mistake named with its line.
#include <gtest/gtest.h>

#include <stdlib.h>
#include <sys/wait.h>

#include <cstdio>
#include <filesystem>
#include <fstream>

#include "tools/pavoweb/server_config.h"

namespace pavoweb {
namespace {

namespace fs = std::filesystem;

// A folder with the course folders "a" and "b" and a class list "a.csv", removed at the end.
class SchoolFolder : public ::testing::Test {
 protected:
  void SetUp() override {
    char pattern[] = "/tmp/pavoweb-config-XXXXXX";
    ASSERT_NE(mkdtemp(pattern), nullptr);
    dir_ = pattern;
    fs::create_directory(dir_ + "/a");
    fs::create_directory(dir_ + "/b");
    std::ofstream(dir_ + "/a.csv") << "氏名,パスコード\nAiko,sakura123\n";
  }
  void TearDown() override { fs::remove_all(dir_); }

  std::string dir_;
};

using PavowebConfig = SchoolFolder;

TEST_F(PavowebConfig, EverySettingAndTwoClassesAreTaken) {
  const std::string text =
      "# the school\n"
      "listen = \"0.0.0.0:8443\"\n"
      "hosts = [\"Drill.School.example\", \"drill\"]\n"
      "token = \"KEEP-THIS-SECRET\"\n"
      "max-sessions = 120\n"
      "tls-cert = \"cert.pem\"\n"
      "tls-key = \"/etc/ssl/private/drill.key\"\n"
      "trusted-proxy = \"::ffff:127.0.0.1\"\n"
      "\n"
      "[[class]]\n"
      "path = \"/class-a/\"\n"
      "courses = \"a\"\n"
      "accounts = \"a.csv\"\n"
      "teacher-password = \"secrets/a.pwd\"\n"
      "drill-config = 2\n"
      "\n"
      "[[class]]\n"
      "path = \"/B_2/\"\n"
      "courses = \"" +
      dir_ + "/b/../b\"\n";
  SchoolConfig config;
  ConfigProblem problem;
  ASSERT_TRUE(ReadSchoolConfig(text, dir_, config, problem))
      << problem.line << ": " << problem.message;
  const Options& o = config.options;
  EXPECT_EQ(o.address, "0.0.0.0");
  EXPECT_EQ(o.port, 8443);
  EXPECT_EQ(o.hosts, (std::vector<std::string>{"drill.school.example", "drill"}));
  EXPECT_EQ(o.token, "KEEP-THIS-SECRET");
  EXPECT_EQ(o.maxSessions, 120);
  EXPECT_EQ(o.tlsCert, dir_ + "/cert.pem");
  EXPECT_EQ(o.tlsKey, "/etc/ssl/private/drill.key");
  EXPECT_EQ(o.trustedProxy, "127.0.0.1");
  ASSERT_EQ(config.classes.size(), 2u);
  const ClassPlace& a = config.classes[0];
  EXPECT_EQ(a.basePath, "/class-a/");
  EXPECT_EQ(a.courseDir, fs::canonical(dir_ + "/a").string());
  EXPECT_EQ(a.accountsFile, dir_ + "/a.csv");
  EXPECT_EQ(a.teacherPasswordFile, dir_ + "/secrets/a.pwd");
  EXPECT_EQ(a.configNumber, "2");
  const ClassPlace& b = config.classes[1];
  EXPECT_EQ(b.basePath, "/B_2/");
  EXPECT_EQ(b.courseDir, fs::canonical(dir_ + "/b").string());
  EXPECT_EQ(b.accountsFile, "");
  EXPECT_EQ(b.configNumber, "");

  // What the server keeps of them: each class its own folder, files and drill programs.
  ClassConfig served = ClassConfigFor(a, "/usr/bin/pavocai");
  EXPECT_EQ(served.accounts.basePath, "/class-a/");
  EXPECT_EQ(served.accounts.classListPath, dir_ + "/a.csv");
  EXPECT_EQ(served.accounts.teacherPasswordPath, dir_ + "/secrets/a.pwd");
  EXPECT_EQ(served.accounts.configFile, "PAVOCAI2.CFG");
  EXPECT_EQ(served.session.program.workingDir, a.courseDir);
  EXPECT_EQ(served.session.program.args, (std::vector<std::string>{"-c2", a.courseDir}));
  ClassConfig other = ClassConfigFor(b, "/usr/bin/pavocai");
  EXPECT_EQ(other.accounts.classListPath, b.courseDir + "/STUDENTS.CSV");
  EXPECT_EQ(other.accounts.teacherPasswordPath, b.courseDir + "/TEACHER.PWD");
  EXPECT_EQ(other.accounts.configFile, "PAVOCAI1.CFG");
  EXPECT_EQ(other.session.program.args, (std::vector<std::string>{b.courseDir}));
}

TEST_F(PavowebConfig, TheCommandLinesDefaultsStandForWhatIsNotGiven) {
  SchoolConfig config;
  ConfigProblem problem;
  ASSERT_TRUE(ReadSchoolConfig("[[class]]\npath = \"/\"\ncourses = \"a\"\n", dir_, config, problem))
      << problem.message;
  EXPECT_EQ(config.options.address, "127.0.0.1");
  EXPECT_EQ(config.options.port, 8098);
  EXPECT_EQ(config.options.maxSessions, 40);
  EXPECT_TRUE(config.options.token.empty());
  ASSERT_EQ(config.classes.size(), 1u);
  EXPECT_EQ(config.classes[0].basePath, "/");
}

TEST_F(PavowebConfig, MistakesAreNamedWithTheirLine) {
  const std::string classA = "[[class]]\npath = \"/a/\"\ncourses = \"a\"\n";
  struct Case {
    std::string text;
    int line;
    std::string message;  // a part of the message
  } cases[] = {
      {"listen = \"nowhere\"\n" + classA, 1, "--listen wants ADDR:PORT"},
      {"\n\nport = 8098\n" + classA, 3, "unknown key \"port\""},
      {classA + "folder = \"a\"\n", 4, "unknown key \"folder\" in a class"},
      {"[[class]]\npath = \"/a/\"\ncourses = \"nothing-here\"\n", 3,
          "the course folder " + dir_ + "/nothing-here is missing"},
      {"[[class]]\npath = \"/a/\"\ncourses = \"a.csv\"\n", 3, "is missing or no folder"},
      {classA + "[[class]]\npath = \"/a/\"\ncourses = \"b\"\n", 4,
          "the path \"/a/\" is the class's of line 1 too"},
      {classA + "[[class]]\npath = \"/b/\"\ncourses = \"a/\"\n", 4,
          "the course folder " + dir_ + "/a is the class's of line 1 too"},
      {"[[class]]\npath = \"class-a\"\ncourses = \"a\"\n", 2, "path wants the form \"/NAME/\""},
      {"[[class]]\npath = \"/class-a\"\ncourses = \"a\"\n", 2, "path wants the form \"/NAME/\""},
      {"[[class]]\npath = \"/a/b/\"\ncourses = \"a\"\n", 2, "path wants the form \"/NAME/\""},
      {"[[class]]\npath = \"/../\"\ncourses = \"a\"\n", 2, "path wants the form \"/NAME/\""},
      {"[[class]]\npath = \"//\"\ncourses = \"a\"\n", 2, "path wants the form \"/NAME/\""},
      {"[[class]]\npath = \"/クラス/\"\ncourses = \"a\"\n", 2, "path wants the form \"/NAME/\""},
      {"[[class]]\npath = 1\ncourses = \"a\"\n", 2, "path wants a text in quotes"},
      {"[[class]]\npath = \"/\"\ncourses = \"a\"\n[[class]]\npath = \"/b/\"\ncourses = \"b\"\n", 1,
          "the path \"/\" is for a lone class"},
      {"[[class]]\npath = \"/a/\"\n", 1, "a class wants its path and its courses"},
      {"max-sessions = 10\n[[class]]\ncourses = \"a\"\n", 2,
          "a class wants its path and its courses"},
      {"listen = \n" + classA, 1, ""},
      {"listen = \"1.2.3.4:80\"\nlisten = \"1.2.3.4:81\"\n" + classA, 2, ""},
      {"max-sessions = \"40\"\n" + classA, 1, "max-sessions wants a number"},
      {"max-sessions = 0\n" + classA, 1, "--max-sessions wants a number from 1 to 1000"},
      {"token = \"short\"\n" + classA, 1, "--token wants 8 to 128"},
      {"hosts = \"drill.example\"\n" + classA, 1, "hosts wants a list of names"},
      {"hosts = [\"drill.example:80\"]\n" + classA, 1, "--host wants a host name without a port"},
      {"trusted-proxy = \"proxy\"\n" + classA, 1, "--trusted-proxy wants the proxy's IP address"},
      {"\ntls-cert = \"cert.pem\"\n" + classA, 2, "tls-cert and tls-key go together"},
      {"listen = \"127.0.0.1:8098\"\n", 0, "no class"},
      {"[class]\npath = \"/a/\"\ncourses = \"a\"\n", 1, "class wants tables written [[class]]"},
      {classA + "accounts = \"none.csv\"\n", 4, "the class list " + dir_ + "/none.csv is missing"},
      {classA + "drill-config = 12\n", 4, "drill-config wants one digit or letter"},
  };
  for (const Case& c : cases) {
    SchoolConfig config;
    ConfigProblem problem;
    EXPECT_FALSE(ReadSchoolConfig(c.text, dir_, config, problem)) << c.text;
    EXPECT_EQ(problem.line, c.line) << c.text << problem.message;
    EXPECT_NE(problem.message.find(c.message), std::string::npos)
        << c.text << " gave: " << problem.message;
    EXPECT_FALSE(problem.message.empty()) << c.text;
  }
}

}  // namespace
}  // namespace pavoweb
