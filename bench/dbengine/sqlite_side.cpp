// The same work through SQLite: a table with the grade columns, an index on the same key,
// prepared statements; the appends go in one transaction (the engine appends them as one batch,
// which is one write).
#include <sqlite3.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>

#include "sides.h"

namespace {

void Run(sqlite3* db, const char* sql) {
  char* error = nullptr;
  if (sqlite3_exec(db, sql, nullptr, nullptr, &error) != SQLITE_OK) {
    std::fprintf(stderr, "sqlite: %s: %s\n", sql, error);
    std::exit(1);
  }
}

sqlite3* OpenDatabase(const std::string& path) {
  sqlite3* db = nullptr;
  if (sqlite3_open(path.c_str(), &db) != SQLITE_OK) {
    std::fprintf(stderr, "sqlite: cannot open %s\n", path.c_str());
    std::exit(1);
  }
  return db;
}

sqlite3_stmt* Prepare(sqlite3* db, const char* sql) {
  sqlite3_stmt* statement = nullptr;
  if (sqlite3_prepare_v2(db, sql, -1, &statement, nullptr) != SQLITE_OK) {
    std::fprintf(stderr, "sqlite: %s\n", sqlite3_errmsg(db));
    std::exit(1);
  }
  return statement;
}

const char kCreate[] =
    "CREATE TABLE grades (name TEXT, id TEXT, date TEXT, stime TEXT, etime TEXT, kekka TEXT)";
// Same columns in the same order as the engine's key. etime and kekka are not in it, so reading a
// full row also needs the table itself.
const char kIndex[] = "CREATE INDEX grades_key ON grades (name, id, date, stime)";

uint64_t InsertAll(sqlite3* db, const std::vector<BenchRecord>& records) {
  sqlite3_stmt* insert = Prepare(db, "INSERT INTO grades VALUES (?, ?, ?, ?, ?, ?)");
  Run(db, "BEGIN");
  for (const BenchRecord& r : records) {
    const std::string* fields[] = {&r.name, &r.id, &r.date, &r.stime, &r.etime, &r.kekka};
    for (int i = 0; i < 6; ++i)
      sqlite3_bind_text(insert, i + 1, fields[i]->data(), int(fields[i]->size()), SQLITE_STATIC);
    sqlite3_step(insert);
    sqlite3_reset(insert);
  }
  Run(db, "COMMIT");
  sqlite3_finalize(insert);
  return records.size();
}

// Reads every column of the row, as DbGet copies the whole record.
void ReadRow(sqlite3_stmt* statement) {
  for (int i = 0; i < 6; ++i) sqlite3_column_text(statement, i);
}

}  // namespace

Timing SqliteSide::Append(const std::vector<BenchRecord>& records) {
  std::filesystem::remove(dir_ + "/grades.sqlite");
  Stopwatch clock;
  sqlite3* db = OpenDatabase(dir_ + "/grades.sqlite");
  Run(db, kCreate);
  Run(db, kIndex);
  uint64_t n = InsertAll(db, records);
  sqlite3_close(db);
  return {clock.Seconds(), n};
}

Timing SqliteSide::Lookups(const std::vector<std::pair<std::string, std::string>>& keys) {
  sqlite3* db = OpenDatabase(dir_ + "/grades.sqlite");
  sqlite3_stmt* count = Prepare(db, "SELECT COUNT(*) FROM grades WHERE name = ? AND id = ?");
  sqlite3_stmt* select = Prepare(db,
      "SELECT * FROM grades WHERE name = ? AND id = ? "
      "ORDER BY name, id, date, stime");
  Stopwatch clock;
  uint64_t read = 0;
  for (const auto& key : keys) {
    for (sqlite3_stmt* statement : {count, select}) {
      sqlite3_bind_text(statement, 1, key.first.data(), int(key.first.size()), SQLITE_STATIC);
      sqlite3_bind_text(statement, 2, key.second.data(), int(key.second.size()), SQLITE_STATIC);
    }
    sqlite3_step(count);
    int64_t expected = sqlite3_column_int64(count, 0);
    sqlite3_reset(count);
    for (int64_t i = 0; i < expected && sqlite3_step(select) == SQLITE_ROW; ++i, ++read)
      ReadRow(select);
    sqlite3_reset(select);
  }
  Timing t{clock.Seconds(), read};
  sqlite3_finalize(count);
  sqlite3_finalize(select);
  sqlite3_close(db);
  return t;
}

Timing SqliteSide::Walk() {
  sqlite3* db = OpenDatabase(dir_ + "/grades.sqlite");
  sqlite3_stmt* all = Prepare(db, "SELECT * FROM grades ORDER BY name, id, date, stime");
  Stopwatch clock;
  uint64_t read = 0;
  while (sqlite3_step(all) == SQLITE_ROW) {
    ReadRow(all);
    ++read;
  }
  Timing t{clock.Seconds(), read};
  sqlite3_finalize(all);
  sqlite3_close(db);
  return t;
}

Timing SqliteSide::Build(const std::vector<BenchRecord>& records) {
  std::string path = dir_ + "/build.sqlite";
  std::filesystem::remove(path);
  sqlite3* db = OpenDatabase(path);
  Run(db, kCreate);
  InsertAll(db, records);
  Stopwatch clock;
  Run(db, kIndex);
  Timing t{clock.Seconds(), records.size()};
  sqlite3_close(db);
  std::filesystem::remove(path);
  return t;
}
