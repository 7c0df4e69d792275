// The panel host's mode switching over a fake pair of panels with scripted
// save answers, and the frame's zones over client sizes, orientations and
// stored pane heights.
#include <gtest/gtest.h>

#include <deque>
#include <string>
#include <vector>

#include "qorimg/ZylImage.h"
#include "qorpnl/PanelHostModel.h"

using namespace lumivex::pnl;

namespace {

// Drives the panel host model and the layout function without any window. The fake panels keep
// what the model tells them in plain members and answer save questions from a queue filled by the
// test. Host joins them to a model and collects the values the model sends through its callback,
// so a test sends a panel change and then reads both records. The layout tests need none of this:
// they pass sizes in and compare the rectangles that come back.
class FakePanels : public IPanelPair {
public:
    bool IsRawDevVisible() const override { return raw; }
    bool IsProcVisible() const override { return proc; }
    void ShowRawDev(bool show) override { raw = show; }
    void ShowProc(bool show) override { proc = show; }
    // Appends, so that files sent twice would show up as a longer list.
    void AddRawDevFiles(const std::vector<std::string>& files) override {
        added.insert(added.end(), files.begin(), files.end());
    }
    void SetRawDevGuide(int flag) override { rawGuide = flag; }
    void SetProcGuide(int flag) override { procGuide = flag; }
    void ShowRawDevPanelButton(bool show) override { rawButton = show; }
    bool IsProcModified() const override { return modified; }
    // Takes the next scripted answer; an empty queue answers kNothingSaved. Only kSaved clears the
    // modified flag, so after a declined or cancelled save the image still counts as modified.
    SaveState AskSaveProc() override {
        ++questions;
        const SaveState a = answers.empty() ? kNothingSaved : answers.front();
        if (!answers.empty()) answers.pop_front();
        if (a == kSaved) modified = false;
        return a;
    }
    // Both flags go into the log text: "/x.fits" with both set becomes "file:/x.fits+r+p", so one
    // string comparison checks the name and the flags.
    void SetProcImage(const std::string& file, bool ref, bool processed) override {
        log.push_back("file:" + file + (ref ? "+r" : "") + (processed ? "+p" : ""));
    }
    // Records whether an image was passed; the two flags are ignored.
    void SetProcImage(const std::shared_ptr<CZylImage>& image, bool, bool) override {
        log.push_back(image ? "image" : "null image");
    }
    // Keeps no reference to the image, just whether there was one.
    void SetProcWindowImage(const std::shared_ptr<CZylImage>& image) override { link = image != nullptr; }

    bool raw = false, proc = false, modified = false, rawButton = false, link = false;
    // The guides start at -1, a value that differs from both 0 and 1, so a guide call that never
    // came cannot pass for "hide".
    int rawGuide = -1, procGuide = -1, questions = 0;
    std::deque<SaveState> answers;
    std::vector<std::string> added, log;
};

struct Host {
    FakePanels panels;
    std::vector<int> shown;
    // Must stay the last member: members are initialised in the order of declaration, and the
    // model is given panels and a callback that writes to shown. The callback captures this, so a
    // Host must not be copied or moved; a copy would report into the first object.
    PanelHostModel model{panels, [this](int v) { shown.push_back(v); }};
};

}  // namespace

// One sequence on one host: each step starts from the panel and the records left by the step
// before.
TEST(PanelHost, ModeSwitching) {
    Host h;
    EXPECT_EQ(h.model.GetVisiblePanel(), kNoPanel);
    h.model.OnPanelChange(kNoPanel, nullptr);  // nothing visible: nothing sent
    EXPECT_TRUE(h.shown.empty());

    // RAW development with files and the guide shown.
    const std::vector<std::string> files = {"/a.cr2", "/b.cr2"};
    h.model.OnPanelChange(kRawDevPanel, PanelChangeRawDev{0, &files, kGuideShow});
    EXPECT_EQ(h.model.GetVisiblePanel(), kRawDevPanel);
    EXPECT_EQ(h.panels.added, files);
    EXPECT_EQ(h.panels.rawGuide, 1);
    // 1 is reported on going from no panel to a visible one.
    EXPECT_EQ(h.shown, std::vector<int>{1});
    // File mode 0 without files adds nothing and still switches; another
    // panel visible: no second entry message.
    h.model.OnPanelChange(kRawDevPanel, PanelChangeRawDev{0, nullptr, kGuideHide});
    // Still the two files of the first call.
    EXPECT_EQ(h.panels.added.size(), 2u);
    EXPECT_EQ(h.panels.rawGuide, 0);

    // Processing without a record: the RAW button shows, nothing loads.
    h.model.OnPanelChange(kProcPanel, nullptr);
    EXPECT_EQ(h.model.GetVisiblePanel(), kProcPanel);
    // The button is shown even though no record asked for it.
    EXPECT_TRUE(h.panels.rawButton);
    EXPECT_TRUE(h.panels.log.empty());
    EXPECT_EQ(h.shown, std::vector<int>{1});

    // Sources.
    PanelChangeProc rec;
    rec.bShowRawDevButton = 0;
    rec.nSource = 0;
    rec.strFile = "/x.fits";
    // Set by hand, so that the false expected below proves that loading from a file cleared it.
    h.panels.link = true;
    h.model.OnPanelChange(kProcPanel, rec);
    // The two flags were not set on the record, so +r+p comes from its defaults.
    EXPECT_EQ(h.panels.log.back(), "file:/x.fits+r+p");
    EXPECT_FALSE(h.panels.link);
    EXPECT_FALSE(h.panels.rawButton);
    rec.nSource = 2;
    // An empty image is enough, as the fake looks at the pointer alone.
    rec.spImage = std::make_shared<CZylImage>();
    h.model.OnPanelChange(kProcPanel, rec);
    EXPECT_EQ(h.panels.log.back(), "image");
    EXPECT_TRUE(h.panels.link);
    rec.nSource = 3;
    h.model.OnPanelChange(kProcPanel, rec);
    // The record still carries the file name and the image of the earlier steps, yet the logged
    // name is empty and the link is cut: the source number decides what is used.
    EXPECT_EQ(h.panels.log.back(), "file:+p");
    EXPECT_FALSE(h.panels.link);

    // Hide.
    h.model.OnPanelChange(kNoPanel, nullptr);
    // 0 is the counterpart of the 1 sent on entry, reported when the last panel is hidden.
    EXPECT_EQ(h.shown, (std::vector<int>{1, 0}));
    h.model.OnPanelChange(9, nullptr);  // unknown mode: nothing
    EXPECT_EQ(h.shown.size(), 2u);
    h.model.OnClose();
    // Closing reports 0 again, although the panels were already hidden.
    EXPECT_EQ(h.shown, (std::vector<int>{1, 0, 0}));
}

TEST(PanelHost, SaveQuestions) {
    struct Case {
        const char* what;
        // -1 keeps the current image; 0 and 1 load one; 4 and 7 are outside the accepted values.
        int source;
        bool modified;
        std::deque<SaveState> answers;
        int questions;
        bool switched;  // to the processing panel from RAW development
        // Number of SetProcImage calls expected, taken from the size of the fake's log.
        std::size_t loads;
    };
    const Case cases[] = {
        {"keep: no question", -1, true, {}, 0, true, 0},
        {"cancelled: nothing changes", 0, true, {kSaveCancelled}, 1, false, 0},
        {"saved: loads", 0, true, {kSaved}, 1, true, 1},
        {"declined: loads", 1, true, {kNothingSaved}, 1, true, 1},
        {"unmodified: no question", 0, false, {}, 0, true, 1},
        {"bad source: question, then nothing", 7, true, {kNothingSaved}, 1, false, 0},
        {"bad source unmodified: nothing", 4, false, {}, 0, false, 0},
    };
    for (const Case& c : cases) {
        Host h;
        // Set directly on the fake, so the model finds RAW development visible without a mode
        // change of its own.
        h.panels.raw = true;
        h.panels.modified = c.modified;
        h.panels.answers = c.answers;
        PanelChangeProc rec;
        rec.nSource = c.source;
        h.model.OnPanelChange(kProcPanel, rec);
        // Counts the questions as well as their effect, so asking twice or asking about an
        // unmodified image fails.
        EXPECT_EQ(h.panels.questions, c.questions) << c.what;
        // The save question switches to the processing panel to ask.
        if (!c.switched && c.questions == 0) {
            EXPECT_TRUE(h.panels.raw) << c.what;
        }
        if (c.switched) {
            EXPECT_TRUE(h.panels.proc && !h.panels.raw) << c.what;
        }
        // Catches an image loaded after a cancelled question or for a bad source, where none may
        // be.
        EXPECT_EQ(h.panels.log.size(), c.loads) << c.what;
    }
    Host h;
    // With no panel visible and nothing modified the answer is kNothingSaved.
    EXPECT_EQ(h.model.SaveModified(), kNothingSaved);
    h.panels.proc = true;
    h.panels.modified = true;
    h.panels.answers = {kSaved};
    // With the processing panel visible and modified, the scripted answer is passed back
    // unchanged.
    EXPECT_EQ(h.model.SaveModified(), kSaved);
}

TEST(PanelLayout, Zones) {
    struct Case {
        int width, height, pane, side, stacked;
        int paneHeight, refWidth, procWidth, refHeight;
    };
    // Buttons 38 wide: the image area starts at 39.
    const Case cases[] = {
        {1600, 900, -1, 0, 0, -1, 1261, 1261, 900},
        {1600, 900, 300, 1, 0, 300, 629, 630, 600},    // (1261 - 2) / 2 and the rest after the gap
        {1601, 900, 5, 1, 0, 20, 630, 630, 880},       // raised to the minimum
        {1600, 900, 5000, 0, 0, 900, 1261, 1261, 0},   // cut to the client
        {1600, 900, 300, 1, 1, 300, 1261, 1261, 299},  // one above the other
    };
    for (const Case& c : cases) {
        PanelLayoutInput in;
        in.client = {0, 0, c.width, c.height};
        in.fileListHeight = c.pane;
        in.buttons = ToolButtons(1.0);
        in.sideBySide = c.side != 0;
        in.stacked = c.stacked != 0;
        const PanelLayoutResult r = PanelLayout(in);
        EXPECT_EQ(r.ctrl, (ZoneRect{c.width - 300, 0, c.width, c.height}));
        EXPECT_EQ(r.fileListHeight, c.paneHeight);
        // Without a pane there is no rectangle to compare.
        if (c.paneHeight > 0) {
            // The pane starts at 0, so it also runs below the button column, and it ends where the
            // control zone begins.
            EXPECT_EQ(r.filePane, (ZoneRect{0, c.height - c.paneHeight, c.width - 300, c.height}));
        }
        EXPECT_EQ(r.imageArea.left, 39);
        EXPECT_EQ(r.referenceView.Width(), c.refWidth) << c.width;
        EXPECT_EQ(r.processedView.Width(), c.procWidth) << c.width;
        EXPECT_EQ(r.referenceView.Height(), c.refHeight) << c.width;
        if (c.side && !c.stacked) {
            EXPECT_EQ(r.processedView.left, r.referenceView.right + 2);
        }
        if (c.side && c.stacked) {
            EXPECT_EQ(r.processedView.top, r.referenceView.bottom + 2);
        }
    }
    // Buttons: 36 high with gaps after the second, fourth and fifth.
    PanelLayoutInput in;
    in.client = {0, 0, 800, 600};
    in.buttons = ToolButtons(1.0);
    const auto r = PanelLayout(in);
    std::vector<int> tops;
    for (const auto& b : r.buttons) tops.push_back(b.top);
    // Each gap is 4: the second button ends at 72 and the third starts at 76, the fourth ends at
    // 148 and the fifth starts at 152, then 188 and 192.
    EXPECT_EQ(tops, (std::vector<int>{0, 36, 76, 112, 152, 192}));
    EXPECT_EQ(ClampFileListHeight(10, 20, 0), 20);
}
