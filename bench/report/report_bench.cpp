// Speed and memory of pavoreport: course directories made from the example courses with 20
// courses in the title file and a grade table of 50 students x 20 courses x 5 records (5,000
// records, the most one table holds under the five-record rule). The report (spreadsheet and
// pages, in each of its forms: one page, one page without the students, a folder of pages) is
// made of one such directory and of DIRS of them merged; prints the wall time (median, fastest
// and slowest of the runs), the peak resident memory of the report process and the size of the
// largest page. With WORKDIR the directories and the last reports stay there (page-1.html,
// summary-1.html, folder-1/, and the same with the number of classes), for
// bench/report/open_pages.py to open in a browser.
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
  const Example examples[] = {
      {"GRAMMAR", 1}, {"VOCAB", 2}, {"TRANSLAT", 3}, {"SPELLING", 5}, {"MISSING", 6}};
  std::string titles;
  for (int c = 1; c <= kCourses; ++c) {
    const Example& e = examples[(c - 1) % 5];
    titles += pf::Sjis("タイトル＝コース" + std::to_string(c) + "," + std::to_string(e.type) + "," +
                       e.base + ",記録する") +
              "\r\n";
  }
  std::ofstream(dir / "PAVO.TIT", std::ios::binary) << titles;
  std::ofstream(dir / "pavo.dat", std::ios::binary)
      << pf::Sjis("クラス " + std::to_string(n)) << "\r\n";
}

// 5,000 records: every student, course and day, results drawn from a fixed sequence.
void FillGradeTable(const fs::path& dir) {
  DbArea* area = cai::GradeOpenTable(dir / "SEITODB.DBF", dir / "SEITODB.NDX");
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
        DbAppend(area, record.Bytes().data());
      }
  DbClose(area);
}

struct Measure {
  double seconds;
  long maxRssKb;
};

// The forms of the report: the name of its output and the options that ask for it.
struct Form {
  const char* name;  // page, summary, folder
  std::vector<std::string> Options(const fs::path& output) const {
    if (std::string(name) == "folder") return {"-o", output.string() + "/"};
    if (std::string(name) == "summary") return {"-o", output.string(), "--summary"};
    return {"-o", output.string()};
  }
};
const Form kForms[] = {{"page"}, {"summary"}, {"folder"}};

fs::path OutputOf(const fs::path& work, const Form& form, size_t classes) {
  return work / (std::string(form.name) + "-" + std::to_string(classes) +
                    (std::string(form.name) == "folder" ? "" : ".html"));
}

// The largest page of a report: the file itself, or the largest file of its folder.
uintmax_t LargestPage(const fs::path& output) {
  if (!fs::is_directory(output)) return fs::file_size(output);
  uintmax_t largest = 0;
  for (const fs::directory_entry& entry : fs::directory_iterator(output))
    largest = std::max(largest, entry.file_size());
  return largest;
}

Measure RunReport(const std::vector<std::string>& dirs, const fs::path& output, const Form& form,
    const fs::path& csv) {
  std::vector<std::string> args{PAVOREPORT_BINARY};
  args.insert(args.end(), dirs.begin(), dirs.end());
  std::vector<std::string> options = form.Options(output);
  args.insert(args.end(), options.begin(), options.end());
  args.insert(args.end(), {"--csv", csv.string()});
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

void Report(const std::string& what, std::vector<Measure> runs, const fs::path& output,
    const fs::path& csv) {
  std::sort(runs.begin(), runs.end(),
      [](const Measure& a, const Measure& b) { return a.seconds < b.seconds; });
  long rss = 0;
  for (const Measure& m : runs) rss = std::max(rss, m.maxRssKb);
  std::printf(
      "%-40s median %8.1f ms  fastest %8.1f ms  slowest %8.1f ms  peak memory %6.1f MB"
      "  (largest page %.2f MB, spreadsheet %.1f MB)\n",
      what.c_str(), 1000 * runs[runs.size() / 2].seconds, 1000 * runs.front().seconds,
      1000 * runs.back().seconds, rss / 1024.0, LargestPage(output) / 1048576.0,
      fs::file_size(csv) / 1048576.0);
}

void MeasureForms(const std::vector<std::string>& dirs, int runs, const fs::path& work) {
  char records[64];
  std::snprintf(records, sizeof records, "%zu class%s, %zu records", dirs.size(),
      dirs.size() == 1 ? "" : "es", dirs.size() * kStudents * kCourses * kRecordsEach);
  for (const Form& form : kForms) {
    const fs::path output = OutputOf(work, form, dirs.size()), csv = work / "report.csv";
    std::vector<Measure> measures;
    for (int i = 0; i < runs; ++i) measures.push_back(RunReport(dirs, output, form, csv));
    Report(std::string(records) + ", " + form.name + ":", measures, output, csv);
  }
}

}  // namespace

int main(int argc, char** argv) {
  int dirCount = argc > 1 ? std::atoi(argv[1]) : 100;
  int runs = argc > 2 ? std::atoi(argv[2]) : 5;
  fs::path work = argc > 3
                      ? fs::path(argv[3])
                      : fs::temp_directory_path() / ("report_bench." + std::to_string(getpid()));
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
  MeasureForms({dirs.front()}, runs, work);
  if (dirs.size() > 1) MeasureForms(dirs, runs, work);
  if (argc <= 3) fs::remove_all(work);
  return 0;
}
