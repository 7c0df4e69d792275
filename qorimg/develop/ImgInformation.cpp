// Colour-filter pattern by header, camera-model lists and raw-file tags.
#include "qorimg/ImgInformation.h"

#include "qorcim/Header.h"
#include "qorimg/TiffTagReader.h"

#include "platform/CLocaleText.h"

#include <algorithm>
#include <cmath>
#include <cctype>
#include <initializer_list>
#include <string_view>

namespace {

using L = std::initializer_list<std::string_view>;

std::string Lower(std::string s) {
    // The cast matters because tolower is undefined for negative values, which a plain char can
    // hold for bytes above 127.
    for (char& c : s) c = char(std::tolower(static_cast<unsigned char>(c)));
    return s;
}

// A substring test, so a short name also matches longer models that contain it. The model
// functions below therefore depend on the order of their tests and use Equals where a name is the
// beginning of another one.
bool Contains(const std::string& s, L names) {
    for (auto n : names)
        if (s.find(n) != std::string::npos) return true;
    return false;
}
bool Equals(const std::string& s, L names) {
    for (auto n : names)
        if (s == n) return true;
    return false;
}

// Found carries a pattern from the lists, File means that the tags of the raw file have to decide,
// and None means that there is no answer and the file is not tried either.
enum class Rule { Found, File, None };
struct Decision {
    Rule rule;
    CFAPattern pattern = CFAPattern::NONE;
};
Decision Found(CFAPattern p) { return {Rule::Found, p}; }

// Takes a lower-case model name. Removing "canon" and the leading blanks lets Equals compare the
// bare name, so "canon eos 5d" becomes "eos 5d". A name of nothing but blanks becomes empty and
// ends at File.
Decision Canon(std::string m) {
    for (std::size_t at; (at = m.find("canon")) != std::string::npos;) m.erase(at, 5);
    const std::size_t start = m.find_first_not_of(" \t\r\n\f\v");
    m.erase(0, start == std::string::npos ? m.size() : start);
    // Names such as "eos 5d", "eos r" and "eos m" stand in the Equals list because as substrings
    // they would also catch "eos 5d mark ii", "eos rebel t2i" and "eos m50". The "eos rebel t3"
    // test excludes "t3i" for the same reason, since that body has another pattern.
    if (Contains(m, {"eos 9000d",
                     "eos 77d",
                     "eos 8000d",
                     "eos rebel t6s",
                     "eos 760d",
                     "eos kiss x90",
                     "eos rebel t7",
                     "eos 2000d",
                     "eos 1500d",
                     "eos rebel sl2",
                     "eos 200d",
                     "eos kiss x9i",
                     "eos rebel t7i",
                     "eos 800d",
                     "eos kiss x8i",
                     "eos rebel t6i",
                     "eos 750d",
                     "eos rebel sl1",
                     "eos 100d",
                     "eos kiss x7i",
                     "eos rebel t5i",
                     "eos 700d",
                     "eos kiss x6i",
                     "eos rebel t4i",
                     "eos 650d",
                     "eos kiss x3",
                     "eos rebel t1i",
                     "eos 500d",
                     "eos kiss f",
                     "eos rebel xs",
                     "eos 1000d",
                     "eos kiss x2",
                     "eos rebel xsi",
                     "eos 450d",
                     "eos kiss digital x",
                     "eos digital rebel xti",
                     "eos 400d digital",
                     "eos kiss digital n",
                     "eos digital rebel xt",
                     "eos 350d digital",
                     "eos kiss digital",
                     "eos digital rebel",
                     "eos 300d digital",
                     "eos d30",
                     "eos d60",
                     "eos 10d",
                     "eos 20d",
                     "eos 20da",
                     "eos 30d",
                     "eos 40d",
                     "eos 70d",
                     "eos 80d",
                     "eos 5ds",
                     "eos 5ds r",
                     "eos-1ds mark iii",
                     "eos-1d mark iii",
                     "eos-1d mark ii n",
                     "eos-1d mark ii",
                     "eos-1d x",
                     "eos-1d x mark ii",
                     "eos kiss x50",
                     "eos 1100d"}) ||
        Equals(m, {"eos kiss x9",
                   "eos kiss x7",
                   "eos 5d",
                   "eos 5d mark iii",
                   "eos 5d mark iv",
                   "eos 6d",
                   "eos 6d mark ii",
                   "eos 7d mark ii",
                   "eos m",
                   "eos m2",
                   "eos m3",
                   "eos m5",
                   "eos m6",
                   "eos m10",
                   "eos m100",
                   "eos kiss x10",
                   "eos 250d",
                   "eos 200d ii",
                   "eos digital rebel sl3",
                   "eos r",
                   "eos rp",
                   "eos kiss m",
                   "eos m50",
                   "eos ra",
                   "eos 90d",
                   "eos m6 mark ii",
                   "eos m200",
                   "eos-1d x mark iii",
                   "eos r3",
                   "eos r5",
                   "eos r6",
                   "eos kiss x10i",
                   "eos 850d",
                   "eos rebel t8i"}) ||
        (Contains(m, {"eos rebel t3"}) && !Contains(m, {"eos rebel t3i"})))
        return Found(CFAPattern::RGGB);
    // "eos 7d" is a substring here, so "eos 7d mark ii" has to be settled by the list above first.
    if (Contains(
            m, {"eos-1d mark iv", "eos-1ds mark ii", "eos 5d mark ii", "eos 7d", "eos 50d", "eos 60d", "eos kiss x4",
                "eos rebel t2i", "eos 550d", "eos kiss x5", "eos rebel t3i", "eos 600d", "eos kiss x70", "eos rebel t5",
                "eos 1200d", "eos hi", "eos kiss x80", "eos rebel t6", "eos 1300d"}))
        return Found(CFAPattern::GBRG);
    // Catches the remaining bodies of the two series. It must stay behind the lists that name
    // their "mark" versions, because those names contain "eos-1d" or "eos-1ds" too.
    if (Contains(m, {"eos-1d", "eos-1ds"})) return Found(CFAPattern::GRBG);
    if (Contains(m, {"powershot g2", "powershot g3", "powershot g5", "powershot g6", "powershot pro1", "powershot s40",
                     "powershot s30", "powershot s50", "powershot s60", "powershot s70"}))
        return Found(CFAPattern::RGGB);
    return {Rule::File};
}

// The maker's name is not removed here, so the Equals entries carry the "nikon" prefix while the
// Contains entries do not.
Decision Nikon(const std::string& m) {
    if (Contains(m, {"d100", "d200"})) return Found(CFAPattern::GRBG);
    if (Contains(m, {"d1x", "d1h", "d70s", "e8800", "e8400", "e8700", "e5400"}) ||
        Equals(m, {"nikon d1", "nikon d70", "nikon d50", "nikon d40"}))
        return Found(CFAPattern::BGGR);
    if (Contains(m, {"d2hs", "d2h", "d40x", "d90"}) ||
        Equals(m, {"nikon d80", "nikon d60", "nikon d5000", "nikon d3000", "nikon d3100"}))
        return Found(CFAPattern::GBRG);
    // Short names such as "d3", "d4" and "d5" match much more than one body. "nikon d3100"
    // contains "d3" and "nikon d40x" contains "d4"; both get the right answer because the tests
    // above come first. Put a new exception before this line.
    if (Contains(m, {"d3s", "d3x", "d2x", "d2xs", "d3", "d4", "df", "d4s", "d5", "d6", "d300", "d700", "d500"}) ||
        Equals(m,
               {"nikon d7000", "nikon d5100", "nikon d800",  "nikon d800e", "nikon d810",  "nikon d810a", "nikon d850",
                "nikon d600",  "nikon d610",  "nikon d750",  "nikon d780",  "nikon d5200", "nikon d3200", "nikon d7100",
                "nikon d5300", "nikon d3300", "nikon d5500", "nikon d7200", "nikon d5600", "nikon d3400", "nikon d3500",
                "nikon d7500", "nikon 1 j1",  "nikon 1 v1",  "nikon 1 j2",  "nikon 1 v2",  "nikon 1 s1",  "nikon 1 j3",
                "nikon 1 aw1", "nikon 1 s2",  "nikon 1 j4",  "nikon 1 v3",  "nikon 1 j5",  "nikon z 6",   "nikon z 7",
                "nikon z 6_2", "nikon z 7_2", "nikon z 50",  "nikon z 5"}))
        return Found(CFAPattern::RGGB);
    if (Contains(m, {"e5000", "e5700"})) return Found(CFAPattern::GMYC);
    return {Rule::File};
}

Decision Olympus(const std::string& m, int width) {
    // This body delivers a second pattern at a width of 9274; at other widths the same name falls
    // through to the RGGB list. A caller that passes width 0 therefore gets RGGB.
    if (Contains(m, {"e-m5markii"}) && width == 9274) return Found(CFAPattern::GRBG);
    // This list precedes the BGGR test since "e-m1markii", "e-m10" and "e-m1x" contain "e-m1".
    // "e-3", "e-1" and "e-5" are compared whole, as "e-30", "e-10" and "e-500" contain them.
    if (Contains(
            m, {"e-m1markiii", "e-m5markiii", "e-pl10", "e-pl9",      "e-m10 mark iii", "e-pl8", "e-m1markii", "pen-f",
                "e-m10markii", "air-a01",     "e-m10",  "e-m5markii", "e-m5",           "e-p5",  "e-p3",       "e-pm2",
                "e-pm1",       "e-pl7",       "e-pl6",  "e-pl5",      "e-pl3",          "e-pl2", "e-pl1s",     "e-pl1",
                "e-p2",        "e-p1",        "e-520",  "e-420",      "e-510",          "e-500", "e-410",      "e-330",
                "e-300",       "e-20",        "e-10",   "c5060wz",    "c70z",           "e-m1x"}) ||
        Equals(m, {"e-3"}))
        return Found(CFAPattern::RGGB);
    if (Equals(m, {"e-1"})) return Found(CFAPattern::GRBG);
    if (Contains(m, {"e-m1", "e-30", "e-620", "c5050z", "c8080wz"}) || Equals(m, {"e-5"}))
        return Found(CFAPattern::BGGR);
    return {Rule::File};
}

// Lowers both texts and hands over to the first maker that matches. The makers differ in what an
// unlisted model means: Canon, Nikon, Olympus, OM Digital Solutions and Sony go on to the raw
// file, while the others end without an answer.
Decision ByModel(const std::string& makerText, const std::string& modelText, int width) {
    const std::string maker = Lower(makerText), model = Lower(modelText);
    if (maker.empty() || model.empty()) return {Rule::None};
    auto has = [&](std::string_view s) { return maker.find(s) != std::string::npos; };
    if (has("canon")) return Canon(model);
    if (has("nikon")) return Nikon(model);
    if (has("pentax")) {
        if (Contains(model, {"*ist dl2", "*ist ds2", "*ist ds", "*ist dl", "*ist d", "k100d", "k10d super", "k10d",
                             "k-m", "k200d", "k2000"}))
            return Found(CFAPattern::RGGB);
        if (Contains(model, {"k20d", "k-7", "k-x", "k-r", "k-5", "645d"})) return Found(CFAPattern::BGGR);
        return {Rule::None};
    }
    if (has("ricoh"))
        return Contains(model, {"k-3", "645z", "k-s1", "k-s2", "k-3 ii", "k-1", "k-70", "kp", "k-1 mark ii"})
                   ? Found(CFAPattern::RGGB)
                   : Decision{Rule::None};
    if (has("fujifilm")) return Contains(model, {"finepixs2pro"}) ? Found(CFAPattern::HC_BGRG) : Decision{Rule::None};
    if (has("olympus")) return Olympus(model, width);
    if (has("om digital solutions")) return Contains(model, {"om-1"}) ? Found(CFAPattern::RGGB) : Decision{Rule::File};
    if (has("konica minolta"))
        return Contains(model, {"alpha-7 digital", "maxxum 7d", "dynax 7d"}) ? Found(CFAPattern::RGGB)
                                                                             : Decision{Rule::None};
    // Every body of the Sony reader's model table is here: its lossless
    // files need not carry pattern tags of their own.
    if (has("sony"))
        return Contains(model,
                        {"ilce-qx1",  "nex-5t",    "nex-3n",    "nex-6",     "nex-5r",    "nex-f3",    "nex-7",
                         "nex-c5n",   "nex-c3",    "nex-5",     "nex-3",     "ilce-7r3",  "ilce-7rm3", "ilce-9m2",
                         "ilce-9",    "ilca-99m2", "ilce-6500", "ilce-6300", "ilce-7sm2", "ilce-7rm2", "ilce-5100",
                         "ilce-7m2",  "ilca-77m2", "ilce-7s",   "ilce-6000", "ilce-5000", "ilce-7rm4", "ilce-7r",
                         "ilce-7",    "ilce-6400", "ilce-6100", "ilce-6600", "slt-a58",   "slt-a99v",  "slt-a37",
                         "slt-a57",   "slt-a65v",  "slt-a77v",  "slt-a55v",  "slt-a33",   "dslr-a550", "dslr-a380",
                         "dslr-a330", "dslr-a230", "dslr-a900", "dslr-a300", "dslr-a350", "dslr-a200", "dslr-a700",
                         "dslr-a100", "ilce-1"})
                   ? Found(CFAPattern::RGGB)
                   : Decision{Rule::File};
    return {Rule::None};
}

// The pointer refers into the directory passed in, so it is valid only as long as that directory
// lives. A tag that is absent gives null, and of repeated tags the first one counts.
const TiffTagReader::Entry* First(const TiffTagReader::Ifd& ifd, std::uint16_t tag) {
    for (const auto& e : ifd)
        if (e.tag == tag) return &e;
    return nullptr;
}

// The four bytes name the colours of the 2 by 2 cell, with 0 for red, 1 for green and 2 for blue:
// {1, 0, 2, 1} is green, red, blue, green. Any other length or order gives no value, and the GMYC
// cell counts only when the caller allows it.
std::optional<BayerCFA> FromColours(const std::vector<std::uint8_t>& c, bool gmyc) {
    using V = std::vector<std::uint8_t>;
    if (c == V{0, 1, 1, 2}) return BayerCFA::RGGB;
    if (c == V{1, 0, 2, 1}) return BayerCFA::GRBG;
    if (c == V{2, 1, 1, 0}) return BayerCFA::BGGR;
    if (c == V{1, 2, 0, 1}) return BayerCFA::GBRG;
    if (gmyc && c == V{5, 3, 1, 4}) return BayerCFA::GMYC;
    return std::nullopt;
}

bool EndsWith(const std::string& s, std::string_view end) {
    // The length test comes first because the unsigned subtraction would wrap around for a text
    // shorter than the ending.
    return s.size() >= end.size() && s.compare(s.size() - end.size(), end.size(), end) == 0;
}

}  // namespace

// Answers from the model lists alone. There is no image here, so the width is passed as 0, and a
// model whose pattern only its raw file can tell returns 0 like an unknown one.
int CImgInformation::GetAutoCFA(const std::string& maker, const std::string& model) {
    const Decision d = ByModel(maker, model, 0);
    return d.rule == Rule::Found ? int(d.pattern) : 0;
}

// Tries three sources in order: the pattern stored in the header, the model lists, then the tags
// of the original file if the lists ask for them. On a return of 0 the output is left as it was.
int CImgInformation::GetAutoCFA(CFAPattern* out) const {
    const CHeader* header = GetHeader();
    if (!header) return 0;
    if (const auto stored = header->GetCFAPattern(); stored && *stored != CFAPattern::NONE) {
        if (out) *out = *stored;
        return 1;
    }
    const Decision d = ByModel(header->GetCameraMaker(), header->GetCameraModel(), GetWidth());
    CFAPattern found = d.pattern;
    if (d.rule == Rule::None) return 0;
    if (d.rule == Rule::File) {
        const auto fromFile = GetAutoCFA(std::filesystem::path(GetOrgFilePath()));
        if (!fromFile) return 0;
        // The cast goes through int and needs both enumerations to use the same code for the same
        // pattern. The overload below converts in the other direction and needs the same.
        found = CFAPattern(int(*fromFile));
    }
    if (out) *out = found;
    return 1;
}

int CImgInformation::GetAutoCFA(BayerCFA* out) const {
    CFAPattern p = CFAPattern::NONE;
    if (!GetAutoCFA(&p)) return 0;
    const int code = int(p);
    // Codes outside 1 to 5 have no counterpart in BayerCFA, so a pattern found there still returns
    // 0 here.
    if (code < 1 || code > 5) return 0;
    if (out) *out = BayerCFA(code);
    return 1;
}

// The ending of the name, in either case, selects the reader; a file with another ending is not
// opened.
std::optional<BayerCFA> CImgInformation::GetAutoCFA(const std::filesystem::path& path) const {
    const std::string lower = Lower(path.string());
    if (EndsWith(lower, ".arw") || EndsWith(lower, ".nef")) return GetAutoCFA_CFAPattern2(path);
    if (EndsWith(lower, ".cr2")) return GetAutoCFA_CR2CFAPattern(path);
    if (EndsWith(lower, ".orf")) return GetAutoCFA_ORFCFAPattern(path);
    return std::nullopt;
}

// Follows tag 330 of the first directory to the sub-directories and takes the pattern from the
// first one that holds the full-size image. That one decides: if its pattern tag is missing or
// malformed, the search ends without trying the rest.
std::optional<BayerCFA> CImgInformation::GetAutoCFA_CFAPattern2(const std::filesystem::path& path) const {
    auto r = TiffTagReader::Open(path, 42);
    if (!r || r->ifds.empty()) return std::nullopt;
    const auto* sub = First(r->ifds.front(), 330);
    if (!sub || sub->type != 4) return std::nullopt;
    std::vector<std::uint32_t> offsets;
    // TIFF stores a single 32-bit value in the entry itself; with more of them the entry holds the
    // offset of an array, which has to be read separately.
    if (sub->count == 1) {
        offsets = {sub->value};
    } else if (auto a = r->ReadUInt32Array(sub->value, sub->count)) {
        offsets = std::move(*a);
    } else {
        return std::nullopt;
    }
    for (std::uint32_t offset : offsets) {
        const auto chain = r->ReadIfdChain(offset);
        if (!chain || chain->empty()) return std::nullopt;
        const auto& ifd = chain->front();
        const auto* kind = First(ifd, 254);
        // Tag 254 is the TIFF subfile type, where 0 means a full-resolution image. Previews and
        // directories without the tag are passed over.
        if (!kind || kind->value != 0) continue;
        const auto* cfa = First(ifd, 33422);
        if (!cfa || cfa->type != 1) return std::nullopt;
        const auto bytes = r->ReadBytes(cfa->value, cfa->count);
        if (!bytes || bytes->size() != 4) return std::nullopt;
        return FromColours(*bytes, true);
    }
    return std::nullopt;
}

// Reads tag 50656 from the last directory of the file. Its numbers are translated one by one and
// not cast, so the result does not depend on the codes of BayerCFA. Other numbers give no value.
std::optional<BayerCFA> CImgInformation::GetAutoCFA_CR2CFAPattern(const std::filesystem::path& path) const {
    auto r = TiffTagReader::Open(path, 42);
    if (!r || r->ifds.empty()) return std::nullopt;
    const auto* e = First(r->ifds.back(), 50656);
    if (!e || e->type != 4) return std::nullopt;
    switch (e->value) {
        case 1: return BayerCFA::RGGB;
        case 2: return BayerCFA::BGGR;
        case 3: return BayerCFA::GBRG;
        case 4: return BayerCFA::GRBG;
        default: return std::nullopt;
    }
}

std::optional<BayerCFA> CImgInformation::GetAutoCFA_ORFCFAPattern(const std::filesystem::path& path) const {
    // Olympus raw files follow the TIFF layout but carry one of these two numbers where plain TIFF
    // has 42, so the second is tried when the first does not open.
    auto r = TiffTagReader::Open(path, 0x4F52);
    if (!r) r = TiffTagReader::Open(path, 0x5352);
    if (!r || r->ifds.empty()) return std::nullopt;
    const auto* exif = First(r->ifds.front(), 34665);
    if (!exif || exif->type != 4) return std::nullopt;
    const auto chain = r->ReadIfdChain(exif->value);
    if (!chain || chain->empty()) return std::nullopt;
    // The Exif pattern has 8 bytes: the first four give the size of the repeating cell, the last
    // four its colours. The size bytes are not looked at, and GMYC is not accepted from this tag.
    const auto* cfa = First(chain->front(), 41730);
    if (!cfa || cfa->type != 7) return std::nullopt;
    const auto bytes = r->ReadBytes(cfa->value, cfa->count);
    if (!bytes || bytes->size() != 8) return std::nullopt;
    return FromColours({(*bytes)[4], (*bytes)[5], (*bytes)[6], (*bytes)[7]}, false);
}

// --- Raw kind and information texts ---

CImgInformation::RAWTYPE CImgInformation::GetRawType(std::string& text) const {
    // Clearing first means that the text is non-empty on return only when one of the model tables
    // has matched.
    text.clear();
    const CHeader* header = GetHeader();
    if (!header) return RAWTYPE_UNKNOWN;
    const std::string maker = Lower(header->GetCameraMaker()), model = Lower(header->GetCameraModel());
    // Without a maker or a model the kind is unknown, whereas a maker that has no table counts as
    // normal.
    if (maker.empty() || model.empty()) return RAWTYPE_UNKNOWN;
    if (maker.find("canon") != std::string::npos) return GetRawTypeCanon(model, text);
    if (maker.find("nikon") != std::string::npos) return GetRawTypeNikon(model, text);
    return RAWTYPE_NORMAL;
}

CImgInformation::RAWTYPE CImgInformation::GetRawTypeCanon(const std::string& model, std::string& text) const {
    struct Row {
        RAWTYPE kind;
        const char* text;
        std::string_view model;
        int width;
    };
    // A row matches when the lower-case model is equal and the image has exactly the listed width.
    // Both are needed: "eos 50d" stands here twice, as sRAW1 at width 3267 and as sRAW2 at 2376.
    // Other widths of a listed body are normal files.
    static const Row rows[] = {
        {RAWTYPE_CANON_SRAW, "sRAW", "eos-1ds mark iii", 2784},
        {RAWTYPE_CANON_SRAW, "sRAW", "eos-1d mark iii", 1936},
        {RAWTYPE_CANON_SRAW, "sRAW", "eos 40d", 1936},
        {RAWTYPE_CANON_SRAW1, "sRAW)", "eos 50d", 3267},
        {RAWTYPE_CANON_SRAW1, "sRAW)", "eos 5d mark ii", 3861},
        {RAWTYPE_CANON_SRAW2, "sRAW2", "eos 50d", 2376},
        {RAWTYPE_CANON_SRAW2, "sRAW2", "eos 5d mark ii", 2784},
        {RAWTYPE_CANON_MRAW, "M-RAW", "eos 7d", 3888},
        {RAWTYPE_CANON_MRAW, "M-RAW", "eos-1d mark iv", 3672},
        {RAWTYPE_CANON_MRAW, "M-RAW", "eos 60d", 3888},
        {RAWTYPE_CANON_MRAW, "M-RAW", "eos 6d", 4104},
        {RAWTYPE_CANON_MRAW, "M-RAW", "eos-1d x", 3888},
        {RAWTYPE_CANON_MRAW, "M-RAW", "eos 5d mark iii", 3960},
        {RAWTYPE_CANON_MRAW, "M-RAW", "eos 7d mark ii", 4104},
        {RAWTYPE_CANON_MRAW, "M-RAW", "eos 70d", 4104},
        {RAWTYPE_CANON_MRAW, "M-RAW", "eos 5ds", 6480},
        {RAWTYPE_CANON_MRAW, "M-RAW", "eos 5ds r", 6480},
        {RAWTYPE_CANON_MRAW, "M-RAW", "eos 80d", 4500},
        {RAWTYPE_CANON_MRAW, "M-RAW", "eos-1d x mark ii", 4104},
        {RAWTYPE_CANON_MRAW, "M-RAW", "eos 5d mark iv", 5040},
        {RAWTYPE_CANON_MRAW, "M-RAW", "eos 6d mark ii", 4680},
        {RAWTYPE_CANON_SRAW_SMALL, "S-RAW", "eos 7d", 2592},
        {RAWTYPE_CANON_SRAW_SMALL, "S-RAW", "eos-1d mark iv", 2448},
        {RAWTYPE_CANON_SRAW_SMALL, "S-RAW", "eos 60d", 2592},
        {RAWTYPE_CANON_SRAW_SMALL, "S-RAW", "eos 6d", 2736},
        {RAWTYPE_CANON_SRAW_SMALL, "S-RAW", "eos-1d x", 2592},
        {RAWTYPE_CANON_SRAW_SMALL, "S-RAW", "eos 5d mark iii", 2880},
        {RAWTYPE_CANON_SRAW_SMALL, "S-RAW", "eos 7d mark ii", 2736},
        {RAWTYPE_CANON_SRAW_SMALL, "S-RAW", "eos 70d", 2736},
        {RAWTYPE_CANON_SRAW_SMALL, "S-RAW", "eos 5ds", 4320},
        {RAWTYPE_CANON_SRAW_SMALL, "S-RAW", "eos 5ds r", 4320},
        {RAWTYPE_CANON_SRAW_SMALL, "S-RAW", "eos 80d", 3000},
        {RAWTYPE_CANON_SRAW_SMALL, "S-RAW", "eos-1d x mark ii", 2736},
        {RAWTYPE_CANON_SRAW_SMALL, "S-RAW", "eos 5d mark iv", 3360},
        {RAWTYPE_CANON_SRAW_SMALL, "S-RAW", "eos 6d mark ii", 3120},
    };
    for (const Row& r : rows)
        if (model == r.model && GetWidth() == r.width) {
            text = r.text;
            return r.kind;
        }
    return RAWTYPE_NORMAL;
}

namespace {

struct Size {
    int w, h;
};
// One side of a Nikon row: widths, heights and whole sizes that match.
struct SizeRule {
    // A size matches if its width is listed, or its height is listed, or both agree with one whole
    // size. A whole size serves where one side alone would be ambiguous, and a rule with three
    // empty lists matches nothing.
    std::initializer_list<int> widths, heights;
    std::initializer_list<Size> sizes;
    bool Match(int w, int h) const {
        for (int v : widths)
            if (w == v) return true;
        for (int v : heights)
            if (h == v) return true;
        for (const Size& s : sizes)
            if (s.w == w && s.h == h) return true;
        return false;
    }
};

}  // namespace

CImgInformation::RAWTYPE CImgInformation::GetRawTypeNikon(const std::string& model, std::string& text) const {
    struct Row {
        // An initializer_list does not own its elements. The copies of z6m and z6s in the table
        // point to the arrays of those locals, so the rules must not be kept beyond this function.
        std::initializer_list<std::string_view> models;
        SizeRule m, s;
    };
    const SizeRule never{{}, {}, {}};
    const SizeRule z6m{{2944, 3008}, {2944}, {{4528, 3016}, {3016, 4528}, {4528, 2544}, {2544, 4528}}};
    const SizeRule z6s{{1968, 2000}, {1968}, {{3024, 2016}, {2016, 3024}, {3024, 1696}, {1696, 3024}}};
    const Row rows[] = {
        {{"nikon d4s"}, never, {{2464, 2048, 1600}, {}, {}}},
        {{"nikon d810", "nikon d810a"}, never, {{3680, 3072, 2400}, {}, {}}},
        {{"nikon d500"}, {{3200, 4176}, {}, {}}, {{2784, 2128}, {}, {}}},
        {{"nikon d5"}, {{2736, 3472, 4176}, {}, {}}, {{2320, 2784, 1824}, {}, {}}},
        {{"nikon d850"}, {{6192, 5152, 4048}, {}, {{4128, 4128}}}, {{3440, 2704, 4128}, {}, {{2752, 2752}}}},
        {{"nikon z 6"}, z6m, z6s},
        // 5153, not 5152, as the camera's own lists have it.
        {{"nikon z 7"},
         {{4048, 5153, 4128}, {4048, 5153}, {{6192, 4128}, {6192, 3480}, {3480, 6192}}},
         {{2704, 3440, 2752}, {2704, 3440, 2752}, {{2320, 4128}}}},
        {{"nikon z 50"}, {{4176, 2784}, {4176}, {}}, {{1856}, {2784}, {}}},
        {{"nikon d780"}, z6m, z6s},
        {{"nikon d6"},
         {{2736, 2784, 3472}, {2736, 3472}, {{4176, 2784}, {4176, 2344}, {2344, 4176}}},
         {{1824, 1856, 2320}, {1824, 2320}, {{1560, 2784}}}},
        {{"nikon z 5"},
         {{2944, 3008}, {2944}, {{4512, 3008}, {4512, 2536}, {2536, 4512}}},
         {{1968, 2000}, {1968}, {{2008, 3008}, {1688, 3008}}}},
    };
    const int w = GetWidth(), h = GetHeight();
    for (const Row& r : rows) {
        bool named = false;
        for (auto n : r.models) named = named || model == n;
        if (!named) continue;
        // M is tested before S, and the order matters for "nikon d850": 4128 by 4128 is a whole M
        // size, but 4128 is also an S width. With S first, the square M image would be reported as
        // S.
        if (r.m.Match(w, h)) {
            text = "RAW M";
            return RAWTYPE_NIKON_RAW_M;
        }
        if (r.s.Match(w, h)) {
            text = "RAW S";
            return RAWTYPE_NIKON_RAW_S;
        }
        // A named body has its one row, so a size that fits neither side is a normal file and the
        // other rows need not be tried.
        return RAWTYPE_NORMAL;
    }
    return RAWTYPE_NORMAL;
}

// Without a header the three texts stay as the caller passed them. For a CCD image each text is
// replaced only if its value is present and known. For other images the camera text is overwritten
// and the temperature is emptied.
void CImgInformation::GetInfoString(std::string& camera, std::string& exposure, std::string& temperature) const {
    const CHeader* header = GetHeader();
    if (!header) return;
    // -9999.99 is the cards' mark of an unknown value.
    auto known = [](double v) { return std::abs(v - -9999.99) > 2.220446049250313e-16; };
    auto exposureText = [&] {
        double t = 0.0;
        // An exposure of 30 becomes "30.00秒". When the time is absent or unknown, exposure keeps
        // its earlier content.
        if (header->GetExposureTime(&t) && known(t)) exposure = lumivex::text::format_c("%.2f秒", t);
    };
    if (IsCcd()) {
        std::string name;
        if (header->GetDetector(name)) camera = name;
        exposureText();
        double c = 0.0;
        if (header->GetCoolingTemperature(&c) && known(c)) temperature = lumivex::text::format_c("%.1f度", c);
        return;
    }
    camera = header->GetCameraModel();
    std::string speed;
    header->GetExposureShutterSpeed(speed);
    // The shutter speed text from the header is preferred, and the numeric time is used only when
    // that text is empty.
    if (!speed.empty())
        exposure = speed;
    else
        exposureText();
    temperature.clear();
}
