// dbftool beside the sqlite3 program, each run as a whole process on the same grade rows,
// both with an index on name, id, date and start time, appending in one transaction that is
// put on disk (fsync): wall time (the best of several runs), peak memory, and file sizes. Each
// copy of our pair keeps its files' times, as the index's stamp of its table needs (a copy
// without them is a table changed by another program, checked in full when it is opened).
//   dbftool_bench [ROWS] [RUNS] [DIRECTORY]     (defaults: 100000 rows, 3 runs, a temp dir)
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <random>
#include <string>
#include <vector>

namespace fs = std::filesystem;

namespace {

struct Run {
  double seconds = 1e9;
  double peakMiB = 0;
  int status = 0;
};

// Runs a shell command line as its own process (the shell replaced by the command, so that
// its peak memory is the command's); the best time of `runs`, each after `prepare`.
Run Measure(const std::string& command, int runs, const std::string& prepare = "") {
  Run best;
  for (int i = 0; i < runs; ++i) {
    if (!prepare.empty() && std::system(prepare.c_str()) != 0)
      std::fprintf(stderr, "failed: %s\n", prepare.c_str());
    auto start = std::chrono::steady_clock::now();
    pid_t child = fork();
    if (child == 0) {
      execl("/bin/sh", "sh", "-c", ("exec " + command).c_str(), static_cast<char*>(nullptr));
      _exit(127);
    }
    int status = 0;
    struct rusage usage {};
    wait4(child, &status, 0, &usage);
    double seconds =
        std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    if (status != 0) std::fprintf(stderr, "exit status %d: %s\n", status, command.c_str());
    if (seconds < best.seconds) best = {seconds, usage.ru_maxrss / 1024.0, status};
  }
  return best;
}

std::string Output(const std::string& command) {
  std::string text;
  if (FILE* pipe = popen(command.c_str(), "r")) {
    char chunk[4096];
    for (size_t n; (n = std::fread(chunk, 1, sizeof chunk, pipe)) > 0;) text.append(chunk, n);
    pclose(pipe);
  }
  return text;
}

// Grade rows as a school's teachers import them: a few thousand students with Japanese names,
// twenty courses, results of up to twenty questions; in no particular order.
void WriteRows(const std::string& path, size_t count) {
  const char* families[] = {
      "山田", "中村", "渡辺", "佐藤", "鈴木", "高橋", "田中", "伊藤", "小林", "加藤"};
  const char* given[] = {"花子", "大輔", "太郎", "ハナコ", "愛", "翔", "陽菜", "蓮", "結衣", "健"};
  std::mt19937 random(17);
  size_t students = std::max<size_t>(count / 30, 10);
  std::ofstream out(path);
  for (size_t i = 0; i < count; ++i) {
    size_t s = random() % students;
    char row[256];
    int questions = static_cast<int>(random() % 20 + 1),
        right = static_cast<int>(random() % (questions + 1));
    std::string marks;
    for (int q = 0; q < questions; ++q) marks += q < right ? "○" : "×";
    std::snprintf(row, sizeof row,
        "%s　%s%zu,%02d,2026.%02d.%02d,%02d:%02d:%02d,%02d:%02d:%02d,%d/%d %s\n", families[s % 10],
        given[s / 10 % 10], s, static_cast<int>(random() % 20 + 1),
        static_cast<int>(random() % 12 + 1), static_cast<int>(random() % 28 + 1),
        static_cast<int>(8 + random() % 12), static_cast<int>(random() % 60),
        static_cast<int>(random() % 60), static_cast<int>(9 + random() % 12),
        static_cast<int>(random() % 60), static_cast<int>(random() % 60), right, questions,
        marks.c_str());
    out << row;
  }
}

double Mb(const std::string& path) { return fs::exists(path) ? fs::file_size(path) / 1e6 : 0; }

// "depth D" from dbftool check.
std::string DepthOf(const std::string& table, const std::string& index) {
  std::string text = Output(std::string(DBFTOOL_PATH) + " check " + table + " " + index);
  size_t at = text.find("depth ");
  return at == std::string::npos
             ? "?"
             : text.substr(at + 6, text.find_first_not_of("0123456789", at + 6) - at - 6);
}

void Line(const char* what, double ours, double theirs, const char* unit) {
  const char* verdict = ours < theirs ? "ahead" : "behind";
  std::printf("%-44s %10.3f %-3s %10.3f %-3s  %5.2fx %s\n", what, ours, unit, theirs, unit,
      ours < theirs ? theirs / ours : ours / theirs, verdict);
}

}  // namespace

int main(int argc, char** argv) {
  size_t rows = argc > 1 ? std::strtoul(argv[1], nullptr, 10) : 100000;
  int runs = argc > 2 ? std::atoi(argv[2]) : 3;
  std::string dir =
      argc > 3
          ? argv[3]
          : (fs::temp_directory_path() / ("dbftool-bench-" + std::to_string(getpid()))).string();
  fs::create_directories(dir);
  const std::string tool = DBFTOOL_PATH, empty = EMPTY_GRADE_TABLE;
  const std::string csv = dir + "/rows.csv", sorted = dir + "/sorted.csv";
  const std::string table = dir + "/SEITODB.DBF", index = dir + "/SEITODB.NDX",
                    db = dir + "/grades.db";
  WriteRows(csv, rows);
  std::string freshPair = "cp " + empty + ".dbf " + table + " && cp " + empty + ".ndx " + index;
  std::string schema =
      "CREATE TABLE grades(name TEXT, id TEXT, date TEXT, stime TEXT, etime TEXT, kekka TEXT);"
      "CREATE INDEX grades_key ON grades(name, id, date, stime);";
  std::string freshDb = "rm -f " + db + " && sqlite3 " + db + " '" + schema + "'";
  // .import runs as one transaction; synchronous=FULL puts it on disk at its commit.
  std::string import =
      "sqlite3 " + db + " 'PRAGMA synchronous=FULL' '.mode csv' '.import " + csv + " grades'";
  std::printf("%zu rows, best of %d runs, in %s\n", rows, runs, dir.c_str());
  std::printf("%-44s %14s %14s\n", "", "dbftool", "sqlite3");

  Run ourAppend = Measure(
      tool + " append " + table + " --index " + index + " --zero-end < " + csv + " > /dev/null",
      runs, freshPair);
  Run theirAppend = Measure(import, runs, freshDb);
  Line("append, one transaction, fsync", ourAppend.seconds, theirAppend.seconds, "s");
  Line("  peak memory", ourAppend.peakMiB, theirAppend.peakMiB, "MiB");

  // The rows in key order, as the index gives them (the CSV dump's last column dropped).
  std::system((tool + " dump " + table + " --index " + index +
               " --csv | tail -n +2 | sed 's/,$//' > " + sorted)
                  .c_str());
  Run ourDump = Measure(tool + " dump " + table + " --index " + index + " --csv > /dev/null", runs);
  Run theirDump = Measure(
      "sqlite3 -csv " + db + " 'SELECT * FROM grades ORDER BY name, id, date, stime' > /dev/null",
      runs);
  Line("dump in index order (CSV)", ourDump.seconds, theirDump.seconds, "s");
  Line("  peak memory", ourDump.peakMiB, theirDump.peakMiB, "MiB");

  // A class's results into the large table: few rows, so each key is put in the index.
  const std::string few = dir + "/few.csv", saved = dir + "/saved", savedDb = dir + "/saved.db";
  WriteRows(few, std::max<size_t>(rows / 100, 1));
  std::system(("cp -p " + table + " " + saved + ".dbf && cp -p " + index + " " + saved +
               ".ndx && cp " + db + " " + savedDb)
                  .c_str());
  Run ourFew = Measure(
      tool + " append " + table + " --index " + index + " --zero-end < " + few + " > /dev/null",
      runs, "cp -p " + saved + ".dbf " + table + " && cp -p " + saved + ".ndx " + index);
  Run theirFew = Measure(
      "sqlite3 " + db + " 'PRAGMA synchronous=FULL' '.mode csv' '.import " + few + " grades'", runs,
      "cp " + savedDb + " " + db);
  std::system(("cp -p " + saved + ".dbf " + table + " && cp -p " + saved + ".ndx " + index +
               " && cp " + savedDb + " " + db)
                  .c_str());
  Line("append 1% more rows, each key put in", ourFew.seconds, theirFew.seconds, "s");
  Line("  peak memory", ourFew.peakMiB, theirFew.peakMiB, "MiB");

  std::string student = Output("head -1 " + csv + " | cut -d, -f1");
  student.erase(student.find_last_not_of('\n') + 1);
  Run ourRemove = Measure(
      tool + " remove " + table + " --student '" + student + "' --dry-run > /dev/null", runs);
  Run theirRemove = Measure("sqlite3 " + db + " \"SELECT rowid, * FROM grades WHERE name = '" +
                                student + "'\" > /dev/null",
      runs);
  Line("remove --student --dry-run / SELECT by name", ourRemove.seconds, theirRemove.seconds, "s");
  Line("table and index / database", Mb(table) + Mb(index), Mb(db), "MB");
  std::printf("  appended in no order: index %.1f MB of depth %s\n", Mb(index),
      DepthOf(table, index).c_str());

  Measure(
      tool + " append " + table + " --index " + index + " --zero-end < " + sorted + " > /dev/null",
      1, freshPair);
  std::string orderedDepth = DepthOf(table, index);
  double ordered = Mb(index);
  Measure(tool + " reindex " + table + " " + index + " > /dev/null", 1);
  std::printf("  appended in key order: index %.1f MB of depth %s; rebuilt: %.1f MB of depth %s\n",
      ordered, orderedDepth.c_str(), Mb(index), DepthOf(table, index).c_str());
  Measure(
      "sqlite3 " + db + " 'PRAGMA synchronous=FULL' '.mode csv' '.import " + sorted + " grades'", 1,
      freshDb);
  Line("table and index / database, key order", Mb(table) + ordered, Mb(db), "MB");

  // Memory against the number of rows: five times as many.
  WriteRows(csv, rows * 5);
  Run ourLarge = Measure(
      tool + " append " + table + " --index " + index + " --zero-end < " + csv + " > /dev/null", 1,
      freshPair);
  Run theirLarge = Measure(import, 1, freshDb);
  char what[64];
  std::snprintf(what, sizeof what, "append %zu rows: peak memory", rows * 5);
  Line(what, ourLarge.peakMiB, theirLarge.peakMiB, "MiB");
  Line("  time", ourLarge.seconds, theirLarge.seconds, "s");
  if (argc <= 3) fs::remove_all(dir);
  return 0;
}
