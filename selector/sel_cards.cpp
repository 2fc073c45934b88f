#include "selector/sel_cards.h"

#include <cstdio>
#include <memory>

#include "platform/dos.h"
#include "platform/sjis.h"
#include "selector/sel_failure.h"
#include "selector/sel_line_reader.h"
#include "textfile/plain_text.h"

std::string SelCardField(std::string_view text) { return pf::SjisFit(text, kSelNameBytes); }

namespace {

using File = std::unique_ptr<std::FILE, int (*)(std::FILE*)>;

struct CardMessages {
  const char* tooManyFiles;
  const char* tooManyEntries;
};

CardMessages MessagesFor(SelCardKind kind) {
  if (kind == SelCardKind::kGroups)
    return {"ＧＲＰファイル数が%dを超えました\n", "ＧＲＰサブメニュー数が%dを超えました\n"};
  return {"ＳＥＬファイル数が%dを超えました\n", "サブメニュー数が%dを超えました\n"};
}

// A message with its one "%d" replaced by the number.
std::string WithNumber(const char* utf8, int number) {
  std::string text = SelText(utf8);
  text.replace(text.find("%d"), 2, std::to_string(number));
  return text;
}

// Splits "dir/pattern" (or "dir\\pattern") into the directory part (joined to dir) and the file pattern.
void SplitPattern(const std::string& dir, const std::string& dosPattern, std::string& searchDir,
    std::string& filePattern) {
  const std::string pattern = dos::HostPath(dosPattern);
  const size_t slash = pattern.rfind('/');
  if (slash == std::string::npos) {
    searchDir = dir;
    filePattern = pattern;
    return;
  }
  const std::string patternDir = slash == 0 ? "/" : pattern.substr(0, slash);
  searchDir = dir.empty() || patternDir[0] == '/' ? patternDir : dos::JoinPath(dir, patternDir);
  filePattern = pattern.substr(slash + 1);
}

void ReadEntries(std::FILE* file, const std::string& name, SelCard& card, SelCardKind kind) {
  std::string text, label;
  while (SelReadLine(file, text) >= 0) {
    if (card.count == kSelCardEntries)
      SelRefuse(WithNumber(MessagesFor(kind).tooManyEntries, kSelCardEntries));
    if (static_cast<int>(text.size()) > kSelEntryTextBytes)
      SelRefuse("'" + name + SelText("' の項目が８０文字を越しています\n") + text + "\n");
    card.texts[card.count] = text;
    card.names[card.count] = SelCardField(SelReadLine(file, label) >= 0 ? label : text);
    ++card.count;
  }
}

void LoadCard(const std::string& path, const std::string& name, SelCard& card, SelCardKind kind) {
  File file(cai::OpenPlainText(path), &std::fclose);
  if (!file) SelRefuse("'" + name + SelText("' が開けません\n"));
  std::string title;
  if (SelReadLine(file.get(), title) < 0)
    SelRefuse("'" + name + SelText("' の中にタイトルがありません\n"));
  card.title = SelCardField(title);
  ReadEntries(file.get(), name, card, kind);
}

}  // namespace

void SelLoadCards(
    SelCardTable& table, SelCardKind kind, const std::string& dir, const std::string& pattern) {
  table = SelCardTable{};
  std::string searchDir, filePattern;
  SplitPattern(dir, pattern, searchDir, filePattern);
  for (const std::string& name : dos::FindFiles(searchDir, filePattern)) {
    if (table.loaded == kSelCardSlots)
      SelRefuse(WithNumber(MessagesFor(kind).tooManyFiles, kSelCardSlots));
    LoadCard(dos::JoinPath(searchDir, name), name, table.cards[table.loaded], kind);
    ++table.loaded;
  }
}

void SelLoadGroups(SelCardTable& groups) {
  SelLoadCards(groups, SelCardKind::kGroups, "", "*.GRP");
}

void SelLoadSets(SelCardTable& sets, const std::string& dir, const std::string& pattern) {
  SelLoadCards(sets, SelCardKind::kSets, dir, pattern);
}
