#include "drill/db_error_handler.h"

#include <iconv.h>

#include <cstdlib>
#include <vector>

#include "dbengine/error_codes.h"

namespace {

// The texts as the program shows them, kept here in UTF-8 and converted once.
const char* const kMessages[] = {
    "メモリ不足",                        // 1 DBE_NOMEM
    "ファイルオープンエラー ",           // 2 DBE_CREATE
    "オープンするファイルがない",        // 3 DBE_NOFILE
    "インデックスファイルが多すぎる",    // 4 DBE_TOOMANYINDEX
    "テンポラリファイルが作れない",      // 5 DBE_TEMPFILE
    "指定されたキーが存在しない",        // 6 DBE_NOKEY
    "キーが重複している",                // 7 DBE_DUPKEY
    "レコード番号が不正",                // 8 DBE_RECNO
    "ＢＯＦまたはＥＯＦ",                // 9 DBE_BOFEOF
    "構造ファイルが正しくない",          // 10 DBE_STRUCT
    "ファイルｒｅａｄエラー",            // 11 DBE_READ
    "ファイルｗｒｉｔｅエラー",          // 12 DBE_WRITE
    "インデックスのキー表現式が不正",    // 13 DBE_KEYEXPR
};
const char* const kUnknownMessage = "??????????";
const char* const kHeading = "\nデータベースでエラーが発生しました\n";
const char* const kMessageLabel = "エラーメッセージ ： ";

std::string toShiftJis(const std::string& utf8)
{
    iconv_t converter = iconv_open("CP932", "UTF-8");
    if (converter == reinterpret_cast<iconv_t>(-1)) return utf8;
    std::string input = utf8;
    std::vector<char> output(input.size() * 2 + 4);
    char* in = input.data();
    char* out = output.data();
    size_t inLeft = input.size(), outLeft = output.size();
    size_t done = iconv(converter, &in, &inLeft, &out, &outLeft);
    iconv_close(converter);
    if (done == static_cast<size_t>(-1)) return utf8;
    return std::string(output.data(), out);
}

struct ShiftJisTexts {
    std::vector<std::string> messages;
    std::string unknown, heading, label;

    ShiftJisTexts()
        : unknown(toShiftJis(kUnknownMessage)), heading(toShiftJis(kHeading)),
          label(toShiftJis(kMessageLabel))
    {
        for (const char* message : kMessages) messages.push_back(toShiftJis(message));
    }
};

const ShiftJisTexts& texts()
{
    static const ShiftJisTexts converted;
    return converted;
}

}  // namespace

const std::string& Cai_DbErrorMessage(int code)
{
    const ShiftJisTexts& t = texts();
    if (code < DBE_NOMEM || code > DBE_KEYEXPR) return t.unknown;
    return t.messages[code - 1];
}

std::string Cai_DbErrorReport(int code)
{
    return Cai_DbMessageReport(Cai_DbErrorMessage(code));
}

std::string Cai_DbMessageReport(const std::string& sjisMessage)
{
    return texts().heading + texts().label + sjisMessage + "\n";
}

namespace {

Cai_DbErrorActions& installedActions()
{
    static Cai_DbErrorActions actions;
    return actions;
}

void reportAndEnd(const std::string& sjisMessage, const Cai_DbErrorActions& actions)
{
    // The clean-up closes the work areas, which may report again: only the first report counts.
    static bool handling = false;
    if (handling) return;
    handling = true;
    if (actions.exitCleanup) actions.exitCleanup();
    if (actions.writeReport) actions.writeReport(Cai_DbMessageReport(sjisMessage));
    if (actions.waitKey) actions.waitKey();
    std::exit(1);
}

}  // namespace

void Cai_HandleDbError(int code, const Cai_DbErrorActions& actions)
{
    if (code != DBE_NOFILE) reportAndEnd(Cai_DbErrorMessage(code), actions);
}

void Cai_ReportDbRefusal(const std::string& sjisMessage)
{
    reportAndEnd(sjisMessage, installedActions());
}

void Cai_InstallDbErrorHandler(Cai_DbErrorActions actions)
{
    texts();  // convert the texts now, not while failing
    installedActions() = std::move(actions);
    Db_SetErrorHandler([](int code) { Cai_HandleDbError(code, installedActions()); });
}
