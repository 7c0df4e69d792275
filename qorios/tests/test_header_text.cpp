// A FITS header holds printable ASCII alone: text another program wrote as
// UTF-8 (an OBJECT, a COMMENT) is written as "?", byte for byte. Every FITS
// save names that loss as it names the others: the saves of the program ask
// first, No the default and writing nothing (once for a run), and the
// check a script's io.save makes names it. header_text.py makes the file
// (astropy, its text put in as raw bytes) and judges what a Yes wrote
// (fitsverify, astropy).
#include "QoriosTestSupport.h"

#include "qorios/ReadParam.h"
#include "qorios/WriteParam.h"
#include "qorios/ZylImageIO.h"

#include "qorcim/Header.h"
#include "qorcst/MessageBoxModel.h"
#include "qorimg/ZylImage.h"
#include "qorreg/Registry.h"

#include <functional>
#include <optional>

namespace {

using namespace qoriostest;

constexpr const char* kLoss = "ヘッダーの ASCII 以外の文字 (OBJECT、COMMENT)";

void HeaderText(const char* mode, const std::string& path) {
    const auto r = RunPython({Script("header_text.py"), mode, path});
    EXPECT_EQ(r.exit_code, 0) << mode << " " << path << ": " << r.out;
}

class HeaderTextSave : public SaveFolderTest {
protected:
    HeaderTextSave() : SaveFolderTest("header-text") {}
};

// The image edited (one pixel set to another whole number of its range),
// then saved by each route, to a new file and back over its own: asked
// once, naming the cards' keywords and what becomes of them, No the
// default; No writes nothing (the own file keeps its bytes), Yes writes a
// file fitsverify passes with the text as "?". A run's two saves ask once.
// io.save's check names the same loss for either target. The header made
// printable is written unasked.
TEST_F(HeaderTextSave, EverySaveNamesTheTextAFitsHeaderCannotHold) {
    enum class Route { kPlain, kGivenType, kDialog, kOptionSet, kQuietOptionSet, kRun };
    const std::pair<Route, const char*> routes[] = {
        {Route::kPlain, "the save without options"},    {Route::kGivenType, "the save of a given type"},
        {Route::kDialog, "the options' dialog"},        {Route::kOptionSet, "an option set"},
        {Route::kQuietOptionSet, "a quiet option set"}, {Route::kRun, "a run's two saves"}};
    ImageDataType offered = DataTypeReal32;
    int conversions = 0;
    const lumivex::FileWriteUi ui = AnsweringSaveUi(offered, conversions, 0);
    AnsweredBoxes boxes;
    int n = 0;
    for (const bool own : {false, true}) {
        for (const auto& [route, routeName] : routes) {
            if (own && route == Route::kRun) continue;
            SCOPED_TRACE(std::string(routeName) + (own ? " over the image's own file" : " to a new file"));
            ClearSaveSettings();
            lumivex::SetFileWriteUi(ui);
            const std::string source = Path("source" + std::to_string(++n) + ".fits");
            HeaderText("make", source);
            auto image = OpenLikeADocument(manager_, source);
            auto* row = reinterpret_cast<float*>(image->GetVmImage()->GetImageAdr(0, 0, 0, false, false));
            row[0] = row[0] + 1.0f;
            const std::string stem = Path("saved" + std::to_string(n));
            const std::vector<std::string> paths = own ? std::vector{source}
                                                   : route == Route::kRun
                                                       ? std::vector{stem + "a.fits", stem + "b.fits"}
                                                       : std::vector{stem + ".fits"};
            const std::function<int(const std::string&)> save = [&, route = route](const std::string& path) {
                switch (route) {
                    case Route::kPlain:
                    case Route::kRun: return CZylImageIO::WriteImageFile(image.get(), path, 0);
                    case Route::kGivenType: return CZylImageIO::WriteImageFileBpp(image.get(), path, DataTypeInt16);
                    case Route::kDialog: return CZylImageIO::WriteImageFile(image.get(), path, 1);
                    case Route::kOptionSet:
                    case Route::kQuietOptionSet: {
                        CWriteParam p;
                        p.m_bShowDialog = 0;
                        p.m_bQuiet = route == Route::kQuietOptionSet;
                        p.m_nFitsBitsPixel = DataTypeInt16;
                        return CZylImageIO::WriteImageFile(image.get(), path, &p);
                    }
                }
                return 0;
            };
            EXPECT_EQ(CZylImageIO::GetPlainSaveNewFileLosses(image.get(), paths[0]), std::vector<std::string>{kLoss});
            const std::string kept = Slurp(source);
            boxes.asked.clear();
            boxes.answer = lumivex::IDNO;
            {
                std::optional<CZylImageIO::OneValueLossQuestion> run;
                if (route == Route::kRun) run.emplace();
                for (const std::string& path : paths) EXPECT_EQ(save(path), 0);
                if (run) {
                    EXPECT_TRUE(CZylImageIO::OneValueLossQuestion::Refused());
                    EXPECT_EQ(CZylImageIO::OneValueLossQuestion::RefusedLoss(), kLoss);
                }
            }
            for (const std::string& path : paths) {
                if (own)
                    EXPECT_EQ(Slurp(path), kept) << "No keeps the file";
                else
                    EXPECT_FALSE(fs::exists(path)) << "No writes nothing";
            }
            ASSERT_EQ(boxes.asked.size(), 1u) << "asked once";
            const auto& [text, type] = boxes.asked[0];
            // A run's question says that No ends the run.
            const std::string runEnds =
                route == Route::kRun
                    ? "\n\n「いいえ」を選ぶと処理を中止し、このファイルとこの後のファイルは保存されません。"
                    : "";
            EXPECT_EQ(text, paths[0] + "\n\nFITS 形式で保存すると、次の内容が失われます。\n\n・" + kLoss +
                                " (「?」で保存されます)" + runEnds + "\n\n保存しますか？");
            EXPECT_EQ(type & 0xF0Fu, unsigned(lumivex::MB_YESNO | lumivex::MB_DEFBUTTON2));
            boxes.asked.clear();
            boxes.answer = lumivex::IDYES;
            for (const std::string& path : paths) {
                EXPECT_EQ(save(path), 1);
                HeaderText("check", path);
            }
            EXPECT_EQ(boxes.asked.size(), paths.size()) << "each save outside a run asks";
        }
    }
    // The same header made printable asks nothing and names nothing: the
    // question is about those bytes, not about FITS saves as such.
    const std::string source = Path("plain.fits");
    HeaderText("make", source);
    auto image = OpenLikeADocument(manager_, source);
    CHeader& header = *image->GetHeader();
    for (int i = 0; i < header.GetCount(); ++i)
        if (const std::string card = header.GetAt(i); card.rfind("OBJECT", 0) == 0 || card.rfind("COMMENT", 0) == 0)
            header.SetAt(i, lumivex::PrintableCardText(card));
    boxes.asked.clear();
    const std::string target = Path("plain-saved.fits");
    EXPECT_EQ(CZylImageIO::GetPlainSaveNewFileLosses(image.get(), target), std::vector<std::string>{});
    EXPECT_EQ(CZylImageIO::WriteImageFile(image.get(), target, 0), 1);
    EXPECT_TRUE(boxes.asked.empty());
    HeaderText("check", target);
}

}  // namespace
