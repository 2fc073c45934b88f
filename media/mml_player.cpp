#include "media/mml_player.h"

#include "platform/beeper.h"
#include "platform/platform.h"
#include "platform/sjis.h"

namespace media {
namespace {

// Indexes into MmlPlayer::counts.
enum Note { kC, kD, kE, kF, kG, kA, kB, kCSharp, kDSharp, kFSharp, kGSharp, kASharp, kNoNote };

constexpr std::array<uint16_t, 12> kLowestOctaveCounts = {37574, 33474, 29822, 28149, 25077, 22341,
    19904,                               // C D E F G A B
    35465, 31596, 26569, 23670, 21088};  // C# D# F# G# A#

constexpr int kHighestOctave = 5;
constexpr uint32_t kLargestNumber = 65535;  // lengths and tempos are 16-bit

// The note of a letter or its half-width katakana (do re mi fa sol la si), or kNoNote.
Note NaturalNote(uint8_t byte) {
  switch (byte) {
    case 'C':
    case 0xC4: return kC;  // ﾄ
    case 'D':
    case 0xDA: return kD;  // ﾚ
    case 'E':
    case 0xD0: return kE;  // ﾐ
    case 'F':
    case 0xCC: return kF;  // ﾌ
    case 'G':
    case 0xBF: return kG;  // ｿ
    case 'A':
    case 0xD7: return kA;  // ﾗ
    case 'B':
    case 0xBC: return kB;  // ｼ
    default: return kNoNote;
  }
}

// The black key above (sharp) or below (flat) a natural note, kNoNote where there is none.
Note Sharp(Note n) {
  switch (n) {
    case kC: return kCSharp;
    case kD: return kDSharp;
    case kF: return kFSharp;
    case kG: return kGSharp;
    case kA: return kASharp;
    default: return kNoNote;
  }
}
Note Flat(Note n) {
  switch (n) {
    case kD: return kCSharp;
    case kE: return kDSharp;
    case kG: return kFSharp;
    case kA: return kGSharp;
    case kB: return kASharp;
    default: return kNoNote;
  }
}

bool IsBlank(uint8_t byte) { return byte == ' ' || (byte >= '\t' && byte <= '\r'); }
bool IsDigit(uint8_t byte) { return byte >= '0' && byte <= '9'; }
uint8_t Upper(uint8_t byte) { return (byte >= 'a' && byte <= 'z') ? byte - 'a' + 'A' : byte; }

class Melody {
 public:
  Melody(MmlPlayer& player, std::string_view text) : p_(player), text_(text) {}

  int Play() {
    while (pos_ < text_.size()) {
      p_.current = Upper(Take());
      if (!Step(static_cast<uint8_t>(p_.current))) return 1;
    }
    return 0;
  }

 private:
  // The next byte of the melody, 0 after its end.
  uint8_t Take() { return pos_ < text_.size() ? static_cast<uint8_t>(text_[pos_++]) : 0; }
  uint8_t Peek() const { return pos_ < text_.size() ? static_cast<uint8_t>(text_[pos_]) : 0; }

  bool Step(uint8_t byte) {
    if (NaturalNote(byte) != kNoNote) return PlayNote(NaturalNote(byte));
    if (IsBlank(byte)) return true;
    switch (byte) {
      case 'R': pf::DelayMs(Units() / 200); return true;
      case '+': return Accidental(Sharp);
      case '-': return Accidental(Flat);
      case 'L': return ReadNumber(p_.length);
      case 'T': return ReadNumber(p_.tempo);
      case 'O': return SetOctave();
      case '^': return ChangeOctave(+1);
      case 'V': return ChangeOctave(-1);
      default: return Fail(byte);
    }
  }

  // The note's whole time in units of 1/200 ms, in 32-bit integers as the timing has always been
  // computed (tempo and length are never 0: ReadNumber refuses it).
  int32_t Units() const { return ((p_.timeBase * 60) / p_.tempo * 4) / p_.length; }

  bool PlayNote(Note note) {
    pf::DelayMs(Units() / 8 / 200);
    MmlTone(p_, p_.counts[note] / p_.factor, Units() / 8 * 7 / 200);
    return true;
  }

  bool Accidental(Note (*blackKey)(Note)) {
    pf::DelayMs(Units() / 8 / 200);
    const uint8_t next = Upper(Take());
    const Note note = NaturalNote(next) == kNoNote ? kNoNote : blackKey(NaturalNote(next));
    if (note == kNoNote) return Fail(next);
    MmlTone(p_, p_.counts[note] / p_.factor, Units() / 8 * 7 / 200);
    return true;
  }

  // Digits after L or T. A value of 0 would divide the timing by zero and one beyond 16 bits
  // would wrap round to a different tempo: both are refused, showing the first digit.
  bool ReadNumber(uint16_t& target) {
    const uint8_t first = Peek();
    if (!IsDigit(first)) return Fail(Take());
    uint32_t value = 0;
    while (IsDigit(Peek())) {
      value = value * 10 + (Take() - '0');
      if (value > kLargestNumber) value = kLargestNumber + 1;  // stays too large, never wraps
    }
    if (value == 0 || value > kLargestNumber) return Fail(first);
    target = static_cast<uint16_t>(value);
    return true;
  }

  bool SetOctave() {
    const uint8_t digit = Take();
    if (digit < '1' || digit > '6') return Fail(digit);
    p_.octave = static_cast<int16_t>(digit - '1');
    p_.factor = static_cast<uint16_t>(1 << p_.octave);
    return true;
  }

  bool ChangeOctave(int step) {
    p_.octave = static_cast<int16_t>(p_.octave + step);
    if (p_.octave > kHighestOctave) return FailWith(pf::Sjis("オクターブ上限です"));
    if (p_.octave < 0) return FailWith(pf::Sjis("オクターブ下限です"));
    p_.factor = static_cast<uint16_t>(1 << p_.octave);
    return true;
  }

  // "'%c'は処理できません" showing the byte; after the end of the melody nothing is shown.
  bool Fail(uint8_t byte) {
    std::string shown = byte ? std::string(1, static_cast<char>(byte)) : std::string();
    return FailWith("'" + shown + "'" + pf::Sjis("は処理できません"));
  }
  bool FailWith(std::string message) {
    p_.message = std::move(message);
    return false;
  }

  MmlPlayer& p_;
  std::string_view text_;
  size_t pos_ = 0;
};

}  // namespace

void MmlInit(MmlPlayer& player, int octave, int tempo, int length) {
  player.counts = kLowestOctaveCounts;
  player.octave = static_cast<int16_t>(octave);
  player.factor = static_cast<uint16_t>(1 << octave);
  player.tempo = static_cast<uint16_t>(tempo);
  player.timeBase = 64000;
  player.length = static_cast<uint16_t>(length);
  player.current = 0;
  player.message.clear();
}

int MmlPlay(MmlPlayer& player, std::string_view melody) { return Melody(player, melody).Play(); }

void MmlTone(MmlPlayer&, uint16_t count, int durationMs) {
  if (count == 0) return;  // no tone has an infinite frequency
  beeper::Sound(static_cast<double>(kBeeperClockHz) / count);
  pf::DelayMs(durationMs);
  beeper::NoSound();
}

}  // namespace media
