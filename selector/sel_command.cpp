#include "selector/sel_command.h"

#include "selector/sel_failure.h"

namespace {

char UpperAscii(char c) { return (c >= 'a' && c <= 'z') ? static_cast<char>(c - 'a' + 'A') : c; }

bool SameIgnoringCase(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i)
    if (UpperAscii(a[i]) != UpperAscii(b[i])) return false;
  return true;
}

// The bound i + 1 keeps the look-ahead inside the word, so a lone "$" at the end does not count,
// while "/f$p3" does.
bool HoldsPlaceholder(std::string_view word) {
  for (size_t i = 0; i + 1 < word.size(); ++i)
    if (word[i] == '$' && UpperAscii(word[i + 1]) == 'P') return true;
  return false;
}

// The words of a text separated by runs of spaces.
std::vector<std::string_view> SplitAtSpaces(std::string_view text) {
  std::vector<std::string_view> words;
  size_t pos = 0;
  while (pos < text.size()) {
    size_t start = text.find_first_not_of(' ', pos);
    if (start == std::string_view::npos) break;
    size_t end = text.find(' ', start);
    if (end == std::string_view::npos) end = text.size();
    words.push_back(text.substr(start, end - start));
    pos = end;
  }
  return words;
}

std::string Quoted(const char* label, std::string_view text) {
  return std::string(label) + " -> '" + std::string(text) + "'\n";
}

const std::string* FindKeyLine(char key, const std::vector<std::string>& keyLines) {
  for (const std::string& line : keyLines)
    if (!line.empty() && UpperAscii(line[0]) == UpperAscii(key)) return &line;
  return nullptr;
}

}  // namespace

int SelTokens(std::string_view commandLine, SelParams& params) {
  params.fill(" ");
  int count = 0;
  for (std::string_view word : SplitAtSpaces(commandLine)) {
    if (count == kSelMaxWords)
      SelRefuse(SelText("????.SET に指定してあるパラメーターの数が多すぎます") + "\n" +
                Quoted("now data", commandLine));
    if (static_cast<int>(word.size()) > kSelMaxWordBytes)
      SelRefuse(SelText("????.SET のパラメーターが４９文字を越しています") + "\n" +
                Quoted("now data", commandLine));
    params[count++] = std::string(word);
  }
  return count;
}

bool SelReplace(std::string& templ, std::string_view name, std::string_view value) {
  if (name.empty()) return false;
  std::string out;
  bool replaced = false;
  size_t pos = 0;
  while (pos < templ.size()) {
    if (SameIgnoringCase(std::string_view(templ).substr(pos, name.size()), name)) {
      out.append(value);
      pos += name.size();
      replaced = true;
    } else {
      out.push_back(templ[pos++]);
    }
  }
  if (static_cast<int>(out.size()) > kSelMaxTemplateBytes)
    SelRefuse(SelText("????.SETのパラメーターを入れるとコマンド行が２５５文字を越します") + "\n" +
              Quoted("in data  ", templ) + Quoted("rep data ", value));
  templ = std::move(out);
  return replaced;
}

std::vector<std::string> SelArgs(std::string_view templ) {
  std::vector<std::string> args;
  for (std::string_view word : SplitAtSpaces(templ)) {
    if (HoldsPlaceholder(word)) continue;  // a placeholder the entry gave no parameter for
    if (static_cast<int>(args.size()) == kSelMaxWords)
      SelRefuse(SelText("????.CFG に指定してあるパラメーターの数が多すぎます") + "\n" +
                Quoted("now data", templ));
    if (static_cast<int>(word.size()) > kSelMaxWordBytes)
      SelRefuse(SelText("????.CFG のパラメーターが４９文字を越しています") + "\n" +
                Quoted("now data", templ));
    args.emplace_back(word);
  }
  return args;
}

std::vector<std::string> SelBuildCommand(
    std::string_view commandLine, const std::vector<std::string>& keyLines) {
  SelParams params;
  const int words = SelTokens(commandLine, params);
  const char key = params[0][0];
  const std::string* keyLine = FindKeyLine(key, keyLines);
  if (!keyLine)
    SelRefuse(SelText("該当するキーワードが KLUSEL.CFG に見つかりません") + "\nkey='" +
              std::string(1, key) + "'\n");
  std::string templ = keyLine->size() > 2 ? keyLine->substr(2) : std::string();
  for (int i = 1; i < words; ++i) {
    const std::string placeholder = "$P" + std::to_string(i);
    if (!SelReplace(templ, placeholder, params[i]))
      SelRefuse(SelText("????.SETのパラメーターが多すぎます") + "\n" + Quoted("in data  ", templ) +
                Quoted("parm data", placeholder) + Quoted("rep data ", params[i]));
  }
  return SelArgs(templ);
}
