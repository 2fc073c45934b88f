#include "db_test_support.h"

#include "dbengine/table_sharing.h"

#include <sys/wait.h>

#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>

ErrorRecorder::ErrorRecorder() { DbClearError(); }

void ErrorRecorder::TakeRecorded() {
  for (DbFailure& failure : recorded_.Take()) {
    codes_.push_back(failure.code);
    failures_.push_back(std::move(failure));
  }
}

const std::vector<DbError>& ErrorRecorder::Codes() {
  TakeRecorded();
  return codes_;
}

const std::vector<DbFailure>& ErrorRecorder::Failures() {
  TakeRecorded();
  return failures_;
}

void ErrorRecorder::Clear() {
  recorded_.Take();
  failures_.clear();
  codes_.clear();
}

void DbTest::SetUp() { errors_.Clear(); }

void DbTest::TearDown() {
  DbCloseAll();
  DbSetDeleted(false);
  DbSetLockWait(-1);
  DbSetLockWaitNotice(nullptr);
}

std::vector<std::string> DbTest::FilesInDir() const {
  std::vector<std::string> names;
  for (const auto& entry : std::filesystem::directory_iterator(dir_))
    names.push_back(entry.path().filename().string());
  std::sort(names.begin(), names.end());
  return names;
}

std::string DbTest::CopyFixture(const std::string& name) const {
  std::filesystem::copy_file(std::string(DB_FIXTURE_DIR) + "/" + name, Path(name));
  std::filesystem::permissions(
      Path(name), std::filesystem::perms::owner_write, std::filesystem::perm_options::add);
  return Path(name);
}

const std::vector<DbFieldSpec>& GradeSchema() {
  static const std::vector<DbFieldSpec> schema = {
      {"name", 'C', 31, 0},
      {"id", 'C', 3, 0},
      {"date", 'C', 11, 0},
      {"stime", 'C', 9, 0},
      {"etime", 'C', 9, 0},
      {"kekka", 'C', 101, 0},
  };
  return schema;
}

namespace {

void PutField(std::vector<uint8_t>& image, size_t& at, const std::string& text, size_t length) {
  for (size_t i = 0; i + 1 < length; ++i)
    image[at + i] = i < text.size() ? static_cast<uint8_t>(text[i]) : ' ';
  image[at + length - 1] = 0;
  at += length;
}

}  // namespace

std::vector<uint8_t> GradeRecord(const std::string& name, int course, const std::string& date,
    const std::string& start, const std::string& result) {
  std::vector<uint8_t> image(kGradeDataLength);
  char id[8];
  std::snprintf(id, sizeof id, "%02d", course);
  size_t at = 0;
  PutField(image, at, name, 31);
  PutField(image, at, id, 3);
  PutField(image, at, date, 11);
  PutField(image, at, start, 9);
  PutField(image, at, start, 9);
  PutField(image, at, result, 101);
  return image;
}

std::vector<uint8_t> StudentPrefix(const std::string& name) {
  std::vector<uint8_t> image = GradeRecord(name, 0, "", "");
  return std::vector<uint8_t>(image.begin(), image.begin() + 31);
}

std::vector<uint8_t> StudentCoursePrefix(const std::string& name, int course) {
  std::vector<uint8_t> image = GradeRecord(name, course, "", "");
  return std::vector<uint8_t>(image.begin(), image.begin() + 34);
}

DbArea* CreateGradeDatabase(const std::string& table, const std::string& index) {
  DbArea* area = DbCreate(table, GradeSchema().data(), static_cast<int>(GradeSchema().size()));
  if (area) DbMakeIndex(area, index, "name+id+date+stime", false);
  return area;
}

std::vector<uint8_t> ReadFileBytes(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::vector<uint8_t>(std::istreambuf_iterator<char>(in), {});
}

void WriteFileBytes(const std::string& path, const std::vector<uint8_t>& bytes) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(
      reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
}

uint64_t FileSize(const std::string& path) { return std::filesystem::file_size(path); }

std::vector<uint8_t> CurrentData(DbArea* area) {
  std::vector<uint8_t> data(DbRecLen(area) - 1u);
  DbGet(area, data.data());
  return data;
}

std::vector<std::string> EveryRecord(DbArea* area, size_t most) {
  DbLock shared(area, DbLockMode::kShared);
  std::vector<std::string> records;
  for (DbGoTop(area); !DbEof(area) && records.size() < most; DbSkip(area, 1)) {
    std::vector<uint8_t> data = CurrentData(area);
    records.push_back((DbDeleted(area) == 1 ? "*" : " ") + std::string(data.begin(), data.end()));
  }
  return records;
}

int RunCommand(const std::string& command, std::string* output) {
  FILE* pipe = popen(command.c_str(), "r");
  if (!pipe) return -1;
  std::string text;
  char buffer[4096];
  size_t n;
  while ((n = std::fread(buffer, 1, sizeof buffer, pipe)) > 0) text.append(buffer, n);
  int status = pclose(pipe);
  if (output) *output = text;
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}
