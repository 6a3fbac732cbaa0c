/*
 * Maps names as game scripts write them onto the confined game folder and routes each operation
 * through its gate. A name is split on either separator, each component is matched to the entry on
 * disk through per-folder listings cached on first use, and the rebuilt relative path goes to
 * ConfinedFolder. A gate refusal is printed once per name and reason, then returned like any other
 * status. Operations that may add or remove entries drop the cached listings so later lookups list
 * afresh.
 */
#include "platform/game_files.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>

#include "core/sjis.h"

bool splitGamePath(const std::string& name, std::vector<std::string>& parts) {
    parts.clear();
    // A leading separator or a drive letter's colon makes the name absolute, refused before any
    // component is read.
    if (name.empty() || name[0] == '/' || name[0] == '\\' || (name.size() > 1 && name[1] == ':')) return false;
    std::string cur;
    auto flush = [&]() {
        // Empty components and "." vanish, so "a\\.\\b" gives {a, b}; ".." anywhere refuses the
        // whole name.
        if (cur == "..") return false;
        if (!cur.empty() && cur != ".") parts.push_back(cur);
        cur.clear();
        return true;
    };
    for (size_t i = 0; i < name.size(); ++i) {
        unsigned char c = static_cast<unsigned char>(name[i]);
        // A Shift-JIS trail byte may be 0x5C ('\'): keep it with its lead byte.
        if (isSjisLead(c) && i + 1 < name.size()) {
            cur += name[i];
            cur += name[++i];
            continue;
        }
        if (c == '\\' || c == '/') {
            if (!flush()) return false;
        } else {
            cur += static_cast<char>(c);
        }
    }
    // A name of separators and dots alone leaves no parts and is refused as well.
    return flush() && !parts.empty();
}

bool GameFiles::setRoot(const std::string& dir) {
    listings_.clear();
    return folder_.open(dir);
}

std::string GameFiles::findInFolder(const std::string& folder, const std::string& entry) const {
    auto it = listings_.find(folder);
    if (it == listings_.end()) {
        Listing l;
        std::vector<std::string> names;
        folder_.list(folder, names);  // a folder the gate refuses lists nothing; opening the file says why
        for (std::string& n : names) {
            l.folded.emplace(lowerAscii(n), n);
            l.exact.insert(std::move(n));
        }
        it = listings_.emplace(folder, std::move(l)).first;
    }
    // An exact entry wins over a case-folded one; among spellings that differ only in case, folded
    // keeps the first listed.
    if (it->second.exact.count(entry)) return entry;
    auto found = it->second.folded.find(lowerAscii(entry));
    return found == it->second.folded.end() ? std::string() : found->second;
}

std::string GameFiles::spelling(const std::string& name) const {
    std::vector<std::string> parts;
    if (!splitGamePath(name, parts)) return {};
    std::string rel;
    for (const std::string& p : parts) {
        std::string real = findInFolder(rel, p);
        // A component not found keeps the caller's spelling, so a missing file still gets a path
        // the gate can report on; components after it are looked up in a folder that lists
        // nothing.
        rel += (rel.empty() ? "" : "/") + (real.empty() ? p : real);
    }
    return rel;
}

void GameFiles::reportRefusal(const std::string& name, FileStatus s, size_t limit) const {
    std::string reason = refusalReason(s, folder_.label(), limit);
    // The key joins name and reason with a newline, so the same name refused for another reason is
    // reported again.
    if (!reported_.insert(name + '\n' + reason).second) return;
    std::fprintf(stderr, "velmora: \"%s\" refused: %s\n", sjisToUtf8(name).c_str(), reason.c_str());
}

FileStatus GameFiles::checked(const std::string& name, FileStatus s, size_t limit) const {
    if (isRefusal(s)) reportRefusal(name, s, limit);
    return s;
}

namespace {
// Why a name that does not split names no file: empty, or separators and "." alone, name nothing;
// any other (absolute, a drive, "..") lies outside the folder.
FileStatus unsplittable(const std::string& name) {
    bool nothing = name.find_first_not_of("\\/.") == std::string::npos && name.find("..") == std::string::npos;
    return nothing ? FileStatus::missing : FileStatus::outside;
}
}  // namespace

FileStatus GameFiles::open(const std::string& name, UniqueFd& out) const {
    std::string rel = spelling(name);
    if (rel.empty()) return checked(name, unsplittable(name));
    return checked(name, folder_.openRegular(rel, out));
}

bool GameFiles::exists(const std::string& name) const {
    UniqueFd fd;
    return open(name, fd) == FileStatus::ok;
}

std::optional<std::vector<char>> GameFiles::readAll(const std::string& name, size_t limit) const {
    UniqueFd fd;
    std::vector<char> data;
    if (open(name, fd) != FileStatus::ok || checked(name, readOpenFile(fd.get(), limit, data), limit) != FileStatus::ok)
        return std::nullopt;
    return data;
}

FileStatus GameFiles::write(const std::string& name, const void* data, size_t size) {
    std::string rel = spelling(name);
    if (rel.empty()) return checked(name, unsplittable(name));
    FileStatus s = folder_.write(rel, data, size);
    // A file written over one of the same name leaves the listings as they are (saving to a slot
    // again need not list the folder again); a new name is listed afresh.
    size_t slash = rel.rfind('/');
    std::string folder = slash == std::string::npos ? std::string() : rel.substr(0, slash);
    std::string leaf = slash == std::string::npos ? rel : rel.substr(slash + 1);
    // Looked up after the write: unless the listing shows the leaf exactly, the file is new or
    // spelled otherwise and the listings are dropped; rewriting "save1" where "save1" is listed
    // keeps them.
    if (findInFolder(folder, leaf) != leaf) invalidate();
    return checked(name, s);
}

FileStatus GameFiles::append(const std::string& name, const void* data, size_t size) {
    std::string rel = spelling(name);
    if (rel.empty()) return checked(name, unsplittable(name));
    UniqueFd fd;
    FileStatus s = folder_.openOrCreate(rel, fd);
    // Listings are dropped whatever the outcome, as the file may be new.
    invalidate();
    if (s != FileStatus::ok) return checked(name, s);
    // Seek and write failures return failed without passing through checked, so they are never
    // reported; a short write resumes where it stopped and an interrupted one is retried.
    if (lseek(fd.get(), 0, SEEK_END) < 0) return FileStatus::failed;
    const char* p = static_cast<const char*>(data);
    while (size > 0) {
        ssize_t n = ::write(fd.get(), p, size);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return FileStatus::failed;
        p += n;
        size -= static_cast<size_t>(n);
    }
    return FileStatus::ok;
}

FileStatus GameFiles::makeFolder(const std::string& name) {
    std::string rel = spelling(name);
    if (rel.empty()) return checked(name, unsplittable(name));
    FileStatus s = folder_.makeFolder(rel);
    invalidate();
    return checked(name, s);
}

FileStatus GameFiles::remove(const std::string& name) {
    std::string rel = spelling(name);
    if (rel.empty()) return checked(name, unsplittable(name));
    FileStatus s = folder_.remove(rel);
    invalidate();
    return checked(name, s);
}

std::vector<std::string> GameFiles::entries(const std::string& folder) const {
    std::vector<std::string> names;
    std::string rel = folder.empty() ? std::string() : spelling(folder);
    // A folder name that does not split lists nothing, and nothing is reported for it.
    if (!folder.empty() && rel.empty()) return names;
    // The root is reported under "." since its own name is empty.
    checked(folder.empty() ? "." : folder, folder_.list(rel, names));
    return names;
}

std::string GameFiles::pathOf(const std::string& name) const {
    UniqueFd fd;
    if (open(name, fd) != FileStatus::ok) return {};
    // Opening first makes sure the gate accepts a regular file there; the path then joins the root
    // with the spelling found on disk.
    return root() + "/" + spelling(name);
}
