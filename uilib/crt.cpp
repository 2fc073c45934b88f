#include "uilib/crt.h"

#include <cstring>
#include <new>

#include "platform/console.h"
#include "platform/platform.h"
#include "platform/sjis.h"

namespace {

[[noreturn]] void Fail(const std::string& message) {
  con::StdoutWrite(message);
  pf::Exit(1);
}

std::unique_ptr<uint8_t[]> AllocateLevelBuffer(int level) {
  std::unique_ptr<uint8_t[]> buffer(new (std::nothrow) uint8_t[Crt::kSavedBytes]);
  if (!buffer)
    Fail(
        pf::Sjis("class Crt_Init 作業ワークアロケーションエラー " + std::to_string(level) + " \n"));
  return buffer;
}

}  // namespace

void Crt::CrtInit() {
  for (int level = 0; level < kLevels; ++level) {
    chars_[level] = AllocateLevelBuffer(level);
    attrs_[level] = AllocateLevelBuffer(level);
  }
  top_ = -1;
}

void Crt::CrtPushScrn() {
  ++top_;
  if (top_ == kLevels) Fail(pf::Sjis("class Crt_Push_Scrn 退避最大値を越えました\n"));
  const auto& vram = pf::CurrentMachine().text;
  std::memcpy(chars_[top_].get(), vram.chars.data(), kSavedBytes);
  std::memcpy(attrs_[top_].get(), vram.attrs.data(), kSavedBytes);
}

void Crt::CrtPopScrn() {
  if (top_ < 0) Fail(pf::Sjis("class Crt_Pop_Scrn これ以上復帰できません\n"));
  auto& vram = pf::CurrentMachine().text;
  std::memcpy(vram.chars.data(), chars_[top_].get(), kSavedBytes);
  std::memcpy(vram.attrs.data(), attrs_[top_].get(), kSavedBytes);
  --top_;
}

void Crt::CrtFree() {
  for (int level = 0; level < kLevels; ++level) {
    chars_[level].reset();
    attrs_[level].reset();
  }
}
