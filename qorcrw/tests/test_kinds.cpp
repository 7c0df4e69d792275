// The Canon raw kinds: the 16-byte signatures, the EOS-1D TIFF-form check
// over built files in both byte orders, the extension text and the texts.
#include "qorcrw/Crw.h"

#include "platform/RandomAccessFile.h"
#include "qorcim/Image.h"
#include "qorcim/Progress.h"
#include "qorreg/Registry.h"

#include "TestSupport.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <fstream>
#include <string>
#include <vector>

namespace {

using Bytes = std::vector<std::uint8_t>;

// The directory is made once, on the first call, and shared by later calls, so callers must pass
// distinct names or a later file replaces an earlier one.
std::filesystem::path Write(const std::string& name, const Bytes& data) {
    static const auto dir = lumivex::test::MakeTempDir("kinds");
    const auto path = dir / name;
    // The stream is a temporary that is destroyed at the end of this statement, so the data is
    // flushed and the file closed before the path is handed back.
    std::ofstream(path, std::ios::binary)
        .write(reinterpret_cast<const char*>(data.data()), std::streamsize(data.size()));
    return path;
}

// The bytes of a literal, its NULs included.
template <std::size_t N>
Bytes Text(const char (&s)[N]) {
    // N counts the terminating NUL the compiler adds, so N - 1 drops that one byte and keeps the
    // NULs written inside the literal.
    return Bytes(s, s + N - 1);
}

// A TIFF file laid out by hand: IFD0 with the model and the Exif pointer,
// the Exif directory with the maker note, the maker note's directory with
// entry 0x0081 pointing at `streamStart`.
struct TiffRaw {
    // The defaults build a file that is recognised as KIND_TIFF; a test row names just the field
    // it wants to change.
    bool big = false;
    std::string model = "Canon EOS-1D";
    Bytes streamStart = {0xFF, 0xD8};
    bool withMakerEntry = true;
    // Zero means the true length is written, so a stated length of zero can't be built.
    std::uint32_t makerLengthOverride = 0;

    // Every offset is worked out before the first byte is written, so the blocks below must be
    // appended in exactly the order and sizes assumed here. Adding an entry or moving a block
    // means changing the sums too.
    Bytes Build() const {
        Bytes out;
        auto u16 = [&](std::uint32_t v) {
            if (big)
                out.push_back(std::uint8_t(v >> 8)), out.push_back(std::uint8_t(v));
            else
                out.push_back(std::uint8_t(v)), out.push_back(std::uint8_t(v >> 8));
        };
        auto u32 = [&](std::uint32_t v) {
            // Big-endian shifts run 24, 16, 8, 0 and little-endian ones 0, 8, 16, 24.
            for (int i = 0; i < 4; ++i) out.push_back(std::uint8_t(big ? v >> (24 - 8 * i) : v >> (8 * i)));
        };
        auto entry = [&](std::uint16_t tag, std::uint16_t type, std::uint32_t count, std::uint32_t value) {
            u16(tag), u16(type), u32(count), u32(value);
        };
        // A directory takes 2 bytes of count, 12 per entry and 4 for the next-directory offset.
        // With the 12-character default model, modelAt is 38, exifAt 38 + 13 = 51, noteAt 51 + 18
        // = 69, noteLength 30 and streamAt 99.
        const std::uint32_t ifd0 = 8, modelAt = 8 + 2 + 24 + 4, exifAt = modelAt + std::uint32_t(model.size()) + 1;
        const std::uint32_t noteAt = exifAt + 2 + 12 + 4;
        const std::uint32_t noteEntries = withMakerEntry ? 2 : 1;
        const std::uint32_t noteLength = 2 + 12 * noteEntries + 4;
        const std::uint32_t streamAt = noteAt + noteLength;
        out.push_back(big ? 'M' : 'I'), out.push_back(big ? 'M' : 'I');
        u16(42), u32(ifd0);
        u16(2);
        entry(0x0110, 2, std::uint32_t(model.size()) + 1, modelAt);
        entry(0x8769, 4, 1, exifAt);
        // A next-directory offset of zero ends the chain.
        u32(0);
        out.insert(out.end(), model.begin(), model.end());
        out.push_back(0);
        u16(1);
        // The override changes just the length stated in the Exif entry; the maker note itself is
        // still written in full.
        entry(0x927C, 7, makerLengthOverride ? makerLengthOverride : noteLength, noteAt);
        u32(0);
        u16(noteEntries);
        entry(0x0001, 3, 1, 0);
        // This condition must agree with noteEntries, or the count and streamAt would no longer
        // match the bytes written.
        if (withMakerEntry) entry(0x0081, 4, 1, streamAt);
        u32(0);
        out.insert(out.end(), streamStart.begin(), streamStart.end());
        // Padding, so the stream's two marker bytes are not the last in the file.
        out.insert(out.end(), 16, 0);
        return out;
    }
};

TEST(CanonKinds, SignaturesAndTiffFormsGiveTheirKinds) {
    const Bytes cr2 = {'I', 'I', 42, 0, 16, 0, 0, 0, 'C', 'R', 2, 0, 0, 0, 0, 0};
    const Bytes cr2be = {'M', 'M', 0, 42, 0, 0, 0, 16, 'C', 'R', 2, 0, 0, 0, 0, 0};
    // The literals are split after \x18 because a hex escape takes in every hex digit that
    // follows, and the f of ftyp is one. The tiff column is 1 just for the KIND_TIFF rows: a CR2
    // also starts with a TIFF header, yet CheckTiffRaw must give 0 for it.
    struct Row {
        const char* what;
        Bytes data;
        int kind;
        int tiff;
    } rows[] = {
        {"CR3 ftyp crx",
         Text("\0\0\0\x18"
              "ftypcrx \0\0\0\x01"),
         CCrw::KIND_CR3, 0},
        {"crx without ftyp is no CR3",
         Text("\0\0\0\x18"
              "fxypcrx \0\0\0\x01"),
         CCrw::KIND_NONE, 0},
        {"ftyp of another brand",
         Text("\0\0\0\x18"
              "ftypisom\0\0\0\x01"),
         CCrw::KIND_NONE, 0},
        {"CR2 little-endian", cr2, CCrw::KIND_CR2, 0},
        {"CR2 big-endian", cr2be, CCrw::KIND_CR2, 0},
        {"CR followed by 3 is no CR2", {'I', 'I', 42, 0, 16, 0, 0, 0, 'C', 'R', 3, 0}, CCrw::KIND_NONE, 0},
        {"CRW heap", Text("II\x1a\0\0\0HEAPCCDR\0\0"), CCrw::KIND_CRW, 0},
        {"CRW signature cut short", Text("II\x1a\0\0\0HEAPCC"), CCrw::KIND_NONE, 0},
        {"empty file", {}, CCrw::KIND_NONE, 0},
        {"EOS-1D TIFF raw", TiffRaw{}.Build(), CCrw::KIND_TIFF, 1},
        {"EOS-1D TIFF raw, big-endian", TiffRaw{.big = true}.Build(), CCrw::KIND_TIFF, 1},
        {"eos-1d mark ii in any case", TiffRaw{.model = "Canon EOS-1D Mark II"}.Build(), CCrw::KIND_TIFF, 1},
        {"EOS-1Ds", TiffRaw{.model = "Canon EOS-1Ds"}.Build(), CCrw::KIND_TIFF, 1},
        {"another model", TiffRaw{.model = "Canon EOS 5D"}.Build(), CCrw::KIND_NONE, 0},
        {"0x0081 not at a JPEG stream", TiffRaw{.streamStart = {0xFF, 0xD9}}.Build(), CCrw::KIND_NONE, 0},
        {"maker note without 0x0081", TiffRaw{.withMakerEntry = false}.Build(), CCrw::KIND_NONE, 0},
        {"maker note shorter than its entries", TiffRaw{.makerLengthOverride = 10}.Build(), CCrw::KIND_NONE, 0},
        {"magic 43",
         [] {
             auto b = TiffRaw{}.Build();
             // Byte 2 is the low byte of the magic number, as the default build is little-endian.
             b[2] = 43;
             return b;
         }(),
         CCrw::KIND_NONE, 0},
        {"first directory beyond the file",
         [] {
             auto b = TiffRaw{}.Build();
             // The offset becomes 0x00FFFFFF, about 16 million, in a file of 117 bytes.
             b[4] = 0xFF, b[5] = 0xFF, b[6] = 0xFF;
             return b;
         }(),
         CCrw::KIND_NONE, 0},
    };
    int n = 0;
    for (const Row& r : rows) {
        SCOPED_TRACE(r.what);
        const auto path = Write(std::to_string(n++) + ".bin", r.data);
        EXPECT_EQ(CCrw::GetCanonRAWType(path), r.kind);
        EXPECT_EQ(CCrw::CheckTiffRaw(path), r.tiff);
        lumivex::RandomAccessFile f;
        ASSERT_TRUE(f.Open(path));
        // A position other than zero tells a restored position from a plain rewind to the start.
        f.Seek(5);
        EXPECT_EQ(CCrw::GetCanonRAWType(f), r.kind);
        EXPECT_EQ(f.Tell(), 5u) << "the file's position is restored";
    }
    // An empty path and a missing file both have to give KIND_NONE as an ordinary result.
    EXPECT_EQ(CCrw::GetCanonRAWType(std::filesystem::path{}), CCrw::KIND_NONE);
    EXPECT_EQ(CCrw::GetCanonRAWType(lumivex::test::TempRoot() / "no-such-file.cr2"), CCrw::KIND_NONE);
}

TEST(CanonKinds, ExtensionTextIsTheLastThreeCharactersUpperCased) {
    // The dot plays no part: x.tiff gives IFF, x.cr keeps its dot, and a name with no extension
    // still gives its last three characters.
    const std::pair<const char*, const char*> rows[] = {
        {"/a/b/IMG_0001.cr2", "CR2"},
        {"IMG.CRW", "CRW"},
        {"x.Cr3", "CR3"},
        {"x.tif", "TIF"},
        {"x.tiff", "IFF"},
        {"x.cr", ".CR"},
        {"dir.x/ab.c", "B.C"},
        {"/a.b/raw", "RAW"},
    };
    for (const auto& [path, text] : rows) EXPECT_EQ(CCrw::GetCrwExtension(path), text) << path;
}

TEST(CanonKinds, TextsFillTheKind) {
    EXPECT_EQ(CCrw::LoadText(CCrw::TEXT_FORMAT, "CR2"), "Canon CR2");
    EXPECT_EQ(CCrw::LoadText(CCrw::TEXT_READING, "CR3"), "Canon CR3 読み込み中...");
    EXPECT_EQ(CCrw::LoadText(CCrw::TEXT_DEVELOPING, "CRW"), "Canon CRW 現像中...");
    EXPECT_EQ(CCrw::LoadText(CCrw::TEXT_VIEW_FORMAT, "CR2"), "Canon CR2 ビューイメージ(JPG)");
    EXPECT_EQ(CCrw::LoadText(CCrw::TEXT_DARK_SUBTRACTING, "CR3"), "Canon CR3 ダーク補正中...");
    // This text has no place for a kind, so the call leaves that argument out.
    EXPECT_EQ(
        CCrw::LoadText(CCrw::TEXT_DARK_SIZE),
        "指定したダークファイルの画像サイズがアクティブ画像と異なります。ダーク補正を行わずにファイルを開きます。");
    // An id without a text gives an empty string, even when a kind is passed.
    EXPECT_EQ(CCrw::LoadText(4602, "CR2"), "");
}

}  // namespace

// The reader's own names for the frame's operations.
struct CCrwFrameAccess {
    // A non-zero save is used below to write the settings out.
    static void UpdateRegistry(int save, tagImgRawToRgb_InterfaceDevParam* p) { CCrw::UpdateRegistry(save, p); }
    static void ProcDark(CImage* i, CImage* d, int clamp, const std::string& kind, lumivex::msg::WindowHandle w) {
        // The last argument is fixed at null, so callers supply just the window that gets the
        // progress messages.
        CCrw::ProcDark(i, d, clamp, kind, w, nullptr);
    }
    static std::uint32_t EndianDW(std::uint32_t v) { return CCrw::EndianDW(v); }
};

namespace {

TEST(CanonFrame, TheReadersSectionAndDarkCaption) {
    auto p = lumivex::raw::DefaultSettings();
    p.GammaValue = 1.5;
    CCrwFrameAccess::UpdateRegistry(1, &p);
    std::string stored;
    // The value is read back through CRegistry as a string, which pins the section path and the
    // stored form as well as the number. The leading space in the expected text is part of that
    // form.
    ASSERT_EQ(lumivex::CRegistry::Read("Dialog\\LoadCrw\\BayerToRgbCorrect", "GammaValue", std::string(), stored), 1);
    EXPECT_EQ(stored, " 1.500000e+00");
    EXPECT_EQ(CCrwFrameAccess::EndianDW(0x01020304u), 0x04030201u);

    class Log : public lumivex::msg::MessageTarget {
    public:
        // The begin message carries its caption as a pointer in the last parameter; it is copied
        // into a string so that it can be compared after ProcDark has returned. Other messages are
        // ignored.
        lumivex::msg::LRESULT on_message(std::uint32_t m, lumivex::msg::WPARAM code, lumivex::msg::LPARAM a) override {
            if (m == lumivex::WM_PROGRESS && code == lumivex::PROGRESS_BEGIN)
                caption = reinterpret_cast<const char*>(a);
            return 0;
        }
        std::string caption;
    } window;
    // Both images are left as constructed, with no picture loaded; the caption is expected all the
    // same.
    CImage image, dark;
    CCrwFrameAccess::ProcDark(&image, &dark, 1, "CR2", window.handle());
    EXPECT_EQ(window.caption, "Canon CR2 ダーク補正中...");
}

}  // namespace
