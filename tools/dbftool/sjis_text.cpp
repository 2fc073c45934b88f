#include "tools/dbftool/sjis_text.h"

#include <iconv.h>

#include <algorithm>
#include <cerrno>
#include <vector>

namespace {

class Converter {
public:
    Converter(const char* to, const char* from) : handle_(iconv_open(to, from)) {}
    ~Converter()
    {
        if (valid()) iconv_close(handle_);
    }
    Converter(const Converter&) = delete;
    Converter& operator=(const Converter&) = delete;
    bool valid() const { return handle_ != reinterpret_cast<iconv_t>(-1); }

    // Converts all of text; a byte that cannot be converted is replaced by '?' when
    // `replace` is set, else the conversion fails.
    std::optional<std::string> convert(const std::string& text, bool replace)
    {
        if (!valid()) return std::nullopt;
        // ASCII reads the same in both: most fields of a grade table (numbers, dates, times).
        if (std::all_of(text.begin(), text.end(), [](char c) { return static_cast<unsigned char>(c) < 0x80; }))
            return text;
        iconv(handle_, nullptr, nullptr, nullptr, nullptr);
        std::string result;
        char* in = const_cast<char*>(text.data());  // iconv reads the input, never writes it
        size_t inLeft = text.size();
        buffer_.resize(std::max(buffer_.size(), 4 * text.size() + 16));
        while (inLeft > 0) {
            char* out = buffer_.data();
            size_t outLeft = buffer_.size();
            size_t done = iconv(handle_, &in, &inLeft, &out, &outLeft);
            result.append(buffer_.data(), out);
            if (done != static_cast<size_t>(-1)) break;
            if (errno == E2BIG) continue;
            if (!replace) return std::nullopt;
            result += '?';
            ++in;
            --inLeft;
            iconv(handle_, nullptr, nullptr, nullptr, nullptr);
        }
        return result;
    }

private:
    iconv_t handle_;
    std::vector<char> buffer_;  // kept from call to call
};

}  // namespace

// One converter per direction for the whole run: opening one costs more than converting a
// field. Each conversion starts from the initial shift state.
std::string Sjis_ToUtf8(const std::string& sjis)
{
    static Converter converter("UTF-8", "CP932");
    return converter.convert(sjis, true).value_or(sjis);
}

std::optional<std::string> Sjis_FromUtf8(const std::string& utf8)
{
    static Converter converter("CP932", "UTF-8");
    return converter.convert(utf8, false);
}
