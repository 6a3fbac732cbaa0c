// One function per module both writes and reads its save fields, so the two directions can never
// drift apart: the module calls the same sequence of field functions either way. Fields are held as
// the engine's own data files hold them: 4-byte little-endian integers and NUL-terminated strings.
#pragma once
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <span>
#include <string>
#include <vector>

#include "core/bytes.h"
#include "platform/memory_budget.h"

class Serializer {
public:
    // Writing: starts empty; writes beyond `limit` bytes are dropped and tooLarge() says so.
    explicit Serializer(size_t limit = SIZE_MAX) : limit_(limit) {}
    // Reading the given bytes.
    explicit Serializer(std::vector<uint8_t> bytes) : bytes_(std::move(bytes)), size_(bytes_.size()), loading_(true) {}

    bool loading() const { return loading_; }
    // Writing again from the start; the buffer keeps its room, so a snapshot taken at every page
    // start allocates nothing once it has grown to the game's size.
    void restart() {
        size_ = 0;
        pos_ = 0;
        loading_ = false;
        ok_ = true;
        tooLarge_ = false;
    }
    // False once a read ran past the end: the fields read since then are zero or empty.
    bool ok() const { return ok_; }
    // Writing: the fields did not fit under the limit (what was written is incomplete).
    bool tooLarge() const { return tooLarge_; }
    // Writing: the bytes written; reading: the bytes read from.
    std::span<const uint8_t> bytes() const { return {bytes_.data(), size_}; }

    // The snapshot at every page start writes thousands of these: writing is a few inline stores.
    void i32(int32_t& v) {
        if (loading_) {
            read32(v);
            return;
        }
        uint32_t u = static_cast<uint32_t>(v);
        if (tooLarge_ || bytes_.size() - size_ < 4) [[unlikely]] {
            uint8_t b[4];
            for (int i = 0; i < 4; ++i) b[i] = static_cast<uint8_t>(u >> (8 * i));
            put(b, 4);
            return;
        }
        // Four stores the compiler merges into one.
        uint8_t* out = bytes_.data() + size_;
        out[0] = static_cast<uint8_t>(u);
        out[1] = static_cast<uint8_t>(u >> 8);
        out[2] = static_cast<uint8_t>(u >> 16);
        out[3] = static_cast<uint8_t>(u >> 24);
        size_ += 4;
    }
    // n numbers in a row (an array's elements): the same bytes as n calls of i32.
    void i32s(int32_t* v, size_t n) {
        if (!loading_ && (tooLarge_ || n > (limit_ - size_) / 4)) {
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
    // Writing: bytes_ is the room, of which size_ bytes are written; a field is one copy into it.
    void put(const void* p, size_t n) {
        if ((tooLarge_ || n > bytes_.size() - size_) && !grow(n)) return;
        std::memcpy(bytes_.data() + size_, p, n);
        size_ += n;
    }
    [[gnu::noinline]] bool grow(size_t n) {
        if (tooLarge_ || n > limit_ - size_) {
            tooLarge_ = true;
            return false;
        }
        size_t room = std::min(std::max(bytes_.size() * 2, size_ + n), limit_);
        claimMemory(room - bytes_.size());
        bytes_.resize(room);
        return true;
    }
    void read32(int32_t& v) {
        if (pos_ + 4 <= bytes_.size()) {
            v = static_cast<int32_t>(le32(bytes_.data() + pos_));
            pos_ += 4;
        } else {
            fail();
            v = 0;
        }
    }
    void fail() {
        ok_ = false;
        pos_ = bytes_.size();
    }
    std::vector<uint8_t> bytes_;
    size_t size_ = 0;
    size_t pos_ = 0;
    size_t limit_ = SIZE_MAX;
    bool loading_ = false;
    bool ok_ = true;
    bool tooLarge_ = false;
};
