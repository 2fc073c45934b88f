// Speed and memory of pavoreport: course directories made from the example courses with 20
// courses in the title file and a grade table of 50 students x 20 courses x 5 records (5,000
// records, the most one table holds under the five-record rule). The report (page and
// spreadsheet) is made of one such directory and of DIRS of them merged; prints the wall time
// (median, fastest and slowest of the runs) and the peak resident memory of the report process.
//
//   report_bench [DIRS] [RUNS] [WORKDIR]     (defaults 100, 5, a temporary directory)
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "dbengine/work_area.h"
#include "lesson/grade_table.h"
#include "platform/sjis.h"

namespace {

namespace fs = std::filesystem;

constexpr int kStudents = 50, kCourses = 20, kRecordsEach = 5;

// The example directory with 20 recording courses (the five example courses over and over).
void MakeCourseDirectory(const fs::path& dir, int n) {
  fs::copy(PAVO_EXAMPLE_COURSES, dir, fs::copy_options::recursive);
  struct Example {
    const char* base;
    int type;
  };
  const Example examples[] = {{"GRAMMAR", 1}, {"VOCAB", 2}, {"TRANSLAT", 3}, {"SPELLING", 5}, {"MISSING", 6}};
  std::string titles;
  for (int c = 1; c <= kCourses; ++c) {
    const Example& e = examples[(c - 1) % 5];
    titles += pf::Sjis("タイトル＝コース" + std::to_string(c) + "," + std::to_string(e.type) + "," + e.base + ",記録する") +
              "\r\n";
  }
  std::ofstream(dir / "PAVO.TIT", std::ios::binary) << titles;
  std::ofstream(dir / "pavo.dat", std::ios::binary) << pf::Sjis("クラス " + std::to_string(n)) << "\r\n";
}

// 5,000 records: every student, course and day, results drawn from a fixed sequence.
void FillGradeTable(const fs::path& dir) {
  DbArea* area = cai::Grade_OpenTable(dir / "SEITODB.DBF", dir / "SEITODB.NDX");
  unsigned seed = 12345;
  for (int s = 0; s < kStudents; ++s)
    for (int c = 1; c <= kCourses; ++c)
      for (int r = 0; r < kRecordsEach; ++r) {
        cai::GradeRecord record;
        char text[32];
        std::snprintf(text, sizeof text, "student%02d", s);
        record.SetName(text);
        std::snprintf(text, sizeof text, "%02d", c);
        record.SetId(text);
        std::snprintf(text, sizeof text, "2026.05.%02d", r + 1);
        record.SetDate(text);
        record.SetStartTime("16:00:00");
        record.SetEndTime("16:12:34");
        std::string results;
        for (int q = 0; q < 13; ++q) {
          seed = seed * 1103515245 + 12345;
          results += (seed >> 16) % 4 ? 'o' : 'x';
        }
        record.SetResults(results);
        Db_Append(area, record.Bytes().data());
      }
  Db_Close(area);
}

struct Measure {
  double seconds;
  long maxRssKb;
};

Measure RunReport(const std::vector<std::string>& dirs, const fs::path& out) {
  std::vector<std::string> args{PAVOREPORT_BINARY};
  args.insert(args.end(), dirs.begin(), dirs.end());
  args.insert(args.end(), {"-o", (out / "report.html").string(), "--csv", (out / "report.csv").string()});
  auto start = std::chrono::steady_clock::now();
  pid_t pid = fork();
  if (pid == 0) {
    std::vector<char*> argv;
    for (std::string& a : args) argv.push_back(a.data());
    argv.push_back(nullptr);
    execv(PAVOREPORT_BINARY, argv.data());
    _exit(127);
  }
  int status = 0;
  rusage usage{};
  wait4(pid, &status, 0, &usage);
  double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) {
    std::fprintf(stderr, "pavoreport failed\n");
    std::exit(1);
  }
  return {seconds, usage.ru_maxrss};
}

void Report(const char* what, std::vector<Measure> runs, const fs::path& out) {
  std::sort(runs.begin(), runs.end(), [](const Measure& a, const Measure& b) { return a.seconds < b.seconds; });
  long rss = 0;
  for (const Measure& m : runs) rss = std::max(rss, m.maxRssKb);
  std::printf("%-34s median %8.1f ms  fastest %8.1f ms  slowest %8.1f ms  peak memory %6.1f MB"
              "  (page %.1f MB, spreadsheet %.1f MB)\n",
              what, 1000 * runs[runs.size() / 2].seconds, 1000 * runs.front().seconds, 1000 * runs.back().seconds,
              rss / 1024.0, fs::file_size(out / "report.html") / 1048576.0, fs::file_size(out / "report.csv") / 1048576.0);
}

}  // namespace

int main(int argc, char** argv) {
  int dirCount = argc > 1 ? std::atoi(argv[1]) : 100;
  int runs = argc > 2 ? std::atoi(argv[2]) : 5;
  fs::path work = argc > 3 ? fs::path(argv[3]) : fs::temp_directory_path() / ("report_bench." + std::to_string(getpid()));
  fs::create_directories(work);
  std::vector<std::string> dirs;
  MakeCourseDirectory(work / "class000", 0);
  FillGradeTable(work / "class000");
  dirs.push_back((work / "class000").string());
  for (int n = 1; n < dirCount; ++n) {
    char name[32];
    std::snprintf(name, sizeof name, "class%03d", n);
    MakeCourseDirectory(work / name, n);
    fs::copy_file(work / "class000/SEITODB.DBF", work / name / "SEITODB.DBF");
    fs::copy_file(work / "class000/SEITODB.NDX", work / name / "SEITODB.NDX");
    dirs.push_back((work / name).string());
  }
  std::vector<Measure> one, all;
  for (int i = 0; i < runs; ++i) one.push_back(RunReport({dirs.front()}, work));
  Report("1 class, 5,000 records:", one, work);
  for (int i = 0; i < runs; ++i) all.push_back(RunReport(dirs, work));
  char label[64];
  std::snprintf(label, sizeof label, "%d classes, %d records:", dirCount, dirCount * kStudents * kCourses * kRecordsEach);
  Report(label, all, work);
  if (argc <= 3) fs::remove_all(work);
  return 0;
}
