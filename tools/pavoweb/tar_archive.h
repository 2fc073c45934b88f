// A tar archive (POSIX ustar) of files held in memory, for downloads of several files at once.
//
// Every file is a 512-byte header followed by its bytes, padded with zero bytes to a multiple of
// 512; two zero blocks end the archive. The header (ASCII, numbers in octal ending in NUL):
//   offset   0  100  name           124  12  size             257   6  "ustar" NUL
//          100    8  mode "0000644" 136  12  mtime (seconds)  263   2  "00"
//          108    8  uid, 116 8 gid 148   8  checksum: the sum of the header's bytes with
//          156    1  type '0'                this field as 8 spaces, 6 digits, NUL, space
#pragma once
#include <ctime>
#include <string>

namespace pavoweb {

class TarArchive {
 public:
  // name: at most 99 bytes.
  void Add(const std::string& name, const std::string& bytes, std::time_t modified);
  // The archive with its end blocks.
  std::string Finish();

 private:
  std::string bytes_;
};

}  // namespace pavoweb
