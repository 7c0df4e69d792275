// The camera selection (makers and models from a small list file with
// comments, a binned camera and makers differing only in case) and the PSF
// result: its texts, the four settings written and the message, and texts
// that cannot be applied.
#include "TestSupport.h"

#include "qord01/CameraSelectModel.h"
#include "qord01/DeconvModel.h"
#include "qord01/PsfResultModel.h"
#include "qorreg/Registry.h"

#include <gtest/gtest.h>

#include <fstream>

namespace {

using namespace lumivex::dlg;

std::string CameraList() {
    const auto dir = lumivex::test::MakeTempDir("camera-list");
    const auto path = (dir / "QORCCD.TXT").string();
    std::ofstream f(path);
    f << "# maker, model, binning, chip w, chip h, pixel w, pixel h, bits, full well, gain, noise\n"
         "Alpha,A1,1,10,8,9,9,16,50000,1.5,11\n"
         "Alpha,A1,2,10,8,18,18,16,200000,3.0,12\n"
         "# a comment between records\n"
         "ALPHA,A2,1,10,8,9,9,16,50000,2.5,13\n"
         "Beta,B1,1,20,15,6,6,12,20000,0.8,7.5\n"
         "Beta,B2,1,20,15,6,6,12,20000,0.9,8.5\n";
    return path;
}

TEST(CameraSelectModel, MakersModelsAndTheTakenCamera) {
    CameraSelectModel m;
    ASSERT_EQ(m.Open(CameraList()), 1);
    // Makers differing only in case are one maker, in the list's order.
    EXPECT_EQ(m.Makers(), (std::vector<std::string>{"Alpha", "Beta"}));
    EXPECT_EQ(m.Models(0), (std::vector<std::string>{"A1", "A1 <2x2>", "A2"}));
    EXPECT_EQ(m.Models(1), (std::vector<std::string>{"B1", "B2"}));
    EXPECT_TRUE(m.Models(2).empty());
    EXPECT_EQ(m.FirstIndex(1), 3);

    struct Row {
        int maker, model;
        double adu, readout;
    };
    const Row rows[] = {{0, 1, 3.0, 12}, {0, 2, 2.5, 13}, {1, 1, 0.9, 8.5}, {1, 0, 0.8, 7.5}};
    for (const Row& r : rows) {
        m.maker = r.maker;
        m.TakeSelected(r.model);
        m.Accept();
        EXPECT_EQ(m.adu, r.adu) << r.maker << ' ' << r.model;
        EXPECT_EQ(m.readout, r.readout) << r.maker << ' ' << r.model;
    }
    // A maker change takes its first model at once.
    m.ChangeMaker(0);
    EXPECT_EQ(m.model, 0);
    m.Accept();
    EXPECT_EQ(m.adu, 1.5);
    EXPECT_EQ(m.record.binning, 1);
    // Indices from older settings outside the list take nothing.
    CameraSelectModel old;
    ASSERT_EQ(old.Open(CameraList()), 1);
    old.adu = 4, old.readout = 5;
    old.maker = 7;
    old.TakeSelected(0);
    old.Accept();
    EXPECT_FALSE(old.taken);
    EXPECT_EQ(old.adu, 4);
    EXPECT_EQ(old.readout, 5);
}

TEST(CameraSelectModel, UnreadableListKeepsTheCallersValues) {
    CameraSelectModel m;
    EXPECT_EQ(m.Open((lumivex::test::TempRoot() / "no-such-dir" / "QORCCD.TXT").string()), 0);
    EXPECT_TRUE(m.Makers().empty());
    m.adu = 2.25, m.readout = 9;
    m.maker = 0;
    m.TakeSelected(0);
    m.ChangeMaker(0);
    m.Accept();
    EXPECT_EQ(m.adu, 2.25);
    EXPECT_EQ(m.readout, 9);
}

TEST(PsfResultModel, TextsAndApplying) {
    EXPECT_EQ(PsfResultModel::CountText(12), "12");
    EXPECT_EQ(PsfResultModel::ValueText(2.3456), "2.346");
    EXPECT_EQ(PsfResultModel::ValueText(1.0), "1.000");
    for (const char* bad : {"－", "", "abc", "1.5x", "nan", "inf"}) EXPECT_FALSE(PsfResultModel::Usable(bad)) << bad;
    EXPECT_TRUE(PsfResultModel::Usable("2.345"));

    for (const char* s : PsfResultModel::kTargets) (void)lumivex::CRegistry::RemoveRegKey(s);
    EXPECT_EQ(PsfResultModel::Apply("－"), "");
    std::string v = "unset";
    lumivex::CRegistry::UpdateReg("Dialog\\Deconv", "Sigma", std::string("unset"), v, 0);
    EXPECT_EQ(v, "unset");

    EXPECT_EQ(PsfResultModel::Apply("2.345"), "PSFの値を 2.345 に設定しました。");
    EXPECT_EQ(PsfResultModel::Apply("1.875"), "PSFの値を 1.875 に設定しました。");
    for (const char* s : PsfResultModel::kTargets) {
        std::string text;
        lumivex::CRegistry::UpdateReg(s, "Sigma", std::string(), text, 0);
        EXPECT_EQ(text, "1.875") << s;
    }
    // The restoration dialog reads the last value as its radius.
    DeconvModel m;
    m.UpdateRegistry(0);
    EXPECT_EQ(m.radius, 1.875);
    for (const char* s : PsfResultModel::kTargets) (void)lumivex::CRegistry::RemoveRegKey(s);
}

}  // namespace
