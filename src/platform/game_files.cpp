#include "platform/game_files.h"

#include <dirent.h>
#include <unistd.h>

#include "core/sjis.h"

bool splitGamePath(const std::string& name, std::vector<std::string>& parts) {
    parts.clear();
    if (name.empty() || name[0] == '/' || name[0] == '\\' || (name.size() > 1 && name[1] == ':')) return false;
    std::string cur;
    auto flush = [&]() {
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
    return flush() && !parts.empty();
}

void GameFiles::setRoot(const std::string& dir) {
    root_ = dir;
    while (root_.size() > 1 && root_.back() == '/') root_.pop_back();
    listings_.clear();
}

std::string GameFiles::findInFolder(const std::string& folder, const std::string& entry) const {
    auto it = listings_.find(folder);
    if (it == listings_.end()) {
        std::unordered_map<std::string, std::string> names;
        if (DIR* d = opendir(folder.c_str())) {
            while (dirent* de = readdir(d)) {
                std::string n = de->d_name;
                if (n == "." || n == "..") continue;
                names.emplace(lowerAscii(n), n);  // the first spelling met wins
            }
            closedir(d);
        }
        it = listings_.emplace(folder, std::move(names)).first;
    }
    auto found = it->second.find(lowerAscii(entry));
    return found == it->second.end() ? std::string() : found->second;
}

std::string GameFiles::resolve(const std::string& name) const {
    std::vector<std::string> parts;
    if (root_.empty() || !splitGamePath(name, parts)) return {};
    std::string path = root_;
    for (const std::string& p : parts) {
        // The exact spelling first: a folder may hold names that differ only in case.
        std::string real = access((path + "/" + p).c_str(), F_OK) == 0 ? p : findInFolder(path, p);
        if (real.empty()) return {};
        path += "/" + real;
    }
    return access(path.c_str(), R_OK) == 0 ? path : std::string();
}

std::string GameFiles::pathForWriting(const std::string& name) const {
    std::vector<std::string> parts;
    if (root_.empty() || !splitGamePath(name, parts)) return {};
    std::string path = root_;
    for (size_t i = 0; i < parts.size(); ++i) {
        std::string real = findInFolder(path, parts[i]);
        path += "/" + (real.empty() ? parts[i] : real);
    }
    return path;
}

std::optional<std::vector<char>> GameFiles::readAll(const std::string& name) const {
    std::string path = resolve(name);
    std::vector<char> data;
    if (path.empty() || !readWholeFile(path, data)) return std::nullopt;
    return data;
}
