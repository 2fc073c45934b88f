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

    ShiftJisTexts() : heading(text::Sjis(kHeading)), label(text::Sjis(kMessageLabel))
    {
        for (int number = 0; number <= Db_ErrorNumber(DbError::Locked); ++number)
            messages.push_back(text::Sjis(Db_ErrorText(number).japanese));
    }
};

const ShiftJisTexts& texts()
{
    static const ShiftJisTexts converted;
    return converted;
}

}  // namespace

const std::string& Cai_DbErrorMessage(DbError code)
{
    const std::vector<std::string>& messages = texts().messages;
    const int number = Db_ErrorNumber(code);
    return number >= 0 && number < static_cast<int>(messages.size()) ? messages[number] : messages.front();
}

std::string Cai_DbErrorReport(DbError code)
{
    return Cai_DbMessageReport(Cai_DbErrorMessage(code));
}

std::string Cai_DbMessageReport(const std::string& sjisMessage)
{
    return texts().heading + texts().label + sjisMessage + "\n";
}

void Cai_PrepareDbErrorTexts() { texts(); }

void Cai_HandleDbError(DbError code, const Cai_DbErrorActions& actions)
{
    if (code != DbError::NoFile) Cai_EndWithDbReport(Cai_DbErrorMessage(code), actions);
}

void Cai_EndWithDbReport(const std::string& sjisMessage, const Cai_DbErrorActions& actions)
{
    if (actions.exitCleanup) actions.exitCleanup();
    if (actions.writeReport) actions.writeReport(Cai_DbMessageReport(sjisMessage));
    if (actions.waitKey) actions.waitKey();
    std::exit(1);
}
