// A private folder for the files a fuzz input becomes.
#pragma once
#include <cstdio>
#include <cstdlib>
#include <string>

#include "platform/system_files.h"

// A fresh folder under $TMPDIR, removed with everything in it when the object goes.
struct FuzzFolder {
    std::string dir = makeTempDir();
    FuzzFolder() {
        if (dir.empty()) {
            std::fprintf(stderr, "fuzz: cannot create a temporary folder\n");
            std::abort();
        }
    }
    ~FuzzFolder() { removeTree(dir); }
    FuzzFolder(const FuzzFolder&) = delete;
    FuzzFolder& operator=(const FuzzFolder&) = delete;

    void put(const std::string& name, const void* data, size_t size) const {
        std::FILE* f = std::fopen((dir + "/" + name).c_str(), "wb");
        if (!f) std::abort();
        if (size) std::fwrite(data, 1, size, f);
        std::fclose(f);
    }
    void put(const std::string& name, const std::string& bytes) const { put(name, bytes.data(), bytes.size()); }
};
