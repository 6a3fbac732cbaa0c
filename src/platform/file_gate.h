// The gate every file of a game passes: files are opened, read, written, removed and listed only
// beneath a root folder (the game folder, the save folder, the engine's temporary folder), through
// directory descriptors, never by a path the kernel walks from the file system's root.
//
// Beneath means: no `..`, no absolute name, and no symbolic link that leads out of the root. Where
// the kernel resolves beneath a folder itself (openat2 with RESOLVE_BENEATH), links that stay inside
// are followed; on older kernels the path is walked one component at a time and no link is followed.
// Only regular files are opened: a FIFO never blocks the engine, a folder or a device is refused.
#pragma once
#include <cstddef>
#include <functional>
#include <string>
#include <utility>
#include <vector>

// A file descriptor closed when it goes out of scope.
class UniqueFd {
public:
    UniqueFd() = default;
    explicit UniqueFd(int fd) : fd_(fd) {}
    UniqueFd(UniqueFd&& o) noexcept : fd_(o.release()) {}
    UniqueFd& operator=(UniqueFd&& o) noexcept;
    UniqueFd(const UniqueFd&) = delete;
    UniqueFd& operator=(const UniqueFd&) = delete;
    ~UniqueFd() { reset(); }

    int get() const { return fd_; }
    explicit operator bool() const { return fd_ >= 0; }
    int release();
    void reset(int fd = -1);

private:
    int fd_ = -1;
};

enum class FileStatus {
    ok,
    missing,     // no such file (or no such folder on the way)
    outside,     // `..`, an absolute name, or a symbolic link leading out of the root
    link,        // a symbolic link where none may be (walking without openat2, the lock file)
    notRegular,  // a folder, a FIFO, a device…
    tooLarge,    // larger than the caller's limit
    failed,      // anything else the system refused (permissions, a full disk…)
};

// Refused files are the ones a hostile folder planted: the engine treats them as missing and says so.
inline bool isRefusal(FileStatus s) {
    return s == FileStatus::outside || s == FileStatus::link || s == FileStatus::notRegular ||
           s == FileStatus::tooLarge;
}
// Why a file was refused, as the line on standard error words it ("it lies outside the game folder").
std::string refusalReason(FileStatus s, const std::string& folderLabel, size_t limit = 0);

// One root folder. Names are relative to it, components separated by '/'.
class ConfinedFolder {
public:
    // label names the folder in messages: "game folder", "save folder".
    explicit ConfinedFolder(std::string label = "game folder") : label_(std::move(label)) {}

    // Opens the root itself (a path the user chose: links on the way to it are followed).
    bool open(const std::string& dir);
    bool isOpen() const { return static_cast<bool>(root_); }
    const std::string& path() const { return path_; }
    const std::string& label() const { return label_; }

    // A regular file, opened for reading.
    FileStatus openRegular(const std::string& name, UniqueFd& out) const;
    // The whole file; tooLarge, with nothing allocated, when it holds more than limit bytes.
    FileStatus read(const std::string& name, size_t limit, std::vector<char>& out) const;
    // Replaces the file atomically: written aside under an unpredictable name, flushed to disk and
    // renamed over it. A symbolic link at the name is replaced, never followed.
    FileStatus write(const std::string& name, const void* data, size_t size) const;
    // Removes the file (a symbolic link at the name: the link, not what it points to).
    FileStatus remove(const std::string& name) const;
    // Makes the folder when it is missing (ok when a folder is there already; a link is refused).
    FileStatus makeFolder(const std::string& name) const;
    // The entries of a folder ("" is the root), without "." and "..".
    FileStatus list(const std::string& folder, std::vector<std::string>& names) const;
    // A regular file opened for reading and writing, created when missing; a link at the name is refused.
    FileStatus openOrCreate(const std::string& name, UniqueFd& out) const;

private:
    FileStatus openParent(const std::string& name, UniqueFd& dir, std::string& leaf) const;

    std::string label_;
    std::string path_;
    UniqueFd root_;
};

// Reads a regular file already open, up to limit bytes (tooLarge beyond, without allocating it). The
// buffer is claimed from the memory budget first (platform/memory_budget.h).
FileStatus readOpenFile(int fd, size_t limit, std::vector<char>& out);
// The same read appended to what `out` holds already (on failure `out` is as it was).
FileStatus appendOpenFile(int fd, size_t limit, std::vector<char>& out);

// A byte buffer whose new room is left as it is: a file read into it is written once, not zeroed
// first (the script, many megabytes, is read so).
template <class T>
struct UninitialisedAllocator : std::allocator<T> {
    template <class U>
    struct rebind {
        using other = UninitialisedAllocator<U>;
    };
    template <class U>
    void construct(U* p) noexcept {
        ::new (static_cast<void*>(p)) U;
    }
    template <class U, class... Args>
    void construct(U* p, Args&&... args) {
        ::new (static_cast<void*>(p)) U(std::forward<Args>(args)...);
    }
};
using ByteBuffer = std::vector<char, UninitialisedAllocator<char>>;
FileStatus appendOpenFile(int fd, size_t limit, ByteBuffer& out);
// The same read, a piece of at most pieceBytes at a time, each piece handed to `took` while it is
// still in the processor's cache: took(out, last) may rewrite or drop the bytes at the end of `out`
// that it has not taken yet; the next piece is appended after what it left. It is called once more
// with last set when the file has ended. On failure `out` is as it was.
FileStatus appendOpenFileInPieces(int fd, size_t limit, ByteBuffer& out, size_t pieceBytes,
                                  const std::function<void(ByteBuffer& out, bool last)>& took);

// The user's own files, named on the command line (--input, --dump, --screenshot, the archive tool):
// not confined to a folder, but still only regular files, bounded in size and replaced atomically.
FileStatus openRegularFile(const std::string& path, UniqueFd& out);
bool readWholeFile(const std::string& path, std::vector<char>& out, size_t limit = size_t{1} << 30);
bool writeFileAtomically(const std::string& path, const void* data, size_t size);

// Tests only: walk paths component by component, as on kernels without openat2.
void setComponentWalk(bool on);
