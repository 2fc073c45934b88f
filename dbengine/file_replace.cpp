#include "dbengine/file_replace.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <filesystem>
#include <set>

#include "dbengine/error_codes.h"
#include "dbengine/file_io.h"
#include "dbengine/temp_files.h"

namespace {

std::string directoryOf(const std::string& path)
{
    size_t slash = path.find_last_of('/');
    if (slash == std::string::npos) return ".";
    return slash == 0 ? "/" : path.substr(0, slash);
}

// The rename itself is only on disk once its directory is.
void syncDirectory(const std::string& path)
{
    int fd = open(directoryOf(path).c_str(), O_RDONLY | O_DIRECTORY);
    if (fd < 0) return;
    fsync(fd);
    close(fd);
}

// The file a symbolic link names (the link itself when it names nothing): a new copy takes
// that file's place, beside it, and the link keeps naming it.
std::string followLink(const std::string& path)
{
    std::error_code error;
    if (!std::filesystem::is_symlink(path, error)) return path;
    std::filesystem::path target = std::filesystem::canonical(path, error);
    return error ? path : target.string();
}

std::set<std::string>& tracked()
{
    static std::set<std::string> files;
    return files;
}

}  // namespace

void Db_KeepTrackOf(const std::string& path) { tracked().insert(path); }
void Db_Forget(const std::string& path) { tracked().erase(path); }

void Db_Discard(const std::string& path)
{
    std::remove(path.c_str());
    Db_Forget(path);
}

void Db_DiscardAll()
{
    for (const std::string& path : tracked()) std::remove(path.c_str());
    tracked().clear();
}

void Db_RemoveLeftovers(const std::string& linkOrTarget)
{
    namespace fs = std::filesystem;
    const std::string target = followLink(linkOrTarget);
    fs::path path(target);
    fs::path directory = path.has_parent_path() ? path.parent_path() : fs::path(".");
    std::string prefix = "." + path.filename().string() + ".";
    std::set<std::string> sortFiles = {fs::path(Db_TempName(target, 1)).filename().string(),
                                       fs::path(Db_TempName(target, 2)).filename().string()};
    std::error_code error;
    auto oldEnough = fs::file_time_type::clock::now() - std::chrono::minutes(1);
    for (const auto& entry : fs::directory_iterator(directory, error)) {
        std::string name = entry.path().filename().string();
        bool beside = name.rfind(prefix, 0) == 0 && name.size() > 4 && name.ends_with(".tmp");
        if (!beside && !sortFiles.count(name)) continue;
        if (tracked().count(entry.path().string()) || entry.last_write_time(error) > oldEnough) continue;
        fs::remove(entry.path(), error);
    }
}

std::string Db_BesideName(const std::string& linkOrTarget)
{
    static unsigned serial = 0;
    const std::string target = followLink(linkOrTarget);
    size_t slash = target.find_last_of('/');
    std::string directory = slash == std::string::npos ? "" : target.substr(0, slash + 1);
    std::string name = slash == std::string::npos ? target : target.substr(slash + 1);
    std::string beside = directory + "." + name + "." + std::to_string(getpid()) + "." +
                         std::to_string(++serial) + ".tmp";
    Db_KeepTrackOf(beside);
    return beside;
}

namespace {

bool hasOtherNames(const std::string& path)
{
    struct stat info {};
    return stat(path.c_str(), &info) == 0 && info.st_nlink > 1;
}

}  // namespace

bool Db_InstallFile(std::FILE* stream, const std::string& from, const std::string& linkOrTarget)
{
    const std::string to = followLink(linkOrTarget);
    if (hasOtherNames(to)) {
        Db_NoteFileFailure(EMLINK, linkOrTarget);
        return false;
    }
    if (!Io_Commit(stream)) return false;
    if (std::rename(from.c_str(), to.c_str()) != 0) {
        Db_NoteFileFailure(errno, to);
        return false;
    }
    Db_Forget(from);
    syncDirectory(to);
    return true;
}

DbInstallResult Db_InstallNewFile(std::FILE* stream, const std::string& from, const std::string& to)
{
    if (!Io_Commit(stream)) return DbInstallResult::Failed;
    int moved = renameat2(AT_FDCWD, from.c_str(), AT_FDCWD, to.c_str(), RENAME_NOREPLACE);
    if (moved != 0 && (errno == EINVAL || errno == ENOSYS)) {
        // A file system without an exclusive rename: a hard link fails just as surely when
        // the name is taken; one without links falls back on a look first.
        moved = link(from.c_str(), to.c_str());
        if (moved == 0) {
            unlink(from.c_str());
        } else if (errno == EPERM || errno == ENOTSUP) {
            if (access(to.c_str(), F_OK) == 0) return DbInstallResult::TargetExists;
            moved = std::rename(from.c_str(), to.c_str());
        }
    }
    if (moved != 0) return errno == EEXIST ? DbInstallResult::TargetExists : DbInstallResult::Failed;
    Db_Forget(from);
    syncDirectory(to);
    return DbInstallResult::Installed;
}
