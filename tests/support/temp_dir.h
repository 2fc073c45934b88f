// A fresh directory under the system's temporary directory for one test, removed with its
// contents when the object goes.
#pragma once
#include <string>

namespace testing_support {

class TempDir {
 public:
  TempDir();
  ~TempDir();
  TempDir(const TempDir&) = delete;
  TempDir& operator=(const TempDir&) = delete;
  const std::string& Path() const { return path_; }
  std::string operator/(const std::string& name) const { return path_ + "/" + name; }

 private:
  std::string path_;
};

// A file's whole contents ("" when it cannot be read).
std::string FileBytes(const std::string& path);

}  // namespace testing_support
