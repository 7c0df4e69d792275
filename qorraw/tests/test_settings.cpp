// The development settings of a reader's section: defaults on an empty
// store, odd stored texts, the texts a save writes, SHIFT, a null record.
#include "qorraw/RawFrame.h"

#include "qorcim/EnumManager.h"
#include "qorcim/Image.h"
#include "qorcim/ImageHistoryNode.h"
#include "qorcim/ImageParameterValue.h"
#include "qorreg/Registry.h"

#include <gtest/gtest.h>

#include <cstring>
#include <map>
#include <string>

namespace {

using lumivex::CRegistry;
namespace raw = lumivex::raw;

// Doubles are compared with ==, so a value that went through the store has to come back exactly. A
// field added to the record takes part only once it is named here.
bool Same(const tagImgRawToRgb_InterfaceDevParam& a, const tagImgRawToRgb_InterfaceDevParam& b) {
    return a.Monochrome == b.Monochrome && a.WBGain == b.WBGain && a.WBGainMethod == b.WBGainMethod &&
           a.WBGainMethodCurve == b.WBGainMethodCurve && a.WBGainValue == b.WBGainValue &&
           a.WBGainValueR == b.WBGainValueR && a.WBGainValueG == b.WBGainValueG && a.WBGainValueB == b.WBGainValueB &&
           a.SubMinCountMethod == b.SubMinCountMethod && a.SubMinCountStdRatio == b.SubMinCountStdRatio &&
           a.Gamma == b.Gamma && a.GammaValue == b.GammaValue && a.DisposeMethod == b.DisposeMethod &&
           a.RoundUpMethod == b.RoundUpMethod && a.ThumbnailAdjust == b.ThumbnailAdjust &&
           a.DynamicRange == b.DynamicRange && a.NoiseReduction == b.NoiseReduction;
}

// Every field set away from its default.
tagImgRawToRgb_InterfaceDevParam Odd() {
    // Starting from the defaults gives every field a value; Monochrome keeps the one it gets here.
    tagImgRawToRgb_InterfaceDevParam p = raw::DefaultSettings();
    p.WBGain = 0;
    p.WBGainMethod = eIMGRAWTORGB_WBGAIN_METHOD::LINEAR;
    p.WBGainMethodCurve = -2.5;
    p.WBGainValue = eIMGRAWTORGB_WBGAIN_VALUE::MANUAL;
    // These have few digits on purpose for the save test: the stored form keeps seven significant
    // digits, which is enough for 1.9, 0.25 and 1e-7 to read back as the same doubles.
    p.WBGainValueR = 1.9, p.WBGainValueG = 0.25, p.WBGainValueB = 1e-7;
    p.SubMinCountMethod = eIMGRAWTORGB_SUBMINCOUNT_METHOD::COMMON;
    p.SubMinCountStdRatio = 9.5;
    p.Gamma = 1;
    p.GammaValue = 2.2;
    p.DisposeMethod = eBAYER_DISPOSEMETHOD::ROUNDUP;
    p.RoundUpMethod = eBAYER_ROUNDUPGMETHOD::MAX;
    p.ThumbnailAdjust = 1;
    p.DynamicRange = 400;
    p.NoiseReduction = 7;
    return p;
}

// Gives the marker both when the read reports failure and when it hands back the default, so a
// missing value can be told from a stored empty text.
std::string Stored(const std::string& section, const char* name) {
    std::string out;
    return CRegistry::Read(section, name, std::string("<missing>"), out) ? out : "<missing>";
}

TEST(RawSettings, TheDefaultsAreTheTablesAndAnEmptyStoreGivesThem) {
    const auto d = raw::DefaultSettings();
    EXPECT_EQ(d.Monochrome, 0);
    EXPECT_EQ(d.WBGain, 1);
    EXPECT_EQ(d.WBGainMethod, eIMGRAWTORGB_WBGAIN_METHOD::CURVE);
    EXPECT_EQ(d.WBGainMethodCurve, 1.78);
    EXPECT_EQ(d.WBGainValue, eIMGRAWTORGB_WBGAIN_VALUE::AS_SHOT);
    EXPECT_EQ(d.WBGainValueR + d.WBGainValueG + d.WBGainValueB, 3.0);
    EXPECT_EQ(d.SubMinCountMethod, eIMGRAWTORGB_SUBMINCOUNT_METHOD::BY_WHITE_BALANCE);
    EXPECT_EQ(d.SubMinCountStdRatio, 2.6);
    EXPECT_EQ(d.Gamma, 0);
    EXPECT_EQ(d.GammaValue, 1.0);
    EXPECT_EQ(d.DisposeMethod, eBAYER_DISPOSEMETHOD::NORMAL);
    EXPECT_EQ(d.RoundUpMethod, eBAYER_ROUNDUPGMETHOD::AVERAGE);
    EXPECT_EQ(d.ThumbnailAdjust, 0);
    EXPECT_EQ(d.DynamicRange, 0);
    EXPECT_EQ(d.NoiseReduction, 53248);
    for (bool fuji : {false, true}) {
        // The record starts with odd values, so a read that did nothing would be noticed. Had it
        // started from the defaults, it would pass either way.
        auto p = Odd();
        // The second argument picks the direction: 0 reads the store into the record, 1 writes the
        // record to the store. The flag beside the section name decides whether DynamicRange and
        // NoiseReduction take part.
        raw::UpdateRegistry({fuji ? "Test\\EmptyRaf" : "Test\\EmptyCrw", fuji}, 0, &p);
        auto expected = d;
        if (!fuji) expected.DynamicRange = 400, expected.NoiseReduction = 7;  // not the reader's values
        EXPECT_TRUE(Same(p, expected)) << fuji;
    }
}

TEST(RawSettings, StoredTextsAreReadByTheirForms) {
    // Most values live in the BayerToRgbCorrect key below the section, while DynamicRange and
    // NoiseReduction stand in the section itself. The tests therefore need both paths.
    const std::string s = "Test\\OddCrw", d = s + "\\BayerToRgbCorrect";
    // The texts mix the accepted forms: words for switches in varying case, enums as decimal
    // numbers, and doubles plain, with an exponent or with a leading blank. "off" must read as 0,
    // "TRUE" and "On" as 1, and RoundUpMethod "4" as MAX.
    const std::map<std::string, std::string> stored = {
        {"WBGain", "off"},        {"WBGainMethod", "0"},          {"WBGainMethodCurve", " -2.500000e+00"},
        {"WBGainValue", "2"},     {"WBGainValueR", "1.9"},        {"WBGainValueG", "2.5e-01"},
        {"WBGainValueB", "1e-7"}, {"SubMinCountMethod", "1"},     {"Gamma", "TRUE"},
        {"GammaValue", "2.2"},    {"ThumbnailAdjust", "On"},      {"DisposeMethod", "1"},
        {"RoundUpMethod", "4"},   {"SubMinCountStdRatio", "9.5"},
    };
    for (const auto& [name, text] : stored) ASSERT_EQ(CRegistry::Write(d, name, text), 1);
    ASSERT_EQ(CRegistry::Write(s, "DynamicRange", "400"), 1);
    ASSERT_EQ(CRegistry::Write(s, "NoiseReduction", "7"), 1);
    // This time the record starts from the defaults, so each odd value in the result must have
    // come from the store.
    auto p = raw::DefaultSettings();
    raw::UpdateRegistry({s, true}, 0, &p);
    EXPECT_TRUE(Same(p, Odd()));

    // While SHIFT is held every value reads as its default.
    CRegistry::SetShiftKeyProbe([] { return true; });
    // Both the record and the store hold odd values here, so the defaults can only come from the
    // held key.
    auto q = Odd();
    raw::UpdateRegistry({s, true}, 0, &q);
    // The probe is set through a static call and outlives the test, so an empty function takes it
    // away again.
    CRegistry::SetShiftKeyProbe({});
    EXPECT_TRUE(Same(q, raw::DefaultSettings()));
}

TEST(RawSettings, ASaveWritesElevenValuesOrThirteenAndNeverTheReadOnlyOnes) {
    // The two low bits of run give the four combinations: 0 is neither, 1 is fuji, 2 is shift and
    // 3 is both.
    for (int run = 0; run < 4; ++run) {
        // SHIFT changes reads only: a save while it is held writes the same.
        const bool fuji = run & 1, shift = run & 2;
        SCOPED_TRACE(testing::Message() << "fuji " << fuji << " shift " << shift);
        // Each run has its own section, such as Test\SaveRafShift for run 3. Otherwise a value
        // saved by one run could hide that another run did not write it.
        const std::string s = std::string(fuji ? "Test\\SaveRaf" : "Test\\SaveCrw") + (shift ? "Shift" : ""),
                          d = s + "\\BayerToRgbCorrect";
        auto p = Odd();
        if (shift) CRegistry::SetShiftKeyProbe([] { return true; });
        raw::UpdateRegistry({s, fuji}, 1, &p);
        // The probe must be gone before the checks below, because with SHIFT held their reads
        // would give defaults instead of the saved texts.
        CRegistry::SetShiftKeyProbe({});
        // Switches are saved as yes or no, enums as decimal numbers, and doubles with six decimals
        // and an exponent, with a blank where a minus sign would stand. The three values marked
        // missing are read from the store but not saved. That leaves eleven, and the two checked
        // after the loop make thirteen.
        const std::map<std::string, std::string> expected = {
            {"WBGain", "no"},
            {"WBGainMethod", "0"},
            {"WBGainMethodCurve", " -2.500000e+00"},
            {"WBGainValue", "2"},
            {"WBGainValueR", " 1.900000e+00"},
            {"WBGainValueG", " 2.500000e-01"},
            {"WBGainValueB", " 1.000000e-07"},
            {"SubMinCountMethod", "1"},
            {"Gamma", "yes"},
            {"GammaValue", " 2.200000e+00"},
            {"ThumbnailAdjust", "yes"},
            {"DisposeMethod", "<missing>"},
            {"RoundUpMethod", "<missing>"},
            {"SubMinCountStdRatio", "<missing>"},
        };
        for (const auto& [name, text] : expected) EXPECT_EQ(Stored(d, name.c_str()), text) << name;
        EXPECT_EQ(Stored(s, "DynamicRange"), fuji ? "400" : "<missing>");
        EXPECT_EQ(Stored(s, "NoiseReduction"), fuji ? "7" : "<missing>");
        // Read back, the saved values return and the read-only ones default.
        auto back = raw::DefaultSettings();
        raw::UpdateRegistry({s, fuji}, 0, &back);
        auto want = Odd();
        want.DisposeMethod = eBAYER_DISPOSEMETHOD::NORMAL;
        want.RoundUpMethod = eBAYER_ROUNDUPGMETHOD::AVERAGE;
        want.SubMinCountStdRatio = 2.6;
        // Without the flag the read leaves these two fields alone, so they still hold what
        // DefaultSettings put into back.
        if (!fuji) want.DynamicRange = 0, want.NoiseReduction = 53248;
        EXPECT_TRUE(Same(back, want));
    }
}

TEST(RawSettings, ANullRecordTouchesNothing) {
    // The flag is true, so a write that went ahead would leave traces both in the section and in
    // the key below it. The two checks look at one value in each.
    raw::UpdateRegistry({"Test\\NullCrw", true}, 1, nullptr);
    raw::UpdateRegistry({"Test\\NullCrw", true}, 0, nullptr);
    EXPECT_EQ(Stored("Test\\NullCrw\\BayerToRgbCorrect", "WBGain"), "<missing>");
    EXPECT_EQ(Stored("Test\\NullCrw", "DynamicRange"), "<missing>");
}

TEST(RawEnums, TheRawTypeIsRegisteredByName) {
    using lumivex::EnumManager;
    EXPECT_EQ(EnumManager::to_string(RawReadType::COLOR), "COLOR");
    EXPECT_EQ(EnumManager::to_string(RawReadType::GRAY), "GRAY");
    EXPECT_EQ(EnumManager::to_string(RawReadType::RAW), "RAW");
    // The lookup takes the full dotted name and gives two things: the enum's definition and the
    // short name of the value.
    const auto [def, name] = EnumManager::by_name("lumivex.RawReadType.GRAY");
    ASSERT_TRUE(def);
    EXPECT_EQ(def->name(), "RawReadType");
    EXPECT_EQ(name, "GRAY");
}

TEST(RawFrame, ByteReversal) {
    EXPECT_EQ(raw::EndianW(0x1234), 0x3412);
    EXPECT_EQ(raw::EndianDW(0x12345678u), 0x78563412u);
    EXPECT_EQ(raw::EndianDW(raw::EndianDW(0xA1B2C3D4u)), 0xA1B2C3D4u);
}

}  // namespace

namespace {

TEST(RawOpenHistory, RecordedOnlyForASuccessfulRead) {
    // One success and two different failures, so that any nonzero result is treated alike and not
    // just a single code.
    for (int result : {0, 4, 17}) {
        SCOPED_TRACE(result);
        CImage image;
        // Kept so that a failed read can be shown to leave the very same node in place, whatever a
        // new image starts with.
        const auto before = image.HistoryNode();
        {
            raw::OpenHistory h(&image, "open_canon", "/data/IMG_0001.CR2", 2, RawReadType::GRAY, nullptr);
            // Commit hands its argument back, so a reader can return the result and settle the
            // record in one statement. The block around it ends the record's life before the node
            // is looked at.
            EXPECT_EQ(h.Commit(result), result);
        }
        const auto node = image.HistoryNode();
        if (result != 0) {
            EXPECT_EQ(node, before);
            continue;
        }
        ASSERT_TRUE(node);
        EXPECT_EQ(node->name(), "open_canon");
        const auto& params = node->params();
        EXPECT_TRUE(params.contains("color_info"));
        EXPECT_EQ(params.get("raw_type").get_enum_value_name(), "GRAY");
        EXPECT_FALSE(params.contains("dark_image"));
    }
    CImage image;
    const auto before = image.HistoryNode();
    { raw::OpenHistory h(&image, "open_sony", "/data/a.ARW", 0, RawReadType::RAW, nullptr); }
    EXPECT_EQ(image.HistoryNode(), before) << "an uncommitted record leaves nothing";
}

}  // namespace
