#include "drill/program_state.h"

#include "platform/dos.h"

namespace cai {

ProgramState& State() {
  // Constructed on the first call, so the defaults are in place whoever asks first.
  static ProgramState state;
  return state;
}

bool CaiRecordsGrades() { return State().config.recordGrades; }

std::string CaiDataPath(const std::string& name) {
  const ProgramState& s = State();
  return s.problemDirectoryGiven ? dos::JoinPath(s.problemDirectory, name) : name;
}

int CaiReadLine(std::FILE* file, bool descramble) {
  ProgramState& s = State();
  return s.reader.ReadLine(
      file, s.currentLine.data(), descramble, s.currentLineNumber, s.currentLineLength);
}

}  // namespace cai
