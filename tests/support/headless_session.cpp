#include "tests/support/headless_session.h"

#include "platform/platform.h"
#include "platform/screen_dump.h"
#include "platform/sjis.h"

namespace testing_support {

HeadlessSession::HeadlessSession(const std::string& script, pf::HeadlessOptions options) {
  // Only handlers the caller left empty are filled in. Throwing gets control back to the test when
  // the program waits for a key that will not come.
  if (!options.onScriptEnd) options.onScriptEnd = [] { throw ScriptEnded(); };
  if (!options.onBadLine)
    options.onBadLine = [](const std::string& line) {
      throw std::runtime_error("bad script line: " + line);
    };
  pf::StartWith(pf::MakeHeadless(pf::StringLines(script), options));
}

HeadlessSession::~HeadlessSession() { pf::Stop(); }

pf::Machine& HeadlessSession::CurrentMachine() { return pf::CurrentMachine(); }

std::string HeadlessSession::Row(int row) const { return pf::RowText(pf::CurrentMachine(), row); }

uint8_t HeadlessSession::AttrAt(int col, int row) const {
  return pf::CurrentMachine().text.Get(col - 1, row - 1).attr;
}

int HeadlessSession::TonesAt(int frequency) const {
  int n = 0;
  for (const auto& t : pf::CurrentMachine().Tones()) n += t.frequency == frequency;
  return n;
}

std::string S(const std::string& utf8) { return pf::Sjis(utf8); }

}  // namespace testing_support
