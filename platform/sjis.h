// The text module's Shift-JIS and UTF-8 functions under the platform's names, which the
// programs' code uses throughout.
#pragma once
#include "text/sjis.h"
#include "text/utf8.h"

namespace pf {

using text::LooksLikeUtf8;
using text::Sjis;
using text::SjisCharToUtf8;
using text::SjisColumns;
using text::SjisCut;
using text::SjisFit;
using text::SjisIsLead;
using text::SjisToUtf8;
using text::SjisWidth;
using text::Utf8Of;
using text::Utf8ToSjis;

}  // namespace pf
