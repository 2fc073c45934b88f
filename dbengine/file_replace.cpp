#include "dbengine/file_replace.h"

#include <cerrno>

#include "dbengine/error_codes.h"
#include "dbengine/file_io.h"
#include "dbengine/temp_files.h"

void Db_RemoveLeftovers(const std::string& linkOrTarget)
{
    const std::string target = pf::FollowLink(linkOrTarget);
    auto fileName = [](const std::string& path) { return path.substr(path.find_last_of('/') + 1); };
    pf::RemoveLeftovers(target, {fileName(Db_TempName(target, 1)), fileName(Db_TempName(target, 2))});
}

bool Db_InstallFile(std::FILE* stream, const std::string& from, const std::string& linkOrTarget)
{
    const std::string to = pf::FollowLink(linkOrTarget);
    if (pf::HasOtherNames(to)) {
        Db_NoteFileFailure(EMLINK, linkOrTarget);
        return false;
    }
    if (!Io_Commit(stream)) return false;
    if (!pf::InstallBeside(from, to)) {
        Db_NoteFileFailure(errno, to);
        return false;
    }
    return true;
}

DbInstallResult Db_InstallNewFile(std::FILE* stream, const std::string& from, const std::string& to)
{
    if (!Io_Commit(stream)) return DbInstallResult::Failed;
    switch (pf::InstallBesideAsNew(from, to)) {
    case pf::InstallResult::kInstalled: return DbInstallResult::Installed;
    case pf::InstallResult::kTargetExists: return DbInstallResult::TargetExists;
    case pf::InstallResult::kFailed: break;
    }
    return DbInstallResult::Failed;
}
