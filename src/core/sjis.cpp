#include "core/sjis.h"

#include <iconv.h>

#include <cerrno>

namespace {

// iconv with CP932; bytes that do not convert are replaced by '?' so that text never gets lost whole.
std::string convert(const char* to, const char* from, std::string_view in) {
    iconv_t cd = iconv_open(to, from);
    if (cd == reinterpret_cast<iconv_t>(-1)) return std::string(in);
    std::string out;
    out.resize(in.size() * 4 + 8);
    char* src = const_cast<char*>(in.data());
    size_t srcLeft = in.size();
    char* dst = out.data();
    size_t dstLeft = out.size();
    while (srcLeft > 0) {
        if (iconv(cd, &src, &srcLeft, &dst, &dstLeft) != static_cast<size_t>(-1)) break;
        if (errno == E2BIG) break;  // cannot happen with the 4x margin
        // EILSEQ or EINVAL: skip one byte and write a replacement.
        ++src;
        --srcLeft;
        if (dstLeft > 0) { *dst++ = '?'; --dstLeft; }
    }
    iconv_close(cd);
    out.resize(out.size() - dstLeft);
    return out;
}

}  // namespace

std::string sjisToUtf8(std::string_view sjis) { return convert("UTF-8", "CP932", sjis); }
std::string utf8ToSjis(std::string_view utf8) { return convert("CP932", "UTF-8", utf8); }
