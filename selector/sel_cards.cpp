#include "selector/sel_cards.h"

#include <cstdio>
#include <memory>

#include "platform/dos.h"
#include "platform/sjis.h"
#include "selector/sel_failure.h"
#include "selector/sel_line_reader.h"
#include "textfile/plain_text.h"

std::string Sel_CardField(std::string_view text) { return pf::SjisFit(text, kSelNameBytes); }

namespace {

using File = std::unique_ptr<std::FILE, int (*)(std::FILE*)>;

struct CardMessages {
  const char* tooManyFiles;
  const char* tooManyEntries;
};

CardMessages MessagesFor(SelCardKind kind) {
  if (kind == SelCardKind::Groups)
    return {"ＧＲＰファイル数が%dを超えました\n", "ＧＲＰサブメニュー数が%dを超えました\n"};
  return {"ＳＥＬファイル数が%dを超えました\n", "サブメニュー数が%dを超えました\n"};
}

// A message with its one "%d" replaced by the number.
std::string WithNumber(const char* utf8, int number) {
  std::string text = Sel_Text(utf8);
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
  while (Sel_ReadLine(file, text) >= 0) {
    if (card.count == kSelCardEntries)
      Sel_Refuse(WithNumber(MessagesFor(kind).tooManyEntries, kSelCardEntries));
    if (static_cast<int>(text.size()) > kSelEntryTextBytes)
      Sel_Refuse("'" + name + Sel_Text("' の項目が８０文字を越しています\n") + text + "\n");
    card.texts[card.count] = text;
    card.names[card.count] = Sel_CardField(Sel_ReadLine(file, label) >= 0 ? label : text);
    ++card.count;
  }
}

void LoadCard(const std::string& path, const std::string& name, SelCard& card,
              SelCardKind kind) {
  File file(cai::OpenPlainText(path), &std::fclose);
  if (!file) Sel_Refuse("'" + name + Sel_Text("' が開けません\n"));
  std::string title;
  if (Sel_ReadLine(file.get(), title) < 0)
    Sel_Refuse("'" + name + Sel_Text("' の中にタイトルがありません\n"));
  card.title = Sel_CardField(title);
  ReadEntries(file.get(), name, card, kind);
}

}  // namespace

void Sel_LoadCards(SelCardTable& table, SelCardKind kind, const std::string& dir,
                   const std::string& pattern) {
  table = SelCardTable{};
  std::string searchDir, filePattern;
  SplitPattern(dir, pattern, searchDir, filePattern);
  for (const std::string& name : dos::FindFiles(searchDir, filePattern)) {
    if (table.loaded == kSelCardSlots)
      Sel_Refuse(WithNumber(MessagesFor(kind).tooManyFiles, kSelCardSlots));
    LoadCard(dos::JoinPath(searchDir, name), name, table.cards[table.loaded], kind);
    ++table.loaded;
  }
}

void Sel_LoadGroups(SelCardTable& groups) {
  Sel_LoadCards(groups, SelCardKind::Groups, "", "*.GRP");
}

void Sel_LoadSets(SelCardTable& sets, const std::string& dir, const std::string& pattern) {
  Sel_LoadCards(sets, SelCardKind::Sets, dir, pattern);
}
