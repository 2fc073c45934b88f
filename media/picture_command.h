// The picture command of a problem file: "%g X Y FILE [KEEP]".
//
// The lesson hands over its line reader holding the command line (as ReadLine or SetLine left
// it); PicShow splits it at blanks, checks the parameters, loads the picture by its extension
// (.pck, .krc, .mag, any letter case) and shows the graphics plane. Media knows no lesson: the
// result says what the lesson must report and remember. The file name is taken as written (from
// the current directory when relative, as the drill program finds it); the course tools pass the
// directory in which the drill program will be started instead.
#pragma once
#include <string>

#include "textfile/fread.h"

namespace media {

struct PicResult {
  bool ok = true;
  std::string error;       // Shift-JIS data-error text (ends in "\n") when !ok
  bool temporary = false;  // three parameters: clear the plane before the next question
};

PicResult PicShow(cai::Fread& reader, const std::string& pictureDirectory = "");

}  // namespace media
