// The start-up notice's rules over "Updater", "DONTDISP", "URL" and "Width",
// the network test for web addresses only, once per start, and the width
// on the screen.
#include "lumivex/Notice.h"

#include "SettingsFixture.h"

#include <gtest/gtest.h>

#include <string>

using namespace lumivex;

namespace {

// Drives CNotice::Show with stored settings and two callbacks, one answering for the network and
// one standing in for the notice window. Each row writes its settings through CRegistry, calls
// Show twice on a new CNotice, then checks what the callbacks received and what DONTDISP holds
// afterwards.
class Notice : public test::SettingsTest {};

TEST_F(Notice, RulesAsATable) {
    struct Row {
        const char* updater;
        const char* dontShow;
        const char* url;
        const char* width;  // null: not set
        bool connected;
        bool ticked;
        bool shown;
        int shownWidth;
        const char* dontShowAfter;
    };
    // Versions are compared for equality, not order: "10.2.1" against "10.2.1A" still shows. A
    // width of "abc" reaches the callback as 0.
    const Row rows[] = {
        {"10.2.1", "10.2.1", "/p/notice.html", nullptr, true, false, false, 0, "10.2.1"},
        {"10.2.1", "10.2.1A", "/p/notice.html", nullptr, true, false, true, 640, "10.2.1A"},
        {"10.2.A", "10.2.a", "/p/notice.html", nullptr, true, false, false, 0, "10.2.a"},  // case ignored
        {"", "", "/p/notice.html", nullptr, true, false, false, 0, ""},                    // no version: never
        {"10.3", "10.2", "", nullptr, true, false, false, 0, "10.2"},                      // no page
        {"10.3", "10.2", "HTTPS://example.org/n", "800", false, false, false, 0, "10.2"},  // offline web page
        {"10.3", "10.2", "https://example.org/n", "800", true, true, true, 800, "10.3"},   // ticked: remembered
        {"10.3", "10.2", "/p/notice.html", "abc", false, false, true, 0, "10.2"},          // a file, offline
    };
    // Settings carry over between rows, so each row writes all four. The ticked row leaves
    // DONTDISP at "10.3", which would otherwise suppress the last row.
    for (const Row& r : rows) {
        ASSERT_TRUE(CRegistry::Write("general", "Updater", r.updater));
        ASSERT_TRUE(CRegistry::Write("notice", "DONTDISP", r.dontShow));
        ASSERT_TRUE(CRegistry::Write("notice", "URL", r.url));
        if (r.width) {
            ASSERT_TRUE(CRegistry::Write("notice", "Width", r.width));
        } else {
            ASSERT_TRUE(CRegistry::Write("notice", "Width", "640"));
        }
        // A new object stands for a new start; a reused one would stay silent after its first
        // showing.
        CNotice notice;
        int runs = 0, width = -1, asked = 0;
        std::string url;
        auto run = [&](const std::string& u, int w) {
            ++runs;
            url = u;
            width = w;
            return r.ticked;
        };
        auto connected = [&] {
            ++asked;
            return r.connected;
        };
        notice.Show(connected, run);
        notice.Show(connected, run);  // once per start
        EXPECT_EQ(runs, r.shown ? 1 : 0) << r.url << " " << r.updater;
        if (r.shown) {
            EXPECT_EQ(url, r.url);
            EXPECT_EQ(width, r.shownWidth);
        }
        // This comparison is case-sensitive, unlike the notice's own, so a web-address row whose
        // versions differ only in case would fail here.
        EXPECT_EQ(asked > 0,
                  IsWebAddress(r.url) && std::string(r.updater) != "" && std::string(r.updater) != r.dontShow)
            << r.url;
        std::string after;
        CRegistry::Read("notice", "DONTDISP", std::string(), after);
        EXPECT_EQ(after, r.dontShowAfter) << r.url;
    }
    // Widths scale by dpi / 96: 800 * 144 / 96 = 1200.
    EXPECT_EQ(ScaledNoticeWidth(800, 144), 1200);
    EXPECT_EQ(ScaledNoticeWidth(640, 96), 640);
    EXPECT_EQ(ScaledNoticeWidth(640, 120), 800);
}

}  // namespace
