#include "platform/system_files.h"

#include <ftw.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>

#include "platform/file_gate.h"

namespace {
constexpr const char* lockName = "velmora.lock";
}  // namespace

namespace {

// Whether the lock file's name still leads to the file that is held: a copy that just ended removes
// the file it held, so a lock taken on that file no longer guards anything.
bool stillNamed(const ConfinedFolder& folder, int held) {
    UniqueFd named;
    struct stat a, b;
    return folder.openRegular(lockName, named) == FileStatus::ok && fstat(named.get(), &a) == 0 &&
           fstat(held, &b) == 0 && a.st_dev == b.st_dev && a.st_ino == b.st_ino;
}

}  // namespace

int acquireInstanceLock(const std::string& saveDir) {
    ConfinedFolder folder("save folder");
    if (!folder.open(saveDir)) return -2;
    for (int attempt = 0; attempt < 100; ++attempt) {
        UniqueFd lock;
        FileStatus s = folder.openOrCreate(lockName, lock);
        if (isRefusal(s))
            std::fprintf(stderr, "velmora: \"%s\" refused: %s; running without the lock\n", lockName,
                         refusalReason(s, folder.label()).c_str());
        if (s != FileStatus::ok) return -2;
        if (flock(lock.get(), LOCK_EX | LOCK_NB) != 0) return -1;
        if (stillNamed(folder, lock.get())) return lock.release();
    }
    return -2;
}

void releaseInstanceLock(int lock, const std::string& saveDir) {
    if (lock < 0) return;
    // Removed while still held, so no other copy can take the lock on a file that is about to go.
    ConfinedFolder folder("save folder");
    if (folder.open(saveDir) && stillNamed(folder, lock)) folder.remove(lockName);
    close(lock);
}

std::string makeTempDir() {
    const char* base = std::getenv("TMPDIR");
    std::string tmpl = std::string(base && *base ? base : "/tmp") + "/velmora-XXXXXX";
    if (!mkdtemp(tmpl.data())) return {};
    return tmpl;
}

namespace {
int removeEntry(const char* path, const struct stat*, int, struct FTW*) { return ::remove(path); }
}  // namespace

void removeTree(const std::string& dir) { nftw(dir.c_str(), removeEntry, 16, FTW_DEPTH | FTW_PHYS); }

std::string installedDataFolder(const std::string& fromBinary) {
    char exe[4096];
    ssize_t n = readlink("/proc/self/exe", exe, sizeof exe - 1);
    if (n <= 0) return {};
    std::string program(exe, static_cast<size_t>(n));
    std::string folder = program.substr(0, program.find_last_of('/') + 1) + fromBinary;
    char real[4096];
    struct stat st;
    if (!realpath(folder.c_str(), real) || stat(real, &st) != 0 || !S_ISDIR(st.st_mode)) return {};
    return real;
}
