// The calibration libraries and the PSF measurement over fakes.
#include "DocTestSupport.h"

#include "lumivex/CalibrationCommands.h"

#include <filesystem>
#include <fstream>

namespace {

using namespace doctest;

// Answers Read and Write from fixed flags and logs the calls, so a case can script any failure
// without real list contents. The log is the test's own, because the command owns the library.
class Library : public lumivex::ICalibrationLibrary {
public:
    // With the default list the path is empty, which is what the cases that do not involve the
    // list file use.
    Library(std::vector<std::string>& log, bool writes, bool reads = true, std::string list = {})
        : log_(log), writes_(writes), reads_(reads), list_(std::move(list)) {}
    void SetAppDataPath(const std::string& path) override { log_.push_back("path " + path); }
    std::string ListFilePath() const override { return list_; }
    bool Read() override {
        log_.push_back("read");
        return reads_;
    }
    bool Write() override {
        log_.push_back("write");
        return writes_;
    }
    std::string WriteFailureText() const override { return "the list's own failure text"; }

private:
    std::vector<std::string>& log_;
    bool writes_;
    bool reads_;
    std::string list_;
};

// The result is true just when the list was written. A cancel returns false without a message,
// while a failed write or an unreadable existing list returns false with one message box.
TEST(CalibrationLibrary, OkWritesBackAndAFailedWriteIsTold) {
    struct Case {
        int answer;
        bool writes;
        std::vector<std::string> log;
        bool result;
        std::size_t boxes;
        // The last two fields have defaults, so the first three cases can leave them out.
        bool reads = true;
        std::string list = {};
    };
    // The last two cases both fail to read and differ in whether the file exists: absent goes on
    // to the dialog and the write, present stops after "read" with one box.
    const Case cases[] = {
        {1, true, {"path /app/", "read", "dialog", "write"}, true, 0},
        {2, true, {"path /app/", "read", "dialog"}, false, 0},
        {1, false, {"path /app/", "read", "dialog", "write"}, false, 1},
        // No list file yet: the dialog starts empty and OK makes the list.
        {1, true, {"path /app/", "read", "dialog", "write"}, true, 0, false, "absent"},
        // A list that is there but unreadable is never replaced.
        {1, true, {"path /app/", "read"}, false, 1, false, "present"},
    };
    // The contents do not matter, since the fake's Read answers from its flag. The file just has
    // to exist, and the temporary stream closes it before the loop starts.
    const std::filesystem::path present = lumivex::test::TempRoot() / "darklib-present.txt";
    std::ofstream(present) << "x\n";
    for (const Case& c : cases) {
        std::vector<std::string> log;
        ScriptedPrompter prompter;
        lumivex::CalibrationLibraryCommand command;
        const std::string list = c.list == "present"  ? present.string()
                                 : c.list == "absent" ? (present.parent_path() / "darklib-absent.txt").string()
                                                      : std::string();
        // Captures by reference are enough, as the command runs within the same pass of the loop.
        command.makeLibrary = [&] { return std::make_unique<Library>(log, c.writes, c.reads, list); };
        command.runDialog = [&](lumivex::ICalibrationLibrary&) {
            log.push_back("dialog");
            return c.answer;
        };
        EXPECT_EQ(lumivex::RunCalibrationLibrary(command, "/app/", prompter), c.result);
        EXPECT_EQ(log, c.log);
        EXPECT_EQ(prompter.boxes.size(), c.boxes);
        // A failed write is told in the library's words: its file and the
        // cause, not a bare line.
        if (!c.writes && c.boxes == 1) EXPECT_EQ(prompter.boxes.front(), "the list's own failure text");
    }
    // Enabled when all five conditions are false. The loop then raises one at a time, showing that
    // each is sufficient to disable the command.
    EXPECT_TRUE(lumivex::OnUpdateCalibrationLibrary(false, false, false, false, false));
    for (int bit = 0; bit < 5; ++bit)
        EXPECT_FALSE(lumivex::OnUpdateCalibrationLibrary(bit == 0, bit == 1, bit == 2, bit == 3, bit == 4)) << bit;
}

// Points with x below 100 are stars of radius x / 10.
class Psf : public lumivex::IPsf {
public:
    Psf(bool meanOk, bool medianOk) : meanOk_(meanOk), medianOk_(medianOk) {}
    void Add(const lumivex::Point& p) override {
        if (p.x < 100) radii_.push_back(p.x / 10.0);
    }
    int GetCount() const override { return int(radii_.size()); }
    // The number is written even when the flag says failure, so a caller must go by the return
    // value. At least one star is needed for the division.
    bool GetMeanPSF(double& r) const override {
        double sum = 0;
        for (double v : radii_) sum += v;
        r = sum / double(radii_.size());
        return meanOk_;
    }
    // Sorts a copy, leaving the stored order alone. For an even count it takes the upper of the
    // two middle values: 2.5 and 4.0 give index 1, so 4.0. At least one star is needed.
    bool GetMedianPSF(double& r) const override {
        auto v = radii_;
        std::sort(v.begin(), v.end());
        r = v[v.size() / 2];
        return medianOk_;
    }

private:
    std::vector<double> radii_;
    bool meanOk_, medianOk_;
};

class PsfCommand : public DocFixture {};

TEST_F(PsfCommand, ReportsTheValidStarsAndNeverAnUnsetNumber) {
    auto doc = list.OpenDocumentFile(Root().string());
    ASSERT_TRUE(doc);
    std::vector<lumivex::PsfReport> shown;
    bool meanOk = true, medianOk = true;
    lumivex::PsfCommand command;
    // The two flags are read when the measurement is made, so changing them between calls alters
    // the next run.
    command.makePsf = [&](CZylImage& image) {
        EXPECT_EQ(&image, doc->m_pImage.get());
        return std::make_unique<Psf>(meanOk, medianOk);
    };
    command.showDialog = [&](const lumivex::PsfReport& r) { shown.push_back(r); };

    // An empty list is refused with the first message. The next call has points, but both have x
    // of 100 or more, so the count stays 0 and the second message appears.
    EXPECT_FALSE(lumivex::OnCalcPsf(*doc, {}, command));
    EXPECT_FALSE(lumivex::OnCalcPsf(*doc, {{200, 1}, {300, 2}}, command));
    EXPECT_EQ(prompter.boxes, (std::vector<std::string>{"PSFの測定に使用する恒星を1つ以上指定してください。",
                                                        "PSFの測定に有効な恒星が見つかりません。"}));
    EXPECT_TRUE(shown.empty());

    // 25 and 40 become radii 2.5 and 4.0 and the point at 500 is dropped, so the count is 2 and
    // the mean 6.5 / 2 = 3.250.
    const std::vector<lumivex::Point> three{{25, 1}, {500, 2}, {40, 3}};
    EXPECT_TRUE(lumivex::OnCalcPsf(*doc, three, command));
    ASSERT_EQ(shown.size(), 1u);
    EXPECT_EQ(shown[0].count, "2");
    EXPECT_EQ(shown[0].mean, "3.250");
    EXPECT_EQ(shown[0].median, "4.000");
    // A failed mean or median does not fail the command: the report is still shown, with a dash in
    // place of the number.
    meanOk = false;
    medianOk = false;
    EXPECT_TRUE(lumivex::OnCalcPsf(*doc, three, command));
    EXPECT_EQ(shown[1].mean, "－");
    EXPECT_EQ(shown[1].median, "－");
    EXPECT_FALSE(doc->IsModified());

    EXPECT_TRUE(lumivex::OnUpdateCalcPsf(*doc, three));
    EXPECT_FALSE(lumivex::OnUpdateCalcPsf(*doc, {}));
    frame.previewOpen = true;  // an open processing dialog does not matter
    EXPECT_TRUE(lumivex::OnUpdateCalcPsf(*doc, three));
    // The preview flag stays raised from above, where it had no effect, so the panel is what
    // disables the command here.
    frame.panelShown = true;
    EXPECT_FALSE(lumivex::OnUpdateCalcPsf(*doc, three));
}

}  // namespace
