/*
 * Opens, reads, writes, lists and removes files only beneath a folder held open as an O_PATH
 * descriptor, with UniqueFd owning every descriptor on the way. Names are split into components
 * first; an absolute name or a `..` is refused as outside. Each opening goes through openat2 with
 * RESOLVE_BENEATH when a once-only probe finds that call; otherwise it walks folder by folder with
 * O_NOFOLLOW. A write goes to a randomly named file beside the target, is fsynced and then renamed
 * over the target. Reads take their size from fstat, stop at a caller's limit and claim memory
 * before the buffer grows.
 */
#include "platform/file_gate.h"

#include <dirent.h>
#include <fcntl.h>
#include <linux/openat2.h>
#include <sys/random.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstdio>

#include "platform/memory_budget.h"

// Takes the other's descriptor and closes any this one held; a self-move changes nothing.
UniqueFd& UniqueFd::operator=(UniqueFd&& o) noexcept {
    if (this != &o) reset(o.release());
    return *this;
}

int UniqueFd::release() {
    int fd = fd_;
    fd_ = -1;
    return fd;
}

// The old descriptor is closed before the new one is kept; -1 leaves the holder empty.
void UniqueFd::reset(int fd) {
    if (fd_ >= 0) ::close(fd_);
    fd_ = fd;
}

// The limit is shown in whole MiB, truncated: 64 MiB (67108864) reads "64 MB", and 1.5 MiB reads
// "1 MB".
std::string refusalReason(FileStatus s, const std::string& folderLabel, size_t limit) {
    switch (s) {
    case FileStatus::outside: return "it lies outside the " + folderLabel;
    case FileStatus::link: return "it is reached through a symbolic link";
    case FileStatus::notRegular: return "it is not a regular file";
    case FileStatus::tooLarge: return "it is larger than the " + std::to_string(limit >> 20) + " MB allowed";
    default: return "it cannot be opened";
    }
}

namespace {

// 0 not yet known, 1 openat2 resolves beneath a folder, 2 it does not (or tests asked for the walk).
std::atomic<int> kernelBeneath{0};

// The probe runs once; compare_exchange keeps a value already stored by setComponentWalk or
// another thread, and the final load returns whichever value won.
bool haveOpenat2() {
    int known = kernelBeneath.load(std::memory_order_relaxed);
    if (known != 0) return known == 1;
    // A call that succeeds wherever openat2 exists; ENOSYS on old kernels, EPERM under some filters.
    open_how how{};
    how.flags = O_PATH | O_CLOEXEC;
    how.resolve = RESOLVE_NO_MAGICLINKS;
    long fd = syscall(SYS_openat2, AT_FDCWD, "/", &how, sizeof how);
    if (fd >= 0) ::close(static_cast<int>(fd));
    int now = fd >= 0 ? 1 : 2;
    kernelBeneath.compare_exchange_strong(known, now);
    return kernelBeneath.load() == 1;
}

// ENOTDIR counts as missing because a middle component is not a folder; EXDEV is what
// RESOLVE_BENEATH gives for a path that leaves the root.
FileStatus statusOf(int err) {
    switch (err) {
    case ENOENT:
    case ENOTDIR: return FileStatus::missing;
    case EXDEV: return FileStatus::outside;
    case ELOOP: return FileStatus::link;
    case EISDIR:
    case ENXIO: return FileStatus::notRegular;
    default: return FileStatus::failed;
    }
}

// Splits a relative name into its components; false for an absolute name or a `..`.
bool components(const std::string& name, std::vector<std::string>& parts) {
    // Empty components and `.` are dropped, so "a//./b/" gives a and b; an empty name gives no
    // parts, which callers report as missing.
    parts.clear();
    if (!name.empty() && name[0] == '/') return false;
    size_t start = 0;
    while (start <= name.size()) {
        size_t slash = name.find('/', start);
        if (slash == std::string::npos) slash = name.size();
        std::string part = name.substr(start, slash - start);
        if (part == "..") return false;
        if (!part.empty() && part != ".") parts.push_back(part);
        start = slash + 1;
    }
    return true;
}

// Zero components give ".", so openat2 opens the root itself.
std::string joined(const std::vector<std::string>& parts, size_t count) {
    std::string out;
    for (size_t i = 0; i < count; ++i) out += (i ? "/" : "") + parts[i];
    return out.empty() ? "." : out;
}

// Which of the errors of an O_NOFOLLOW open means a symbolic link: ELOOP, or ENOTDIR when a folder
// was asked for.
FileStatus walkStatus(int err, int dir, const std::string& entry) {
    // An O_DIRECTORY | O_NOFOLLOW open of a link reports ENOTDIR, just as a plain file in the path
    // would; fstatat without following tells the two apart.
    struct stat st {};
    if (err == ENOTDIR && fstatat(dir, entry.c_str(), &st, AT_SYMLINK_NOFOLLOW) == 0 && S_ISLNK(st.st_mode))
        return FileStatus::link;
    return statusOf(err);
}

// Opens the first `count` components beneath root with flags. The kernel keeps the walk beneath
// the root where it can; elsewhere each folder is opened relative to the last and no link is followed.
UniqueFd openBeneath(int root, const std::vector<std::string>& parts, size_t count, int flags, mode_t mode,
                     FileStatus& status) {
    flags |= O_CLOEXEC;
    if (haveOpenat2()) {
        open_how how{};
        how.flags = static_cast<uint64_t>(flags);
        // openat2 rejects a non-zero mode unless O_CREAT is set, so the mode is passed only with
        // it.
        how.mode = (flags & O_CREAT) ? mode : 0;
        // The kernel refuses any resolution that would leave the root, with EXDEV, and refuses
        // magic links such as those under /proc.
        how.resolve = RESOLVE_BENEATH | RESOLVE_NO_MAGICLINKS;
        std::string path = joined(parts, count);
        long fd;
        do fd = syscall(SYS_openat2, root, path.c_str(), &how, sizeof how);
        while (fd < 0 && errno == EINTR);
        status = fd >= 0 ? FileStatus::ok : statusOf(errno);
        return UniqueFd(fd >= 0 ? static_cast<int>(fd) : -1);
    }
    if (count == 0) {
        int fd = openat(root, ".", flags, mode);
        status = fd >= 0 ? FileStatus::ok : statusOf(errno);
        return UniqueFd(fd);
    }
    UniqueFd folder;
    int at = root;
    // Each middle folder is opened relative to the previous descriptor; `folder` keeps the latest
    // one alive, and reset closes the one before it.
    for (size_t i = 0; i + 1 < count; ++i) {
        int fd = openat(at, parts[i].c_str(), O_PATH | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
        if (fd < 0) {
            status = walkStatus(errno, at, parts[i]);
            return UniqueFd();
        }
        folder.reset(fd);
        at = fd;
    }
    int fd;
    // The last component is opened with O_NOFOLLOW as well, so a link there fails with ELOOP, or
    // with ENOTDIR when a folder was asked for.
    do fd = openat(at, parts[count - 1].c_str(), flags | O_NOFOLLOW, mode);
    while (fd < 0 && errno == EINTR);
    status = fd >= 0 ? FileStatus::ok : walkStatus(errno, at, parts[count - 1]);
    return UniqueFd(fd);
}

FileStatus checkRegular(UniqueFd& fd) {
    struct stat st {};
    // On an fstat failure the descriptor stays open; a non-regular file is closed so the caller
    // gets an empty holder.
    if (fstat(fd.get(), &st) != 0) return FileStatus::failed;
    if (!S_ISREG(st.st_mode)) {
        fd.reset();
        return FileStatus::notRegular;
    }
    return FileStatus::ok;
}

bool writeAll(int fd, const void* data, size_t size) {
    const char* p = static_cast<const char*>(data);
    while (size > 0) {
        ssize_t n = ::write(fd, p, size);
        if (n < 0 && errno == EINTR) continue;
        // A write of zero bytes is counted as a failure, so the loop cannot spin.
        if (n <= 0) return false;
        p += n;
        size -= static_cast<size_t>(n);
    }
    return true;
}

// A name for the file written aside that nobody can guess ahead: 64 random bits.
std::string asideName() {
    uint64_t bits = 0;
    if (getrandom(&bits, sizeof bits, 0) != sizeof bits) {
        timespec t{};
        clock_gettime(CLOCK_MONOTONIC, &t);
        // The counter makes two fallback names differ even within the same clock reading.
        static std::atomic<uint64_t> counter{0};
        bits = (static_cast<uint64_t>(t.tv_nsec) << 20) ^ static_cast<uint64_t>(t.tv_sec) ^
               (static_cast<uint64_t>(getpid()) << 40) ^ ++counter;
    }
    char buf[40];
    // A leading dot and 16 hex digits fit in the buffer with room to spare.
    std::snprintf(buf, sizeof buf, ".velmora-%016llx.tmp", static_cast<unsigned long long>(bits));
    return buf;
}

}  // namespace

// Off stores 0, so the next call probes the kernel again instead of keeping the forced walk.
void setComponentWalk(bool on) { kernelBeneath.store(on ? 2 : 0); }

bool ConfinedFolder::open(const std::string& dir) {
    // Trailing slashes are trimmed from the stored path, but "/" stays. An empty name opens
    // nothing, so isOpen() is false.
    path_ = dir;
    while (path_.size() > 1 && path_.back() == '/') path_.pop_back();
    root_.reset(dir.empty() ? -1 : ::open(dir.c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC));
    return isOpen();
}

FileStatus ConfinedFolder::openRegular(const std::string& name, UniqueFd& out) const {
    std::vector<std::string> parts;
    // An absolute name or `..` is refused before the folder is even checked as open.
    if (!components(name, parts)) return FileStatus::outside;
    if (parts.empty() || !isOpen()) return FileStatus::missing;
    FileStatus s;
    // O_NONBLOCK keeps a FIFO from blocking the open; the regular-file check then refuses it.
    out = openBeneath(root_.get(), parts, parts.size(), O_RDONLY | O_NONBLOCK | O_NOCTTY, 0, s);
    return s == FileStatus::ok ? checkRegular(out) : s;
}

FileStatus ConfinedFolder::read(const std::string& name, size_t limit, std::vector<char>& out) const {
    UniqueFd fd;
    FileStatus s = openRegular(name, fd);
    return s == FileStatus::ok ? readOpenFile(fd.get(), limit, out) : s;
}

FileStatus ConfinedFolder::openParent(const std::string& name, UniqueFd& dir, std::string& leaf) const {
    std::vector<std::string> parts;
    if (!components(name, parts)) return FileStatus::outside;
    if (parts.empty() || !isOpen()) return FileStatus::missing;
    leaf = parts.back();
    FileStatus s;
    // Every component but the last is opened, so a one-part name yields the root itself.
    dir = openBeneath(root_.get(), parts, parts.size() - 1, O_RDONLY | O_DIRECTORY, 0, s);
    return s;
}

FileStatus ConfinedFolder::write(const std::string& name, const void* data, size_t size) const {
    UniqueFd dir;
    std::string leaf;
    FileStatus s = openParent(name, dir, leaf);
    if (s != FileStatus::ok) return s;
    std::string aside;
    UniqueFd f;
    // O_EXCL refuses an existing name; only such a collision (EEXIST) leads to another try, up to
    // 8 in all, and any other error gives up.
    for (int attempt = 0; attempt < 8 && !f; ++attempt) {
        aside = asideName();
        f.reset(openat(dir.get(), aside.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0644));
        if (!f && errno != EEXIST) return FileStatus::failed;
    }
    if (!f) return FileStatus::failed;
    // The data is fsynced before the rename, so the name never points at a file whose data has not
    // reached the disk; a failing close also counts as failure.
    bool ok = writeAll(f.get(), data, size) && fsync(f.get()) == 0;
    ok = ::close(f.release()) == 0 && ok;
    if (ok && renameat(dir.get(), aside.c_str(), dir.get(), leaf.c_str()) == 0) {
        fsync(dir.get());  // the rename itself reaches the disk
        return FileStatus::ok;
    }
    int err = errno;
    // Whatever failed, the file written aside is removed; EISDIR from the rename means the target
    // is a folder.
    unlinkat(dir.get(), aside.c_str(), 0);
    return ok && err == EISDIR ? FileStatus::notRegular : FileStatus::failed;
}

FileStatus ConfinedFolder::remove(const std::string& name) const {
    UniqueFd dir;
    std::string leaf;
    FileStatus s = openParent(name, dir, leaf);
    if (s != FileStatus::ok) return s;
    if (unlinkat(dir.get(), leaf.c_str(), 0) == 0) return FileStatus::ok;
    // EPERM, like EISDIR through statusOf, is reported as notRegular.
    return errno == EPERM ? FileStatus::notRegular : statusOf(errno);
}

FileStatus ConfinedFolder::makeFolder(const std::string& name) const {
    UniqueFd dir;
    std::string leaf;
    FileStatus s = openParent(name, dir, leaf);
    if (s != FileStatus::ok) return s;
    if (mkdirat(dir.get(), leaf.c_str(), 0755) == 0) return FileStatus::ok;
    if (errno != EEXIST) return statusOf(errno);
    // Something is there already: a folder is what was asked for; a file or a link is not one.
    struct stat st;
    if (fstatat(dir.get(), leaf.c_str(), &st, AT_SYMLINK_NOFOLLOW) != 0) return statusOf(errno);
    return S_ISDIR(st.st_mode) ? FileStatus::ok : S_ISLNK(st.st_mode) ? FileStatus::link : FileStatus::notRegular;
}

FileStatus ConfinedFolder::list(const std::string& folder, std::vector<std::string>& names) const {
    names.clear();
    std::vector<std::string> parts;
    // Unlike the other calls, an empty folder name is allowed and lists the root.
    if (!components(folder, parts)) return FileStatus::outside;
    if (!isOpen()) return FileStatus::missing;
    FileStatus s;
    UniqueFd fd = openBeneath(root_.get(), parts, parts.size(), O_RDONLY | O_DIRECTORY, 0, s);
    if (s != FileStatus::ok) return s;
    DIR* d = fdopendir(fd.get());
    if (!d) return FileStatus::failed;
    fd.release();  // the stream owns it now
    // The names come in readdir's order, with . and .. left out.
    while (dirent* de = readdir(d)) {
        std::string n = de->d_name;
        if (n != "." && n != "..") names.push_back(std::move(n));
    }
    closedir(d);
    return FileStatus::ok;
}

FileStatus ConfinedFolder::openOrCreate(const std::string& name, UniqueFd& out) const {
    UniqueFd dir;
    std::string leaf;
    FileStatus s = openParent(name, dir, leaf);
    if (s != FileStatus::ok) return s;
    // Without O_EXCL an existing file is opened as it is; O_NOFOLLOW refuses a link as the last
    // component.
    out.reset(openat(dir.get(), leaf.c_str(), O_RDWR | O_CREAT | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC, 0644));
    if (!out) return statusOf(errno);
    return checkRegular(out);
}

FileStatus readOpenFile(int fd, size_t limit, std::vector<char>& out) {
    out.clear();
    return appendOpenFile(fd, limit, out);
}

namespace {

template <class Buffer>
FileStatus appendOpenFileTo(int fd, size_t limit, Buffer& out) {
    // Bytes already in `out` are kept; a failure shrinks `out` back to `start`.
    const size_t start = out.size();
    struct stat st {};
    if (fstat(fd, &st) != 0) return FileStatus::failed;
    if (!S_ISREG(st.st_mode)) return FileStatus::notRegular;
    if (st.st_size < 0 || static_cast<uint64_t>(st.st_size) > limit) return FileStatus::tooLarge;
    if (start + static_cast<size_t>(st.st_size) > out.capacity()) claimMemory(static_cast<size_t>(st.st_size));
    out.resize(start + static_cast<size_t>(st.st_size));
    size_t have = 0;
    // The size is what fstat saw; a file that grows meanwhile is read on, up to the limit.
    char more[65536];
    // Reads go straight into `out` until the size fstat gave is filled, then into `more`; e.g. a
    // file that was 100 bytes at fstat and has since grown to 150 gets 100 bytes, then 50
    // appended. A file that shrank ends early and is trimmed at the final resize.
    for (;;) {
        char* dst = start + have < out.size() ? out.data() + start + have : more;
        size_t room = start + have < out.size() ? out.size() - start - have : sizeof more;
        ssize_t n = pread(fd, dst, room, static_cast<off_t>(have));
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) {
            out.resize(start);
            return FileStatus::failed;
        }
        if (n == 0) break;
        if (dst == more) {
            // Only the growth past the fstat size needs this check, since that size was already
            // checked against the limit.
            if (have + static_cast<size_t>(n) > limit) {
                out.resize(start);
                return FileStatus::tooLarge;
            }
            if (out.size() + static_cast<size_t>(n) > out.capacity()) claimMemory(2 * out.capacity());
            out.insert(out.end(), more, more + n);
        }
        have += static_cast<size_t>(n);
    }
    out.resize(start + have);
    return FileStatus::ok;
}

}  // namespace

FileStatus appendOpenFile(int fd, size_t limit, std::vector<char>& out) { return appendOpenFileTo(fd, limit, out); }
FileStatus appendOpenFile(int fd, size_t limit, ByteBuffer& out) { return appendOpenFileTo(fd, limit, out); }

FileStatus appendOpenFileInPieces(int fd, size_t limit, ByteBuffer& out, size_t pieceBytes,
                                  const std::function<void(ByteBuffer& out, bool last)>& took) {
    const size_t start = out.size();
    struct stat st {};
    if (fstat(fd, &st) != 0) return FileStatus::failed;
    if (!S_ISREG(st.st_mode)) return FileStatus::notRegular;
    if (st.st_size < 0 || static_cast<uint64_t>(st.st_size) > limit) return FileStatus::tooLarge;
    if (start + static_cast<size_t>(st.st_size) > out.capacity()) {
        claimMemory(static_cast<size_t>(st.st_size));
        out.reserve(start + static_cast<size_t>(st.st_size));
    }
    size_t have = 0;
    // The size is what fstat saw; a file that grows meanwhile is read on, up to the limit.
    char more[65536];
    for (;;) {
        const size_t at = out.size();
        // With pieceBytes 4096, a 10000-byte file and capacity reserved exactly, the pieces are
        // 4096, 4096 and 1808; the next read goes into `more`, gets 0 and ends the loop, so `took`
        // runs three times plus the final call.
        const size_t room = std::min(pieceBytes, out.capacity() - at);
        if (room) out.resize(at + room);  // within the capacity: nothing moves, nothing is zeroed
        char* dst = room ? out.data() + at : more;
        ssize_t n = pread(fd, dst, room ? room : sizeof more, static_cast<off_t>(have));
        // The size is trimmed to the bytes read before any retry or failure check, so an EINTR
        // leaves `out` as it was.
        if (room) out.resize(at + static_cast<size_t>(std::max<ssize_t>(n, 0)));
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) {
            out.resize(start);
            return FileStatus::failed;
        }
        if (n == 0) break;
        if (have + static_cast<size_t>(n) > limit) {
            out.resize(start);
            return FileStatus::tooLarge;
        }
        if (dst == more) {
            if (out.size() + static_cast<size_t>(n) > out.capacity()) claimMemory(2 * out.capacity());
            out.insert(out.end(), more, more + n);
        }
        have += static_cast<size_t>(n);
        took(out, false);
    }
    took(out, true);
    return FileStatus::ok;
}

FileStatus openRegularFile(const std::string& path, UniqueFd& out) {
    // This opens any path directly, with no folder confinement, and links are followed.
    out.reset(::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC));
    if (!out) return statusOf(errno);
    return checkRegular(out);
}

bool readWholeFile(const std::string& path, std::vector<char>& out, size_t limit) {
    UniqueFd fd;
    return openRegularFile(path, fd) == FileStatus::ok && readOpenFile(fd.get(), limit, out) == FileStatus::ok;
}

bool writeFileAtomically(const std::string& path, const void* data, size_t size) {
    size_t slash = path.rfind('/');
    // "a.txt" gives folder "." and leaf "a.txt", and "/x" gives "/" and "x"; the rename then stays
    // inside that folder.
    std::string dir = slash == std::string::npos ? "." : slash == 0 ? "/" : path.substr(0, slash);
    std::string leaf = slash == std::string::npos ? path : path.substr(slash + 1);
    ConfinedFolder folder("folder");
    return folder.open(dir) && folder.write(leaf, data, size) == FileStatus::ok;
}
