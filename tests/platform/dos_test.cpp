#include "platform/dos.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <ctime>
#include <fstream>
#include <memory>
#include <thread>

#include "platform/console.h"
#include "platform/platform.h"
#include "tests/support/headless_session.h"
#include "tests/support/temp_dir.h"

namespace {

class DosFiles : public ::testing::Test {
 protected:
  void Touch(const std::string& name, const std::string& content = "x") {
    std::ofstream(dos::JoinPath(dir_, name)) << content;
  }
  testing_support::TempDir temp_;
  const std::string dir_ = temp_.Path();
};

TEST_F(DosFiles, JoinsPaths) {
  EXPECT_EQ(dos::JoinPath("", "A.CFG"), "A.CFG");
  EXPECT_EQ(dos::JoinPath("dir", "A.CFG"), "dir/A.CFG");
  EXPECT_EQ(dos::JoinPath("dir/", "A.CFG"), "dir/A.CFG");
}

TEST_F(DosFiles, OpensForReadingWithoutRegardToCaseAndCreatesExactNames) {
  Touch("Grammar.pv2", "abc");
  std::FILE* f = dos::Open(dos::JoinPath(dir_, "GRAMMAR.PV2"), "r");
  ASSERT_NE(f, nullptr);
  EXPECT_EQ(std::fgetc(f), 'a');
  std::fclose(f);
  EXPECT_EQ(dos::FileSize(dos::JoinPath(dir_, "grammar.PV2")), 3);
  EXPECT_EQ(dos::Open(dos::JoinPath(dir_, "missing.pv2"), "r"), nullptr);
  EXPECT_EQ(dos::FileSize(dos::JoinPath(dir_, "missing.pv2")), -1);

  std::FILE* created = dos::Open(dos::JoinPath(dir_, "NEW.DBF"), "w");
  ASSERT_NE(created, nullptr);
  std::fclose(created);
  // FindExisting returns the name as it stands on disk, so this shows that the capitals were kept
  // on creation.
  EXPECT_EQ(dos::FindExisting(dos::JoinPath(dir_, "NEW.DBF")), dos::JoinPath(dir_, "NEW.DBF"));
}

TEST_F(DosFiles, BackslashesAndCaseOfEveryComponentFollowTheDataFiles) {
  ::mkdir(dos::JoinPath(dir_, "Pict").c_str(), 0755);
  Touch("Pict/Cat.MAG", "mag");
  // HostPath changes only the separators; matching the case is left to the calls that look for
  // files.
  EXPECT_EQ(dos::HostPath("pict\\cat.mag"), "pict/cat.mag");
  // The second byte of a Shift-JIS character may be 0x5C: it stays.
  EXPECT_EQ(dos::HostPath("\x95\x5C\\a"), "\x95\x5C/a");
  std::FILE* f = dos::Open(dir_ + "\\PICT\\cat.mag", "rb");
  ASSERT_NE(f, nullptr);
  std::fclose(f);
  EXPECT_EQ(dos::FindExisting(dir_ + "/pict/CAT.mag"), dir_ + "/Pict/Cat.MAG");
  // The result holds bare file names, without the directory.
  EXPECT_EQ(dos::FindFiles(dir_ + "\\PICT", "*.mag"), (std::vector<std::string>{"Cat.MAG"}));
  EXPECT_EQ(dos::FindExisting(dir_ + "/none/cat.mag"), "");
}

TEST_F(DosFiles, FindsMatchingOrdinaryFilesInNameOrder) {
  Touch("b.set");
  Touch("A.SET");
  Touch("c.grp");
  ::mkdir(dos::JoinPath(dir_, "d.set").c_str(), 0755);  // a directory is no set file
  // The pattern ignores case as well; a missing directory, below, gives an empty list.
  EXPECT_EQ(dos::FindFiles(dir_, "*.set"), (std::vector<std::string>{"A.SET", "b.set"}));
  EXPECT_TRUE(dos::FindFiles(dir_ + "/none", "*").empty());
}

TEST(DosSpawn, ReportsAMissingProgramAndReturnsTheChildsStatus) {
  testing_support::HeadlessSession s;
  int error = 0;
  EXPECT_EQ(dos::Spawn({"no-such-program-here"}, error), -1);
  EXPECT_EQ(error, ENOENT);
  EXPECT_EQ(dos::Spawn({"sh", "-c", "exit 7"}, error), 7);
  // The error still held ENOENT from the first call, so a successful start must clear it.
  EXPECT_EQ(error, 0);
  EXPECT_EQ(dos::Spawn({}, error), -1);
  EXPECT_EQ(error, EINVAL);
}

TEST(DosClock, DateAndTimeFollowTheVirtualClock) {
  pf::HeadlessOptions options;
  options.clockStart = "2026-04-01 09:30:15";
  testing_support::HeadlessSession s("sleep 61000\nRET\n", options);
  dos::DateTime t = dos::Now();
  EXPECT_EQ(t.year, 2026);
  EXPECT_EQ(t.month, 4);
  EXPECT_EQ(t.day, 1);
  EXPECT_EQ(t.hour, 9);
  EXPECT_EQ(t.minute, 30);
  EXPECT_EQ(t.second, 15);
  // The scripted sleep takes effect during this read, not before: 09:30:15 plus 61 seconds is
  // 09:31:16.
  con::Getch();
  t = dos::Now();
  EXPECT_EQ(t.minute, 31);
  EXPECT_EQ(t.second, 16);
}

}  // namespace

namespace {

// A front end on real time, as the terminal and the window are: no clock start of its own.
class RealTimeFrontend : public pf::Frontend {
 public:
  void Present(pf::Machine&) override {}
  bool WaitInput(pf::Machine& m, int) override { return m.KeyQueued(); }
  uint64_t NowMs(pf::Machine&) override {
    return static_cast<uint64_t>(std::chrono::duration_cast<std::chrono::milliseconds>(
        std::chrono::steady_clock::now() - started_)
                                     .count());
  }
  void Delay(pf::Machine&, int ms) override {
    std::this_thread::sleep_for(std::chrono::milliseconds(ms));
  }

 private:
  std::chrono::steady_clock::time_point started_ = std::chrono::steady_clock::now();
};

}  // namespace

// The date and time a lesson records on a real-time front end are the wall clock's: the clock's
// start stays where the program started, however many delays come between (a delay used to
// restart it at the present moment, so the time shown ran ahead by the time since start).
TEST(MachineClock, TheTimeOfARealTimeFrontEndStaysTheWallClockAfterDelays) {
  pf::StartWith(std::make_unique<RealTimeFrontend>());
  const std::time_t startedBy = std::time(nullptr);
  std::this_thread::sleep_for(std::chrono::milliseconds(1100));  // past a second of the wall clock
  pf::DelayMs(1);
  const uint64_t elapsedMs = pf::NowMs();
  const std::time_t shown = dos::EpochSecondsOf(dos::Now());
  pf::Stop();
  EXPECT_LE(shown, startedBy + static_cast<std::time_t>(elapsedMs / 1000));
  EXPECT_GE(shown, startedBy + static_cast<std::time_t>(elapsedMs / 1000) - 1);
}
