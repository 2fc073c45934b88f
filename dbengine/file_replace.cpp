#include "dbengine/file_replace.h"

#include <cerrno>

#include "dbengine/error_codes.h"
#include "dbengine/file_io.h"
#include "dbengine/temp_files.h"

void DbRemoveLeftovers(const std::string& linkOrTarget) {
  const std::string target = pf::FollowLink(linkOrTarget);
  auto fileName = [](const std::string& path) { return path.substr(path.find_last_of('/') + 1); };
  pf::RemoveLeftovers(target, {fileName(DbTempName(target, 1)), fileName(DbTempName(target, 2))});
}

bool DbInstallFile(std::FILE* stream, const std::string& from, const std::string& linkOrTarget) {
  const std::string to = pf::FollowLink(linkOrTarget);
  if (pf::HasOtherNames(to)) {
    DbNoteFileFailure(EMLINK, linkOrTarget);
    return false;
  }
  if (!IoCommit(stream)) return false;
  if (!pf::InstallBeside(from, to)) {
    DbNoteFileFailure(errno, to);
    return false;
  }
  return true;
}

DbInstallResult DbInstallNewFile(
    std::FILE* stream, const std::string& from, const std::string& to) {
  if (!IoCommit(stream)) return DbInstallResult::kFailed;
  switch (pf::InstallBesideAsNew(from, to)) {
    case pf::InstallResult::kInstalled: return DbInstallResult::kInstalled;
    case pf::InstallResult::kTargetExists: return DbInstallResult::kTargetExists;
    case pf::InstallResult::kFailed: break;
  }
  return DbInstallResult::kFailed;
}
