// The picture and music commands of problem files are split at single blanks by the line reader.
#pragma once

namespace media {
inline constexpr const char* kCommandSeparators = " ";
}  // namespace media
