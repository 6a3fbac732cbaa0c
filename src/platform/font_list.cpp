/*
 * Asks fontconfig for the font families that cover Japanese and for the file behind a chosen
 * family. japaneseFontFamilies lists every face matching lang=ja, names each by its Japanese
 * family name when it has one, merges faces of one family and sorts the result by name.
 * japaneseFontFile runs fontconfig's usual substitution and match for a family and keeps the match
 * only when that face covers Japanese. Both call FcInit first and return an empty result when it
 * fails.
 */
#include "platform/font_list.h"

#include <fontconfig/fontconfig.h>

#include <algorithm>
#include <cstring>

namespace {

// The family name in Japanese when the font has one, else its first name.
std::string preferredFamily(FcPattern* p) {
    // The name at index 0 is the fallback; FC_FAMILY and FC_FAMILYLANG are parallel lists, so
    // entry i of one labels entry i of the other.
    FcChar8* first = nullptr;
    FcPatternGetString(p, FC_FAMILY, 0, &first);
    for (int i = 0;; ++i) {
        FcChar8* fam = nullptr;
        FcChar8* lang = nullptr;
        if (FcPatternGetString(p, FC_FAMILY, i, &fam) != FcResultMatch) break;
        if (FcPatternGetString(p, FC_FAMILYLANG, i, &lang) == FcResultMatch &&
            std::strcmp(reinterpret_cast<const char*>(lang), "ja") == 0)
            return reinterpret_cast<const char*>(fam);
    }
    return first ? reinterpret_cast<const char*>(first) : "";
}

}  // namespace

std::vector<FontFamily> japaneseFontFamilies() {
    std::vector<FontFamily> out;
    if (!FcInit()) return out;
    FcPattern* pattern = FcNameParse(reinterpret_cast<const FcChar8*>(":lang=ja"));
    FcObjectSet* os = FcObjectSetBuild(FC_FAMILY, FC_FAMILYLANG, FC_SPACING, FC_FONTFORMAT, nullptr);
    FcFontSet* set = FcFontList(nullptr, pattern, os);
    if (set) {
        for (int i = 0; i < set->nfont; ++i) {
            FcPattern* p = set->fonts[i];
            FontFamily f;
            f.name = preferredFamily(p);
            int spacing = FC_PROPORTIONAL;
            FcPatternGetInteger(p, FC_SPACING, 0, &spacing);
            // Dual-width, monospaced and charcell spacing all count as fixed pitch; a face with no
            // spacing value stays proportional.
            f.fixedPitch = spacing >= FC_DUAL;
            FcChar8* format = nullptr;
            f.trueType = FcPatternGetString(p, FC_FONTFORMAT, 0, &format) == FcResultMatch &&
                         (std::strcmp(reinterpret_cast<const char*>(format), "TrueType") == 0 ||
                          std::strcmp(reinterpret_cast<const char*>(format), "CFF") == 0);
            if (f.name.empty()) continue;
            // Faces of one family arrive separately: the first one met fixes trueType, and the
            // family is fixed pitch when any of its faces is.
            auto same = std::find_if(out.begin(), out.end(), [&](const FontFamily& o) { return o.name == f.name; });
            if (same == out.end()) out.push_back(f);
            else same->fixedPitch = same->fixedPitch || f.fixedPitch;
        }
        FcFontSetDestroy(set);
    }
    FcObjectSetDestroy(os);
    FcPatternDestroy(pattern);
    std::sort(out.begin(), out.end(), [](const FontFamily& a, const FontFamily& b) { return a.name < b.name; });
    return out;
}

std::string japaneseFontFile(const std::string& familyUtf8) {
    if (!FcInit()) return {};
    FcPattern* pat = FcPatternCreate();
    FcPatternAddString(pat, FC_FAMILY, reinterpret_cast<const FcChar8*>(familyUtf8.c_str()));
    FcPatternAddString(pat, FC_LANG, reinterpret_cast<const FcChar8*>("ja"));
    // Substitution fills in defaults so the match works on a complete pattern; the match may be a
    // face of another family when the named one is absent, and the coverage check below screens
    // it.
    FcConfigSubstitute(nullptr, pat, FcMatchPattern);
    FcDefaultSubstitute(pat);
    FcResult res;
    FcPattern* match = FcFontMatch(nullptr, pat, &res);
    std::string file;
    FcChar8* path = nullptr;
    FcLangSet* langs = nullptr;
    // Only a face that covers Japanese will do.
    if (match && FcPatternGetString(match, FC_FILE, 0, &path) == FcResultMatch &&
        FcPatternGetLangSet(match, FC_LANG, 0, &langs) == FcResultMatch &&
        FcLangSetHasLang(langs, reinterpret_cast<const FcChar8*>("ja")) == FcLangEqual)
        file = reinterpret_cast<const char*>(path);
    if (match) FcPatternDestroy(match);
    FcPatternDestroy(pat);
    return file;
}
