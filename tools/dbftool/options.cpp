#include "tools/dbftool/options.h"

#include <algorithm>
#include <cstdio>

#include "dbengine/error_codes.h"

bool ToolArgs::has(const std::string& flag) const
{
    return std::find(flags.begin(), flags.end(), flag) != flags.end();
}

std::vector<std::string> ToolArgs::all(const std::string& option) const
{
    auto found = values.find(option);
    return found == values.end() ? std::vector<std::string>{} : found->second;
}

std::string ToolArgs::value(const std::string& option, const std::string& otherwise) const
{
    std::vector<std::string> given = all(option);
    return given.empty() ? otherwise : given.back();
}

bool Tool_ParseArgs(int argc, char** argv, int first, const std::vector<std::string>& withValue,
                    const std::vector<std::string>& flags, ToolArgs& out, std::string& error)
{
    for (int i = first; i < argc; ++i) {
        std::string arg = argv[i];
        if (arg.rfind("--", 0) != 0) {
            out.positional.push_back(arg);
        } else if (std::find(withValue.begin(), withValue.end(), arg) != withValue.end()) {
            if (i + 1 >= argc) {
                error = "option " + arg + " needs a value";
                return false;
            }
            out.values[arg].push_back(argv[++i]);
        } else if (std::find(flags.begin(), flags.end(), arg) != flags.end()) {
            out.flags.push_back(arg);
        } else {
            error = "unknown option " + arg;
            return false;
        }
    }
    return true;
}

int Tool_Fail(const std::string& message)
{
    std::fprintf(stderr, "dbftool: %s\n", message.c_str());
    return 1;
}

void Tool_InstallErrorHandler()
{
    // The system's reason, where one was noted, says more than the code's general sentence
    // (a full disk, a file that may not be written).
    Db_SetErrorHandler([](DbError code) {
        std::string detail = Db_ErrorDetail();
        const DbErrorText& text = Db_ErrorText(code);
        std::fprintf(stderr, "dbftool: engine error %d %s: %s\n", Db_ErrorNumber(code), text.name,
                     detail.empty() ? text.english : detail.c_str());
    });
}
