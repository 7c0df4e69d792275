// Settings of a limited range: a stored value outside what the setting
// accepts reads as missing, wherever it is stored, and the user file's such
// values are removed once and named.
#include "qorreg/Config.h"

#include "SettingsFixture.h"

#include <algorithm>

namespace lumivex::test {
namespace {

using settings::Value;

class SettingLimits : public SettingsTest {};

// How the program reads the setting: CRegistry's integer form or Config's
// 32-bit read.
enum class Reader { Registry, Config };

int ReadBack(Reader reader, const std::string& section, const std::string& name, int def) {
    if (reader == Reader::Config) return Config::DefaultConfig()->get(section, name, std::int32_t{def});
    int out = 0;
    (void)CRegistry::Read(section, name, def, &out, CRegistry::TYPE_INT);
    return out;
}

TEST_F(SettingLimits, ValuesOutsideTheirRangeGiveTheDefaultAndAreNamedOnce) {
    struct Case {
        const char* section;
        const char* name;
        Value stored;
        Reader reader;
        int def;
        int read;          // what the program reads
        const char* told;  // the line naming the removed value, or null when it is kept
    };
    const std::vector<Case> cases = {
        {"IO", "SaveFitsBitsPixel", Value::DWord(4294967295u), Reader::Registry, -32, -32,
         "IO\\SaveFitsBitsPixel = 4294967295"},
        {"IO", "SaveFitsBitsPixel", Value::String("12"), Reader::Registry, -32, -32, "IO\\SaveFitsBitsPixel = \"12\""},
        {"IO", "SaveFitsBitsPixel", Value::String("eight"), Reader::Registry, -32, -32,
         "IO\\SaveFitsBitsPixel = \"eight\""},
        {"IO", "SaveFitsBitsPixel", Value::String("16x"), Reader::Registry, -32, -32,
         "IO\\SaveFitsBitsPixel = \"16x\""},
        {"IO", "SaveFitsBitsPixel", Value::String("16"), Reader::Registry, -32, 16, nullptr},
        {"IO", "SaveFitsBitsPixel", Value::String("-64"), Reader::Registry, -32, -64, nullptr},
        {"IO", "SaveJpegQuality", Value::String("11"), Reader::Registry, 7, 7, "IO\\SaveJpegQuality = \"11\""},
        {"IO", "SaveJpegQuality", Value::String("10"), Reader::Registry, 7, 10, nullptr},
        {"IO", "SaveTiffCompress", Value::String("-1"), Reader::Registry, 0, 0, "IO\\SaveTiffCompress = \"-1\""},
        {"IO", "SaveBmpBitsPixel", Value::String("16"), Reader::Registry, 24, 24, "IO\\SaveBmpBitsPixel = \"16\""},
        {"VMManager", "BlockSize", Value::DWord(2147483647u), Reader::Config, 256, 256,
         "VMManager\\BlockSize = 2147483647"},
        {"VMManager", "BlockSize", Value::QWord(0x100000040ull), Reader::Config, 256, 256,
         "VMManager\\BlockSize = 4294967360"},
        {"VMManager", "BlockSize", Value::DWord(64), Reader::Config, 256, 64, nullptr},
        {"VMManager", "BlockSize", Value::String("512"), Reader::Config, 256, 512, nullptr},
        {"VMManager", "MemoryRatio", Value::QWord(500), Reader::Config, 70, 70, "VMManager\\MemoryRatio = 500"},
        {"VMManager", "MemoryRatio", Value::QWord(80), Reader::Config, 70, 80, nullptr},
        // Settings without a limit keep whatever they hold (a GIF kind
        // outside 0-3 reaches the GIF writer as it is).
        {"IO", "SaveGifType", Value::String("7"), Reader::Registry, 2, 7, nullptr},
        {"General", "ColorScheme", Value::String("7"), Reader::Registry, 0, 7, nullptr},
        {"VMManager", "ReservedMemory", Value::DWord(4294967295u), Reader::Config, 5, -1, nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.section) + "\\" + c.name + " (" + (c.told ? c.told : "kept") + ")");
        SetUp();
        UserSet(c.section, c.name, c.stored);
        // Read before the check of the start, as the first reads are.
        EXPECT_EQ(ReadBack(c.reader, c.section, c.name, c.def), c.read);
        const std::vector<std::string> told = CRegistry::TakeRefusedSettings();
        if (c.told) {
            EXPECT_EQ(told, std::vector<std::string>{c.told});
            EXPECT_FALSE(UserValue(c.section, c.name));
        } else {
            EXPECT_TRUE(told.empty()) << told.front();
            EXPECT_TRUE(UserValue(c.section, c.name));
        }
        EXPECT_EQ(ReadBack(c.reader, c.section, c.name, c.def), c.read);
        EXPECT_TRUE(CRegistry::TakeRefusedSettings().empty());
    }
}

TEST_F(SettingLimits, TheMachineFilesValuesArePassedOverInPlace) {
    MachineSet("IO", "SaveJpegQuality", Value::String("99"));
    MachineSet("IO", "SaveTiffByteOrder", Value::String("1"));
    int out = 0;
    EXPECT_EQ(CRegistry::Read("IO", "SaveJpegQuality", 7, &out, CRegistry::TYPE_INT), 0);
    EXPECT_EQ(out, 7);
    EXPECT_EQ(CRegistry::Read("IO", "SaveTiffByteOrder", 0, &out, CRegistry::TYPE_INT), 1);
    EXPECT_EQ(out, 1);
    // The user cannot change that file: nothing to tell, nothing removed.
    EXPECT_TRUE(CRegistry::TakeRefusedSettings().empty());
    EXPECT_TRUE(TestMachineHive().QueryValue(kProduct + "\\IO", "SaveJpegQuality"));
}

}  // namespace
}  // namespace lumivex::test
