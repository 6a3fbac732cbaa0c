// One function per module both writes and reads its save fields, so the two directions can never
// drift apart: the module calls the same sequence of field functions either way. Fields are held as
// the engine's own data files hold them: 4-byte little-endian integers and NUL-terminated strings.
#pragma once
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "core/bytes.h"
#include "platform/memory_budget.h"

class Serializer {
public:
    // Writing: starts empty; writes beyond `limit` bytes are dropped and tooLarge() says so.
    explicit Serializer(size_t limit = SIZE_MAX) : limit_(limit) {}
    // Reading the given bytes.
    explicit Serializer(std::vector<uint8_t> bytes) : bytes_(std::move(bytes)), loading_(true) {}

    bool loading() const { return loading_; }
    // Writing again from the start; the buffer keeps its capacity, so a snapshot taken at every page
    // start allocates nothing once it has grown to the game's size.
    void restart() {
        bytes_.clear();
        loading_ = false;
        ok_ = true;
        tooLarge_ = false;
    }
    // False once a read ran past the end: the fields read since then are zero or empty.
    bool ok() const { return ok_; }
    // Writing: the fields did not fit under the limit (what was written is incomplete).
    bool tooLarge() const { return tooLarge_; }
    const std::vector<uint8_t>& bytes() const { return bytes_; }

    void i32(int32_t& v) {
        if (!loading_) {
            uint8_t b[4];
            uint32_t u = static_cast<uint32_t>(v);
            for (int i = 0; i < 4; ++i) b[i] = static_cast<uint8_t>(u >> (8 * i));
            put(b, 4);
        } else if (pos_ + 4 <= bytes_.size()) {
            v = static_cast<int32_t>(le32(bytes_.data() + pos_));
            pos_ += 4;
        } else {
            fail();
            v = 0;
        }
    }
    // n numbers in a row (an array's elements): the same bytes as n calls of i32.
    void i32s(int32_t* v, size_t n) {
        if (!loading_ && (tooLarge_ || n > (limit_ - bytes_.size()) / 4)) {
            tooLarge_ = true;
            return;
        }
        for (size_t i = 0; i < n; ++i) i32(v[i]);
    }
    void boolean(bool& b) {
        int32_t v = b ? 1 : 0;
        i32(v);
        b = v != 0;
    }
    void str(std::string& s) {
        if (!loading_) {
            put(s.c_str(), s.size() + 1);
            return;
        }
        s.clear();
        const uint8_t* start = bytes_.data() + pos_;
        const void* nul = std::memchr(start, 0, bytes_.size() - pos_);
        if (!nul) {
            s.assign(reinterpret_cast<const char*>(start), bytes_.size() - pos_);
            fail();
            return;
        }
        size_t n = static_cast<size_t>(static_cast<const uint8_t*>(nul) - start);
        s.assign(reinterpret_cast<const char*>(start), n);
        pos_ += n + 1;
    }

private:
    void put(const void* p, size_t n) {
        if (tooLarge_ || n > limit_ - bytes_.size()) {
            tooLarge_ = true;
            return;
        }
        if (bytes_.size() + n > bytes_.capacity()) {
            size_t room = std::max(bytes_.capacity() * 2, bytes_.size() + n);
            claimMemory(room - bytes_.capacity());
            bytes_.reserve(room);
        }
        const uint8_t* b = static_cast<const uint8_t*>(p);
        bytes_.insert(bytes_.end(), b, b + n);
    }
    void fail() {
        ok_ = false;
        pos_ = bytes_.size();
    }
    std::vector<uint8_t> bytes_;
    size_t pos_ = 0;
    size_t limit_ = SIZE_MAX;
    bool loading_ = false;
    bool ok_ = true;
    bool tooLarge_ = false;
};
