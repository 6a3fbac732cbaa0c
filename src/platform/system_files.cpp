#include "platform/system_files.h"

#include <ftw.h>
#include <sys/file.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>

#include "platform/file_gate.h"

namespace {
constexpr const char* lockName = "velmora.lock";
}  // namespace

int acquireInstanceLock(const std::string& saveDir) {
    ConfinedFolder folder("save folder");
    UniqueFd lock;
    FileStatus s = folder.open(saveDir) ? folder.openOrCreate(lockName, lock) : FileStatus::failed;
    if (isRefusal(s))
        std::fprintf(stderr, "velmora: \"%s\" refused: %s; running without the lock\n", lockName,
                     refusalReason(s, folder.label()).c_str());
    if (s != FileStatus::ok) return -2;
    if (flock(lock.get(), LOCK_EX | LOCK_NB) != 0) return -1;
    return lock.release();
}

void releaseInstanceLock(int lock) {
    if (lock >= 0) close(lock);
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
