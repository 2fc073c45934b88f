#include "uilib/string_helpers.h"

#include <cstring>

void StrPadCopy(char* dst, const char* src, int count) {
  bool ended = false;
  for (int i = 0; i < count; ++i) {
    if (!ended && src[i] == '\0') ended = true;
    dst[i] = ended ? ' ' : src[i];
  }
}

void StrFill(char* dst, int value, int count) {
  for (int i = 0; i < count; ++i) dst[i] = static_cast<char>(value);
}

int StrIsBlank(const char* text) {
  for (; *text; ++text)
    if (*text != ' ') return 0;
  return 1;
}

int StrTrimRight(char* text) {
  int n = static_cast<int>(std::strlen(text));
  for (int i = n - 1; i >= 1 && text[i] == ' '; --i) text[i] = '\0';
  return n;
}
