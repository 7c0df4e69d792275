// The development records: defaults, what each assignment carries, and
// that copies share images but not strings.
#include "qorbtc/RawDevParam.h"

#include <gtest/gtest.h>

namespace {

// Checks how the development records behave when constructed, assigned, copied and reset, and
// which texts go with their numeric codes. Each test builds its own objects and shares nothing
// with the others, so they can run in any order. The assignment and copy tests first give the
// fields values that differ from the defaults, so that a field wrongly reset or wrongly carried
// over shows up.
TEST(RawDevRecords, DefaultsAreTheBatchDefaults) {
    const CImgRawDevParam p;
    EXPECT_EQ(p.nDisposeMode, 0);
    EXPECT_EQ(p.bDarkProtectedMinusCount, 1);
    EXPECT_EQ(p.dFlatGamma, 1.0);
    EXPECT_EQ(p.nLevelMethod, 0);
    EXPECT_EQ(p.bLevelColorAdjust, 1);
    EXPECT_EQ(p.devParam.WBGain, 1);
    EXPECT_EQ(p.devParam.WBGainMethod, eIMGRAWTORGB_WBGAIN_METHOD::CURVE);
    // Exact comparison of doubles works here because the same literal gives the same bits; a
    // default computed in another way could differ in the last place.
    EXPECT_EQ(p.devParam.WBGainMethodCurve, 1.78);
    EXPECT_EQ(p.devParam.WBGainValue, eIMGRAWTORGB_WBGAIN_VALUE::AS_SHOT);
    EXPECT_EQ(p.devParam.SubMinCountMethod, eIMGRAWTORGB_SUBMINCOUNT_METHOD::BY_WHITE_BALANCE);
    EXPECT_EQ(p.devParam.SubMinCountStdRatio, 2.6);
    EXPECT_EQ(p.devParam.RoundUpMethod, eBAYER_ROUNDUPGMETHOD::AVERAGE);
    EXPECT_EQ(p.devParam.NoiseReduction, 53248);
    for (double f : p.dASFilter) EXPECT_EQ(f, 1.0);
    EXPECT_EQ(p.rcASBackGroundArea, lumivex::Rect{});

    const CRawDevImgInfo info;
    // -1 lies outside the named types 0 to 3, so a fresh record's type reads as 不明 (see
    // DisplayTexts).
    EXPECT_EQ(info.nInIOType, -1);
    EXPECT_EQ(info.nOutIOType, -1);
    EXPECT_EQ(info.bUseForComposit, 1);
    EXPECT_EQ(info.dPosScale, 1.0);
    const CRawDevMakeCorrectParam make;
    EXPECT_EQ(make.nMethod, -1);
}

TEST(RawDevRecords, SettingsAssignmentKeepsTheRunsImagesAndInitKeepsTheSettings) {
    CImgRawDevDisposeParam run;
    run.pSrcImage = std::make_shared<CZylImage>();
    run.pDstImage = std::make_shared<CZylImage>();
    run.fFlatAvr[1] = 3.0f;
    run.rcDispose = {1, 2, 3, 4};
    CImgRawDevParam settings;
    settings.dHot = 0.25;
    settings.strThumbnailFile = "a.nef";
    // The right side is the settings type: dHot becomes 0.25, while the images, the average 3.0
    // and the rectangle set above have to survive.
    run = settings;
    EXPECT_EQ(run.dHot, 0.25);
    EXPECT_EQ(run.strThumbnailFile, "a.nef");
    EXPECT_TRUE(run.pSrcImage && run.pDstImage);
    EXPECT_EQ(run.fFlatAvr[1], 3.0f);
    // The outer parentheses keep the commas inside the braces from splitting the macro's
    // arguments.
    EXPECT_EQ(run.rcDispose, (lumivex::Rect{1, 2, 3, 4}));

    // The reverse of the assignment: the run's own state is cleared and the settings stay.
    run.Init();
    EXPECT_FALSE(run.pSrcImage || run.pDstImage);
    EXPECT_EQ(run.fFlatAvr[1], 0.0f);
    EXPECT_EQ(run.rcDispose, lumivex::Rect{});
    EXPECT_EQ(run.dHot, 0.25);
}

TEST(RawDevRecords, CopiesShareImagesNotStrings) {
    CRawDevImgInfo a;
    a.pInImage = std::make_shared<CZylImage>();
    a.strInPath = "in.fts";
    a.devParam.strThumbnailFile = "t.cr2";
    // Taken as a starting value, so the check below asks only for one more owner.
    const long before = a.pInImage.use_count();
    CRawDevImgInfo b(a);
    EXPECT_EQ(b.pInImage, a.pInImage);
    EXPECT_EQ(a.pInImage.use_count(), before + 1);
    // Writes in place through b; a shared character buffer would show the X in a as well.
    b.strInPath[0] = 'X';
    b.devParam.strThumbnailFile[0] = 'X';
    EXPECT_EQ(a.strInPath, "in.fts");
    EXPECT_EQ(a.devParam.strThumbnailFile, "t.cr2");
    // Resetting a drops only its own reference, so b still holds the image.
    a.Init();
    EXPECT_FALSE(a.pInImage);
    EXPECT_TRUE(b.pInImage);
}

TEST(RawDevRecords, DisplayTexts) {
    const std::pair<int, const char*> io[] = {{0, "ファイル"},           {1, "内部ポインタ"}, {2, "ダークライブラリ"},
                                              {3, "テンポラリファイル"}, {-1, "不明"},        {4, "不明"}};
    for (const auto& [v, text] : io) EXPECT_EQ(CRawDevImgInfo::GetDescriptionIOType(v), text) << v;
    const std::pair<int, const char*> kinds[] = {
        {0, "ライト"}, {1, "ダーク"}, {2, "フラット"}, {3, "フラット用ダーク"}, {4, "ピクセルマッピング"}, {5, "不明"}};
    for (const auto& [v, text] : kinds) EXPECT_EQ(GetDescriptionRawDevImgType(v), text) << v;
}

TEST(RawDevRecords, FrameHolder) {
    CRawDevIOImage holder;
    EXPECT_FALSE(holder.Attach(nullptr));
    ASSERT_TRUE(holder.Create());
    EXPECT_TRUE(holder.Get());
    EXPECT_EQ(holder.IsCreated(), 1);
    auto mine = std::make_shared<CZylImage>();
    ASSERT_TRUE(holder.Attach(mine));
    EXPECT_EQ(holder.Get(), mine);
    EXPECT_EQ(holder.IsCreated(), 0);
    // The holder lets go of its frame even though mine still owns it.
    holder.Release();
    EXPECT_FALSE(holder.Get());
}

}  // namespace
