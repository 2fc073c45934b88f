// CaiReadConfig: reads the configuration file PAVOCAI1.CFG (or the one the option -c names),
// always from the current directory, into the settings, the course table and the texts and
// rows of the message windows 5 and 6. A missing file leaves every default.
//
// Each line is "key＝value" (also "key=value"), split at "＝", "=" and ","; keys and values are
// compared byte for byte after their trailing spaces are cut, so a leading space makes them
// unknown. Lines starting with "＊", "*" or ";" and lines of spaces only are skipped.
#pragma once
#include "drill/refusal.h"

namespace cai {

// Every faulty line is refused with its message (the line is the current line); reading goes on
// with the next line when the refusal returns.
void CaiReadConfig(const CaiRefusal& refuse = CaiError);

}  // namespace cai
