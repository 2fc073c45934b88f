// Output files written beside their names and renamed over them: what a reader of the name sees
// after a success, a failure half-way, a signal, a link, and two writers at once.
#include "platform/atomic_file.h"

#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <set>

#include "tests/support/temp_dir.h"

namespace {

namespace fs = std::filesystem;
using testing_support::FileBytes;
using testing_support::TempDir;

void WriteText(const std::string& path, const std::string& text) {
  std::ofstream(path, std::ios::binary) << text;
}

std::set<std::string> Names(const std::string& dir) {
  std::set<std::string> names;
  for (const auto& entry : fs::directory_iterator(dir))
    names.insert(entry.path().filename().string());
  return names;
}

bool WriteAll(pf::AtomicFile& file, const std::string& text) {
  return std::fwrite(text.data(), 1, text.size(), file.Stream()) == text.size();
}

// Runs body in a child process and returns its wait status; the child's exit status is body's.
int InChild(const std::function<int()>& body) {
  std::fflush(nullptr);
  pid_t pid = fork();
  if (pid == 0) _exit(body());
  int status = 0;
  waitpid(pid, &status, 0);
  return status;
}

TEST(AtomicFile, ACommitPutsTheWholeFileUnderItsNameAndNothingElse) {
  TempDir dir;
  struct Case {
    const char* name;
    const char* before;  // nullptr: no file yet
    std::string after;
  } cases[] = {
      {"new.txt", nullptr, "fresh"},
      {"old.txt", "an older and longer text", "short"},
      {"empty.txt", "was full", ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    if (c.before) WriteText(dir / c.name, c.before);
    pf::AtomicFile file;
    ASSERT_TRUE(file.Open(dir / c.name));
    ASSERT_TRUE(WriteAll(file, c.after));
    if (c.before) {
      EXPECT_EQ(FileBytes(dir / c.name), c.before) << "not yet replaced";
    }
    ASSERT_TRUE(file.Commit()) << std::strerror(file.Error());
    EXPECT_EQ(FileBytes(dir / c.name), c.after);
  }
  EXPECT_EQ(Names(dir.Path()), (std::set<std::string>{"new.txt", "old.txt", "empty.txt"}));
}

TEST(AtomicFile, WithoutACommitTheOldFileStaysAndTheCopyGoes) {
  TempDir dir;
  WriteText(dir / "out.txt", "old");
  {
    pf::AtomicFile file;
    ASSERT_TRUE(file.Open(dir / "out.txt"));
    ASSERT_TRUE(WriteAll(file, "new and unfinished"));
    EXPECT_EQ(Names(dir.Path()).size(), 2u) << "the copy is beside it meanwhile";
  }
  EXPECT_EQ(FileBytes(dir / "out.txt"), "old");
  EXPECT_EQ(Names(dir.Path()), std::set<std::string>{"out.txt"});
}

// A write cut short by the file size limit (as by a full disk): the commit fails with the
// system's reason and the old file is there as it was.
TEST(AtomicFile, AFailureHalfWayLeavesTheOldFileAndNoCopy) {
  TempDir dir;
  const std::string old(10000, 'o');
  WriteText(dir / "out.txt", old);
  const int status = InChild([&] {
    std::signal(SIGXFSZ, SIG_IGN);
    const rlimit limit{4096, 4096};
    setrlimit(RLIMIT_FSIZE, &limit);
    pf::AtomicFile file;
    if (!file.Open(dir / "out.txt")) return 10;
    WriteAll(file, std::string(100000, 'n'));
    if (file.Commit()) return 11;
    return file.Error() == EFBIG ? 0 : 12;
  });
  ASSERT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), 0) << "10: not opened, 11: committed, 12: another reason";
  EXPECT_EQ(FileBytes(dir / "out.txt"), old);
  EXPECT_EQ(Names(dir.Path()), std::set<std::string>{"out.txt"});
}

TEST(AtomicFile, ASignalThatEndsTheProgramRemovesTheCopy) {
  TempDir dir;
  WriteText(dir / "out.txt", "old");
  for (int signal : {SIGINT, SIGTERM, SIGHUP}) {
    SCOPED_TRACE(signal);
    const int status = InChild([&] {
      pf::AtomicFile file;
      if (!file.Open(dir / "out.txt") || !WriteAll(file, "half") || std::fflush(file.Stream()) != 0)
        return 10;
      raise(signal);
      return 11;
    });
    ASSERT_TRUE(WIFSIGNALED(status)) << "it ends as the signal says";
    EXPECT_EQ(WTERMSIG(status), signal);
    EXPECT_EQ(FileBytes(dir / "out.txt"), "old");
    EXPECT_EQ(Names(dir.Path()), std::set<std::string>{"out.txt"});
  }
}

// A program with a handler of its own keeps it (the drill program ends its lesson on SIGTERM);
// its own way out removes the copy.
TEST(AtomicFile, AProgramsOwnSignalHandlerIsLeftInPlace) {
  TempDir dir;
  const int status = InChild([&] {
    std::signal(SIGTERM, [](int) {});
    std::signal(SIGHUP, SIG_IGN);
    pf::AtomicFile file;
    if (!file.Open(dir / "out.txt")) return 10;
    struct sigaction term {
    }, hangUp{};
    sigaction(SIGTERM, nullptr, &term);
    sigaction(SIGHUP, nullptr, &hangUp);
    if (term.sa_handler == SIG_DFL || hangUp.sa_handler != SIG_IGN) return 11;
    raise(SIGTERM);
    pf::DiscardAll();
    return 0;
  });
  ASSERT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), 0);
  EXPECT_TRUE(Names(dir.Path()).empty());
}

TEST(AtomicFile, ALinkIsFollowedAndStaysALink) {
  TempDir dir;
  fs::create_directory(dir / "real");
  WriteText(dir / "real/data.txt", "old");
  fs::create_symlink("real/data.txt", dir / "link.txt");
  pf::AtomicFile file;
  ASSERT_TRUE(file.Open(dir / "link.txt"));
  EXPECT_EQ(Names(dir / "real").size(), 2u) << "the copy is written beside the file the link names";
  ASSERT_TRUE(WriteAll(file, "new"));
  ASSERT_TRUE(file.Commit());
  EXPECT_TRUE(fs::is_symlink(dir / "link.txt"));
  EXPECT_EQ(FileBytes(dir / "real/data.txt"), "new");
  EXPECT_EQ(Names(dir / "real"), std::set<std::string>{"data.txt"});
}

TEST(AtomicFile, AFileWithOtherNamesIsNotReplaced) {
  TempDir dir;
  WriteText(dir / "out.txt", "old");
  fs::create_hard_link(dir / "out.txt", dir / "other.txt");
  pf::AtomicFile file;
  ASSERT_TRUE(file.Open(dir / "out.txt"));
  ASSERT_TRUE(WriteAll(file, "new"));
  EXPECT_FALSE(file.Commit());
  EXPECT_EQ(file.Error(), EMLINK);
  EXPECT_EQ(FileBytes(dir / "out.txt"), "old");
  EXPECT_TRUE(fs::equivalent(dir / "out.txt", dir / "other.txt"));
  EXPECT_EQ(Names(dir.Path()), (std::set<std::string>{"out.txt", "other.txt"}));
}

TEST(AtomicFile, TwoWritersOfOneNameEachWriteTheirOwnCopy) {
  TempDir dir;
  pf::AtomicFile first, second;
  ASSERT_TRUE(first.Open(dir / "out.txt"));
  ASSERT_TRUE(second.Open(dir / "out.txt"));
  ASSERT_TRUE(WriteAll(first, "first, the longer one"));
  ASSERT_TRUE(WriteAll(second, "second"));
  ASSERT_TRUE(second.Commit());
  EXPECT_EQ(FileBytes(dir / "out.txt"), "second");
  ASSERT_TRUE(first.Commit());
  EXPECT_EQ(FileBytes(dir / "out.txt"), "first, the longer one");
  EXPECT_EQ(Names(dir.Path()), std::set<std::string>{"out.txt"});
}

TEST(AtomicFile, AFolderThatCannotHoldTheCopyFailsWithTheReason) {
  TempDir dir;
  pf::AtomicFile file;
  EXPECT_FALSE(file.Open(dir / "missing/out.txt"));
  EXPECT_EQ(file.Error(), ENOENT);
  EXPECT_EQ(file.Stream(), nullptr);
  EXPECT_FALSE(file.Commit());
}

// Copies that a killed program left are removed once they are older than a minute; a younger
// one, one still in the making here, and files of other names stay.
TEST(AtomicFile, LeftoversOfAKilledProgramAreRemovedWhenOld) {
  TempDir dir;
  const auto twoMinutesAgo = fs::file_time_type::clock::now() - std::chrono::minutes(2);
  for (const char* name : {".t.dbf.99999.1.tmp", ".t.dbf.99999.2.tmp", "t.$$1", "other.$$1",
           ".u.dbf.99999.1.tmp", "t.dbf"}) {
    WriteText(dir / name, "x");
    fs::last_write_time(dir / name, twoMinutesAgo);
  }
  WriteText(dir / ".t.dbf.99999.3.tmp", "young");
  const std::string mine = pf::BesideName(dir / "t.dbf");
  WriteText(mine, "mine");
  fs::last_write_time(mine, twoMinutesAgo);
  pf::RemoveLeftovers(dir / "t.dbf", {"t.$$1"});
  EXPECT_EQ(Names(dir.Path()), (std::set<std::string>{"other.$$1", ".u.dbf.99999.1.tmp", "t.dbf",
                                   ".t.dbf.99999.3.tmp", fs::path(mine).filename().string()}));
  pf::Discard(mine);
  EXPECT_FALSE(fs::exists(mine));
}

}  // namespace
