// The selection-mask choice offscreen on documents of the document
// library's fixture: the windows that can serve, the first one chosen, the
// file checks with their messages keeping the dialog open, the recent files
// kept, and no mask when the box is cleared.
#include "DocTestSupport.h"
#include "ImageMaskSelectDialog.h"

#include "qorreg/Registry.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QListWidget>
#include <QPushButton>
#include <QRadioButton>

#include <gtest/gtest.h>

#include <string>
#include <vector>

using namespace lumivex;
namespace fs = std::filesystem;

namespace {

// QApplication must exist before the first widget and outlive the last. As a global environment it
// is made once before the tests run, while the fixture with its dialog is built anew for each test
// after that.
class QtApplication : public ::testing::Environment {
public:
    void SetUp() override {
        // QApplication keeps references to argc and argv for its whole life, so they are static;
        // locals would dangle once SetUp returns.
        static int argc = 1;
        static char name[] = "lumivex_app_mask_select_test";
        static char* argv[] = {name, nullptr};
        app_ = std::make_unique<QApplication>(argc, argv);
    }
    void TearDown() override { app_.reset(); }

private:
    std::unique_ptr<QApplication> app_;
};

// The variable exists so that the registration runs during static initialisation, before the tests
// start. Googletest takes ownership of the pointer, so nothing here may delete it.
const auto* const kApplication = ::testing::AddGlobalTestEnvironment(new QtApplication);

class MaskSelect : public doctest::DocFixture {
protected:
    void SetUp() override {
        DocFixture::SetUp();
        (void)CRegistry::RemoveRegKey(CDlgImageMaskSelect::kSection);
        dialog.SetMessage([this](const std::string& t) { told.push_back(t); });
        // Stands in for the file picker. It reads chosen at the moment of the click, so a test
        // sets the path first and then presses the browse button.
        dialog.SetChooseFile([this](QWidget*) { return chosen; });
    }
    // Writes a 16 x 12 image of three channels, the kind a mask may not be. EXPECT is used because
    // ASSERT cannot return from a function with a result; after a failed write the path still
    // comes back.
    fs::path Colour(const std::string& name) {
        CZylImage image(manager, DataTypeReal32, 16, 12, 3, 1.0, 0.0, 0);
        image.SetDefaultLevel();
        const fs::path path = folder / name;
        EXPECT_EQ(CFits::Write(&image, path, 0), FitsResult::kOk);
        return path;
    }
    CDlgImageMaskSelect dialog;
    std::vector<std::string> told;
    std::string chosen;
};

TEST_F(MaskSelect, WindowsOfTheImagesSizeAndTheFirstChosen) {
    auto target = list.OpenDocumentFile(Root("target.fits").string());
    auto b = list.OpenDocumentFile(Root("b.fits", 1.f).string());
    auto c = list.OpenDocumentFile(Root("c.fits", 2.f).string());
    const fs::path small = folder / "small.fits";
    doctest::WriteFloatFits(manager, small, 0.f, 8, 6);
    auto d = list.OpenDocumentFile(small.string());
    ASSERT_TRUE(target && b && c && d);
    // The current mask is c's image; the list still starts on its first.
    target->m_Mask.SetMask(target->m_pImage, c->m_pImage);
    dialog.Setup(manager, target.get(), &target->m_Mask, true);
    // Four documents are open: the target itself and the 8 x 6 one drop out, which leaves b and c.
    // ASSERT stops here, as item(0) of an empty list would be null.
    ASSERT_EQ(dialog.Windows()->count(), 2);
    EXPECT_EQ(dialog.Windows()->item(0)->text().toStdString(), b->GetTitle());
    EXPECT_EQ(dialog.Windows()->currentRow(), 0);
    EXPECT_TRUE(dialog.SetBox()->isChecked());
    EXPECT_TRUE(dialog.WindowButton()->isChecked());
    EXPECT_EQ(dialog.OkButton()->text(), QString::fromUtf8("OK (記録中)"));
    EXPECT_FALSE(dialog.Files()->isEnabled());
    dialog.show();
    dialog.accept();
    // The result is b's image although c's is the current mask: OK takes the selected row.
    EXPECT_EQ(dialog.GetWindowImage(), b->m_pImage);
    EXPECT_EQ(dialog.GetFilePath(), "");
    EXPECT_TRUE(told.empty());

    // Without the box: no mask at all.
    dialog.Setup(manager, target.get(), &target->m_Mask, false);
    dialog.show();
    dialog.SetBox()->setChecked(false);
    // The OR inside EXPECT_FALSE passes only when both the button and the list are disabled.
    EXPECT_FALSE(dialog.WindowButton()->isEnabled() || dialog.Windows()->isEnabled());
    dialog.accept();
    // The same dialog returned b's image a moment ago, so this also shows that no earlier result
    // survives.
    EXPECT_FALSE(dialog.GetWindowImage());
    EXPECT_EQ(dialog.GetFilePath(), "");
}

TEST_F(MaskSelect, FilesAreCheckedAndRemembered) {
    auto target = list.OpenDocumentFile(Root("t.fits").string());
    ASSERT_TRUE(target);
    dialog.Setup(manager, target.get(), &target->m_Mask, false);
    dialog.show();
    // No other window: the file choice.
    EXPECT_FALSE(dialog.SetBox()->isChecked());
    dialog.SetBox()->setChecked(true);
    EXPECT_TRUE(dialog.FileButton()->isChecked());
    EXPECT_FALSE(dialog.WindowButton()->isEnabled());
    dialog.accept();
    EXPECT_EQ(told, (std::vector<std::string>{kNoMaskFileMessage}));
    // An accepted dialog hides itself, so still being visible after show() and accept() means that
    // OK was refused.
    EXPECT_TRUE(dialog.isVisible());

    const std::string missing = (folder / "none.fits").string();
    const std::string colour = Colour("colour.fits").string();
    const std::string good = Root("good.fits", 5.f).string();
    struct Case {
        std::string path;
        std::string message;  // empty: taken
    };
    const Case cases[] = {
        {missing, "ファイルが見つかりません。\r\n" + missing},
        {colour, "選択マスクにはモノクロの画像を指定してください。\r\n" + colour},
        {good, ""},
    };
    for (const Case& c : cases) {
        // The message of the refused OK, or of the previous case, would otherwise count in this
        // comparison.
        told.clear();
        chosen = c.path;
        dialog.BrowseButton()->click();
        // click() returns after its handlers have run, so told is complete here. A case with an
        // empty message expects no message at all, not one empty string.
        EXPECT_EQ(told, c.message.empty() ? std::vector<std::string>{} : std::vector<std::string>{c.message}) << c.path;
    }
    // Three files were browsed and one is listed, so the two refused ones left no entry.
    ASSERT_EQ(dialog.Files()->count(), 1);
    EXPECT_EQ(dialog.Files()->currentText().toStdString(), good);
    dialog.accept();
    EXPECT_EQ(dialog.GetFilePath(), good);
    EXPECT_FALSE(dialog.GetWindowImage());
    std::string stored;
    (void)CRegistry::Read(CDlgImageMaskSelect::kSection, "MaskFile0", std::string(), stored);
    EXPECT_EQ(stored, good);

    // The next time the file is the mask: chosen again, file radio.
    // (As the document's file mask holds it; the fixture has no "open".)
    target->m_Mask.m_pMask = target->m_pImage;
    target->m_Mask.m_bWindowMask = 0;
    target->m_Mask.m_MaskFile = good;
    // Checks the hand-made state first, so that a change in what counts as a file mask fails here
    // and not in the dialog's checks below.
    ASSERT_TRUE(target->m_Mask.HaveFileMask());
    // A fresh dialog carries nothing over from the first, so its choice can come only from the
    // mask and the stored settings.
    CDlgImageMaskSelect again;
    again.Setup(manager, target.get(), &target->m_Mask, false);
    EXPECT_TRUE(again.SetBox()->isChecked());
    EXPECT_TRUE(again.FileButton()->isChecked());
    EXPECT_EQ(again.Files()->currentText().toStdString(), good);
}

}  // namespace
