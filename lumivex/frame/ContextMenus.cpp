/*
 * Builds the right-click menus as plain lists of entries. ContextMenuResource turns a tool mode
 * into a menu number, and ContextMenuEntries turns a menu number into a fresh list that the caller
 * owns. Menus such as 1163, 1105 and the eyedropper ones have no mode here and must be asked for
 * by number. Small helpers build the single entries and the shared blocks, above all the cursor
 * block, which appears either as a submenu or as a menu of its own.
 */
#include "lumivex/ContextMenus.h"

namespace lumivex {

namespace {

MenuEntry C(int id, const char* text) { return MenuEntry{MenuEntry::Kind::Command, id, text, {}, {}}; }
// Separators and popups carry id 0, so a command handler must not treat 0 as a command.
MenuEntry S() { return MenuEntry{MenuEntry::Kind::Separator, 0, {}, {}, {}}; }
MenuEntry P(const char* text, std::vector<MenuEntry> items) {
    return MenuEntry{MenuEntry::Kind::Popup, 0, text, {}, std::move(items)};
}

enum class CursorForm {
    Full,    // every tool mode with its separators
    Direct,  // menu 1126: without the separator after the ellipse
    Short,   // menus 1104, 1115, 1118: without drag and the picking modes
};

// The one source of the tool list, in menu order. Full gives 26 entries, Direct 25 because one
// separator is missing, and Short 19 because it also lacks the drag tool and the block of four
// picking modes with its separator.
std::vector<MenuEntry> CursorItems(CursorForm form) {
    const bool full = form == CursorForm::Full;
    const bool shortForm = form == CursorForm::Short;
    std::vector<MenuEntry> items{C(23036, "矩形選択"), C(23035, "楕円選択")};
    if (full) items.push_back(S());
    if (!shortForm) items.push_back(C(23093, "ドラッグ"));
    items.push_back(C(22949, "ズーム"));
    items.push_back(S());
    items.push_back(C(22952, "基準点指定"));
    items.push_back(C(22951, "PSF指定"));
    if (!shortForm) {
        items.push_back(S());
        items.push_back(C(23080, "バックグラウンド指定"));
        items.push_back(C(23092, "除去色取得"));
        items.push_back(C(23102, "恒星指定"));
        items.push_back(C(23105, "スカイ指定"));
    }
    // The elements of a braced list are const, so each is copied into e first and the copy is then
    // moved into the vector.
    for (MenuEntry e : {S(), C(22970, "文字"), C(22971, "線"), C(22972, "丸"), C(22973, "四角"), C(22960, "ペン"), S(),
                        C(22968, "ピクセル情報"), C(22961, "計測"), C(23000, "光度測定"), S(), C(22962, "2Dグラフ"),
                        C(22963, "3Dグラフ")})
        items.push_back(std::move(e));
    return items;
}

MenuEntry CursorPopup(CursorForm form) { return P("カーソル", CursorItems(form)); }

// The index is the mark number less one and is added to the first command id of the menu, so the
// order here has to follow the ids.
const char* const kMarkTexts[] = {"ヒストグラム・マーク1に設定", "ヒストグラム・マーク2に設定",
                                  "ヒストグラム・マーク3に設定", "ヒストグラム・マーク4に設定",
                                  "ヒストグラム・マーク5に設定"};

// The eyedropper menus of the processing dialogs: their own commands, the
// histogram marks with their clearing where the dialog has marks, then the
// sample sizes.
std::vector<MenuEntry> EyedropperMenu(std::vector<MenuEntry> items, bool marks) {
    // The separator is added here, so the list passed in should end with a command; a trailing
    // separator would be doubled.
    items.push_back(S());
    if (marks) {
        // Marks 1 to 5 become commands 22850 to 22854, directly followed by 22855 for clearing
        // them.
        for (int i = 0; i < 5; ++i) items.push_back(C(22850 + i, kMarkTexts[i]));
        items.push_back(S());
        items.push_back(C(22855, "ヒストグラム・マークのクリア"));
        items.push_back(S());
    }
    for (MenuEntry e : {C(22890, "1x1 ピクセル"), C(22891, "3x3 ピクセル"), C(22892, "5x5 ピクセル")})
        items.push_back(std::move(e));
    return items;
}

// Adds the cursor submenu as the last entry and puts no separator before it. A caller that wants a
// line there ends its own list with S(); menu 1124 does not, so its submenu follows the colour
// command directly.
std::vector<MenuEntry> WithCursor(std::vector<MenuEntry> items, CursorForm form = CursorForm::Full) {
    items.push_back(CursorPopup(form));
    return items;
}

}  // namespace

// Modes without a case, such as 17 and 20, give 0, for which ContextMenuEntries returns an empty
// list. CursorModeMenu answers differently for modes 2, 14 and 17, so the two functions can't
// replace each other.
int ContextMenuResource(int mode) noexcept {
    switch (mode) {
        case 0:
        case 1: return 1120;
        case 2: return 1125;
        case 3: return 1168;
        case 4: return 1123;
        case 5: return 1124;
        case 6:
        case 7: return 1118;
        case 8:
        case 9:
        case 16: return 1126;
        case 10: return 1121;
        case 11: return 1167;
        case 12: return 1169;
        case 13: return 1170;
        case 14:
        case 15: return 1104;
        case 18: return 1115;
        case 19: return 1122;
        default: return 0;
    }
}

// The list is built anew on each call, so a caller may change, grey out or extend its copy without
// touching later menus. An unknown number gives an empty list and no error.
std::vector<MenuEntry> ContextMenuEntries(int resource) {
    switch (resource) {
        case 1120: return WithCursor(MainMenuTable());
        case 1163:
            // A right click inside the finished selection of the selection
            // tools.
            return WithCursor({C(57634, "コピー"), C(22999, "切り抜き"), S(), C(22839, "すべて選択(&A)"),
                               C(22840, "選択解除(&D)"), C(23037, "選択範囲設定(&S)..."), C(23042, "境界線表示(&H)"),
                               S(), C(23038, "選択設定をコピー(&C)"), C(23039, "選択設定を貼り付け(&V)"), S(),
                               C(23040, "選択範囲をぼかす(&B)..."), C(23041, "選択範囲を反転(&R)"), S()});
        case 1125:
            // The zoom tool's own commands: the view's zoom steps.
            return WithCursor({C(22772, "拡大"), C(22773, "縮小"), C(22938, "100%"), S()});
        case 1168:
            return WithCursor({C(23094, "左上隅(&L)"), C(23095, "右上隅(&R)"), C(23009, "中央(&C)"),
                               C(23096, "左下隅(&T)"), C(23097, "右下隅(&I)"), S()});
        case 1123: return WithCursor({C(22826, "前景色の設定"), S()});
        case 1124: return WithCursor({C(22826, "前景色の設定")});
        case 1118: return WithCursor({C(22921, "塗りつぶし"), C(22826, "前景色の設定"), S()}, CursorForm::Short);
        // Here the cursor entries are the menu itself and not a submenu, so the tools are reached
        // one level earlier.
        case 1126: return CursorItems(CursorForm::Direct);
        case 1121:
            return WithCursor({C(22953, "クリア"), C(22944, "表示色の設定"), S(), C(22954, "基準点設定(&E)..."), S()});
        case 1167: return WithCursor({C(23081, "クリア"), C(23082, "表示色の設定"), S()});
        case 1169: return WithCursor({C(23103, "クリア"), C(23104, "表示色の設定"), S()});
        case 1170: return WithCursor({C(23106, "クリア"), C(23107, "表示色の設定"), S()});
        case 1122:
            return WithCursor({C(22950, "すべてクリア"), C(22937, "1個クリア"), S(), C(22945, "表示色の設定"), S()});
        case 1115:
            return WithCursor({C(22916, "前景色"), C(22917, "背景色"), C(22918, "平均値"), C(22919, "中央値"), S(),
                               C(22920, "設定..."), S()},
                              CursorForm::Short);
        // Assembled by hand because a separator follows the cursor submenu, while WithCursor would
        // leave the submenu last. The mark captions repeat kMarkTexts, so a change of wording has
        // to be made in both places.
        case 1104: {
            std::vector<MenuEntry> items{C(23021, "レベル最小値に設定"), C(23022, "レベル最大値に設定"), S()};
            const char* marks[] = {"ヒストグラム・マーク1に設定", "ヒストグラム・マーク2に設定",
                                   "ヒストグラム・マーク3に設定", "ヒストグラム・マーク4に設定",
                                   "ヒストグラム・マーク5に設定"};
            for (int i = 0; i < 5; ++i) items.push_back(C(22850 + i, marks[i]));
            for (MenuEntry e : {S(), C(22855, "ヒストグラム・マークのクリア"), S(), C(22924, "前景色に設定"),
                                C(22925, "背景色に設定"), S(), C(22890, "1x1 ピクセル"), C(22891, "3x3 ピクセル"),
                                C(22892, "5x5 ピクセル"), S(), C(22996, "設定..."), S(), C(23008, "すべて閉じる"), S(),
                                CursorPopup(CursorForm::Short), S()})
                items.push_back(std::move(e));
            return items;
        }
        case 1105: {
            // The pixel-information window's own menu: the picks follow the
            // value mode.
            std::vector<MenuEntry> items{C(23021, "レベル最小値に設定"), C(23022, "レベル最大値に設定"), S()};
            // Marks 1 to 5 are commands 22901 to 22905 in this menu, not the 22850 range of the
            // other menus with marks, and there is no clearing command.
            for (int i = 0; i < 5; ++i) items.push_back(C(22901 + i, kMarkTexts[i]));
            for (MenuEntry e : {S(), C(22926, "前景色に設定"), C(22927, "背景色に設定")}) items.push_back(std::move(e));
            return items;
        }
        case 1164: return EyedropperMenu({C(23021, "レベル最小値に設定"), C(23022, "レベル最大値に設定")}, true);
        // Command 23022 has another caption here than in 1164, and a third one in 1173. The id
        // alone doesn't tell which text the user chose.
        case 1165: return EyedropperMenu({C(23022, "バックグラウンド最大値に設定")}, true);
        case 1166: return EyedropperMenu({C(23023, "ハンドルに設定")}, false);
        case 1171: return EyedropperMenu({C(23022, "レベル最大値に設定")}, true);
        // Without marks the list goes from the dialog's own commands straight to the sample sizes:
        // four commands and one separator from here, one separator and three sizes from the
        // helper.
        case 1173:
            return EyedropperMenu({C(24014, "ストレッチポイントに設定"), S(), C(23021, "シャドウ復元に設定"),
                                   C(23022, "ハイライト復元に設定")},
                                  false);
        case 1175: return EyedropperMenu({C(24033, "色相に設定")}, false);
        default: return {};
    }
}

}  // namespace lumivex
