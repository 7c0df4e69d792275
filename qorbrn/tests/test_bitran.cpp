// CBitran's interface, and the front's Bitran read over it.
#include "qorbrn/Bitran.h"

#include "qorios/FileIoUi.h"
#include "qorios/ImageReaders.h"
#include "qorios/ReadParam.h"
#include "qorios/ZylImageIO.h"

#include "ImageTestSupport.h"
#include "TestSupport.h"

#include <gtest/gtest.h>

#include <fstream>

namespace fs = std::filesystem;
using Policy = CVmManager::AllocationPolicy;

namespace {

TEST(Bitran, OptionsAreDataAndReadsAreRefused) {
    const CBitranParam empty;
    EXPECT_EQ(empty.m_strDark, "");
    EXPECT_EQ(empty.m_strFlat, "");
    EXPECT_EQ(empty.m_strFlatDark, "");
    EXPECT_EQ(empty.m_nDarkOption + empty.m_nFlatOption + empty.m_nFlatDarkOption, 0);

    // The record is static and outlives this test, so it is saved here and put back on the last
    // line. The checks are EXPECT, which carry on after a failure and so still reach that line.
    const CBitranParam saved = CBitran::m_BitranParam;
    // Each field gets a different value, so two fields swapped on the way out would fail the
    // comparison below.
    CBitran::m_BitranParam = CBitranParam("d.drk", "f.flt", "fd.fdk", 1, 2, 3);
    CBitranParam out;
    CImage image;
    const auto manager = lumivex::test::MakeManager(Policy::WholeImage);
    // No file named x.ccd is made: the refusal comes before the path is looked at, and 17 is the
    // code a caller sees for kNotSupported.
    EXPECT_EQ(CBitran::Read(manager, &image, "x.ccd", &out), 17);
    EXPECT_EQ(out, CBitran::m_BitranParam);
    EXPECT_EQ(out.m_nFlatOption, 2);
    EXPECT_EQ(CBitran::Read(manager, &image, "x.ccd"), 17);
    EXPECT_EQ(CBitran::ReadHeader(&image, "x.ccd"), 17);
    EXPECT_FALSE(CBitran::DlkFltCorrection(&image, 1));
    EXPECT_EQ(CBitran::Conversion(&image, &out), 17);
    EXPECT_TRUE(image.IsEmpty());
    CBitran::m_BitranParam = saved;
}

TEST(Bitran, TheFrontShowsOneMessageForACcdFile) {
    std::vector<std::string> messages;
    lumivex::FileIoUi ui;
    // The recorder holds a reference to the local vector, so it must be replaced before this test
    // returns.
    ui.messageBox = [&messages](const std::string& text, const std::string&, unsigned) {
        messages.push_back(text);
        return 1;
    };
    lumivex::SetFileIoUi(ui);
    lumivex::ImageReaders::Reset();
    lumivex::bitran::RegisterBitranLibrary();
    const auto f = lumivex::ImageReaders::GetBitranFunctions();
    // A fatal check, because the read below goes through this table.
    ASSERT_TRUE(f.makeParam && f.read && f.readFrame && f.dlkFltCorrection && f.conversion);

    const fs::path path = lumivex::test::MakeTempDir("bitran") / "frame.ccd";
    // The temporary stream is closed at the end of this statement, so the text is on disk before
    // the front reads it.
    std::ofstream(path) << "not a known layout";
    CReadParam param;
    param.SetFileType(ImageFileType::kBitran);
    CImage image;
    // The front reports failure as 0 rather than passing on the library's 17, and the user gets
    // one message, not one per layer.
    EXPECT_EQ(CZylImageIO::ReadImageFile(lumivex::test::MakeManager(Policy::WholeImage), &image, path.string(), &param,
                                         1, 0, 0, 0),
              0);
    EXPECT_EQ(messages.size(), 1u);
    EXPECT_TRUE(image.IsEmpty());
    EXPECT_FALSE(image.HistoryNode());
    lumivex::SetFileIoUi({});
    lumivex::ImageReaders::Reset();
}

}  // namespace
