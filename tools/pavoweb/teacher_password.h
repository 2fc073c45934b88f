// pavoweb passwd DIR, or pavoweb passwd --config FILE PATH: sets the password of the teacher's
// console of a course directory, or of the class at PATH of a configuration file. The password
// is read from the terminal without echo (asked twice), or as one line of standard input when
// that is no terminal, never from the command line; only its hash is written, to TEACHER.PWD in
// the directory or to the class's teacher-password file (readable by its owner alone). A
// running server reads it at its next start.
#pragma once
#include <string>
#include <vector>

namespace pavoweb {

inline constexpr size_t kMinTeacherPassword = 8;

// args: what follows "passwd". Returns the exit status.
int RunPasswordCommand(const std::vector<std::string>& args);

}  // namespace pavoweb
