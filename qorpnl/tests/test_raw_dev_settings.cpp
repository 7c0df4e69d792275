// The RAW-development settings: every default from an empty store, exactly
// the writable names written, values that read back the same, numbers that
// do not parse keeping their defaults; the composite method's names and the
// write options of the output types.
#include <gtest/gtest.h>

#include <charconv>
#include <cstdlib>
#include <fstream>
#include <set>
#include <sstream>
#include <string>

#include "qorpnl/RawDevSettings.h"
#include "qorreg/Registry.h"

using namespace lumivex::pnl;

namespace {

// Reads the settings file straight from disk, past CRegistry, so a test can see what a save really
// left there. An unset LUMIVEX_SETTINGS_USER and a file that cannot be opened both give an empty
// string, which the caller has to rule out before searching the text.
std::string StoreText() {
    const char* path = std::getenv("LUMIVEX_SETTINGS_USER");
    if (!path) return {};
    std::ifstream in(path);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

}  // namespace

TEST(RawDevSettings, DefaultsFromAnEmptyStoreAndTheWrittenNames) {
    // Each test that stores settings uses a section name of its own. The defaults below hold only
    // while nothing has been stored under this one, so do not reuse it in another test.
    const std::string section = "PanelRawDevFrameDefaults";
    RawDevSettings s;
    // An empty section name is refused with 0, while a section with nothing stored under it still
    // loads and returns 1.
    EXPECT_EQ(s.Update("", false), 0);
    ASSERT_EQ(s.Update(section, false), 1);
    const CImgRawDevParam& d = s.defaultImgInfo.devParam;
    EXPECT_EQ(d.bDarkProtectedMinusCount, 1);
    EXPECT_EQ(d.dHot, 0.9);
    EXPECT_EQ(d.nManualLevelMethod, 3);
    EXPECT_EQ(d.dManualLevelMin[0], 0.0005);
    EXPECT_EQ(d.dManualLevelMax[3], 4.51);
    EXPECT_EQ(d.bManualLevelPlane[3], 0);
    EXPECT_EQ(d.devParam.WBGainMethodCurve, 1.78);
    EXPECT_EQ(int(d.devParam.SubMinCountMethod), 3);
    EXPECT_EQ(int(d.devParam.RoundUpMethod), 2);
    EXPECT_EQ(d.devParam.SubMinCountStdRatio, 2.6);
    EXPECT_EQ(d.bASBackGroundAreaAuto, 1);
    EXPECT_EQ(s.defaultImgInfo.bOverWrite, 1);
    EXPECT_EQ(s.makeCorrectSet.darkMake.nMethod, 5);
    EXPECT_EQ(s.makeCorrectSet.pixelMapMake.nMethod, 6);
    EXPECT_EQ(s.makeCorrectSet.strDarkFileName, "DarkResult");
    EXPECT_EQ(s.makeCorrectSet.strCoolFileName, "CoolFile");
    EXPECT_EQ(s.makeCorrectSet.fCoolValue, 0.9);
    EXPECT_EQ(s.compositInfo.param.nMethod, 2);
    EXPECT_EQ(s.compositInfo.param.nRefImageNum, -1);
    EXPECT_EQ(s.compositInfo.param.nCalcPositionAlignBinningV, 2);
    EXPECT_EQ(s.fGuideQualityLimit, 1.2);
    EXPECT_EQ(s.nIncMax, 99999);
    // Pins the size of the written table: adding or dropping a stored name must change this number
    // too.
    EXPECT_EQ(RawDevSettings::WrittenNames().size(), 81u);
    // Saving writes the first table only, every name once.
    ASSERT_EQ(s.Update(section, true), 1);
    // Taken after the save, so the names must have reached the file by the time Update returns.
    const std::string store = StoreText();
    ASSERT_FALSE(store.empty());
    for (const std::string& name : RawDevSettings::WrittenNames()) {
        std::string text;
        // Read ties the name to this section; the search after it covers the whole file and would
        // also match the name in another section.
        EXPECT_TRUE(CRegistry::Read(section, name, std::string(), text)) << name;
        EXPECT_NE(store.find(name), std::string::npos) << name;
    }
    // These names must stay absent after a save. The empty default passed to Read does not count
    // as a stored value, so false means nothing was written.
    for (const std::string& name : RawDevSettings::ReadOnlyNames()) {
        std::string text;
        EXPECT_FALSE(CRegistry::Read(section, name, std::string(), text)) << name;
    }
    std::string real;
    CRegistry::Read(section, "RawDevDispose_B2RWBGainMethodCurve", std::string(), real);
    // Written as "%13.6e": padded on the left.
    const std::size_t start = real.find_first_not_of(' ');
    // A missing value leaves the text empty, and the test ends here instead of parsing from a bad
    // offset.
    ASSERT_NE(start, std::string::npos);
    double back = 0;
    // from_chars does not skip leading spaces. 1.78 is stored as " 1.780000e+00", 12 characters
    // padded to 13, so parsing from the first one would fail and leave back at 0.
    std::from_chars(real.data() + start, real.data() + real.size(), back);
    EXPECT_EQ(back, 1.78) << real;
}

TEST(RawDevSettings, ValuesReadBackAndBadNumbersKeepTheirDefaults) {
    const std::string section = "PanelRawDevFrameRoundTrip";
    RawDevSettings a;
    ASSERT_EQ(a.Update(section, false), 1);
    // The fractions here need few digits, so they survive six decimals exactly: 1.4375 becomes
    // 1.437500e+00. A value with more digits would fail the exact comparisons below.
    a.defaultImgInfo.devParam.dFlatOffset = 0.125;
    a.defaultImgInfo.devParam.dManualLevelMax[1] = 2.75;
    a.defaultImgInfo.devParam.devParam.WBGainValueB = 1.4375;
    a.defaultImgInfo.devParam.nCFABayer = 3;
    // Multi-byte characters and an inner space must both survive the store.
    a.makeCorrectSet.strFlatFileName = "フラット 2";
    a.makeCorrectSet.flatWrite.bOverWrite = 0;
    a.compositInfo.param.nMethod = 4;
    a.compositInfo.param.dAvrSigmaClipping = 2.5;
    a.bGuideQuality = 1;
    a.fGuideQualityLimit = 1.5;
    a.nCompositOutFileType = 9;
    ASSERT_EQ(a.Update(section, true), 1);
    // A second object does the loading, so the values can only come from the store and not from
    // what a still holds.
    RawDevSettings b;
    ASSERT_EQ(b.Update(section, false), 1);
    EXPECT_EQ(b.defaultImgInfo.devParam.dFlatOffset, 0.125);
    EXPECT_EQ(b.defaultImgInfo.devParam.dManualLevelMax[1], 2.75);
    EXPECT_EQ(b.defaultImgInfo.devParam.devParam.WBGainValueB, 1.4375);
    EXPECT_EQ(b.defaultImgInfo.devParam.nCFABayer, 3);
    EXPECT_EQ(b.makeCorrectSet.strFlatFileName, "フラット 2");
    EXPECT_EQ(b.makeCorrectSet.flatWrite.bOverWrite, 0);
    EXPECT_EQ(b.compositInfo.param.nMethod, 4);
    EXPECT_EQ(b.compositInfo.param.dAvrSigmaClipping, 2.5);
    EXPECT_EQ(b.bGuideQuality, 1);
    EXPECT_EQ(b.fGuideQualityLimit, 1.5);
    EXPECT_EQ(b.nCompositOutFileType, 9);
    // Text that is no number keeps the default.
    ASSERT_TRUE(CRegistry::Write(section, "RawDevComposit_Method", std::string("abc")));
    ASSERT_TRUE(CRegistry::Write(section, "RawDevCompositOption_GuideQualityLimit", std::string("x1")));
    ASSERT_TRUE(CRegistry::Write(section, "IncMax", std::string("250")));
    ASSERT_EQ(b.Update(section, false), 1);
    // b held 4 and 1.5 before this load, so 2 and 1.2 show that unreadable text brings back the
    // default rather than leaving the field as it was. The valid IncMax beside them is still
    // taken.
    EXPECT_EQ(b.compositInfo.param.nMethod, 2);
    EXPECT_EQ(b.fGuideQualityLimit, 1.2);
    EXPECT_EQ(b.nIncMax, 250);
}

TEST(RawDevSettings, CompositMethodNames) {
    struct Case {
        int method;
        double sigma;
        int align;
        const char* shortName;
        const char* longText;
    };
    // Alignments 2 and 3 add the Metcalf prefix, 0 and 1 do not, and sigma shows only for method
    // 4. The short name carries sigma times ten and the long text one decimal, each rounded
    // separately: 2.25 gives 22.5 and so 23, but prints as 2.2. An unlisted method still succeeds,
    // with the unknown names.
    const Case cases[] = {
        {0, 1.5, 1, "Add", "加算"},
        {3, 1.5, 0, "AvgCC", "加算平均(コスミカット)"},
        {4, 1.5, 1, "Sigma15", "加算平均(σ1.5)"},
        {4, 1.5, 3, "Metcalf_Sigma15", "メトカーフ加算平均(σ1.5)"},
        {4, 2.25, 1, "Sigma23", "加算平均(σ2.2)"},
        {2, 1.5, 2, "Metcalf_Avg", "メトカーフ加算平均"},
        {7, 1.5, 1, "BrtHEO", "比較明(ハイパーイーブンオッド)"},
        {9, 1.5, 1, "Unknown", "不明"},
    };
    for (const Case& c : cases) {
        CImgRawDevCompositImgInfo info;
        info.param.nMethod = c.method;
        info.param.dAvrSigmaClipping = c.sigma;
        info.param.nPosAlign = c.align;
        std::string shortName, longText;
        // The long text comes before the short name in this call, the reverse of the order in
        // Case.
        ASSERT_EQ(GetCompositMethodString(&info, &longText, &shortName), 1);
        EXPECT_EQ(shortName, c.shortName) << c.method;
        EXPECT_EQ(longText, c.longText) << c.method;
    }
    CImgRawDevCompositImgInfo info;
    EXPECT_EQ(GetCompositMethodString(nullptr, nullptr, nullptr), 0);
    // A valid record with nowhere to put either name is refused as well.
    EXPECT_EQ(GetCompositMethodString(&info, nullptr, nullptr), 0);
}

TEST(RawDevSettings, OutputTypesWriteOptions) {
    // Valid types run from 1 to 10; these values lie just outside at both ends, and below zero.
    for (int bad : {0, 11, -1}) EXPECT_EQ(GetParamFromOutFileOutExt(bad, nullptr, nullptr, nullptr), 0) << bad;
    struct Case {
        int type, fileType;
    };
    for (const Case c :
         {Case{1, 3}, Case{3, 3}, Case{4, 7}, Case{5, 7}, Case{6, 8}, Case{8, 8}, Case{9, 11}, Case{10, 11}}) {
        std::string ext;
        CWriteParam options;
        // Spoils one field beforehand. For types that are not JPEG the last check wants the fresh
        // value back, so the call must reset the whole record and not just set its own format's
        // fields.
        options.m_nJpegQuality = 1;
        int file = 0;
        ASSERT_EQ(GetParamFromOutFileOutExt(c.type, &ext, &options, &file), 1) << c.type;
        EXPECT_EQ(file, c.fileType);
        EXPECT_FALSE(ext.empty());
        EXPECT_EQ(options.m_bQuiet, 1);
        EXPECT_EQ(options.m_bShowDialog, 0);
        CWriteParam fresh;
        // Types sharing a file type differ only in their options: 6 and 8 both give 8, with
        // quality 10 against 3.
        if (c.type == 1) EXPECT_EQ(options.m_nFitsBitsPixel, DataTypeReal32);
        if (c.type == 3) EXPECT_EQ(options.m_nFitsBitsPixel, DataTypeInt8);
        if (c.type == 4) EXPECT_EQ(options.m_nTiffBitsPixel, 16);
        if (c.type == 6) EXPECT_EQ(options.m_nJpegQuality, 10);
        if (c.type == 8) EXPECT_EQ(options.m_nJpegQuality, 3);
        if (c.type >= 9) EXPECT_EQ(options.m_nPngCompression, 10);
        if (c.type == 10) EXPECT_EQ(options.m_nPngBitsPixel, 8);
        // The options of other formats stay as a fresh record has them.
        if (c.fileType != 8) EXPECT_EQ(options.m_nJpegQuality, fresh.m_nJpegQuality);
    }
    EXPECT_EQ(OutFileTypeLabel(2), "FITS(整数16ビット)");
    // An unknown type gets an empty label, not an error.
    EXPECT_EQ(OutFileTypeLabel(11), "");
}
