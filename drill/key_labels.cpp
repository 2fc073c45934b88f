#include "drill/key_labels.h"

#include <initializer_list>
#include <utility>

#include "platform/sjis.h"
#include "uilib/function_keys.h"

namespace cai {
namespace {

constexpr size_t kLabelBytes = 5;
constexpr int kKeys = 10;

// Ten blank labels with the given keys' labels (UTF-8, five bytes in Shift-JIS) put in.
std::string Labels(std::initializer_list<std::pair<int, const char*>> keys) {
  std::string text(kKeys * kLabelBytes, ' ');
  for (const auto& [key, utf8] : keys) {
    std::string label = pf::Sjis(utf8);
    label.resize(kLabelBytes, ' ');
    // Key 8 starts at byte (8 - 1) * 5 = 35. The label is exactly five bytes by now, so the keys
    // after it do not shift.
    text.replace((key - 1) * kLabelBytes, kLabelBytes, label);
  }
  return text;
}

}  // namespace

std::string CaiMainMenuLabels(bool recordsGrades) {
  if (recordsGrades) return Labels({{1, "画 面"}, {8, "成 績"}, {9, "ｺｰｽ説"}, {10, "説 明"}});
  return Labels({{1, "画 面"}, {9, "ｺｰｽ説"}, {10, "説 明"}});
}

std::string CaiBlankLabels() { return Labels({}); }

std::string CaiLessonLabels() { return Labels({{10, "ﾋﾝﾄ  "}}); }

std::string CaiLectureLabels() {
  return pf::Sjis("ROLL DOWN 又は ←で 前頁 に戻 れま す             ");
}

void CaiSetLabels(const std::string& labels) { CaiKeyLabels(labels.c_str()); }

}  // namespace cai
