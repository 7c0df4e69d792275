// The blink comparator's model with a host that records the view messages
// and keeps a document image of its own: the preparation order, the steps,
// reuse and re-preparation, the range check and closing while blinking.
#include "qord03/BlinkModel.h"
#include "qorreg/Registry.h"

#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

namespace {

using lumivex::graph::BlinkEntry;
using lumivex::graph::BlinkModel;

struct FakeHost : lumivex::graph::IBlinkHost {
    std::vector<int> undo{1, 2, 3, 4};  // the picture before the comparator
    std::vector<int> image = undo;
    std::vector<std::pair<int, int>> messages;
    std::vector<int> prepared;
    std::vector<std::string> informed;
    bool memory = true;

    bool RestoreDocumentImage() override {
        if (memory) image = undo;
        return memory;
    }
    bool PrepareFrame(int id, bool, int) override {
        prepared.push_back(id);
        for (int& v : image) v = v * 10 + id;  // the frame's own picture
        return memory;
    }
    void SendToViews(int w, int l) override { messages.emplace_back(w, l); }
    void Redraw() override {}
    void Inform(const std::string& t) override { informed.push_back(t); }
};

std::vector<BlinkEntry> Images() { return {{7, 30.0, "c"}, {5, 10.0, "a"}, {6, 20.0, "b"}}; }

TEST(BlinkModel, PreparesOnceAndBlinksInListOrder) {
    BlinkModel m;
    m.Init(Images(), 6);
    ASSERT_EQ(m.Entries().size(), 3u);
    EXPECT_EQ(m.Entries()[0].id, 5);  // by date
    EXPECT_EQ(m.Selection(), 1);
    EXPECT_EQ(m.CountText(), "[ 3枚 ]");
    FakeHost host;
    ASSERT_TRUE(m.Start(host));
    EXPECT_EQ(m.StartText(), "ブリンク停止(&E)");
    EXPECT_EQ(host.prepared, (std::vector<int>{5, 6, 7}));
    const std::vector<std::pair<int, int>> kept{{3, 0}, {3, 1}, {3, 2}};
    EXPECT_EQ(host.messages, kept);
    // Ticks show the kept frames in turn and wrap.
    host.messages.clear();
    for (int i = 0; i < 4; ++i) EXPECT_EQ(m.Tick(host), i % 3);
    EXPECT_EQ(host.messages, (std::vector<std::pair<int, int>>{{5, 0}, {5, 1}, {5, 2}, {5, 0}}));
    EXPECT_FALSE(m.EnableStates().others);
    EXPECT_TRUE(m.EnableStates().start);

    // Stop puts the image back; a second start reuses the kept pictures.
    m.Stop(host);
    EXPECT_EQ(host.image, host.undo);
    EXPECT_EQ(m.Tick(host), -1);
    host.prepared.clear();
    host.messages.clear();
    ASSERT_TRUE(m.Start(host));
    EXPECT_TRUE(host.prepared.empty());
    EXPECT_TRUE(host.messages.empty());
    m.Stop(host);
    // A change of alignment or of the list prepares them again.
    m.SetAlignment(true, 1);
    ASSERT_TRUE(m.Start(host));
    EXPECT_EQ(host.prepared.size(), 3u);
    m.Stop(host);
    m.Select(2);
    ASSERT_TRUE(m.Delete());
    host.prepared.clear();
    ASSERT_TRUE(m.Start(host));
    EXPECT_EQ(host.prepared, (std::vector<int>{5, 6}));
}

TEST(BlinkModel, ClosingWhileBlinkingRestoresTheImage) {
    BlinkModel m;
    m.Init(Images(), 5);
    FakeHost host;
    ASSERT_TRUE(m.Start(host));
    (void)m.Tick(host);
    ASSERT_NE(host.image, host.undo);  // the last prepared frame is in it
    m.Close(host);
    EXPECT_FALSE(m.Blinking());
    EXPECT_EQ(host.messages.back(), (std::pair<int, int>{4, 0}));
    EXPECT_EQ(host.image, host.undo);
    EXPECT_EQ(m.Tick(host), -1);
}

TEST(BlinkModel, ListTimeAndRefusals) {
    BlinkModel m;
    m.Init(Images(), 7);
    FakeHost host;
    // The switch time: the spin stays in range, a typed 50 refuses to start.
    m.SetSwitchTime(150);
    m.SpinSwitchTime(false);
    EXPECT_EQ(m.SwitchTime(), 100);
    m.SetSwitchTime(4950);
    m.SpinSwitchTime(true);
    EXPECT_EQ(m.SwitchTime(), 5000);
    m.SetSwitchTime(50);
    EXPECT_FALSE(m.Start(host));
    ASSERT_EQ(host.informed.size(), 1u);
    EXPECT_EQ(host.informed[0], "切り替え時間には、100から5000までの値を入力してください。");
    EXPECT_FALSE(m.Blinking());
    m.SetSwitchTime(300);

    // Deleting the last entry selects the new last; adding sorts it back in.
    m.Select(2);
    ASSERT_TRUE(m.Delete());
    EXPECT_EQ(m.Selection(), 1);
    EXPECT_TRUE(m.EnableStates().add);
    ASSERT_TRUE(m.Delete());
    EXPECT_EQ(m.Entries().size(), 1u);
    EXPECT_FALSE(m.EnableStates().start);  // one image cannot blink
    EXPECT_FALSE(m.Start(host));
    ASSERT_EQ(m.Removed().size(), 2u);
    EXPECT_EQ(m.Removed()[0].id, 6);
    ASSERT_TRUE(m.Add(1));
    EXPECT_EQ(m.Entries()[1].id, 7);
    EXPECT_EQ(m.Selection(), 0);

    // Memory running out: the message, and blinking stays on until stopped.
    ASSERT_TRUE(m.Add(0));
    host.memory = false;
    EXPECT_FALSE(m.Start(host));
    EXPECT_EQ(host.informed.back(),
              "メモリが不足しています。「環境設定」の仮想メモリの設定を確認してください。(qord03)");
    EXPECT_TRUE(m.Blinking());
    host.memory = true;
    m.Stop(host);
    EXPECT_EQ(host.image, host.undo);

    // Enable states of the alignment controls.
    m.SetAlignment(true, 2);
    EXPECT_TRUE(m.EnableStates().matching);
    m.SetAlignment(false, 2);
    EXPECT_FALSE(m.EnableStates().methods);
    EXPECT_FALSE(m.EnableStates().matching);
}

TEST(BlinkModel, Settings) {
    BlinkModel m;
    m.ReadSettings();
    EXPECT_TRUE(m.Alignment());
    EXPECT_EQ(m.Method(), 0);
    EXPECT_EQ(m.SwitchTime(), 300);
    m.SetAlignment(false, 2);
    m.SetSwitchTime(700);
    m.WriteSettings();
    std::string v;
    (void)lumivex::CRegistry::Read("Dialog\\Blink", "PosFix", "", v);
    EXPECT_EQ(v, "no");
    BlinkModel back;
    back.ReadSettings();
    EXPECT_FALSE(back.Alignment());
    EXPECT_EQ(back.Method(), 2);
    EXPECT_EQ(back.SwitchTime(), 700);
}

}  // namespace
