/*
 * Checks that the batch stack settings come back from the registry as they were saved, with usable
 * values when nothing or a bad row count is stored, and that sigma moves in steps within limits.
 */
#include "qordbt/BatchStackSettings.h"

#include "qorreg/Registry.h"

#include <gtest/gtest.h>

namespace {

using lumivex::CRegistry;
using lumivex::bt::BatchStackSettings;
using lumivex::bt::kBatchStackSection;

class BatchStackSettingsTest : public ::testing::Test {
protected:
    void SetUp() override { (void)CRegistry::RemoveRegKey(kBatchStackSection); }
    void TearDown() override { (void)CRegistry::RemoveRegKey(kBatchStackSection); }
};

TEST_F(BatchStackSettingsTest, DefaultsRoundTripAndRowClamp) {
    BatchStackSettings s;
    // Load must replace this 9 with the default 1.5, which shows that an empty section resets the
    // field instead of leaving it.
    s.sigma = 9;
    s.Load();
    EXPECT_EQ(s.interpolation, 1);
    EXPECT_EQ(s.method, 0);
    EXPECT_EQ(s.sigma, 1.5);
    EXPECT_EQ(s.rowsPerPass, 100);
    EXPECT_FALSE(s.setTargetDir);
    EXPECT_TRUE(s.bufferImageFile);

    s = {3, 2, 2.75, 37, true, false};
    ASSERT_EQ(s.Save(), 1);
    BatchStackSettings back;
    back.Load();
    EXPECT_EQ(back.interpolation, 3);
    EXPECT_EQ(back.method, 2);
    EXPECT_EQ(back.sigma, 2.75);
    EXPECT_EQ(back.rowsPerPass, 37);
    EXPECT_TRUE(back.setTargetDir);
    EXPECT_FALSE(back.bufferImageFile);
    std::string text;
    (void)CRegistry::Read(kBatchStackSection, "Sigma", "", text);
    EXPECT_EQ(text.find(','), std::string::npos) << text;

    for (int stored : {0, -5}) {
        ASSERT_TRUE(CRegistry::Write(kBatchStackSection, "YLine", stored, CRegistry::TYPE_INT));
        back.Load();
        EXPECT_EQ(back.rowsPerPass, 1) << stored;
    }
}

TEST(BatchStackSigmaSpin, StepsAndLimits) {
    struct Case {
        double sigma;
        int delta;
        bool shift;
        double expected;
    } cases[] = {
        {1.5, -1, false, 1.6}, {1.5, 1, false, 1.4}, {1.5, -1, true, 2.5},  {1.5, 1, true, 0.5},
        {0.15, 1, false, 0.1}, {0.5, 1, true, 0.1},  {9.5, -1, true, 10.0}, {10.0, 0, false, 9.9},
    };
    // A negative delta raises sigma by 0.1, or by 1 with shift, and any other delta here lowers
    // it, zero included: 10.0 gives 9.9. Results stay within 0.1 and 10, so 9.5 plus 1 gives 10.
    for (const Case& c : cases)
        EXPECT_NEAR(BatchStackSettings::StepSigma(c.sigma, c.delta, c.shift), c.expected, 1e-12)
            << c.sigma << " " << c.delta << " " << c.shift;
}

}  // namespace
