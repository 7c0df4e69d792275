// The page tables against the program's own tables (menu commands, their
// names) and against each page's shape; every button's rule over records.
#include "qorrbn/RibbonPages.h"

#include "lumivex/CommandByName.h"
#include "lumivex/FrameTables.h"

#include <gtest/gtest.h>

#include <cstring>
#include <map>
#include <set>
#include <sstream>
#include <string>
#include <vector>

namespace lumivex {
namespace {

// Each button's rule as written in the command tables: a letter and
// "+ field" / "+ not field" terms.
struct WrittenRule {
    // Page type, 0 to 12; together with the id it forms the key under which the rule test looks a
    // row up.
    int type;
    int id;
    int command;
    // One letter, then the field terms that must hold as well. The spaces matter, because Parse
    // splits on them.
    const char* rule;
};
// clang-format off
const WrittenRule kWritten[] = {
    {0, 1101, 23402, "N"},
    {0, 1102, 23403, "R"},
    {0, 1105, 57601, "N"},
    {0, 1106, 57603, "R + bOverwrite"},
    {0, 1107, 57604, "R"},
    {0, 1110, 57643, "R + bUndo"},
    {0, 1113, 57600, "N"},
    {0, 1114, 22827, "R"},
    {0, 1115, 22821, "R"},
    {0, 1118, 23093, "R"},
    {0, 1119, 22968, "R"},
    {0, 1122, 22771, "R"},
    {0, 1125, 23099, "R"},
    {0, 1126, 22808, "R"},
    {0, 1127, 22777, "R"},
    {0, 1130, 23079, "R"},
    {0, 1131, 23027, "R"},
    {0, 1132, 22843, "R"},
    {0, 1133, 23313, "R"},
    {0, 1136, 23311, "R"},
    {0, 1137, 22990, "R"},
    {0, 1140, 23305, "R"},
    {0, 1141, 23100, "R"},
    {0, 1144, 22869, "R"},
    {0, 1145, 24010, "R"},
    {1, 1201, 57601, "N"},
    {1, 1202, 23019, "N"},
    {1, 1205, 57603, "R + bOverwrite"},
    {1, 1206, 57604, "R"},
    {1, 1209, 57602, "R"},
    {1, 1210, 23017, "R"},
    {1, 1213, 57607, "R"},
    {1, 1214, 57609, "R"},
    {1, 1215, 57606, "R"},
    {1, 1216, 22993, "N"},
    {2, 1301, 22839, "S"},
    {2, 1302, 22840, "S + bSelection"},
    {2, 1303, 23041, "S + bSelection"},
    {2, 1304, 23042, "S + bSelection"},
    {2, 1305, 23037, "S"},
    {2, 1308, 57643, "R + bUndo"},
    {2, 1309, 22999, "R + bSelection + not bSelectionWhole"},
    {2, 1310, 57634, "R + bSelection"},
    {2, 1311, 57637, "R + bClipboardImage"},
    {2, 1314, 23087, "R"},
    {2, 1315, 23043, "R"},
    {2, 1316, 23044, "R + bMask"},
    {2, 1317, 23045, "R + bMask + bUseMask"},
    {3, 1401, 57600, "N"},
    {3, 1402, 22827, "R"},
    {3, 1403, 22821, "R"},
    {3, 1404, 22801, "R + not bColorImage"},
    {3, 1405, 22802, "R + bColorImage"},
    {3, 1408, 22813, "R"},
    {3, 1409, 22793, "R"},
    {3, 1410, 22796, "R"},
    {3, 1411, 22842, "R"},
    {3, 1414, 22798, "R"},
    {3, 1415, 22799, "R"},
    {3, 1416, 22831, "R"},
    {3, 1417, 22923, "R"},
    {3, 1420, 23025, "R + not bColorImage"},
    {3, 1421, 24031, "N"},
    {4, 1501, 23076, "R"},
    {4, 1502, 23029, "N"},
    {4, 1503, 24030, "N"},
    {4, 1504, 22911, "N"},
    {4, 1505, 22857, "N"},
    {4, 1508, 22869, "R"},
    {4, 1509, 24010, "R"},
    {4, 1512, 24019, "N"},
    {4, 1513, 24016, "R"},
    {4, 1514, 24024, "N"},
    {4, 1515, 24027, "N"},
    {5, 1601, 22775, "R"},
    {5, 1602, 23073, "N"},
    {5, 1603, 23074, "N"},
    {5, 1604, 23075, "N"},
    {5, 1607, 22792, "R"},
    {5, 1608, 22864, "R"},
    {5, 1611, 22858, "R"},
    {5, 1612, 22865, "R"},
    {5, 1615, 22795, "R"},
    {5, 1618, 22859, "R"},
    {6, 1701, 22771, "R"},
    {6, 1702, 22844, "R"},
    {6, 1703, 23308, "R"},
    {6, 1706, 22832, "R"},
    {6, 1707, 22887, "R"},
    {6, 1708, 22833, "R"},
    {6, 1711, 22808, "R"},
    {6, 1712, 23099, "R"},
    {6, 1713, 22777, "R"},
    {6, 1716, 22804, "R"},
    {6, 1717, 23012, "R"},
    {6, 1718, 22915, "R"},
    {6, 1719, 22810, "R"},
    {7, 1801, 23079, "R"},
    {7, 1802, 24029, "R"},
    {7, 1805, 23313, "R"},
    {7, 1808, 22843, "R"},
    {7, 1809, 23027, "R"},
    {8, 1901, 23001, "R"},
    {8, 1902, 23004, "R"},
    {8, 1903, 22989, "R"},
    {8, 1904, 23013, "R"},
    {8, 1907, 23311, "R"},
    {8, 1908, 23028, "R"},
    {8, 1909, 23026, "R"},
    {8, 1912, 22990, "R"},
    {8, 1913, 23006, "R"},
    {8, 1916, 23089, "R"},
    {8, 1917, 23091, "R"},
    {9, 2001, 23305, "R"},
    {9, 2002, 23100, "R"},
    {9, 2003, 22779, "R"},
    {9, 2004, 23007, "R"},
    {9, 2007, 22910, "R"},
    {9, 2008, 23011, "R"},
    {9, 2011, 23002, "R"},
    {9, 2012, 22936, "R + bPsfStars"},
    {9, 2015, 24028, "R"},
    {10, 2101, 22860, "R"},
    {10, 2102, 22997, "R"},
    {10, 2103, 22913, "R"},
    {10, 2106, 22952, "R"},
    {10, 2109, 22862, "R"},
    {10, 2110, 22897, "R"},
    {10, 2113, 23098, "R"},
    {10, 2114, 23014, "R"},
    {11, 2201, 22938, "R"},
    {11, 2202, 22772, "R"},
    {11, 2203, 22773, "R"},
    {11, 2204, 23048, "R"},
    {11, 2205, 22939, "R"},
    {11, 2206, 23047, "R"},
    {11, 2207, 22940, "R"},
    {11, 2208, 22942, "R"},
    {11, 2209, 23046, "R"},
    {11, 2210, 22941, "R"},
    {11, 2213, 57650, "R"},
    {11, 2214, 57652, "R"},
    {11, 2215, 57651, "R"},
    {11, 2218, 22931, "R"},
    {11, 2219, 23049, "A"},
    {11, 2220, 23020, "A"},
    {12, 2301, 22932, "A"},
    {12, 2302, 23031, "A"},
    {12, 2305, 57664, "A"},
    {12, 2306, 23304, "A"},
};
// clang-format on

const char* const kFieldNames[kRibbonFieldCount] = {
    "bDocument",        "bPanelVisible",   "bPreviewDialog", "bWorkFlowRecording", "bWorkFlowPreviewing",
    "bWorkFlowRunning", "bColorImage",     "bUndo",          "bOverwrite",         "bSelection",
    "bSelectionWhole",  "bClipboardImage", "bMask",          "bUseMask",           "bPsfStars",
};

// A written rule taken apart once, so that it can be evaluated against many records without
// reading the text again.
struct ParsedRule {
    std::string letter;
    std::vector<std::pair<int, bool>> terms;  // field, must be set
};

// Reads blank-separated words: the first is the letter, "+" is skipped, and "not" turns round the
// field after it. "R + bSelection + not bSelectionWhole" becomes letter R with the terms {9, true}
// and {10, false}.
ParsedRule Parse(const std::string& rule) {
    ParsedRule p;
    std::istringstream in(rule);
    in >> p.letter;
    std::string word;
    // Holds for one field only; it is cleared after each term, so a "not" does not leak into the
    // next one.
    bool negate = false;
    while (in >> word) {
        if (word == "+") continue;
        if (word == "not") {
            negate = true;
            continue;
        }
        // Stays -1 for a word that is no field name. The expectation below then reports the word,
        // but parsing goes on, and RibbonField reads index -1 as 0.
        int field = -1;
        for (int i = 0; i < kRibbonFieldCount; ++i)
            if (word == kFieldNames[i]) field = i;
        EXPECT_GE(field, 0) << word;
        p.terms.push_back({field, !negate});
        negate = false;
    }
    return p;
}

// Evaluates a written rule from the letters' definitions directly.
bool EvaluateWritten(const ParsedRule& rule, const tagRibbonBarUpdateCtrlInfo& r) {
    // Recording a workflow does not count as busy; only a visible panel and a previewing or
    // running workflow do.
    const bool busy = r.bPanelVisible || r.bWorkFlowPreviewing || r.bWorkFlowRunning;
    // A holds for every record and N fails only under a preview dialog. S needs a document and no
    // busy state; R needs the same and no preview dialog either. An unknown letter gives false, so
    // a mistyped rule shows up as a mismatch wherever the page table enables the button.
    bool ok = rule.letter == "A" || (rule.letter == "N" && !r.bPreviewDialog) ||
              (rule.letter == "S" && r.bDocument && !busy) ||
              (rule.letter == "R" && r.bDocument && !busy && !r.bPreviewDialog);
    // Terms can only narrow the letter's result. A rule without terms leaves it as it is, and any
    // non-zero field value counts as set.
    for (const auto& [field, mustBeSet] : rule.terms) ok = ok && ((RibbonField(r, field) != 0) == mustBeSet);
    return ok;
}

// Returns pointers into the page's own controls, in page order, so the result must not outlive
// them.
std::vector<const RibbonControlDef*> Buttons(const RibbonPageDef& page) {
    std::vector<const RibbonControlDef*> out;
    for (const RibbonControlDef& c : page.controls)
        if (c.kind == RibbonControlKind::Button) out.push_back(&c);
    return out;
}

// Walks each page once in table order, checking every control as it passes and the totals at the
// end. The id check depends on that order, since the expected id is a running counter.
TEST(RibbonPages, ShapeOfEveryPage) {
    struct Shape {
        // The strip is the number of the normal image strip; the disabled one is expected at the
        // next number.
        int width, strip, icons, groups, buttons, separators;
    };
    // Rows stand in page type order. The first has 11 groups, 25 buttons and 10 separators, 46
    // controls in all, which take the ids 1100 to 1145 before the close button.
    const Shape shapes[kRibbonTabCount] = {
        {788, 17124, 26, 11, 25, 10}, {364, 17126, 10, 4, 10, 3}, {448, 17128, 13, 3, 13, 2},
        {498, 17130, 15, 4, 15, 3},   {400, 17132, 11, 3, 11, 2}, {480, 17134, 10, 5, 10, 4},
        {450, 17136, 13, 4, 13, 3},   {296, 17138, 5, 3, 5, 2},   {405, 17140, 11, 4, 11, 3},
        {422, 17142, 9, 4, 9, 3},     {395, 17144, 8, 4, 8, 3},   {543, 17146, 10, 3, 16, 2},
        {202, 17148, 4, 2, 4, 1},
    };
    // An ASSERT, because the loop below dereferences RibbonPage(t) for each type without a null
    // check.
    ASSERT_EQ(RibbonPageTable().size(), 13u);
    // Types just outside the table on either side give null instead of a neighbouring page.
    EXPECT_EQ(RibbonPage(13), nullptr);
    EXPECT_EQ(RibbonPage(-1), nullptr);
    for (int t = 0; t < kRibbonTabCount; ++t) {
        const RibbonPageDef& p = *RibbonPage(t);
        SCOPED_TRACE(p.className);
        EXPECT_EQ(p.type, t);
        EXPECT_EQ(p.templateId, 17001 + t);
        EXPECT_EQ(p.widthDlu, shapes[t].width);
        EXPECT_EQ(p.stripNormal, shapes[t].strip);
        EXPECT_EQ(p.stripDisabled, shapes[t].strip + 1);
        EXPECT_EQ(p.iconCount, shapes[t].icons);
        // The failure text names the class without the first character of className.
        EXPECT_EQ(std::string(p.creationFailure), "can not Create " + std::string(p.className + 1));
        EXPECT_STREQ(p.tabTitle, RibbonTabTitle(t));
        int groups = 0, buttons = 0, separators = 0;
        // A set, so an icon used by several buttons counts once. In the row with 16 buttons, seven
        // share an icon, which leaves 10 different ones.
        std::set<int> icons;
        // Ids: each group box the next free id, its buttons the following
        // ones, a separator the id after the group's last button.
        int next = 1100 + 100 * t;
        for (std::size_t i = 0; i < p.controls.size(); ++i) {
            const RibbonControlDef& c = p.controls[i];
            if (c.kind == RibbonControlKind::CloseButton) {
                // The last place is also what gives each separator a following control for the
                // look-ahead further down.
                EXPECT_EQ(i, p.controls.size() - 1) << "the close button ends the page";
                EXPECT_EQ(c.id, 1000);
                // 18 units in from the right edge; the filter page's
                // template has it one unit further left, the colour page's
                // one lower.
                EXPECT_EQ(c.place.x, p.widthDlu - 18 - (t == SEMIDLG_TAB_FILTER ? 1 : 0));
                EXPECT_EQ(c.place.y, t == SEMIDLG_TAB_COLOR ? 3 : 2);
                EXPECT_EQ(c.place.cx, 15);
                EXPECT_EQ(c.place.cy, 16);
                // Skips the running id, because the close button has the fixed id 1000 on every
                // page and must not use up a number. The bounds checks at the end of the loop are
                // skipped too.
                continue;
            }
            // Group boxes, buttons and separators share one sequence without gaps. Adding a
            // control in the middle of a page therefore shifts all later ids on it, and the ids in
            // kWritten have to follow.
            EXPECT_EQ(c.id, next++) << "control " << i;
            switch (c.kind) {
                case RibbonControlKind::GroupBox:
                    ++groups;
                    EXPECT_EQ(c.place.y, 1);
                    // Compared as std::string, so that the characters are compared and not the
                    // pointers.
                    EXPECT_NE(std::string(c.text), "");
                    break;
                case RibbonControlKind::Separator:
                    ++separators;
                    EXPECT_EQ(c.place.cx, 1);
                    EXPECT_EQ(c.place.cy, 31);
                    // Looks one control ahead, so it needs something after every separator; the
                    // close button at the end of the page provides that.
                    EXPECT_EQ(p.controls[i + 1].kind, RibbonControlKind::GroupBox)
                        << "a separator stands between groups";
                    break;
                case RibbonControlKind::Button:
                    ++buttons;
                    icons.insert(c.icon);
                    // The icon is an index into the page's strip, so it runs from 0 to iconCount -
                    // 1.
                    EXPECT_GE(c.icon, 0);
                    EXPECT_LT(c.icon, p.iconCount);
                    EXPECT_NE(c.command, 0);
                    // Compares two conditions for equality, so it fails both for a large button of
                    // another height and for a small one that is 31 units high.
                    EXPECT_EQ(c.look == RibbonLook::Large, c.place.cy == 31) << c.id;
                    // Small buttons toggle; large ones only on the home and
                    // selection pages.
                    EXPECT_EQ(c.toggle, c.look != RibbonLook::Large || t == SEMIDLG_TAB_MAIN || t == SEMIDLG_TAB_SELECT)
                        << c.id;
                    break;
                default: break;
            }
            // The right and bottom edges may touch the page's border but not pass it.
            EXPECT_LE(c.place.x + c.place.cx, p.widthDlu);
            EXPECT_LE(c.place.y + c.place.cy, kRibbonPageHeightDlu);
        }
        EXPECT_EQ(groups, shapes[t].groups);
        EXPECT_EQ(buttons, shapes[t].buttons);
        EXPECT_EQ(separators, shapes[t].separators);
        // One separator between each pair of neighbouring groups and none after the last, so 11
        // groups need 10.
        EXPECT_EQ(separators, groups - 1);
        // The home page's strip has one icon more than it uses; the display
        // page's seven zoom percentages share one.
        if (t == SEMIDLG_TAB_MAIN)
            EXPECT_EQ(static_cast<int>(icons.size()), p.iconCount - 1);
        else
            EXPECT_EQ(static_cast<int>(icons.size()), p.iconCount);
    }
}

// Takes every button's command to the menu table and back. The text and shortcut stored with the
// button must equal the menu entry's, so a change to either table alone fails here.
TEST(RibbonPages, CommandsAreTheMainWindowsMenuCommands) {
    // Only three commands have no menu item: the drag tool, the pixel
    // information tool and the reference-point tool.
    const std::set<int> withoutMenu = {23093, 22968, 22952};
    int checked = 0;
    for (const RibbonPageDef& p : RibbonPageTable()) {
        for (const RibbonControlDef* b : Buttons(p)) {
            SCOPED_TRACE(std::to_string(b->id) + " " + b->text);
            // These buttons have no menu entry to compare with, so they must bring their own tool
            // tip, and the lookup must really find nothing. Should one of them gain a menu entry,
            // it has to leave the set.
            if (withoutMenu.count(b->command)) {
                EXPECT_NE(std::string(b->toolTip), "");
                EXPECT_EQ(FindMenuCommand(b->command), nullptr);
                continue;
            }
            const MenuEntry* item = FindMenuCommand(b->command);
            // Stops the test here, because item is dereferenced in the next lines.
            ASSERT_NE(item, nullptr);
            EXPECT_EQ(item->text, b->menuItem);
            EXPECT_EQ(item->shortcut, b->shortcut);
            // A button without a command name skips the reverse lookup. With one, the search by
            // name must lead back to the same command number.
            if (*b->name) {
                EXPECT_EQ(FindMenuCommand(std::string_view(b->name)), b->command);
            }
            ++checked;
        }
    }
    // The 150 buttons less the three without a menu entry. The count shows that no page was passed
    // over and that each exempt command stands on just one button.
    EXPECT_EQ(checked, 147);
}

// Compares two separate readings of each rule, the program's RibbonRuleEnabled and the written
// text run through EvaluateWritten, over all 32768 on/off combinations of the 15 fields.
TEST(RibbonPages, EveryRuleOverEveryRecordOfTheFieldsItReads) {
    std::map<std::pair<int, int>, const WrittenRule*> written;
    // A second row with the same type and id would replace the first, and the size check at the
    // end would then come out below 150.
    for (const WrittenRule& w : kWritten) written[{w.type, w.id}] = &w;
    int buttons = 0;
    for (const RibbonPageDef& p : RibbonPageTable()) {
        for (const RibbonControlDef* b : Buttons(p)) {
            ++buttons;
            auto it = written.find({p.type, b->id});
            // Must stop the test on a button without a written rule, since the iterator is
            // dereferenced next.
            ASSERT_NE(it, written.end()) << b->id;
            const WrittenRule& w = *it->second;
            EXPECT_EQ(w.command, b->command) << b->id;
            // Parsed once per button, outside the loop over the records, because the rule stays
            // the same for all of them.
            const ParsedRule parsed = Parse(w.rule);
            // All 2^15 records: every field combination the rules read.
            for (unsigned bits = 0; bits < (1u << kRibbonFieldCount); ++bits) {
                tagRibbonBarUpdateCtrlInfo r;
                // Bit f sets field f. Bits 129, which is 1 + 128, set bDocument (0) and bUndo (7)
                // and nothing else; "R + bUndo" is enabled for that record and "R + bOverwrite" is
                // not.
                for (int f = 0; f < kRibbonFieldCount; ++f) SetRibbonField(r, f, (bits >> f) & 1u);
                if (RibbonRuleEnabled(b->rule, r) != EvaluateWritten(parsed, r)) {
                    ADD_FAILURE() << "button " << b->id << " rule " << w.rule << " record bits " << bits;
                    // The first mismatch ends this button's loop, so a wrong rule gives one
                    // message with the record's bits and not thousands. The remaining buttons are
                    // still checked.
                    break;
                }
            }
        }
    }
    EXPECT_EQ(buttons, 150);
    // With the count of 150 buttons, each of which found its row, this shows that no written rule
    // is left over without a button.
    EXPECT_EQ(written.size(), 150u);
}

// With no field set, R and S fail for lack of a document, whatever their terms. N and A hold, and
// as no rule with these letters carries a field term, the letter alone decides.
TEST(RibbonPages, AnEmptyRecordLeavesOnlyTheNAndAButtons) {
    const tagRibbonBarUpdateCtrlInfo none;
    for (const RibbonPageDef& p : RibbonPageTable())
        for (const RibbonControlDef* b : Buttons(p))
            EXPECT_EQ(RibbonRuleEnabled(b->rule, none), b->rule.letter == 'N' || b->rule.letter == 'A') << b->id;
    // A preview dialog keeps the selection page's S buttons (and only those
    // among the document commands) enabled.
    tagRibbonBarUpdateCtrlInfo preview;
    // The selection is set because three of the five S buttons, 1302 to 1304, ask for it as well;
    // without it only 1301 and 1305 would remain. The R buttons drop out through bPreviewDialog.
    preview.bDocument = preview.bPreviewDialog = preview.bSelection = 1;
    std::vector<int> enabled;
    for (const RibbonControlDef* b : Buttons(*RibbonPage(SEMIDLG_TAB_SELECT)))
        if (RibbonRuleEnabled(b->rule, preview)) enabled.push_back(b->id);
    // The ids come in page order, so the comparison needs no sorting.
    EXPECT_EQ(enabled, (std::vector<int>{1301, 1302, 1303, 1304, 1305}));
}

// Checks that a field's index is also its place in memory. Writing by index, reading by name and
// reading the raw integers must all agree for the first and the last field.
TEST(RibbonPages, RecordFieldsInOrder) {
    tagRibbonBarUpdateCtrlInfo r;
    SetRibbonField(r, 14, 1);
    SetRibbonField(r, 0, 1);
    SetRibbonField(r, 15, 1);  // outside: ignored
    EXPECT_EQ(r.bPsfStars, 1);
    EXPECT_EQ(r.bDocument, 1);
    EXPECT_EQ(RibbonField(r, 15), 0);
    // Fifteen 32-bit integers, 60 bytes, copied from the start of the record. A field added ahead
    // of the others or a changed order would move the values at places 0 and 14.
    std::int32_t raw[kRibbonFieldCount];
    std::memcpy(raw, &r, sizeof raw);
    EXPECT_EQ(raw[14], 1);
    EXPECT_EQ(raw[0], 1);
}

// Without any need every control keeps its place in pixels; one button
// that lacks 10 pixels widens with every button of its column, and what
// lies right of that column (and the page's width, and a group box holding
// the column) moves or grows by as much, while what lies left stays put.
TEST(RibbonPages, ACaptionsNeedWidensItsColumnAndMovesTheRest) {
    // With a font cell of 7 by 14 pixels both directions scale by 1.75, so the file page's 364
    // units become 637 pixels, and 647 once one of its buttons lacks 10.
    constexpr int bx = 7, by = 14, lack = 10;
    int cases = 0;
    for (const RibbonPageDef& page : RibbonPageTable()) {
        // The empty callback stands for no needs at all; this layout is the baseline for every
        // comparison below.
        const RibbonPageGeometry plain = LayOutRibbonPage(page, bx, by, {});
        ASSERT_EQ(plain.controls.size(), page.controls.size());
        const Rect whole = DialogUnitsToPixels(0, 0, page.widthDlu, kRibbonPageHeightDlu, bx, by);
        EXPECT_EQ(plain.size.cx, whole.Width());
        EXPECT_EQ(plain.size.cy, whole.Height());
        for (std::size_t i = 0; i < page.controls.size(); ++i) {
            const RibbonPlace& p = page.controls[i].place;
            // Each control is converted from dialog units by itself, so the plain layout must not
            // add or lose a pixel by moving along the row.
            EXPECT_EQ(plain.controls[i], DialogUnitsToPixels(p.x, p.y, p.cx, p.cy, bx, by));
        }
        for (std::size_t n = 0; n < page.controls.size(); ++n) {
            if (page.controls[n].kind != RibbonControlKind::Button) continue;
            const Rect& own = plain.controls[n];
            // The callback gives the full width a control needs, not the extra. Returning 0 for
            // all others means that they ask for nothing, so only button n causes growth.
            const RibbonPageGeometry g =
                LayOutRibbonPage(page, bx, by, [&](std::size_t i) { return i == n ? own.Width() + lack : 0; });
            // The column: the buttons overlapping it, transitively.
            int colLeft = own.left, colRight = own.right;
            // Repeats until a pass adds nothing, since a button seen early may overlap only after
            // a later one has stretched the range. Buttons at 0-20, 15-40 and 35-50 all join one
            // column from 0 to 50, though the first and the last do not touch. The range only
            // grows and the buttons are finite, so the loop ends.
            for (bool grew = true; grew;) {
                grew = false;
                for (std::size_t i = 0; i < page.controls.size(); ++i) {
                    const Rect& r = plain.controls[i];
                    // Passes over buttons that merely touch the range at an edge, and those
                    // already inside it. Without the second condition the column's own buttons
                    // would set grew on every pass and the loop would not end.
                    if (page.controls[i].kind != RibbonControlKind::Button || r.right <= colLeft ||
                        r.left >= colRight || (r.left >= colLeft && r.right <= colRight))
                        continue;
                    colLeft = std::min(colLeft, r.left);
                    colRight = std::max(colRight, r.right);
                    grew = true;
                }
            }
            // The page widens by the lack once, however many buttons the column holds.
            EXPECT_EQ(g.size.cx, plain.size.cx + lack) << page.className << " " << page.controls[n].id;
            for (std::size_t i = 0; i < page.controls.size(); ++i) {
                const Rect& before = plain.controls[i];
                const Rect& after = g.controls[i];
                const RibbonControlKind kind = page.controls[i].kind;
                const bool inColumn =
                    kind == RibbonControlKind::Button && before.left < colRight && before.right > colLeft;
                // A group box counts only if it encloses the entire column; boxes to its left or
                // right must not grow.
                const bool holdsColumn =
                    kind == RibbonControlKind::GroupBox && before.left <= colLeft && before.right >= colRight;
                // Controls that start at or beyond the column's right edge are shifted. All
                // others, the widened ones included, keep their left edge.
                const int dLeft = before.left >= colRight ? lack : 0;
                // The right edge moves in all three cases. A shifted control therefore keeps its
                // width, while a column button or the box around it becomes 10 pixels wider.
                const int dRight = inColumn || holdsColumn || before.left >= colRight ? lack : 0;
                EXPECT_EQ(after.left, before.left + dLeft) << page.className << " " << page.controls[i].id;
                EXPECT_EQ(after.right, before.right + dRight) << page.className << " " << page.controls[i].id;
                // Needs are about width alone, so top and bottom stay as they were.
                EXPECT_EQ(after.top, before.top);
                EXPECT_EQ(after.bottom, before.bottom);
            }
            // Counts one layout per button; the total of 150 shows that each had its turn.
            ++cases;
        }
    }
    EXPECT_EQ(cases, 150);
}

// A group title that lacks room widens its box alone, after the growth of
// its columns, and moves what follows.
TEST(RibbonPages, AGroupTitlesNeedWidensItsBox) {
    // The file page serves here because its first box holds a single column of two stacked
    // buttons, which makes the expected numbers easy to follow.
    const RibbonPageDef& page = *RibbonPage(SEMIDLG_TAB_FILE);
    const RibbonPageGeometry plain = LayOutRibbonPage(page, 7, 14, {});
    // 1200 "開く" holds the column of 1201 and 1202; 1203 is the separator after it.
    ASSERT_EQ(page.controls[0].id, 1200);
    ASSERT_EQ(page.controls[3].id, 1203);
    const RibbonPageGeometry g = LayOutRibbonPage(page, 7, 14, [&](std::size_t i) {
        // The box asks for 12 pixels more and one of its buttons for 5. The column's growth
        // already gives the box 5, so only 7 are added for the title: the total is 12, not 17.
        if (i == 0) return plain.controls[0].Width() + 12;
        if (i == 1) return plain.controls[1].Width() + 5;
        return 0;
    });
    EXPECT_EQ(g.controls[0].Width(), plain.controls[0].Width() + 12);
    EXPECT_EQ(g.controls[1].Width(), plain.controls[1].Width() + 5);
    // Button 1202 asked for nothing but shares the column of 1201, so it widens by the same 5. It
    // does not take part in the 7 added for the title.
    EXPECT_EQ(g.controls[2].Width(), plain.controls[2].Width() + 5);
    // What follows the box moves by the box's full growth, not just by that of the column.
    EXPECT_EQ(g.controls[3].left, plain.controls[3].left + 12);
    EXPECT_EQ(g.size.cx, plain.size.cx + 12);
}

// The width a caption needs: the clip margins of 4 pixels on both sides,
// the pressed look's shift and, beside the icon, the icon cell and its gap.
TEST(RibbonPages, ButtonWidthForACaption) {
    // Checks three functions against one another: the width for a caption, the room that width
    // leaves, and where the layout then puts the text.
    struct Case {
        Size icon;
        int caption;
        bool usable;
        double ratio;
        // True puts the caption beside the icon, so the icon's width counts; false puts it below,
        // and only the caption and the margins do.
        bool horizontal;
        int width;
    };
    // The 9 is 4 + 4 for the margins and 1 for the shift. The gap grows with the ratio and drops
    // its fraction: 3 at 1.0, still 3 at 1.25 (3.75) and 6 at 2.0. Without a usable icon the gap
    // goes but the cell's 16 stay, giving 97 instead of 100. An empty caption needs 0, which the
    // page layout takes as no need.
    const Case cases[] = {
        {{16, 15}, 72, true, 1.0, true, 16 + 3 + 72 + 9},   {{16, 15}, 72, true, 1.0, false, 72 + 9},
        {{20, 18}, 90, true, 1.25, true, 20 + 3 + 90 + 9},  {{16, 15}, 72, false, 1.0, true, 16 + 72 + 9},
        {{32, 30}, 144, true, 2.0, true, 32 + 6 + 144 + 9}, {{16, 15}, 0, true, 1.0, true, 0},
    };
    for (const Case& c : cases) {
        const int w = RibbonButtonWidthFor(c.icon, c.caption, c.usable, c.ratio, c.horizontal);
        EXPECT_EQ(w, c.width);
        if (c.caption > 0) {
            // The inverse must give back exactly the caption's width, so a button of the computed
            // width has no pixel too few and none to spare.
            EXPECT_EQ(RibbonCaptionRoom(w, c.icon, c.usable, c.ratio, c.horizontal), c.caption);
            // The layout puts the caption inside the clip, also one pixel further.
            for (bool centred : {false, true}) {
                const RibbonButtonLayout l =
                    LayOutRibbonButton({w, 26}, c.icon, {c.caption, 18}, c.usable, c.ratio, c.horizontal, centred);
                EXPECT_GE(l.text.x, 4);
                // In the first case the text starts at 4 + 16 + 3 = 23 and, shifted by 1, ends at
                // 23 + 1 + 72 = 96, which is just the limit of 100 - 4. One pixel less in the
                // width formula would cut the caption.
                EXPECT_LE(l.text.x + 1 + c.caption, w - 4);
            }
        }
    }
}

}  // namespace
}  // namespace lumivex
