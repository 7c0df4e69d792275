/*
 * Holds the cursor modes as one table and answers questions about them by lookup. A mode row ties
 * together the command that selects the mode, its window messages, its status text and its cursor
 * picture, the last two as ids into further tables. Lookups return pointers into static tables,
 * which stay valid until the program ends, or nullptr when nothing fits. Beside the tables stand
 * the rules for when a mode command is enabled, which context menu a mode has and which message
 * restores it.
 */
#include "lumivex/CursorModes.h"

#include <string_view>

namespace lumivex {

namespace {

struct StatusString {
    int id;
    const char* text;
};

// Searched by id, so the order is free. Text 1688 contains a line break with a second part behind
// it, and CursorStatusText returns both parts; a caller that shows one line has to split them.
const StatusString kStatus[] = {
    {1634, "処理対象の範囲を矩形で指定します"},
    {1629, "処理対象の範囲を楕円で指定します"},
    {1324, "左クリックした位置を中心に画像を拡大表示、右クリックで縮小表示します。"},
    {1681, "画像をドラッグして表示範囲を変更します。"},
    {1325, "クリックした位置に、前景色で指定した色で文字を描きます。"},
    {1326, "ドラッグした位置に、前景色で指定した色で線を描画します。"},
    {1342, "ドラッグした範囲に円を描画します（右クリックメニューで塗りつぶし選択）。"},
    {1343, "ドラッグした範囲に四角を描画します（右クリックメニューで塗りつぶし選択）。"},
    {1313, "ドラッグした線上を2Dグラフ化します。"},
    {1300, "ドラッグした範囲を3Dグラフ化します。"},
    {1327, "合成時の位置合わせの基準点を指定します（シフトキーで第２基準点）。"},
    {1337, "オートストレッチのバックグラウンド範囲を指定します。"},
    {1683, "FWHM を測定する恒星の位置を指定します。"},
    {1684, "スカイの範囲を指定します。"},
    {1682, "青ハロ・偽色を除去するピクセル値を取得します。"},
    {1336, "クリックまたはドラッグした範囲のピクセル情報を取得します（シフトキーで複数表示）。"},
    {1340, "ドラッグした線の角距離と位置角を計測します。"},
    {1341, "クリックして天体の光度を測定します。"},
    {1338, "クリックした点に点を描画します（右クリックメニューで色の指定）。"},
    {1339, "PSF半径を測定する星を指定します（右クリックメニューでクリア）。"},
    {1688, "コロナ処理の中心を指定します。\nコロナ処理：中心指定"},
    {1323, "コピーまたは切り抜く範囲を指定します。"},
};

}  // namespace

// Rows must stand in mode order without gaps, because CursorModeOf uses the mode as an index. The
// fourth column is an id in kStatus and the fifth an id in CursorPictures, so a new row needs both
// entries to exist.
const std::vector<CursorModeInfo>& CursorModeTable() {
    static const std::vector<CursorModeInfo> table{
        {0, 23036, "矩形選択", 1634, 1050, 1188, 0, "CursorSelection"},
        {1, 23035, "楕円選択", 1629, 1050, 1217, 0, "CursorSelection"},
        {2, 22949, "ズーム", 1324, 1064, 1221, 0, "CursorZoom"},
        {3, 23093, "ドラッグ", 1681, 1067, 1222, 0, "CursorHand"},
        {4, 22970, "文字", 1325, 1063, 1223, 0, "CursorText"},
        {5, 22971, "線", 1326, 1055, 1224, 0, "CursorLine"},
        {6, 22972, "丸", 1342, 1052, 1225, 0, "CursorEllipse"},
        {7, 22973, "四角", 1343, 1061, 1226, 0, "CursorRectangle"},
        {8, 22962, "2Dグラフ", 1313, 1053, 1227, 0, "CursorGraph2D"},
        {9, 22963, "3Dグラフ", 1300, 1054, 1228, 0, "CursorGraph3D"},
        {10, 22952, "基準点指定", 1327, 1059, 1229, 0, "CursorPosition"},
        {11, 23080, "バックグラウンド指定", 1337, 1068, 1230, 1195, "CursorBkg"},
        {12, 23102, "恒星指定", 1683, 1060, 1231, 1186, "CursorStar"},
        {13, 23105, "スカイ指定", 1684, 1070, 1232, 1187, "CursorSky"},
        {14, 23092, "除去色取得", 1682, 1069, 1233, 1196, "CursorPickup"},
        {15, 22968, "ピクセル情報", 1336, 1062, 1234, 0, "CursorPixelInfo"},
        {16, 22961, "計測", 1340, 1056, 1235, 0, "CursorMeasure"},
        {17, 23000, "光度測定", 1341, 1058, 1236, 0, "CursorPhotometry"},
        {18, 22960, "ペン", 1338, 1057, 1237, 0, "CursorPen"},
        {19, 22951, "PSF指定", 1339, 1060, 1238, 0, "CursorPSF"},
        {20, 0, "", 1688, 1071, 1239, 1207, "CursorCenter"},
    };
    return table;
}

const CursorModeInfo* CursorModeOf(int mode) noexcept {
    // The limits come from the two constants and not from the table size, so they must be changed
    // together with the rows.
    if (mode < kCursorModeFirst || mode > kCursorModeLast) return nullptr;
    return &CursorModeTable()[static_cast<std::size_t>(mode)];
}

const CursorModeInfo* CursorModeOfCommand(int command) noexcept {
    // Mode 20 has no command and stores 0; without this test, command 0 would find that row.
    if (command == 0) return nullptr;
    for (const CursorModeInfo& m : CursorModeTable())
        if (m.command == command) return &m;
    return nullptr;
}

const CursorModeInfo* CursorModeOfMessage(std::uint32_t message) noexcept {
    // Rows without a second message store 0 there, so message 0 would otherwise match mode 0. With
    // two messages either one works: 1230 and 1195 both give mode 11.
    if (message == 0) return nullptr;
    for (const CursorModeInfo& m : CursorModeTable())
        if (m.message == message || m.altMessage == message) return &m;
    return nullptr;
}

std::string CursorStatusText(int id) {
    for (const StatusString& s : kStatus)
        if (s.id == id) return s.text;
    return {};
}

// The ids have a gap between 1064 and 1067, so a picture has to be found by id and not by offset.
// Modes may share a picture: 0 and 1 use 1050, 12 and 19 use 1060.
const std::vector<CursorPictureInfo>& CursorPictures() {
    static const std::vector<CursorPictureInfo> pictures{
        {1050, "arrow", 1, 1},
        {1051, "cross-hair", 8, 8},
        {1052, "pencil with a circle", 1, 14},
        {1053, "arrow with a small line chart", 0, 0},
        {1054, "arrow with a small surface plot", 0, 0},
        {1055, "pencil", 1, 14},
        {1056, "arrow with a measuring bar", 0, 0},
        {1057, "pen nib", 5, 15},
        {1058, "circle with ticks", 10, 10},
        {1059, "arrow with a cross-hair", 0, 1},
        {1060, "arrow with a cross-hair and a box", 0, 1},
        {1061, "pencil with a rectangle", 1, 14},
        {1062, "eyedropper", 6, 22},
        {1063, "letter A with a small cross", 2, 2},
        {1064, "magnifier", 0, 0},
        {1067, "open hand", 0, 0},
        {1068, "eyedropper with a rectangle", 6, 22},
        {1069, "eyedropper", 6, 22},
        {1070, "eyedropper with a circle", 6, 22},
        {1071, "cross-hair", 8, 8},
    };
    return pictures;
}

const CursorPictureInfo* CursorPictureOf(int id) noexcept {
    for (const CursorPictureInfo& c : CursorPictures())
        if (c.id == id) return &c;
    return nullptr;
}

// Decides whether a mode can be chosen in the given state. A command that belongs to no mode is
// disabled.
bool IsCursorModeCommandEnabled(int command, const CursorModeState& s) {
    const CursorModeInfo* m = CursorModeOfCommand(command);
    if (m == nullptr) return false;
    const bool quiet = !s.recording && !s.previewing && !s.running;
    const auto titled = [&s](std::string_view start) {
        // Compares the start of the title only, so further text behind it does not matter. A
        // shorter title is clipped by substr and simply compares unequal.
        return s.previewDialog && std::string_view(s.previewDialogTitle).substr(0, start.size()) == start;
    };
    switch (m->mode) {
        case 0:
        // Selecting stays possible while recording, unlike the modes that need the quiet state.
        case 1: return !s.previewing && !s.running;
        // Zooming stays possible while previewing, but not while recording or running.
        case 2: return !s.recording && !s.running;
        // Needs a scroll bar in addition to the quiet state.
        case 3: return quiet && s.scrollBar;
        case 14: return quiet && titled("青ハロ・偽色除去");
        // These two modes are tied to one open dialog, as mode 14 is to another; without it they
        // stay disabled even when all is quiet.
        case 12:
        case 13: return quiet && titled("コンポジット：バッチ");
        default: return quiet;
    }
}

int CursorModeMenu(int mode, int eyedropperMenu) noexcept {
    switch (mode) {
        case 0:
        case 1: return 1120;
        case 3: return 1168;
        case 4: return 1123;
        case 5: return 1124;
        case 6:
        case 7: return 1118;
        case 8:
        case 9:
        case 16:
        case 17: return 1126;
        case 10: return 1121;
        case 11: return 1167;
        case 12: return 1169;
        case 13: return 1170;
        // A nonzero eyedropperMenu replaces the default menu, and only for this mode.
        case 15: return eyedropperMenu != 0 ? eyedropperMenu : 1104;
        case 18: return 1115;
        case 19: return 1122;
        default: return 0;
    }
}

std::uint32_t CursorModeRestoreMessage(int mode) noexcept {
    if (mode == 0) return 1188;
    if (mode == 1) return 1217;
    if (mode < kCursorModeFirst || mode > kCursorModeLast) return 0;
    // Repeats the message column of the table from mode 2 on: mode 2 gives 1221 and mode 20 gives
    // 1239. Modes 0 and 1 don't fit the sum and are handled above. A changed message in the table
    // must be changed here too.
    return static_cast<std::uint32_t>(1219 + mode);
}

}  // namespace lumivex
