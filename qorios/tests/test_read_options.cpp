// Read options: defaults, types set from names, the camera-raw loaders and
// the headerless raw layout checks.
#include "QoriosTestSupport.h"

#include "qorios/ByteImageLayout.h"
#include "qorios/ReadParam.h"
#include "qorios/ZylImageIO.h"

#include "qorreg/Registry.h"

#include <limits>

namespace {

// Three fields of different kinds (an int, a double and a rectangle) are set and then assigned to
// an object that already holds defaults. A field the assignment missed would read back as its
// default in q.
TEST(ReadOptions, DefaultsAndCopies) {
    CReadParam p;
    EXPECT_EQ(p.GetFileType(), 0);
    EXPECT_EQ(p.GetPcdResolution(), 3);
    EXPECT_EQ(p.GetBitsPixel(), DataTypeReal32);
    EXPECT_EQ(p.GetPlanes(), 1);
    EXPECT_EQ(p.IsRawDarkFile(), 1);
    EXPECT_EQ(p.IsRawColorAuto(), 1);
    EXPECT_EQ(p.GetRawDirect(), HONEYCOMB_DIRECT_BOTH);
    EXPECT_EQ(p.GetRawType(), RAW_READ_COLOR);
    EXPECT_EQ(p.GetPartRect(), lumivex::Rect{});
    p.SetWidth(7);
    p.SetCullStdWidth(2.5);
    p.SetPartRect({1, 2, 3, 4});
    CReadParam q;
    q = p;
    EXPECT_EQ(q.GetWidth(), 7);
    EXPECT_EQ(q.GetCullStdWidth(), 2.5);
    // The extra parentheses keep the commas inside the braces from splitting the macro's
    // arguments. The empty Rect{} above has no commas and needs none.
    EXPECT_EQ(q.GetPartRect(), (lumivex::Rect{1, 2, 3, 4}));
}

TEST(ReadOptions, TypesFromNamesLeaveOutTheCallersOwn) {
    // The loop runs past both ends of the kept types, so zero, negative numbers and numbers above
    // 31 are tried along with the gaps inside the range.
    for (int type = -2; type <= 33; ++type) {
        CReadParam p;
        // Starting from 99 tells a reset from a call that does nothing: for type 12 the result
        // must be 0, not the 99 set here.
        p.SetFileType(99);
        p.SetFileTypeDefaulted(type);
        // The types between the ranges, 12 to 14 and 23 to 24, are turned into 0 just like those
        // outside 1 to 31.
        const bool kept = (type >= 1 && type <= 11) || (type >= 15 && type <= 22) || (type >= 25 && type <= 31);
        EXPECT_EQ(p.GetFileType(), kept ? type : 0) << type;
    }
    CReadParam p;
    for (const char* name : {"a.pcd", "a.raw", "_TWAIN_", "_CLIPBOARD_"}) {
        p.SetFileTypeDefaulted(std::string_view(name));
        EXPECT_EQ(p.GetFileType(), 0) << name;
    }
    // The folder and the upper-case extension show that the name is judged by its extension,
    // whatever its case.
    p.SetFileTypeDefaulted(std::string_view("/d/M31.FTS"));
    EXPECT_EQ(p.GetFileType(), ImageFileType::kFits);
}

using Loader = void (*)(CReadParam*);
// Ties a loader to the registry section it must read and to a file name for which GetRawFileReg
// must give that same section. A row added to the table goes through every check of the loop
// below.
struct LoaderRow {
    Loader load;
    const char* section;
    const char* name;
};
const LoaderRow kLoaders[] = {
    {CZylImageIO::ReadLoadNefParam, "Dialog\\LoadNef", "a.nef"},
    {CZylImageIO::ReadLoadCrwParam, "Dialog\\LoadCrw", "a.cr3"},
    {CZylImageIO::ReadLoadRafParam, "Dialog\\LoadRaf", "a.raf"},
    {CZylImageIO::ReadLoadOrfParam, "Dialog\\LoadOrf", "a.orf"},
    {CZylImageIO::ReadLoadPefParam, "Dialog\\LoadPef", "a.pef"},
    {CZylImageIO::ReadLoadMrwParam, "Dialog\\LoadMrw", "a.mrw"},
    {CZylImageIO::ReadLoadArwParam, "Dialog\\LoadArw", "a.arw"},
    {CZylImageIO::ReadLoadDngParam, "Dialog\\LoadDng", "a.dng"},
};

// ASSERT_TRUE returns from the function it stands in, so this helper has to be void, and a failed
// write ends the helper but not the test that called it. All four values are written each time, so
// no row inherits a setting from the row before.
void WriteRaw(const char* section, int imageType, int color, int colorCorrect, int autoColor) {
    ASSERT_TRUE(CRegistry::Write(section, "ImageType", imageType, CRegistry::TYPE_INT));
    ASSERT_TRUE(CRegistry::Write(section, "Color", color, CRegistry::TYPE_INT));
    ASSERT_TRUE(CRegistry::Write(section, "ColorCorrect", colorCorrect, CRegistry::TYPE_INT));
    ASSERT_TRUE(CRegistry::Write(section, "AutoColor", autoColor, CRegistry::TYPE_BOOL));
}

TEST(ReadOptions, CameraRawLoadersReadTheirOwnSection) {
    // The first four fields are stored, the last three expected. In these rows imageType 0 gives
    // raw data whatever color says; with imageType 1, color picks grey (1) or colour (0).
    // colorAuto is the reverse of colorCorrect. stretch is 1 just for the colour row with both
    // colorCorrect and autoColor set: {1, 0, 1, 1} gives 1, while {1, 1, 1, 1} is grey and gives
    // 0.
    struct Row {
        int imageType, color, colorCorrect, autoColor;
        RawReadType type;
        int colorAuto, stretch;
    };
    const Row rows[] = {
        {0, 0, 0, 0, RAW_READ_RAW, 1, 0},  {1, 1, 0, 0, RAW_READ_GRAY, 1, 0},  {1, 0, 1, 1, RAW_READ_COLOR, 0, 1},
        {1, 1, 1, 1, RAW_READ_GRAY, 0, 0}, {1, 0, 0, 1, RAW_READ_COLOR, 1, 0}, {0, 1, 1, 1, RAW_READ_RAW, 0, 0},
    };
    for (const auto& loader : kLoaders) {
        SCOPED_TRACE(loader.section);
        std::string section = "unchanged";
        EXPECT_EQ(CZylImageIO::GetRawFileReg(loader.name, section), 1);
        EXPECT_EQ(section, loader.section);
        // With nothing stored: raw data, the reader's colour correction.
        CReadParam fresh;
        fresh.SetWidth(5);
        // This load has to come before the first WriteRaw for the section, since it checks what a
        // loader does when none of the values is stored.
        loader.load(&fresh);
        EXPECT_EQ(fresh.GetRawType(), RAW_READ_RAW);
        EXPECT_EQ(fresh.IsRawColorAuto(), 1);
        EXPECT_EQ(fresh.IsRawAutoStretch(), 0);
        EXPECT_EQ(fresh.GetWidth(), 5);                          // other fields stay
        EXPECT_EQ(fresh.GetRawDirect(), HONEYCOMB_DIRECT_BOTH);  // "Direct" 2 + 1 for RAF, untouched for others
        for (const auto& row : rows) {
            WriteRaw(loader.section, row.imageType, row.color, row.colorCorrect, row.autoColor);
            CReadParam p;
            loader.load(&p);
            EXPECT_EQ(p.GetRawType(), row.type);
            EXPECT_EQ(p.IsRawColorAuto(), row.colorAuto);
            EXPECT_EQ(p.IsRawAutoStretch(), row.stretch);
        }
        // Four zeros read back as raw data, automatic colour and no stretch, the same result as an
        // empty section, so the last row's settings do not carry over to later readers.
        WriteRaw(loader.section, 0, 0, 0, 0);
    }
    // The stored number is one below the option's value: a missing entry counts as 2 and gives
    // both directions, and 0 gives the vertical one.
    ASSERT_TRUE(CRegistry::Write("Dialog\\LoadRaf", "Direct", 0, CRegistry::TYPE_INT));
    CReadParam raf;
    CZylImageIO::ReadLoadRafParam(&raf);
    EXPECT_EQ(raf.GetRawDirect(), HONEYCOMB_DIRECT_VERTICAL);
    std::string section = "unchanged";
    // For a name that is not camera raw the call returns 0 and must leave the caller's string as
    // it was.
    EXPECT_EQ(CZylImageIO::GetRawFileReg("a.fits", section), 0);
    EXPECT_EQ(section, "unchanged");
}

using lumivex::ByteImageCheck;
using lumivex::ByteImageForm;
using O = ByteImageCheck::Outcome;

// Width, height and header are text, so rows can hold "abc" or more digits than an integer takes.
// The rest are codes: plane 0 is one plane and 1 is three; dataType 0 is integer and 1 real; sign
// 0 is signed and 1 unsigned; bits 0 to 3 stand for 8, 16, 32 and 64. The last three arguments are
// all ints, so a swapped pair still compiles. byteOrder keeps its default.
ByteImageForm Form(const char* w, const char* h, int plane, const char* header, int dataType, int sign, int bits) {
    ByteImageForm f;
    f.width = w, f.height = h, f.plane = plane, f.header = header;
    f.dataType = dataType, f.sign = sign, f.bits = bits;
    return f;
}

TEST(ByteImageLayout, ChecksInTheirOrderAndTheSizeTest) {
    struct Row {
        ByteImageForm form;
        std::int64_t fileSize;
        O outcome;
        const char* message;  // a part of it
    };
    const std::int64_t vga16 = 640 * 480 * 2;
    // The one-plane layout needs 614400 bytes. The accepted 616320 is 214 x 2880, the first
    // multiple of 2880 above that, while 614401 and 616321 bring the question about the tail.
    // Width 99999 passes the width check and 100000 does not. With its header the largest layout
    // comes to 242142683671 bytes. In the last row the file holds exactly the 307200 bytes of
    // pixels, so a header too long to parse must not be taken as 0.
    const Row rows[] = {
        // 640 x 480 one-plane 16-bit, no header: exact, padded, one byte over.
        {Form("640", "480", 0, "0", 0, 1, 1), vga16, O::Accept, ""},
        {Form("640", "480", 0, "0", 0, 1, 1), 616320, O::Accept, ""},
        {Form("640", "480", 0, "0", 0, 1, 1), 616321, O::AskTail, "末尾が使用されません"},
        {Form("640", "480", 0, "0", 0, 1, 1), vga16 + 1, O::AskTail, "末尾"},
        {Form("640", "480", 0, "0", 0, 1, 1), vga16 - 1, O::Refuse, "小さすぎます"},
        {Form("640", "480", 1, "100", 1, 0, 3), 100 + 640 * 480 * 3 * 8, O::Accept, ""},
        // The order of the checks: each row breaks the rule of its message
        // and every later one.
        {Form("0", "0", 0, "-1", 0, 0, 3), 1, O::Refuse, "幅は"},
        {Form("100000", "480", 0, "0", 0, 1, 0), 1, O::Refuse, "幅は"},
        {Form("abc", "480", 0, "0", 0, 1, 0), 1, O::Refuse, "幅は"},
        {Form("640", "0", 0, "-1", 0, 0, 3), 1, O::Refuse, "高さは"},
        {Form("640", "480", 0, "-1", 0, 0, 3), 1, O::Refuse, "ヘッダサイズ"},
        {Form("640", "480", 0, "0", 0, 0, 3), 1, O::Refuse, "64ビットの整数"},
        {Form("640", "480", 0, "0", 1, 1, 1), 1, O::Refuse, "実数データは32または64"},  // before the sign
        {Form("640", "480", 0, "0", 1, 1, 2), 1, O::Refuse, "符号のない実数"},
        {Form("640", "480", 0, "0", 0, 0, 0), 1, O::Refuse, "8ビットの符号付き"},
        // The largest layout with a huge header does not wrap into a small
        // size (a 32-bit sum would).
        {Form("99999", "99999", 1, "2147483647", 1, 0, 3), 4096, O::Refuse, "小さすぎます"},
        {Form("65536", "65536", 0, "0", 0, 1, 0), 0, O::Refuse, "小さすぎます"},
        {Form("640", "480", 0, "99999999999999999999", 0, 1, 0), 307200, O::Refuse, "小さすぎます"},
    };
    int i = 0;
    for (const auto& row : rows) {
        const ByteImageCheck check = lumivex::CheckByteImageForm(row.form, row.fileSize);
        EXPECT_EQ(check.outcome, row.outcome) << "row " << i;
        // Looks for a part of the message, so the wording around it may change, but a refusal for
        // another reason fails even though the outcome is the same.
        EXPECT_NE(check.message.find(row.message), std::string::npos) << "row " << i << ": " << check.message;
        ++i;
    }
    // 65536 x 65536 bytes is 2^32: zero in 32 bits, not in ours.
    EXPECT_EQ(lumivex::ByteImageExpectedSize(Form("65536", "65536", 0, "0", 0, 1, 0)), std::int64_t{1} << 32);
    // The header alone is the largest 64-bit signed value, so adding any pixels overflows. The
    // function must then report that there is no size instead of a wrapped one.
    EXPECT_FALSE(lumivex::ByteImageExpectedSize(Form("99999", "99999", 1, "9223372036854775807", 0, 1, 3)));
}

TEST(ByteImageLayout, AcceptedFormsBecomeOptionsAndAreRemembered) {
    // The order here is dataType, bits, sign, whereas Form takes dataType, sign, bits; the call
    // below passes them by name to match. isSigned is the reverse of sign.
    struct Row {
        int dataType, bits, sign;
        ImageDataType type;
        int isSigned;
    };
    const Row rows[] = {{0, 0, 1, DataTypeInt8, 0},
                        {0, 1, 0, DataTypeInt16, 1},
                        {0, 2, 1, DataTypeInt32, 0},
                        {1, 2, 0, DataTypeReal32, 1},
                        {1, 3, 0, DataTypeReal64, 1}};
    for (const auto& row : rows) {
        CReadParam p;
        lumivex::ApplyByteImageForm(Form("320", "200", 1, "64", row.dataType, row.sign, row.bits), &p);
        EXPECT_EQ(p.GetBitsPixel(), row.type);
        EXPECT_EQ(p.GetSigned(), row.isSigned);
        EXPECT_EQ(p.GetWidth(), 320);
        EXPECT_EQ(p.GetHeight(), 200);
        EXPECT_EQ(p.GetPlanes(), 3);
        EXPECT_EQ(p.GetHeaderSize(), 64);
    }
    // Expects that no form has been saved yet, so it has to run before the save below.
    const ByteImageForm defaults = lumivex::LoadByteImageForm();
    EXPECT_EQ(defaults.width, "640");
    EXPECT_EQ(defaults.height, "480");
    EXPECT_EQ(defaults.sign, 1);
    // Width and sign differ from the defaults just checked, so a save that stored nothing would
    // show when the form is read back.
    ByteImageForm f = Form("1024", "768", 1, "2880", 1, 0, 2);
    f.byteOrder = 1;
    ASSERT_TRUE(lumivex::SaveByteImageForm(f));
    const ByteImageForm back = lumivex::LoadByteImageForm();
    EXPECT_EQ(back.width, "1024");
    EXPECT_EQ(back.header, "2880");
    EXPECT_EQ(back.plane, 1);
    EXPECT_EQ(back.dataType, 1);
    EXPECT_EQ(back.byteOrder, 1);
    EXPECT_EQ(back.sign, 0);
    EXPECT_EQ(back.bits, 2);
    // Replaces the 1024 x 768 form with a default-built one, so that later loads do not start from
    // it.
    ASSERT_TRUE(lumivex::SaveByteImageForm(ByteImageForm{}));
}

TEST(ReadOptions, DialogsAnswerThroughTheInstalledHandlers) {
    qoriostest::CapturedMessages ui;
    CReadParam p;
    // No dialog installed: cancelled, options untouched.
    EXPECT_EQ(CZylImageIO::GetLoadPcdParam("a.pcd", &p), 0);
    EXPECT_EQ(CZylImageIO::GetLoadRawParam("a.raw", &p), 0);
    EXPECT_EQ(p.GetPcdResolution(), 3);
    // Starts from the handlers already installed and replaces two of them, which leaves any others
    // in place.
    lumivex::FileIoUi handlers = lumivex::GetFileIoUi();
    int offered = 0;
    // The current choice comes in through r and the answer goes back through it; returning 1
    // accepts it. Recording r before changing it shows what the dialog was offered.
    handlers.askPcdResolution = [&](const std::string&, int& r) {
        offered = r;
        r = 5;
        return 1;
    };
    // Changes just the width and the bits code, so the 16-bit integer type expected below also
    // depends on the form arriving with the integer data type.
    handlers.askByteImageLayout = [](const std::string&, lumivex::ByteImageForm& f) {
        f.width = "12";
        f.bits = 1;
        return 1;
    };
    lumivex::SetFileIoUi(handlers);
    EXPECT_EQ(CZylImageIO::GetLoadPcdParam("a.pcd", &p), 1);
    EXPECT_EQ(offered, 3);
    EXPECT_EQ(p.GetPcdResolution(), 5);
    EXPECT_EQ(CZylImageIO::GetLoadPcdParam("a.pcd", &p), 1);
    EXPECT_EQ(offered, 5);  // remembered in IO "PcdResolution"
    EXPECT_EQ(CZylImageIO::GetLoadRawParam("a.raw", &p), 1);
    EXPECT_EQ(p.GetWidth(), 12);
    EXPECT_EQ(p.GetBitsPixel(), DataTypeInt16);
    // Puts back 3, the value this test expects to be offered first, in place of the remembered 5.
    ASSERT_TRUE(CRegistry::Write("IO", "PcdResolution", 3, CRegistry::TYPE_INT));
}

}  // namespace
