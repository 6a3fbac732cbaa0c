// One function per module both writes and reads its save fields, so the two directions can never
// drift apart: the module calls the same sequence of field functions either way. Fields are held as
// the engine's own data files hold them: 4-byte little-endian integers and NUL-terminated strings.
#pragma once
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "core/bytes.h"

class Serializer {
public:
    // Writing: starts empty.
    Serializer() = default;
    // Reading the given bytes.
    explicit Serializer(std::vector<uint8_t> bytes) : bytes_(std::move(bytes)), loading_(true) {}

    bool loading() const { return loading_; }
    // Writing again from the start; the buffer keeps its capacity, so a snapshot taken at every page
    // start allocates nothing once it has grown to the game's size.
    void restart() {
        bytes_.clear();
        loading_ = false;
        ok_ = true;
    }
    // False once a read ran past the end: the fields read since then are zero or empty.
    bool ok() const { return ok_; }
    const std::vector<uint8_t>& bytes() const { return bytes_; }

    void i32(int32_t& v) {
        if (!loading_) {
            putLe32(bytes_, static_cast<uint32_t>(v));
        } else if (pos_ + 4 <= bytes_.size()) {
            v = static_cast<int32_t>(le32(bytes_.data() + pos_));
            pos_ += 4;
        } else {
            fail();
            v = 0;
        }
    }
    void boolean(bool& b) {
        int32_t v = b ? 1 : 0;
        i32(v);
        b = v != 0;
    }
    void str(std::string& s) {
        if (!loading_) {
            bytes_.insert(bytes_.end(), s.begin(), s.end());
            bytes_.push_back(0);
            return;
        }
        s.clear();
        while (pos_ < bytes_.size() && bytes_[pos_] != 0) s += static_cast<char>(bytes_[pos_++]);
        if (pos_ < bytes_.size()) ++pos_;
        else fail();
    }

    // Reading: whether every byte has been read.
    bool atEnd() const { return pos_ >= bytes_.size(); }

private:
    void fail() {
        ok_ = false;
        pos_ = bytes_.size();
    }
    std::vector<uint8_t> bytes_;
    size_t pos_ = 0;
    bool loading_ = false;
    bool ok_ = true;
};
