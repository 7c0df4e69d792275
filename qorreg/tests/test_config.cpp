// lumivex::Config: its value forms, its hive rules and what it shares with
// CRegistry.
#include "qorreg/Config.h"

#include "SettingsFixture.h"

#include <cstring>
#include <thread>

namespace lumivex::test {
namespace {

using settings::Value;

class ConfigTest : public SettingsTest {
protected:
    // GoogleTest builds a new fixture object for each test, so no test shares this pointer with
    // another. The hives behind it do outlast a test, which is why SetUp empties them.
    std::shared_ptr<Config> cfg = Config::DefaultConfig();
};

// Expected texts from Debian's /usr/bin/python3:
//   t = ('%13.6f' if v >= 0 else '%14.6f') % v;  print(v.hex(), t, float(t).hex())
struct FixedCase {
    // The number stored, the exact text expected in the hive, and the number that text gives when
    // read. The last differs from the first where six decimals lose digits: 0x1.0c6f7a0b5ed8dp-21
    // is about 0.0000005, is stored as 0.000000 and comes back as zero. The width is a minimum, so
    // 1234567.891000 takes 14 characters and gets no padding.
    double value;
    const char* text;
    double readBack;
};
const FixedCase kFixed[] = {
    {0x0.0p+0, "     0.000000", 0x0.0p+0},
    {0x1.8000000000000p+0, "     1.500000", 0x1.8000000000000p+0},
    {-0x1.8000000000000p+0, "     -1.500000", -0x1.8000000000000p+0},
    {0x1.2d687e4189375p+20, "1234567.891000", 0x1.2d687e4189375p+20},
    {-0x1.0c6f7a0b5ed8dp-21, "     -0.000000", -0x0.0p+0},
    {0x1.0c6f7a0b5ed8dp-21, "     0.000000", 0x0.0p+0},
    {0x1.000008637bd06p+0, "     1.000001", 0x1.000010c6f7a0bp+0},
    {0x1.c6bf526340000p+49, "1000000000000000.000000", 0x1.c6bf526340000p+49},
    {-0x1.edd3c0a06e9ffp+6, "   -123.456789", -0x1.edd3c07ee0b0bp+6},
    {0x1.0c6f7a0b5ed8dp-22, "     0.000000", 0x0.0p+0},
    {0x1.999999999999ap-4, "     0.100000", 0x1.999999999999ap-4},
    {-0x1.12e0be826d695p-30, "     -0.000000", -0x0.0p+0},
};

TEST_F(ConfigTest, DoublesAreStoredInFixedNotation) {
    for (const FixedCase& c : kFixed) {
        SCOPED_TRACE(c.text);
        ASSERT_TRUE(cfg->set("General", "d", c.value));
        EXPECT_EQ(UserText("General", "d"), c.text);
        const double out = cfg->get("General", "d", 7.0);
        // Compares the bytes because == holds 0.0 and -0.0 equal. A tiny negative number is stored
        // as "-0.000000" and has to come back with its sign.
        EXPECT_EQ(std::memcmp(&out, &c.readBack, sizeof out), 0) << out;
        // CRegistry reads the same text.
        double viaRegistry = 0;
        EXPECT_EQ(CRegistry::Read("General", "d", 7.0, &viaRegistry), 1);
        EXPECT_EQ(viaRegistry, c.readBack);
    }
    // No number in the text: the default.
    ASSERT_TRUE(cfg->set("General", "d", "fast"));
    // The default 7.0 appears nowhere in the table, so getting it here means that the text was
    // rejected and not read as 0.
    EXPECT_EQ(cfg->get("General", "d", 7.0), 7.0);
}

TEST_F(ConfigTest, IntegersAreStoredAsNumbersOfTheirWidth) {
    ASSERT_TRUE(cfg->set("VMManager", "i32", std::int32_t{-2}));
    ASSERT_TRUE(cfg->set("VMManager", "u64", std::uint64_t{1} << 40));
    // -2 is kept as its 32-bit two's complement pattern, 0xFFFFFFFE. The stored type follows the
    // width of the argument, so the tests spell out std::int32_t and std::uint64_t instead of
    // passing a bare literal.
    EXPECT_EQ(UserValue("VMManager", "i32"), Value::DWord(0xFFFFFFFE));
    EXPECT_EQ(UserValue("VMManager", "u64"), Value::QWord(std::uint64_t{1} << 40));
    EXPECT_EQ(cfg->get("VMManager", "i32", std::int32_t{0}), -2);
    // A DWORD is zero-extended by the wide reads.
    EXPECT_EQ(cfg->get("VMManager", "i32", std::int64_t{0}), 4294967294LL);
    // Bit 40 lies above the low 32 bits, so a read that narrowed the value on its way would return
    // 0.
    EXPECT_EQ(cfg->get("VMManager", "u64", std::uint64_t{0}), std::uint64_t{1} << 40);
}

TEST_F(ConfigTest, ThirtyTwoBitReadsOfEveryStoredForm) {
    struct Case {
        const char* what;
        std::optional<Value> stored;
        std::int32_t expected;
    };
    // With -1 as the default, the table separates "not read" from "read as 0": "abc" is read and
    // gives 0, while an empty text, a binary value and a text of 128 units give -1. Numbers that
    // are too wide are treated in two ways: a text is clamped, 99999999999 to 2147483647, but a
    // QWORD keeps its low 32 bits, 0x123456789 to 0x23456789.
    const Case cases[] = {
        {"missing", std::nullopt, -1},
        {"text -1", Value::String("-1"), -1},
        {"text 12abc", Value::String("12abc"), 12},
        {"text without digits", Value::String("abc"), 0},
        {"empty text", Value::String(""), -1},
        {"text above 32 bits", Value::String("99999999999"), 2147483647},
        {"qword", Value::QWord(0x123456789ULL), 0x23456789},
        {"dword", Value::DWord(0x80000000u), INT32_MIN},
        {"binary", Value::Binary({1, 0, 0, 0}), -1},
        {"text of 128 units", Value::String(std::string(128, '1')), -1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Called by hand to empty both hives again, since GoogleTest runs it once per test and not
        // once per case. Without it a case that stores nothing would read the value of the case
        // before.
        SetUp();
        if (c.stored) UserSet("General", "SIMD", *c.stored);
        EXPECT_EQ(cfg->get("General", "SIMD", std::int32_t{-1}), c.expected);
    }
    // Integers are not read from the machine hive.
    SetUp();
    MachineSet("General", "SIMD", Value::DWord(3));
    EXPECT_EQ(cfg->get("General", "SIMD", std::int32_t{-1}), -1);
}

TEST_F(ConfigTest, StringsUpTo127Utf16UnitsAreRead) {
    const std::string emoji = "\xF0\x9F\x94\xAD";  // one code point, two UTF-16 units
    struct Case {
        std::string text;
        bool read;
    };
    // The boundary is 127 UTF-16 units. 125 letters and the emoji make 127 and are read; 126
    // letters and the emoji make 128 and are not. The last case has 129 UTF-8 bytes but 127 units,
    // so a limit counted in bytes would fail it.
    const Case cases[] = {
        {std::string(127, 'a'), true},
        {std::string(128, 'a'), false},
        {std::string(125, 'a') + emoji, true},
        {std::string(126, 'a') + emoji, false},
        {std::string(127, '\x7F'), true},
        {"\xE6\x97\xA5" + std::string(126, 'a'), true},  // a three-byte character is one unit
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text.size());
        // Writing a text that is too long still succeeds. The limit shows in the read, which then
        // returns the default.
        ASSERT_TRUE(cfg->set("VMManager", "VMDrive", c.text));
        EXPECT_EQ(cfg->get("VMManager", "VMDrive", "default"), c.read ? c.text : "default");
    }
}

TEST_F(ConfigTest, StringReadsFallBackUnlessTheUserHiveHasTheValue) {
    // The user value is added after the machine value has been read and while it is still stored,
    // so the second read shows which hive takes precedence.
    MachineSet("VMManager", "VMDrive", Value::String("/machine"));
    EXPECT_EQ(cfg->get("VMManager", "VMDrive", "def"), "/machine");
    UserSet("VMManager", "VMDrive", Value::String("/user"));
    EXPECT_EQ(cfg->get("VMManager", "VMDrive", "def"), "/user");
    // A user value of another type hides the machine's text.
    UserSet("VMManager", "VMDrive", Value::DWord(1));
    EXPECT_EQ(cfg->get("VMManager", "VMDrive", "def"), "def");
}

TEST_F(ConfigTest, BooleansFromTextsAndNumbers) {
    struct Case {
        const char* what;
        std::optional<Value> user;
        std::optional<Value> machine;
        bool def;
        bool expected;
    };
    // The machine hive counts for texts alone: its DWORD 1 gives the default, tried with both
    // false and true. In the user hive a nonzero number is true. A text that is none of the true
    // words is false even when the default is true, so "enabled" does not fall back.
    const Case cases[] = {
        {"On in the machine hive", std::nullopt, Value::String("On"), false, true},
        {"DWORD 1 in the machine hive only", std::nullopt, Value::DWord(1), false, false},
        {"DWORD 1 in the machine hive only, default true", std::nullopt, Value::DWord(1), true, true},
        {"TRUE", Value::String("TRUE"), std::nullopt, false, true},
        {"yes", Value::String("yes"), std::nullopt, false, true},
        {"1", Value::String("1"), std::nullopt, false, true},
        {"other text is false, not the default", Value::String("enabled"), std::nullopt, true, false},
        {"no", Value::String("no"), std::nullopt, true, false},
        {"DWORD 0", Value::DWord(0), std::nullopt, true, false},
        {"DWORD 5", Value::DWord(5), std::nullopt, false, true},
        {"missing", std::nullopt, std::nullopt, true, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        SetUp();
        if (c.user) UserSet("VMManager", "AvailPhysMemory", *c.user);
        if (c.machine) MachineSet("VMManager", "AvailPhysMemory", *c.machine);
        EXPECT_EQ(cfg->get("VMManager", "AvailPhysMemory", c.def), c.expected);
    }
}

TEST_F(ConfigTest, TextsAreSharedWithCRegistry) {
    ASSERT_TRUE(cfg->set("General", "flag", true));
    EXPECT_EQ(UserText("General", "flag"), "yes");
    int b = 0;
    EXPECT_EQ(CRegistry::Read("General", "flag", 0, &b, CRegistry::TYPE_BOOL), 1);
    EXPECT_EQ(b, 1);
    ASSERT_EQ(CRegistry::Write("General", "count", 1234, CRegistry::TYPE_INT), 1);
    EXPECT_EQ(cfg->get("General", "count", std::uint32_t{0}), 1234u);
    ASSERT_EQ(CRegistry::Write("General", "ratio", -0.75), 1);
    EXPECT_EQ(cfg->get("General", "ratio", 0.0), -0.75);
    ASSERT_EQ(CRegistry::Write("General", "on", 0, CRegistry::TYPE_BOOL), 1);
    // The default is true, so false can come from nothing but the value written above.
    EXPECT_FALSE(cfg->get("General", "on", true));
}

TEST_F(ConfigTest, FactoriesAddressKeysByPrefix) {
    const auto vm = Config::Open("VMManager");
    // The prefix from Open already names the section, so an empty section puts the value directly
    // under VMManager, where cfg finds it by passing the section itself.
    ASSERT_TRUE(vm->set("", "BlockSize", std::int32_t{64}));
    EXPECT_EQ(cfg->get("VMManager", "BlockSize", std::int32_t{0}), 64);
    EXPECT_EQ(Config::Path("").native(), "Software\\Orlenwick\\Lumivex\\10.0\\");
    EXPECT_EQ(Config::Path("VMManager").native(), "Software\\Orlenwick\\Lumivex\\10.0\\VMManager\\");
    const auto abs = Config::OpenAbsolute("Software\\Orlenwick\\Other");
    ASSERT_TRUE(abs->set("S", "v", "x"));
    // OpenAbsolute leaves out the product key, so the query names the whole path. It still lies
    // below "Software", which SetUp deletes.
    EXPECT_EQ(TestUserHive().QueryValue("Software\\Orlenwick\\Other\\S", "v"), Value::String("x"));
    EXPECT_NE(Config::DefaultConfig(), Config::DefaultConfig());  // a new object per call
}

TEST_F(ConfigTest, RemoveDeletesOnlyExistingValues) {
    ASSERT_TRUE(cfg->set("General", "v", "x"));
    EXPECT_TRUE(cfg->remove("General", "v"));
    EXPECT_FALSE(cfg->remove("General", "v"));
    EXPECT_EQ(cfg->get("General", "v", "def"), "def");
}

// Gives every pair of thread and index its own name, such as "t2-7", so that no thread overwrites
// a value of another.
std::string ThreadValueName(int thread, int i) {
    std::string name = "t";
    name += std::to_string(thread);
    name += '-';
    name += std::to_string(i);
    return name;
}

TEST_F(ConfigTest, OneObjectServesSeveralThreads) {
    constexpr int kThreads = 4, kEach = 25;
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t) {
        // t is captured by value, because the loop changes it while the threads run.
        threads.emplace_back([this, t] {
            for (int i = 0; i < kEach; ++i) {
                const std::string name = ThreadValueName(t, i);
                // Results are ignored inside the threads; the check after the join finds any value
                // that was lost. With i below 25, t * 1000 + i is unique, so a value stored under
                // a wrong name would show too.
                cfg->set("Threads", name, std::int32_t{t * 1000 + i});
                cfg->get("Threads", name, std::int32_t{-1});
            }
        });
    }
    // Must come before the check, which needs all writes finished, and before the vector is
    // destroyed, since destroying a joinable std::thread ends the program.
    for (std::thread& th : threads) th.join();
    int missing = 0;
    for (int t = 0; t < kThreads; ++t)
        for (int i = 0; i < kEach; ++i)
            missing += cfg->get("Threads", ThreadValueName(t, i), std::int32_t{-1}) != t * 1000 + i;
    EXPECT_EQ(missing, 0);
}

// Every integer read goes through the 64-bit signed read.
class FixedIntegers : public StoreConfig {
public:
    FixedIntegers() : StoreConfig("Software\\Test") {}
    using StoreConfig::get;
    // Declaring this overload hides the inherited ones, hence the using declaration above it. The
    // result has bit 32 set and 5 in its low half, so a read that narrows it is easy to tell from
    // one that does not.
    std::int64_t get(const std::string&, const std::string&, std::int64_t) const override { return 0x100000005LL; }
};

TEST_F(ConfigTest, IntegerReadsForwardThroughTheObject) {
    const FixedIntegers f;
    // The calls go through the base class, so the values below appear only if the other reads
    // reach the override by virtual dispatch. The 32-bit reads cut 0x100000005 down to 5 and do
    // not clamp it.
    const Config& c = f;
    EXPECT_EQ(c.get("s", "n", std::uint64_t{0}), 0x100000005ULL);
    EXPECT_EQ(c.get("s", "n", std::uint32_t{0}), 5u);
    EXPECT_EQ(c.get("s", "n", std::int32_t{0}), 5);
    EXPECT_TRUE(c.get("s", "n", false));  // no text, so the boolean read takes the integer
    // The constructor was given the path without a closing backslash and adds it, so that a
    // section name can follow directly.
    EXPECT_EQ(f.prefix(), "Software\\Test\\");
}

}  // namespace
}  // namespace lumivex::test
