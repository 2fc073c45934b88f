#include "drill/db_error_handler.h"

#include <cstdlib>
#include <vector>

#include "text/sjis.h"

namespace {

// The report's own texts as the program shows them, kept here in UTF-8 and converted once.
const char* const kHeading = "\nデータベースでエラーが発生しました\n";
const char* const kMessageLabel = "エラーメッセージ ： ";

// The engine's messages in Shift-JIS, indexed by the code's number (0 for a number that is
// no code), with the report's heading and label.
struct ShiftJisTexts {
  std::vector<std::string> messages;
  std::string heading, label;

  ShiftJisTexts() : heading(text::Sjis(kHeading)), label(text::Sjis(kMessageLabel)) {
    for (int number = 0; number <= DbErrorNumber(DbError::kLocked); ++number)
      messages.push_back(text::Sjis(DbErrorTextOf(number).japanese));
  }
};

const ShiftJisTexts& Texts() {
  static const ShiftJisTexts converted;
  return converted;
}

}  // namespace

const std::string& CaiDbErrorMessage(DbError code) {
  const std::vector<std::string>& messages = Texts().messages;
  const int number = DbErrorNumber(code);
  return number >= 0 && number < static_cast<int>(messages.size()) ? messages[number]
                                                                   : messages.front();
}

std::string CaiDbErrorReport(DbError code) { return CaiDbMessageReport(CaiDbErrorMessage(code)); }

std::string CaiDbMessageReport(const std::string& sjisMessage) {
  return Texts().heading + Texts().label + sjisMessage + "\n";
}

void CaiPrepareDbErrorTexts() { Texts(); }

void CaiHandleDbError(DbError code, const CaiDbErrorActions& actions) {
  if (code != DbError::kNoFile) CaiEndWithDbReport(CaiDbErrorMessage(code), actions);
}

void CaiEndWithDbReport(const std::string& sjisMessage, const CaiDbErrorActions& actions) {
  if (actions.exitCleanup) actions.exitCleanup();
  if (actions.writeReport) actions.writeReport(CaiDbMessageReport(sjisMessage));
  if (actions.waitKey) actions.waitKey();
  std::exit(1);
}
