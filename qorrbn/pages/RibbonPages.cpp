// The page tables. Each row is one control of a page's template, in
// template order; the close button ends every page.
#include "qorrbn/RibbonPages.h"

#include <algorithm>
#include <array>

namespace lumivex {
namespace {

// clang-format off
// CDlgGMain
const RibbonControlDef kGMain[] = {
    {1100, RibbonControlKind::GroupBox, "パネル", {2, 1, 54, 42}, -1, RibbonLook::None, 0, 0, "", "", "", "", {'-', 0, 0}},
    {1101, RibbonControlKind::Button, "コンポジット", {5, 10, 48, 15}, 0, RibbonLook::Small, 1, 23402, "ID_PANEL_RAWDEV", "コンポジットパネル(&F)...", "", "", {'N', 0, 0}},
    {1102, RibbonControlKind::Button, "画像調整", {5, 26, 48, 15}, 1, RibbonLook::Small, 1, 23403, "ID_PANEL_PROC", "画像調整パネル(&G)...", "", "", {'R', 0, 0}},
    {1103, RibbonControlKind::Separator, "", {57, 10, 1, 31}, -1, RibbonLook::None, 0, 0, "", "", "", "", {'-', 0, 0}},
    {1104, RibbonControlKind::GroupBox, "ファイル", {59, 1, 86, 42}, -1, RibbonLook::None, 0, 0, "", "", "", "", {'-', 0, 0}},
    {1105, RibbonControlKind::Button, "開く", {62, 10, 27, 31}, 2, RibbonLook::Large, 1, 57601, "ID_FILE_OPEN", "開く(&O)...", "Ctrl+O", "", {'N', 0, 0}},
    {1106, RibbonControlKind::Button, "上書き保存", {91, 10, 51, 15}, 3, RibbonLook::Small, 1, 57603, "ID_FILE_SAVE", "上書き保存(&S)", "Ctrl+S", "", {'R', kRibbonOverwrite, 0}},
    {1107, RibbonControlKind::Button, "別名保存", {91, 26, 51, 15}, 4, RibbonLook::Small, 1, 57604, "ID_FILE_SAVE_AS", "名前を付けて保存(&A)...", "Ctrl+Shift+S", "", {'R', 0, 0}},
    {1108, RibbonControlKind::Separator, "", {146, 10, 1, 31}, -1, RibbonLook::None, 0, 0, "", "", "", "", {'-', 0, 0}},
    {1109, RibbonControlKind::GroupBox, "編集", {148, 1, 38, 42}, -1, RibbonLook::None, 0, 0, "", "", "", "", {'-', 0, 0}},
    {1110, RibbonControlKind::Button, "元に戻す", {151, 10, 32, 31}, 5, RibbonLook::Large, 1, 57643, "ID_EDIT_UNDO", "元に戻す(&U)", "Ctrl+Z", "", {'R', kRibbonUndo, 0}},
    {1111, RibbonControlKind::Separator, "", {187, 10, 1, 31}, -1, RibbonLook::None, 0, 0, "", "", "", "", {'-', 0, 0}},
    {1112, RibbonControlKind::GroupBox, "画像", {189, 1, 94, 42}, -1, RibbonLook::None, 0, 0, "", "", "", "", {'-', 0, 0}},
    {1113, RibbonControlKind::Button, "新規作成", {192, 10, 46, 15}, 6, RibbonLook::Small, 1, 57600, "ID_FILE_NEW", "新規作成(&N)...", "Ctrl+N", "", {'N', 0, 0}},
    {1114, RibbonControlKind::Button, "複製", {192, 26, 46, 15}, 7, RibbonLook::Small, 1, 22827, "ID_DUPLICATE", "複製(&D)...", "Ctrl+Alt+D", "", {'R', 0, 0}},
    {1115, RibbonControlKind::Button, "画像情報", {240, 10, 41, 31}, 8, RibbonLook::Large, 1, 22821, "ID_INFORMATION", "画像情報(&T)...", "Ctrl+T", "", {'R', 0, 0}},
    {1116, RibbonControlKind::Separator, "", {284, 10, 1, 31}, -1, RibbonLook::None, 0, 0, "", "", "", "", {'-', 0, 0}},
    {1117, RibbonControlKind::GroupBox, "カーソル", {286, 1, 44, 42}, -1, RibbonLook::None, 0, 0, "", "", "", "", {'-', 0, 0}},
    {1118, RibbonControlKind::Button, "移動", {289, 10, 38, 15}, 9, RibbonLook::Small, 1, 23093, "", "", "", "ドラッグツール", {'R', 0, 0}},
    {1119, RibbonControlKind::Button, "ピクセル", {289, 25, 38, 15}, 10, RibbonLook::Small, 1, 22968, "", "", "", "ピクセル情報", {'R', 0, 0}},
    {1120, RibbonControlKind::Separator, "", {331, 10, 1, 31}, -1, RibbonLook::None, 0, 0, "", "", "", "", {'-', 0, 0}},
    {1121, RibbonControlKind::GroupBox, "レベル", {333, 1, 33, 42}, -1, RibbonLook::None, 0, 0, "", "", "", "", {'-', 0, 0}},
    {1122, RibbonControlKind::Button, "調整", {336, 10, 27, 31}, 11, RibbonLook::Large, 1, 22771, "ID_IMG_LVL", "レベル調整(&L)...", "Ctrl+L", "", {'R', 0, 0}},
    {1123, RibbonControlKind::Separator, "", {367, 10, 1, 31}, -1, RibbonLook::None, 0, 0, "", "", "", "", {'-', 0, 0}},
    {1124, RibbonControlKind::GroupBox, "トーンカーブ", {369, 1, 101, 42}, -1, RibbonLook::None, 0, 0, "", "", "", "", {'-', 0, 0}},
    {1125, RibbonControlKind::Button, "ピンポイント", {372, 10, 38, 31}, 12, RibbonLook::Large, 1, 23099, "ID_PINPOINT_TONE_CURVE", "ピンポイント・トーンカーブ調整(&R)...", "", "", {'R', 0, 0}},
    {1126, RibbonControlKind::Button, "調整", {412, 10, 56, 15}, 13, RibbonLook::Small, 1, 22808, "ID_TONE_CURVE", "トーンカーブ調整(&V)...", "Ctrl+M", "", {'R', 0, 0}},
    {1127, RibbonControlKind::Button, "デジタル現像", {412, 26, 55, 15}, 14, RibbonLook::Small, 1, 22777, "ID_DIGITALDVLP", "デジタル現像/色彩強調/ガンマ調整(&D)...", "", "", {'R', 0, 0}},
    {1128, RibbonControlKind::Separator, "", {471, 10, 1, 31}, -1, RibbonLook::None, 0, 0, "", "", "", "", {'-', 0, 0}},
    {1129, RibbonControlKind::GroupBox, "カラー", {473, 1, 109, 42}, -1, RibbonLook::None, 0, 0, "", "", "", "", {'-', 0, 0}},
    {1130, RibbonControlKind::Button, "オートストレッチ", {476, 10, 59, 15}, 15, RibbonLook::Small, 1, 23079, "ID_AUTOSTRETCH", "オートストレッチ(&U)...", "", "", {'R', 0, 0}},
    {1131, RibbonControlKind::Button, "マトリクス色彩", {476, 26, 59, 15}, 16, RibbonLook::Small, 1, 23027, "ID_MTX_COLOR", "マトリクス色彩補正(&M)...", "", "", {'R', 0, 0}},
    {1132, RibbonControlKind::Button, "Lab色彩", {537, 10, 42, 16}, 17, RibbonLook::Small, 1, 22843, "ID_LAB_CLR_ENHNC", "Lab色彩調整(&N)...", "", "", {'R', 0, 0}},
    {1133, RibbonControlKind::Button, "Lab色相", {537, 26, 42, 15}, 18, RibbonLook::Small, 1, 23313, "ID_HUE_ADJUST", "色相補正(&K)...", "", "", {'R', 0, 0}},
    {1134, RibbonControlKind::Separator, "", {583, 10, 1, 31}, -1, RibbonLook::None, 0, 0, "", "", "", "", {'-', 0, 0}},
    {1135, RibbonControlKind::GroupBox, "シャープネス", {585, 1, 61, 42}, -1, RibbonLook::None, 0, 0, "", "", "", "", {'-', 0, 0}},
    {1136, RibbonControlKind::Button, "スマート調整", {588, 10, 55, 15}, 19, RibbonLook::Small, 1, 23311, "ID_SMART_MBUSM", "スマートマルチバンド・シャープ(&D)...", "", "", {'R', 0, 0}},
    {1137, RibbonControlKind::Button, "スターシャープ", {588, 26, 55, 15}, 20, RibbonLook::Small, 1, 22990, "ID_STAR_SHARP", "スターシャープ(&T)...", "", "", {'R', 0, 0}},
    {1138, RibbonControlKind::Separator, "", {647, 10, 1, 31}, -1, RibbonLook::None, 0, 0, "", "", "", "", {'-', 0, 0}},
    {1139, RibbonControlKind::GroupBox, "ノイズ低減", {649, 1, 57, 42}, -1, RibbonLook::None, 0, 0, "", "", "", "", {'-', 0, 0}},
    {1140, RibbonControlKind::Button, "一般", {652, 10, 51, 15}, 21, RibbonLook::Small, 1, 23305, "ID_COLORNOISECUT", "ノイズ低減(&R)...", "", "", {'R', 0, 0}},
    {1141, RibbonControlKind::Button, "輝度/カラー", {652, 26, 51, 15}, 22, RibbonLook::Small, 1, 23100, "", "輝度/カラーノイズ低減(&K)...", "", "", {'R', 0, 0}},
    {1142, RibbonControlKind::Separator, "", {707, 10, 1, 31}, -1, RibbonLook::None, 0, 0, "", "", "", "", {'-', 0, 0}},
    {1143, RibbonControlKind::GroupBox, "フラット", {709, 1, 58, 42}, -1, RibbonLook::None, 0, 0, "", "", "", "", {'-', 0, 0}},
    {1144, RibbonControlKind::Button, "周辺減光", {712, 10, 52, 15}, 23, RibbonLook::Small, 1, 22869, "ID_FLAT", "周辺減光/カブリ補正(&F)...", "", "", {'R', 0, 0}},
    {1145, RibbonControlKind::Button, "セルフフラット", {712, 26, 52, 15}, 24, RibbonLook::Small, 1, 24010, "ID_SELF_FLAT", "セルフフラット補正(&S)...", "", "", {'R', 0, 0}},
    {1000, RibbonControlKind::CloseButton, "", {770, 2, 15, 16}, -1, RibbonLook::None, 0, 0, "", "", "", "", {'-', 0, 0}},
};

// CDlgGFile
const RibbonControlDef kGFile[] = {
    {1200, RibbonControlKind::GroupBox, "開く", {2, 1, 46, 42}, -1, RibbonLook::None, 0, 0, "", "", "", "", {'-', 0, 0}},
    {1201, RibbonControlKind::Button, "画像", {5, 10, 40, 15}, 0, RibbonLook::SmallCentred, 1, 57601, "ID_FILE_OPEN", "開く(&O)...", "Ctrl+O", "", {'N', 0, 0}},
    {1202, RibbonControlKind::Button, "動画", {5, 26, 40, 15}, 1, RibbonLook::SmallCentred, 1, 23019, "ID_MOVIE_OPEN", "動画を開く(&M)...", "", "", {'N', 0, 0}},
    {1203, RibbonControlKind::Separator, "", {49, 10, 1, 31}, -1, RibbonLook::None, 0, 0, "", "", "", "", {'-', 0, 0}},
    {1204, RibbonControlKind::GroupBox, "保存", {51, 1, 46, 42}, -1, RibbonLook::None, 0, 0, "", "", "", "", {'-', 0, 0}},
    {1205, RibbonControlKind::Button, "上書き", {54, 10, 40, 15}, 2, RibbonLook::Small, 1, 57603, "ID_FILE_SAVE", "上書き保存(&S)", "Ctrl+S", "", {'R', kRibbonOverwrite, 0}},
    {1206, RibbonControlKind::Button, "別名", {54, 26, 39, 15}, 3, RibbonLook::Small, 1, 57604, "ID_FILE_SAVE_AS", "名前を付けて保存(&A)...", "Ctrl+Shift+S", "", {'R', 0, 0}},
    {1207, RibbonControlKind::Separator, "", {98, 10, 1, 31}, -1, RibbonLook::None, 0, 0, "", "", "", "", {'-', 0, 0}},
    {1208, RibbonControlKind::GroupBox, "操作", {100, 1, 98, 42}, -1, RibbonLook::None, 0, 0, "", "", "", "", {'-', 0, 0}},
    {1209, RibbonControlKind::Button, "閉じる", {103, 10, 40, 31}, 4, RibbonLook::Large, 0, 57602, "ID_FILE_CLOSE", "閉じる(&C)", "Ctrl+W", "", {'R', 0, 0}},
    {1210, RibbonControlKind::Button, "すべて閉じる", {145, 10, 50, 31}, 5, RibbonLook::Large, 0, 23017, "ID_FILE_ALL_CLOSE", "すべて閉じる(&L)", "Ctrl+Shift+W", "", {'R', 0, 0}},
    {1211, RibbonControlKind::Separator, "", {199, 10, 1, 31}, -1, RibbonLook::None, 0, 0, "", "", "", "", {'-', 0, 0}},
    {1212, RibbonControlKind::GroupBox, "印刷", {201, 1, 142, 42}, -1, RibbonLook::None, 0, 0, "", "", "", "", {'-', 0, 0}},
    {1213, RibbonControlKind::Button, "印刷", {204, 10, 40, 31}, 6, RibbonLook::Large, 0, 57607, "ID_FILE_PRINT", "印刷(&P)...", "Ctrl+P", "", {'R', 0, 0}},
    {1214, RibbonControlKind::Button, "プレビュー", {246, 10, 40, 31}, 7, RibbonLook::Large, 0, 57609, "ID_FILE_PRINT_PREVIEW", "印刷プレビュー(&V)", "", "", {'R', 0, 0}},
    {1215, RibbonControlKind::Button, "印刷設定", {288, 10, 52, 15}, 8, RibbonLook::Small, 1, 57606, "ID_FILE_PRINT_SETUP", "印刷設定(&R)...", "", "", {'R', 0, 0}},
    {1216, RibbonControlKind::Button, "プリンタ設定", {288, 26, 52, 15}, 9, RibbonLook::Small, 1, 22993, "ID_FILE_PRINTER_SETUP", "プリンタ設定(&U)...", "", "", {'N', 0, 0}},
    {1000, RibbonControlKind::CloseButton, "", {346, 2, 15, 16}, -1, RibbonLook::None, 0, 0, "", "", "", "", {'-', 0, 0}},
};

// CDlgGSelect
const RibbonControlDef kGSelect[] = {
    {1300, RibbonControlKind::GroupBox, "選択", {2, 1, 150, 43}, -1, RibbonLook::None, 0, 0, "", "", "", "", {'-', 0, 0}},
    {1301, RibbonControlKind::Button, "すべて選択", {5, 10, 50, 15}, 0, RibbonLook::Small, 1, 22839, "ID_SELECT_ALL", "すべて選択(&A)", "Ctrl+A", "", {'S', 0, 0}},
    {1302, RibbonControlKind::Button, "選択解除", {5, 26, 50, 15}, 1, RibbonLook::Small, 1, 22840, "ID_SELECT_CANCEL", "選択解除(&D)", "Ctrl+D", "", {'S', kRibbonSelection, 0}},
    {1303, RibbonControlKind::Button, "反転", {57, 10, 50, 15}, 2, RibbonLook::Small, 1, 23041, "ID_SELECT_REVERSE", "選択範囲を反転(&R)", "", "", {'S', kRibbonSelection, 0}},
    {1304, RibbonControlKind::Button, "境界線", {57, 26, 50, 15}, 3, RibbonLook::Small, 1, 23042, "ID_SELECT_BORDER", "境界線表示(&H)", "", "", {'S', kRibbonSelection, 0}},
    {1305, RibbonControlKind::Button, "範囲設定", {109, 10, 40, 31}, 4, RibbonLook::Large, 1, 23037, "ID_SELECT_SET", "選択範囲設定(&S)...", "", "", {'S', 0, 0}},
    {1306, RibbonControlKind::Separator, "", {153, 10, 1, 31}, -1, RibbonLook::None, 0, 0, "", "", "", "", {'-', 0, 0}},
    {1307, RibbonControlKind::GroupBox, "編集", {155, 1, 140, 42}, -1, RibbonLook::None, 0, 0, "", "", "", "", {'-', 0, 0}},
    {1308, RibbonControlKind::Button, "元に戻す", {158, 10, 40, 31}, 5, RibbonLook::Large, 1, 57643, "ID_EDIT_UNDO", "元に戻す(&U)", "Ctrl+Z", "", {'R', kRibbonUndo, 0}},
    {1309, RibbonControlKind::Button, "切り抜き", {200, 10, 40, 31}, 6, RibbonLook::Large, 1, 22999, "ID_EDIT_CROP", "切り抜き(&R)", "", "", {'R', kRibbonSelection, kRibbonSelectionWhole}},
    {1310, RibbonControlKind::Button, "コピー", {242, 10, 50, 15}, 7, RibbonLook::Small, 1, 57634, "ID_EDIT_COPY", "コピー(&C)", "Ctrl+C", "", {'R', kRibbonSelection, 0}},
    {1311, RibbonControlKind::Button, "貼り付け", {242, 26, 50, 15}, 8, RibbonLook::Small, 1, 57637, "ID_EDIT_PASTE", "新規貼り付け(&P)", "Ctrl+V", "", {'R', kRibbonClipboardImage, 0}},
    {1312, RibbonControlKind::Separator, "", {296, 10, 1, 31}, -1, RibbonLook::None, 0, 0, "", "", "", "", {'-', 0, 0}},
    {1313, RibbonControlKind::GroupBox, "マスク", {298, 1, 129, 41}, -1, RibbonLook::None, 0, 0, "", "", "", "", {'-', 0, 0}},
    {1314, RibbonControlKind::Button, "作成", {300, 10, 40, 31}, 9, RibbonLook::Large, 1, 23087, "ID_IMAGE_MASK_MAKE", "選択マスク作成(&K)...", "", "", {'R', 0, 0}},
    {1315, RibbonControlKind::Button, "設定", {342, 10, 40, 31}, 10, RibbonLook::Large, 1, 23043, "ID_IMAGE_MASK_SELECT", "選択マスク設定(&M)...", "", "", {'R', 0, 0}},
    {1316, RibbonControlKind::Button, "使用", {384, 10, 40, 15}, 11, RibbonLook::SmallCentred, 1, 23044, "ID_IMAGE_MASK_USE", "選択マスクを使用(&U)", "", "", {'R', kRibbonMask, 0}},
    {1317, RibbonControlKind::Button, "反転", {384, 26, 40, 15}, 12, RibbonLook::SmallCentred, 1, 23045, "ID_IMAGE_MASK_REVERSE", "選択マスクを反転(&E)", "", "", {'R', kRibbonMask | kRibbonUseMask, 0}},
    {1000, RibbonControlKind::CloseButton, "", {430, 2, 15, 16}, -1, RibbonLook::None, 0, 0, "", "", "", "", {'-', 0, 0}},
};

// CDlgGImage
const RibbonControlDef kGImage[] = {
    {1400, RibbonControlKind::GroupBox, "画像", {2, 1, 130, 42}, -1, RibbonLook::None, 0, 0, "", "", "", "", {'-', 0, 0}},
    {1401, RibbonControlKind::Button, "新規", {5, 10, 40, 15}, 0, RibbonLook::SmallCentred, 1, 57600, "ID_FILE_NEW", "新規作成(&N)...", "Ctrl+N", "", {'N', 0, 0}},
    {1402, RibbonControlKind::Button, "複製", {5, 26, 40, 15}, 1, RibbonLook::SmallCentred, 1, 22827, "ID_DUPLICATE", "複製(&D)...", "Ctrl+Alt+D", "", {'R', 0, 0}},
    {1403, RibbonControlKind::Button, "画像情報", {47, 10, 40, 31}, 2, RibbonLook::Large, 0, 22821, "ID_INFORMATION", "画像情報(&T)...", "Ctrl+T", "", {'R', 0, 0}},
    {1404, RibbonControlKind::Button, "カラー", {89, 10, 40, 15}, 3, RibbonLook::Small, 1, 22801, "ID_COLOR_MODE", "カラーモード(&M)", "", "", {'R', 0, kRibbonColorImage}},
    {1405, RibbonControlKind::Button, "モノクロ", {89, 26, 40, 15}, 4, RibbonLook::Small, 1, 22802, "ID_GRAY_MODE", "モノクロモード(&N)", "", "", {'R', kRibbonColorImage, 0}},
    {1406, RibbonControlKind::Separator, "", {133, 10, 1, 31}, -1, RibbonLook::None, 0, 0, "", "", "", "", {'-', 0, 0}},
    {1407, RibbonControlKind::GroupBox, "演算・解像度", {135, 1, 140, 42}, -1, RibbonLook::None, 0, 0, "", "", "", "", {'-', 0, 0}},
    {1408, RibbonControlKind::Button, "演算", {138, 10, 40, 31}, 5, RibbonLook::Large, 0, 22813, "ID_CALCULATE", "演算(&A)...", "", "", {'R', 0, 0}},
    {1409, RibbonControlKind::Button, "解像度", {180, 10, 40, 15}, 6, RibbonLook::Small, 1, 22793, "ID_RESOLUTION", "画像解像度(&R)...", "", "", {'R', 0, 0}},
    {1410, RibbonControlKind::Button, "サイズ", {180, 26, 40, 15}, 7, RibbonLook::Small, 1, 22796, "ID_SIZE", "画像サイズ(&S)...", "", "", {'R', 0, 0}},
    {1411, RibbonControlKind::Button, "ソフトビニング", {222, 10, 50, 31}, 8, RibbonLook::Large, 0, 22842, "ID_SOFT_BINNING", "ソフトビニング(&G)...", "", "", {'R', 0, 0}},
    {1412, RibbonControlKind::Separator, "", {276, 10, 1, 31}, -1, RibbonLook::None, 0, 0, "", "", "", "", {'-', 0, 0}},
    {1413, RibbonControlKind::GroupBox, "変形", {278, 1, 108, 42}, -1, RibbonLook::None, 0, 0, "", "", "", "", {'-', 0, 0}},
    {1414, RibbonControlKind::Button, "左右反転", {281, 10, 50, 15}, 9, RibbonLook::Small, 1, 22798, "ID_MIRROR", "左右反転(&I)", "", "", {'R', 0, 0}},
    {1415, RibbonControlKind::Button, "上下反転", {281, 26, 50, 15}, 10, RibbonLook::Small, 1, 22799, "ID_UPDOWN", "上下反転(&U)", "", "", {'R', 0, 0}},
    {1416, RibbonControlKind::Button, "回転", {333, 10, 50, 15}, 11, RibbonLook::Small, 1, 22831, "ID_ROTATE_90C", "90度(時計回り)(&C)", "", "", {'R', 0, 0}},
    {1417, RibbonControlKind::Button, "スクロール", {333, 26, 50, 15}, 12, RibbonLook::Small, 1, 22923, "ID_SCROLL", "スクロール(&L)...", "", "", {'R', 0, 0}},
    {1418, RibbonControlKind::Separator, "", {387, 10, 1, 31}, -1, RibbonLook::None, 0, 0, "", "", "", "", {'-', 0, 0}},
    {1419, RibbonControlKind::GroupBox, "ベイヤー・RGB変換", {389, 1, 88, 42}, -1, RibbonLook::None, 0, 0, "", "", "", "", {'-', 0, 0}},
    {1420, RibbonControlKind::Button, "変換", {392, 10, 40, 31}, 13, RibbonLook::Large, 0, 23025, "ID_BAYER_TO_RGB", "ベイヤー・RGB変換(&Y)...", "", "", {'R', 0, kRibbonColorImage}},
    {1421, RibbonControlKind::Button, "バッチ", {434, 10, 40, 31}, 14, RibbonLook::Large, 0, 24031, "ID_BTC_BAYERTORGB", "ベイヤー・RGB変換(&Y)...", "", "", {'N', 0, 0}},
    {1000, RibbonControlKind::CloseButton, "", {480, 2, 15, 16}, -1, RibbonLook::None, 0, 0, "", "", "", "", {'-', 0, 0}},
};

// CDlgGCalib
const RibbonControlDef kGCalib[] = {
    {1500, RibbonControlKind::GroupBox, "ダーク/フラット", {2, 1, 165, 42}, -1, RibbonLook::None, 0, 0, "", "", "", "", {'-', 0, 0}},
    {1501, RibbonControlKind::Button, "補正", {5, 10, 40, 31}, 0, RibbonLook::Large, 0, 23076, "ID_DARKFLAT2", "ダーク/フラット補正(&C)...", "", "", {'R', 0, 0}},
    {1502, RibbonControlKind::Button, "ダークライブラリ", {47, 10, 60, 15}, 1, RibbonLook::Small, 1, 23029, "ID_DARKLIBRARY", "ダークライブラリ(&B)...", "", "", {'N', 0, 0}},
    {1503, RibbonControlKind::Button, "フラットライブラリ", {47, 26, 60, 15}, 2, RibbonLook::Small, 1, 24030, "ID_FLATLIBRARY", "フラットライブラリ(&F)...", "", "", {'N', 0, 0}},
    {1504, RibbonControlKind::Button, "バッチ（個別）", {109, 10, 55, 15}, 3, RibbonLook::Small, 1, 22911, "ID_BTC_INDIVI_DARKFLAT", "個別ダーク/フラット補正(&E)...", "", "", {'N', 0, 0}},
    {1505, RibbonControlKind::Button, "バッチ（共通）", {109, 26, 55, 15}, 4, RibbonLook::Small, 1, 22857, "ID_BTC_COMMON_DARKFLAT", "共通ダーク/フラット補正(&M)...", "", "", {'N', 0, 0}},
    {1506, RibbonControlKind::Separator, "", {168, 10, 1, 31}, -1, RibbonLook::None, 0, 0, "", "", "", "", {'-', 0, 0}},
    {1507, RibbonControlKind::GroupBox, "明るさの勾配補正", {170, 1, 71, 42}, -1, RibbonLook::None, 0, 0, "", "", "", "", {'-', 0, 0}},
    {1508, RibbonControlKind::Button, "周辺減光・カブリ", {173, 10, 65, 15}, 5, RibbonLook::Small, 1, 22869, "ID_FLAT", "周辺減光/カブリ補正(&F)...", "", "", {'R', 0, 0}},
    {1509, RibbonControlKind::Button, "セルフフラット", {173, 26, 65, 15}, 6, RibbonLook::Small, 1, 24010, "ID_SELF_FLAT", "セルフフラット補正(&S)...", "", "", {'R', 0, 0}},
    {1510, RibbonControlKind::Separator, "", {242, 10, 1, 31}, -1, RibbonLook::None, 0, 0, "", "", "", "", {'-', 0, 0}},
    {1511, RibbonControlKind::GroupBox, "ピクセルマッピング", {244, 1, 135, 42}, -1, RibbonLook::None, 0, 0, "", "", "", "", {'-', 0, 0}},
    {1512, RibbonControlKind::Button, "解析", {247, 10, 40, 31}, 7, RibbonLook::Large, 0, 24019, "ID_MAKEPIXELMAPPING", "ピクセルマッピング解析(&X)", "", "", {'N', 0, 0}},
    {1513, RibbonControlKind::Button, "マッピング", {289, 10, 40, 31}, 8, RibbonLook::Large, 0, 24016, "ID_PIXELMAPPING", "ピクセルマッピング(&P)...", "", "", {'R', 0, 0}},
    {1514, RibbonControlKind::Button, "ライブラリ", {331, 10, 45, 15}, 9, RibbonLook::Small, 1, 24024, "ID_PIXELMAPPINGLIBRARY", "ピクセルマッピングライブラリ(&Q)...", "", "", {'N', 0, 0}},
    {1515, RibbonControlKind::Button, "バッチ", {331, 26, 45, 15}, 10, RibbonLook::Small, 1, 24027, "ID_BTC_PIXELMAPPING", "ピクセルマッピング(&X)...", "", "", {'N', 0, 0}},
    {1000, RibbonControlKind::CloseButton, "", {382, 2, 15, 16}, -1, RibbonLook::None, 0, 0, "", "", "", "", {'-', 0, 0}},
};

// CDlgGComposite
const RibbonControlDef kGComposite[] = {
    {1600, RibbonControlKind::GroupBox, "コンポジット", {2, 1, 157, 42}, -1, RibbonLook::None, 0, 0, "", "", "", "", {'-', 0, 0}},
    {1601, RibbonControlKind::Button, "合成", {5, 10, 40, 31}, 0, RibbonLook::Large, 0, 22775, "ID_COMPOSIT", "コンポジット(&C)...", "", "", {'R', 0, 0}},
    {1602, RibbonControlKind::Button, "バッチ", {47, 10, 40, 31}, 1, RibbonLook::Large, 0, 23073, "ID_BTC_STACK", "コンポジット(&C)...", "", "", {'N', 0, 0}},
    {1603, RibbonControlKind::Button, "バッチ（比較明）", {89, 25, 67, 15}, 2, RibbonLook::Small, 1, 23074, "ID_BTC_BRIGHTER", "比較明コンポジット(&B)...", "", "", {'N', 0, 0}},
    {1604, RibbonControlKind::Button, "バッチ（メトカーフ）", {89, 10, 67, 15}, 3, RibbonLook::Small, 1, 23075, "ID_BTC_METCALF", "メトカーフコンポジット(&T)...", "", "", {'N', 0, 0}},
    {1605, RibbonControlKind::Separator, "", {160, 10, 1, 31}, -1, RibbonLook::None, 0, 0, "", "", "", "", {'-', 0, 0}},
    {1606, RibbonControlKind::GroupBox, "RGB画像", {162, 1, 88, 42}, -1, RibbonLook::None, 0, 0, "", "", "", "", {'-', 0, 0}},
    {1607, RibbonControlKind::Button, "合成", {165, 10, 40, 31}, 4, RibbonLook::Large, 0, 22792, "ID_RGB", "RGB合成(&B)...", "", "", {'R', 0, 0}},
    {1608, RibbonControlKind::Button, "分解", {207, 10, 40, 31}, 5, RibbonLook::Large, 0, 22864, "ID_SEP_RGB", "RGB3色分解(&3)...", "", "", {'R', 0, 0}},
    {1609, RibbonControlKind::Separator, "", {251, 10, 1, 31}, -1, RibbonLook::None, 0, 0, "", "", "", "", {'-', 0, 0}},
    {1610, RibbonControlKind::GroupBox, "CMY画像", {253, 1, 88, 42}, -1, RibbonLook::None, 0, 0, "", "", "", "", {'-', 0, 0}},
    {1611, RibbonControlKind::Button, "合成", {256, 10, 40, 31}, 6, RibbonLook::Large, 0, 22858, "ID_CMY", "CMY合成(&Y)...", "", "", {'R', 0, 0}},
    {1612, RibbonControlKind::Button, "分解", {298, 10, 40, 31}, 7, RibbonLook::Large, 0, 22865, "ID_SEP_CMY", "CMY3色分解(&4)...", "", "", {'R', 0, 0}},
    {1613, RibbonControlKind::Separator, "", {342, 10, 1, 31}, -1, RibbonLook::None, 0, 0, "", "", "", "", {'-', 0, 0}},
    {1614, RibbonControlKind::GroupBox, "LRGB/WCMY画像", {344, 1, 66, 42}, -1, RibbonLook::None, 0, 0, "", "", "", "", {'-', 0, 0}},
    {1615, RibbonControlKind::Button, "合成", {347, 10, 60, 31}, 8, RibbonLook::Large, 0, 22795, "ID_LRGB", "LRGB/WCMY合成(&L)...", "", "", {'R', 0, 0}},
    {1616, RibbonControlKind::Separator, "", {411, 10, 1, 31}, -1, RibbonLook::None, 0, 0, "", "", "", "", {'-', 0, 0}},
    {1617, RibbonControlKind::GroupBox, "モザイク", {413, 1, 46, 42}, -1, RibbonLook::None, 0, 0, "", "", "", "", {'-', 0, 0}},
    {1618, RibbonControlKind::Button, "合成", {416, 10, 40, 31}, 9, RibbonLook::Large, 0, 22859, "ID_MOSAIC", "モザイク合成(&E)...", "", "", {'R', 0, 0}},
    {1000, RibbonControlKind::CloseButton, "", {462, 2, 15, 16}, -1, RibbonLook::None, 0, 0, "", "", "", "", {'-', 0, 0}},
};

// CDlgGTone
const RibbonControlDef kGTone[] = {
    {1700, RibbonControlKind::GroupBox, "レベル", {2, 1, 91, 42}, -1, RibbonLook::None, 0, 0, "", "", "", "", {'-', 0, 0}},
    {1701, RibbonControlKind::Button, "調整", {5, 10, 40, 31}, 0, RibbonLook::Large, 0, 22771, "ID_IMG_LVL", "レベル調整(&L)...", "Ctrl+L", "", {'R', 0, 0}},
    {1702, RibbonControlKind::Button, "切り詰め", {47, 10, 43, 15}, 1, RibbonLook::Small, 1, 22844, "ID_IMG_LVL_CUT", "レベル範囲外切り詰め(&T)", "", "", {'R', 0, 0}},
    {1703, RibbonControlKind::Button, "0カット", {47, 26, 43, 15}, 2, RibbonLook::Small, 1, 23308, "ID_IMG_LVL_ZERO_CUT", "レベル0カット(&Z)", "", "", {'R', 0, 0}},
    {1704, RibbonControlKind::Separator, "", {94, 10, 1, 31}, -1, RibbonLook::None, 0, 0, "", "", "", "", {'-', 0, 0}},
    {1705, RibbonControlKind::GroupBox, "自動レベル", {96, 1, 103, 42}, -1, RibbonLook::None, 0, 0, "", "", "", "", {'-', 0, 0}},
    {1706, RibbonControlKind::Button, "調整", {99, 10, 40, 31}, 3, RibbonLook::Large, 0, 22832, "ID_LEVEL_AUTO", "自動レベル調整(&A)", "Ctrl+Shift+L", "", {'R', 0, 0}},
    {1707, RibbonControlKind::Button, "調整値取得", {141, 10, 55, 15}, 4, RibbonLook::Small, 1, 22887, "ID_LEVEL_AUTO_GETTING", "自動レベル調整値取得(&G)", "Ctrl+Shift+G", "", {'R', 0, 0}},
    {1708, RibbonControlKind::Button, "調整値設定", {141, 26, 55, 15}, 5, RibbonLook::Small, 1, 22833, "ID_LEVEL_AUTO_SETTING", "自動レベル調整設定(&S)...", "", "", {'R', 0, 0}},
    {1709, RibbonControlKind::Separator, "", {200, 10, 1, 31}, -1, RibbonLook::None, 0, 0, "", "", "", "", {'-', 0, 0}},
    {1710, RibbonControlKind::GroupBox, "トーンカーブ", {202, 1, 104, 42}, -1, RibbonLook::None, 0, 0, "", "", "", "", {'-', 0, 0}},
    {1711, RibbonControlKind::Button, "調整", {205, 10, 40, 31}, 6, RibbonLook::Large, 0, 22808, "ID_TONE_CURVE", "トーンカーブ調整(&V)...", "Ctrl+M", "", {'R', 0, 0}},
    {1712, RibbonControlKind::Button, "ピンポイント", {248, 10, 55, 15}, 7, RibbonLook::Small, 1, 23099, "ID_PINPOINT_TONE_CURVE", "ピンポイント・トーンカーブ調整(&R)...", "", "", {'R', 0, 0}},
    {1713, RibbonControlKind::Button, "デジタル現像", {248, 26, 55, 15}, 8, RibbonLook::Small, 1, 22777, "ID_DIGITALDVLP", "デジタル現像/色彩強調/ガンマ調整(&D)...", "", "", {'R', 0, 0}},
    {1714, RibbonControlKind::Separator, "", {307, 10, 1, 31}, -1, RibbonLook::None, 0, 0, "", "", "", "", {'-', 0, 0}},
    {1715, RibbonControlKind::GroupBox, "階調調整", {309, 1, 120, 42}, -1, RibbonLook::None, 0, 0, "", "", "", "", {'-', 0, 0}},
    {1716, RibbonControlKind::Button, "明るさ/コントラスト", {312, 10, 72, 15}, 9, RibbonLook::Small, 1, 22804, "ID_BRIGHTNESS", "明るさ/コントラスト(&C)...", "", "", {'R', 0, 0}},
    {1717, RibbonControlKind::Button, "ヒストグラム均等化", {312, 26, 72, 15}, 10, RibbonLook::Small, 1, 23012, "ID_HIST_EQL", "ヒストグラム・イコライゼーション(&H)", "", "", {'R', 0, 0}},
    {1718, RibbonControlKind::Button, "階調減", {386, 10, 40, 15}, 11, RibbonLook::Small, 1, 22915, "ID_REDUCE_TONE", "階調減(&E)...", "", "", {'R', 0, 0}},
    {1719, RibbonControlKind::Button, "反転", {386, 26, 40, 15}, 12, RibbonLook::Small, 1, 22810, "ID_INVERT", "反転(&I)", "Ctrl+I", "", {'R', 0, 0}},
    {1000, RibbonControlKind::CloseButton, "", {432, 2, 15, 16}, -1, RibbonLook::None, 0, 0, "", "", "", "", {'-', 0, 0}},
};

// CDlgGColor
const RibbonControlDef kGColor[] = {
    {1800, RibbonControlKind::GroupBox, "バランス調整", {2, 1, 118, 42}, -1, RibbonLook::None, 0, 0, "", "", "", "", {'-', 0, 0}},
    {1801, RibbonControlKind::Button, "オートストレッチ", {5, 10, 55, 31}, 0, RibbonLook::Large, 0, 23079, "ID_AUTOSTRETCH", "オートストレッチ(&U)...", "", "", {'R', 0, 0}},
    {1802, RibbonControlKind::Button, "カラーレベル", {62, 10, 55, 31}, 1, RibbonLook::Large, 0, 24029, "ID_COLOR_LEVEL_BALANCE", "カラーレベルバランス(&O)...", "", "", {'R', 0, 0}},
    {1803, RibbonControlKind::Separator, "", {121, 10, 1, 31}, -1, RibbonLook::None, 0, 0, "", "", "", "", {'-', 0, 0}},
    {1804, RibbonControlKind::GroupBox, "色相補正", {123, 1, 51, 42}, -1, RibbonLook::None, 0, 0, "", "", "", "", {'-', 0, 0}},
    {1805, RibbonControlKind::Button, "Lab色相", {126, 10, 45, 31}, 2, RibbonLook::Large, 0, 23313, "ID_HUE_ADJUST", "色相補正(&K)...", "", "", {'R', 0, 0}},
    {1806, RibbonControlKind::Separator, "", {175, 10, 1, 31}, -1, RibbonLook::None, 0, 0, "", "", "", "", {'-', 0, 0}},
    {1807, RibbonControlKind::GroupBox, "色彩調整", {177, 1, 98, 42}, -1, RibbonLook::None, 0, 0, "", "", "", "", {'-', 0, 0}},
    {1808, RibbonControlKind::Button, "Lab色彩", {180, 10, 45, 31}, 3, RibbonLook::Large, 0, 22843, "ID_LAB_CLR_ENHNC", "Lab色彩調整(&N)...", "", "", {'R', 0, 0}},
    {1809, RibbonControlKind::Button, "マトリクス", {227, 10, 45, 31}, 4, RibbonLook::Large, 0, 23027, "ID_MTX_COLOR", "マトリクス色彩補正(&M)...", "", "", {'R', 0, 0}},
    {1000, RibbonControlKind::CloseButton, "", {278, 3, 15, 16}, -1, RibbonLook::None, 0, 0, "", "", "", "", {'-', 0, 0}},
};

// CDlgGFilter
const RibbonControlDef kGFilter[] = {
    {1900, RibbonControlKind::GroupBox, "一般", {2, 1, 161, 42}, -1, RibbonLook::None, 0, 0, "", "", "", "", {'-', 0, 0}},
    {1901, RibbonControlKind::Button, "ぼかし", {5, 10, 40, 31}, 0, RibbonLook::Large, 0, 23001, "ID_BLUR", "ぼかし(&L)...", "", "", {'R', 0, 0}},
    {1902, RibbonControlKind::Button, "シャープ", {47, 10, 40, 31}, 1, RibbonLook::Large, 0, 23004, "ID_SHARP", "シャープ(&S)...", "", "", {'R', 0, 0}},
    {1903, RibbonControlKind::Button, "ミニマム/マキシマム", {89, 10, 71, 15}, 2, RibbonLook::Small, 1, 22989, "ID_MINMAXFILTER", "ミニマム/マキシマム(&I)...", "", "", {'R', 0, 0}},
    {1904, RibbonControlKind::Button, "カスタムフィルタ", {89, 26, 71, 15}, 3, RibbonLook::Small, 1, 23013, "ID_CUSTOMFILTER", "カスタム(&C)...", "", "", {'R', 0, 0}},
    {1905, RibbonControlKind::Separator, "", {164, 10, 1, 31}, -1, RibbonLook::None, 0, 0, "", "", "", "", {'-', 0, 0}},
    {1906, RibbonControlKind::GroupBox, "マルチバンド", {166, 1, 98, 42}, -1, RibbonLook::None, 0, 0, "", "", "", "", {'-', 0, 0}},
    {1907, RibbonControlKind::Button, "スマート", {169, 10, 40, 31}, 4, RibbonLook::Large, 0, 23311, "ID_SMART_MBUSM", "スマートマルチバンド・シャープ(&D)...", "", "", {'R', 0, 0}},
    {1908, RibbonControlKind::Button, "シャープ", {211, 10, 50, 15}, 5, RibbonLook::Small, 1, 23028, "ID_MULTIBAND_SHARP", "マルチバンド・シャープ(&M)...", "", "", {'R', 0, 0}},
    {1909, RibbonControlKind::Button, "ウェーブレット", {211, 26, 50, 15}, 6, RibbonLook::Small, 1, 23026, "ID_WAVELET", "マルチバンド・ウェーブレット(&W)...", "", "", {'R', 0, 0}},
    {1910, RibbonControlKind::Separator, "", {265, 10, 1, 31}, -1, RibbonLook::None, 0, 0, "", "", "", "", {'-', 0, 0}},
    {1911, RibbonControlKind::GroupBox, "スター", {267, 1, 51, 42}, -1, RibbonLook::None, 0, 0, "", "", "", "", {'-', 0, 0}},
    {1912, RibbonControlKind::Button, "シャープ", {270, 10, 45, 15}, 7, RibbonLook::Small, 1, 22990, "ID_STAR_SHARP", "スターシャープ(&T)...", "", "", {'R', 0, 0}},
    {1913, RibbonControlKind::Button, "エンハンス", {270, 26, 45, 15}, 8, RibbonLook::Small, 1, 23006, "ID_STAR_ENHANCE", "スターエンハンス(&E)...", "", "", {'R', 0, 0}},
    {1914, RibbonControlKind::Separator, "", {319, 10, 1, 31}, -1, RibbonLook::None, 0, 0, "", "", "", "", {'-', 0, 0}},
    {1915, RibbonControlKind::GroupBox, "補正", {321, 1, 62, 42}, -1, RibbonLook::None, 0, 0, "", "", "", "", {'-', 0, 0}},
    {1916, RibbonControlKind::Button, "青ハロ/偽色", {324, 10, 56, 15}, 9, RibbonLook::Small, 1, 23089, "ID_FALSECOLOR_CUT", "青ハロ・偽色除去(&F)...", "", "", {'R', 0, 0}},
    {1917, RibbonControlKind::Button, "ガイドエラー", {324, 26, 56, 15}, 10, RibbonLook::Small, 1, 23091, "ID_GUIDEERROR_CANCELLER", "ガイドエラー補正(&G)...", "", "", {'R', 0, 0}},
    {1000, RibbonControlKind::CloseButton, "", {386, 2, 15, 16}, -1, RibbonLook::None, 0, 0, "", "", "", "", {'-', 0, 0}},
};

// CDlgGDenoise
const RibbonControlDef kGDenoise[] = {
    {2000, RibbonControlKind::GroupBox, "ノイズ低減", {2, 1, 158, 42}, -1, RibbonLook::None, 0, 0, "", "", "", "", {'-', 0, 0}},
    {2001, RibbonControlKind::Button, "一般", {5, 10, 40, 31}, 0, RibbonLook::Large, 0, 23305, "ID_COLORNOISECUT", "ノイズ低減(&R)...", "", "", {'R', 0, 0}},
    {2002, RibbonControlKind::Button, "輝度/カラー", {47, 10, 50, 31}, 1, RibbonLook::Large, 0, 23100, "", "輝度/カラーノイズ低減(&K)...", "", "", {'R', 0, 0}},
    {2003, RibbonControlKind::Button, "バックグラウンド", {99, 10, 58, 15}, 2, RibbonLook::Small, 1, 22779, "ID_BKGSMOOTH", "バックグラウンドスムース(&B)...", "", "", {'R', 0, 0}},
    {2004, RibbonControlKind::Button, "ネビュラ", {99, 26, 58, 15}, 3, RibbonLook::Small, 1, 23007, "ID_NEBULA_SMOOTH", "ネビュラスムース(&A)...", "", "", {'R', 0, 0}},
    {2005, RibbonControlKind::Separator, "", {161, 10, 1, 31}, -1, RibbonLook::None, 0, 0, "", "", "", "", {'-', 0, 0}},
    {2006, RibbonControlKind::GroupBox, "ホット/クールピクセル", {163, 1, 88, 42}, -1, RibbonLook::None, 0, 0, "", "", "", "", {'-', 0, 0}},
    {2007, RibbonControlKind::Button, "除去", {166, 10, 40, 31}, 4, RibbonLook::Large, 0, 22910, "ID_NOISECUT", "ホット/クールピクセル除去(&N)...", "", "", {'R', 0, 0}},
    {2008, RibbonControlKind::Button, "バッチ", {208, 10, 40, 31}, 5, RibbonLook::Large, 0, 23011, "ID_BTC_NOISECUT", "ホット/クールピクセル除去(&N)...", "", "", {'R', 0, 0}},
    {2009, RibbonControlKind::Separator, "", {252, 10, 1, 31}, -1, RibbonLook::None, 0, 0, "", "", "", "", {'-', 0, 0}},
    {2010, RibbonControlKind::GroupBox, "画像復元", {254, 1, 98, 42}, -1, RibbonLook::None, 0, 0, "", "", "", "", {'-', 0, 0}},
    {2011, RibbonControlKind::Button, "復元", {257, 10, 40, 31}, 6, RibbonLook::Large, 0, 23002, "ID_DECONV", "画像復元(&D)...", "", "", {'R', 0, 0}},
    {2012, RibbonControlKind::Button, "PSF測定", {299, 10, 50, 31}, 7, RibbonLook::Large, 0, 22936, "ID_CALC_PSF", "PSF測定(&P)...", "", "", {'R', kRibbonPsfStars, 0}},
    {2013, RibbonControlKind::Separator, "", {353, 10, 1, 31}, -1, RibbonLook::None, 0, 0, "", "", "", "", {'-', 0, 0}},
    {2014, RibbonControlKind::GroupBox, "スマート", {355, 1, 46, 42}, -1, RibbonLook::None, 0, 0, "", "", "", "", {'-', 0, 0}},
    {2015, RibbonControlKind::Button, "補修", {358, 10, 40, 31}, 8, RibbonLook::Large, 0, 24028, "ID_DUST_REMOVAL", "スマート補修(&H)...", "", "", {'R', 0, 0}},
    {1000, RibbonControlKind::CloseButton, "", {404, 2, 15, 16}, -1, RibbonLook::None, 0, 0, "", "", "", "", {'-', 0, 0}},
};

// CDlgGTool
const RibbonControlDef kGTool[] = {
    {2100, RibbonControlKind::GroupBox, "解析", {2, 1, 130, 42}, -1, RibbonLook::None, 0, 0, "", "", "", "", {'-', 0, 0}},
    {2101, RibbonControlKind::Button, "ブリンク", {5, 10, 40, 31}, 0, RibbonLook::Large, 0, 22860, "ID_BLINK", "ブリンクコンパレータ(&B)...", "", "", {'R', 0, 0}},
    {2102, RibbonControlKind::Button, "等光度曲線", {47, 10, 40, 31}, 1, RibbonLook::Large, 0, 22997, "ID_CONTOUR", "等光度曲線(&C)...", "", "", {'R', 0, 0}},
    {2103, RibbonControlKind::Button, "輪郭検出", {89, 10, 40, 31}, 2, RibbonLook::Large, 0, 22913, "ID_EDGE", "輪郭検出(&E)...", "", "", {'R', 0, 0}},
    {2104, RibbonControlKind::Separator, "", {133, 10, 1, 31}, -1, RibbonLook::None, 0, 0, "", "", "", "", {'-', 0, 0}},
    {2105, RibbonControlKind::GroupBox, "基準点", {135, 1, 37, 42}, -1, RibbonLook::None, 0, 0, "", "", "", "", {'-', 0, 0}},
    {2106, RibbonControlKind::Button, "指定", {137, 10, 32, 31}, 3, RibbonLook::Large, 0, 22952, "", "", "", "基準点指定", {'R', 0, 0}},
    {2107, RibbonControlKind::Separator, "", {173, 10, 1, 31}, -1, RibbonLook::None, 0, 0, "", "", "", "", {'-', 0, 0}},
    {2108, RibbonControlKind::GroupBox, "惑星", {175, 1, 88, 42}, -1, RibbonLook::None, 0, 0, "", "", "", "", {'-', 0, 0}},
    {2109, RibbonControlKind::Button, "色ずれ補正", {178, 10, 40, 31}, 4, RibbonLook::Large, 0, 22862, "ID_COLOR_SCROLL", "惑星色ずれ補正(&O)...", "", "", {'R', 0, 0}},
    {2110, RibbonControlKind::Button, "展開図", {220, 10, 40, 31}, 5, RibbonLook::Large, 0, 22897, "ID_PLANET_EXPANSION", "惑星展開図(&P)...", "", "", {'R', 0, 0}},
    {2111, RibbonControlKind::Separator, "", {264, 10, 1, 31}, -1, RibbonLook::None, 0, 0, "", "", "", "", {'-', 0, 0}},
    {2112, RibbonControlKind::GroupBox, "太陽", {266, 1, 109, 42}, -1, RibbonLook::None, 0, 0, "", "", "", "", {'-', 0, 0}},
    {2113, RibbonControlKind::Button, "Hα画像補正", {269, 10, 50, 31}, 6, RibbonLook::Large, 0, 23098, "ID_HALPHA", "太陽Hα画像補正(&H)...", "", "", {'R', 0, 0}},
    {2114, RibbonControlKind::Button, "コロナ処理", {322, 10, 50, 31}, 7, RibbonLook::Large, 0, 23014, "ID_ROT_GRADIENT", "コロナ処理(&R)...", "", "", {'R', 0, 0}},
    {1000, RibbonControlKind::CloseButton, "", {377, 2, 15, 16}, -1, RibbonLook::None, 0, 0, "", "", "", "", {'-', 0, 0}},
};

// CDlgGDisp
const RibbonControlDef kGDisp[] = {
    {2200, RibbonControlKind::GroupBox, "ウィンドウ（拡大/縮小）", {2, 1, 256, 42}, -1, RibbonLook::None, 0, 0, "", "", "", "", {'-', 0, 0}},
    {2201, RibbonControlKind::Button, "等倍", {5, 10, 40, 31}, 0, RibbonLook::Large, 0, 22938, "ID_ZOOM_X1", "ピクセル等倍(&Q)", "Ctrl+Alt+0", "", {'R', 0, 0}},
    {2202, RibbonControlKind::Button, "拡大", {47, 10, 40, 15}, 1, RibbonLook::Small, 1, 22772, "ID_ZOOM_UP", "ズームイン(&I)", "Ctrl++", "", {'R', 0, 0}},
    {2203, RibbonControlKind::Button, "縮小", {47, 26, 40, 15}, 2, RibbonLook::Small, 1, 22773, "ID_ZOOM_DOWN", "ズームアウト(&O)", "Ctrl+-", "", {'R', 0, 0}},
    {2204, RibbonControlKind::Button, "25%", {89, 10, 40, 15}, 3, RibbonLook::Small, 1, 23048, "ID_ZOOM_X1_5", "25%(&N)", "", "", {'R', 0, 0}},
    {2205, RibbonControlKind::Button, "200%", {89, 26, 40, 15}, 3, RibbonLook::Small, 1, 22939, "ID_ZOOM_X2", "200%(&D)", "", "", {'R', 0, 0}},
    {2206, RibbonControlKind::Button, "33.3%", {131, 10, 40, 15}, 3, RibbonLook::Small, 1, 23047, "ID_ZOOM_X1_4", "33.3%(&S)", "", "", {'R', 0, 0}},
    {2207, RibbonControlKind::Button, "300%", {131, 26, 40, 15}, 3, RibbonLook::Small, 1, 22940, "ID_ZOOM_X3", "300%(&R)", "", "", {'R', 0, 0}},
    {2208, RibbonControlKind::Button, "50%", {173, 10, 40, 15}, 3, RibbonLook::Small, 1, 22942, "ID_ZOOM_X1_3", "50%(&F)", "", "", {'R', 0, 0}},
    {2209, RibbonControlKind::Button, "400%", {173, 26, 40, 15}, 3, RibbonLook::Small, 1, 23046, "ID_ZOOM_X4", "400%(&Y)", "", "", {'R', 0, 0}},
    {2210, RibbonControlKind::Button, "66.7%", {215, 10, 40, 15}, 3, RibbonLook::Small, 1, 22941, "ID_ZOOM_X1_2", "66.7%(&H)", "", "", {'R', 0, 0}},
    {2211, RibbonControlKind::Separator, "", {259, 10, 1, 31}, -1, RibbonLook::None, 0, 0, "", "", "", "", {'-', 0, 0}},
    {2212, RibbonControlKind::GroupBox, "ウィンドウ（整列）", {261, 1, 88, 42}, -1, RibbonLook::None, 0, 0, "", "", "", "", {'-', 0, 0}},
    {2213, RibbonControlKind::Button, "重ねる", {264, 10, 40, 31}, 4, RibbonLook::Large, 0, 57650, "ID_WINDOW_CASCADE", "重ねて表示(&C)", "", "", {'R', 0, 0}},
    {2214, RibbonControlKind::Button, "横並び", {306, 10, 40, 31}, 5, RibbonLook::Large, 0, 57652, "ID_WINDOW_TILE_VERT", "左右に並べて表示(&T)", "", "", {'R', 0, 0}},
    {2215, RibbonControlKind::Button, "縦並び", {348, 10, 40, 31}, 6, RibbonLook::Large, 0, 57651, "ID_WINDOW_TILE_HORZ", "上下に並べて表示(&B)", "", "", {'R', 0, 0}},
    {2216, RibbonControlKind::Separator, "", {392, 10, 1, 31}, -1, RibbonLook::None, 0, 0, "", "", "", "", {'-', 0, 0}},
    {2217, RibbonControlKind::GroupBox, "表示", {394, 1, 129, 42}, -1, RibbonLook::None, 0, 0, "", "", "", "", {'-', 0, 0}},
    {2218, RibbonControlKind::Button, "フルスクリーン", {397, 10, 50, 31}, 7, RibbonLook::Large, 0, 22931, "ID_FULLSCREEN", "フルスクリーン(&F)", "Ctrl+F", "", {'R', 0, 0}},
    {2219, RibbonControlKind::Button, "クイックアクセスバー", {449, 10, 70, 15}, 8, RibbonLook::Small, 1, 23049, "ID_QABAR", "クイックアクセスバー(&C)", "Ctrl+Q", "", {'A', 0, 0}},
    {2220, RibbonControlKind::Button, "フォルダツリー", {449, 26, 70, 15}, 9, RibbonLook::Small, 1, 23020, "ID_FOLDER_TREE", "フォルダツリー(&T)", "Shift+F5", "", {'A', 0, 0}},
    {1000, RibbonControlKind::CloseButton, "", {525, 2, 15, 16}, -1, RibbonLook::None, 0, 0, "", "", "", "", {'-', 0, 0}},
};

// CDlgGSetting
const RibbonControlDef kGSetting[] = {
    {2300, RibbonControlKind::GroupBox, "設定/ヘルプ", {2, 1, 88, 42}, -1, RibbonLook::None, 0, 0, "", "", "", "", {'-', 0, 0}},
    {2301, RibbonControlKind::Button, "環境設定", {5, 10, 40, 31}, 0, RibbonLook::Large, 0, 22932, "ID_ENVIRONMENT", "環境設定(&N)...", "", "", {'A', 0, 0}},
    {2302, RibbonControlKind::Button, "ヘルプ", {47, 10, 40, 31}, 1, RibbonLook::Large, 0, 23031, "ID_HELP_CONTENTS", "目次(&C)", "F1", "", {'A', 0, 0}},
    {2303, RibbonControlKind::Separator, "", {91, 10, 1, 31}, -1, RibbonLook::None, 0, 0, "", "", "", "", {'-', 0, 0}},
    {2304, RibbonControlKind::GroupBox, "アプリケーション", {93, 1, 88, 42}, -1, RibbonLook::None, 0, 0, "", "", "", "", {'-', 0, 0}},
    {2305, RibbonControlKind::Button, "バージョン", {96, 10, 40, 31}, 2, RibbonLook::Large, 0, 57664, "ID_APP_ABOUT", "ルミベクスについて(&A)...", "", "", {'A', 0, 0}},
    {2306, RibbonControlKind::Button, "更新確認", {138, 10, 40, 31}, 3, RibbonLook::Large, 0, 23304, "ID_HELP_CHECK_FOR_UPDATE", "ルミベクスの更新確認(&U)", "", "", {'A', 0, 0}},
    {1000, RibbonControlKind::CloseButton, "", {184, 2, 15, 16}, -1, RibbonLook::None, 0, 0, "", "", "", "", {'-', 0, 0}},
};
// clang-format on

const std::array<RibbonPageDef, kRibbonTabCount> kPages = {{
    {SEMIDLG_TAB_MAIN, "CDlgGMain", "ホーム", 17001, 788, 17124, 17125, 26, "can not Create DlgGMain", kGMain},
    {SEMIDLG_TAB_FILE, "CDlgGFile", "ファイル", 17002, 364, 17126, 17127, 10, "can not Create DlgGFile", kGFile},
    {SEMIDLG_TAB_SELECT, "CDlgGSelect", "選択範囲", 17003, 448, 17128, 17129, 13, "can not Create DlgGSelect",
     kGSelect},
    {SEMIDLG_TAB_IMAGE, "CDlgGImage", "画像", 17004, 498, 17130, 17131, 15, "can not Create DlgGImage", kGImage},
    {SEMIDLG_TAB_CALIB, "CDlgGCalib", "一次補正", 17005, 400, 17132, 17133, 11, "can not Create DlgGCalib", kGCalib},
    {SEMIDLG_TAB_COMPOSITE, "CDlgGComposite", "合成・分解", 17006, 480, 17134, 17135, 10,
     "can not Create DlgGComposite", kGComposite},
    {SEMIDLG_TAB_TONE, "CDlgGTone", "階調", 17007, 450, 17136, 17137, 13, "can not Create DlgGTone", kGTone},
    {SEMIDLG_TAB_COLOR, "CDlgGColor", "カラー", 17008, 296, 17138, 17139, 5, "can not Create DlgGColor", kGColor},
    {SEMIDLG_TAB_FILTER, "CDlgGFilter", "フィルタ", 17009, 405, 17140, 17141, 11, "can not Create DlgGFilter",
     kGFilter},
    {SEMIDLG_TAB_DENOISE, "CDlgGDenoise", "ノイズ低減", 17010, 422, 17142, 17143, 9, "can not Create DlgGDenoise",
     kGDenoise},
    {SEMIDLG_TAB_TOOL, "CDlgGTool", "ツール", 17011, 395, 17144, 17145, 8, "can not Create DlgGTool", kGTool},
    {SEMIDLG_TAB_DISP, "CDlgGDisp", "表示", 17012, 543, 17146, 17147, 10, "can not Create DlgGDisp", kGDisp},
    {SEMIDLG_TAB_SETTING, "CDlgGSetting", "設定・サポート", 17013, 202, 17148, 17149, 4, "can not Create DlgGSetting",
     kGSetting},
}};

// The strings repeat the title, the third value, of each kPages row in the same order, and
// RibbonTabTitle reads this copy rather than the page table. A renamed, added or moved tab
// therefore has to be changed in both places, or the tab and its page will disagree. The array's
// size is fixed by kRibbonTabCount: too many strings fail to compile, while too few leave null
// pointers at the end.
const char* const kTabTitles[kRibbonTabCount] = {
    "ホーム", "ファイル", "選択範囲",   "画像",   "一次補正", "合成・分解",     "階調",
    "カラー", "フィルタ", "ノイズ低減", "ツール", "表示",     "設定・サポート",
};

}  // namespace

// The span views the constant table itself, so nothing is copied, the caller owns nothing, and the
// view stays valid as long as the program's static data. Its elements come in tab order, so
// element k is the page that RibbonPage(k) points at.
std::span<const RibbonPageDef> RibbonPageTable() { return kPages; }

// The lookup goes by position and does not read the SEMIDLG_TAB_ value stored in the row. A row's
// place in kPages must therefore equal that value: swapping two rows would hand out the wrong page
// without any error. The pointer refers into the static table and must not be freed.
const RibbonPageDef* RibbonPage(int type) {
    // An unknown type gives null, so a caller has to test the result before using it. Since
    // kRibbonTabCount itself is already out of range, a loop over the pages must stop one short of
    // it. The test for negative values has to come before the cast below, which would turn -1 into
    // a huge index.
    if (type < 0 || type >= kRibbonTabCount) return nullptr;
    return &kPages[static_cast<std::size_t>(type)];
}

// The result is a string literal, which the caller may keep for the whole run and must not free.
const char* RibbonBarTitle() { return "機能バー"; }

// Unlike RibbonPage, this never signals a bad index with null: it answers with an empty string, so
// the result can go straight to code that expects text. A caller who needs to tell a wrong index
// from a real tab must check the range itself.
const char* RibbonTabTitle(int index) {
    if (index < 0 || index >= kRibbonTabCount) return "";
    return kTabTitles[index];
}

// Decides whether a control is enabled in two stages: the rule's letter sets a base condition on
// the program's state, then two bit masks name fields that have to be set or clear. Every
// condition must hold, so the masks can only narrow what the letter allows. The crop button's rule
// {'R', kRibbonSelection, kRibbonSelectionWhole}, for example, needs a document, no panel,
// workflow or preview dialog in the way, a selection, and that selection not marked as whole. The
// answer depends on the arguments alone and nothing is remembered between calls.
bool RibbonRuleEnabled(const RibbonEnableRule& rule, const tagRibbonBarUpdateCtrlInfo& info) noexcept {
    bool base = true;
    // Any one of the three flags makes the program busy. The preview dialog is deliberately kept
    // apart from them, because the letters treat it differently: 'R' looks at both, 'S' at this
    // group only, and 'N' at the dialog only.
    const bool busy = info.bPanelVisible || info.bWorkFlowPreviewing || info.bWorkFlowRunning;
    switch (rule.letter) {
        // The strictest letter, used for most commands that work on an image: a document must be
        // open, and neither a busy state nor the preview dialog may be present.
        case 'R': base = info.bDocument && !busy && !info.bPreviewDialog; break;
        // Used by the selection commands, such as select all. It differs from 'R' in one point: an
        // open preview dialog does not disable the control, so the selection can still be changed
        // while the dialog is up.
        case 'S': base = info.bDocument && !busy; break;
        // For commands that need no open document, such as opening or creating a file. The busy
        // flags are not consulted, so a visible panel or a running workflow leaves these buttons
        // enabled; just the preview dialog turns them off.
        case 'N': base = !info.bPreviewDialog; break;
        // Takes in 'A', used by the settings and help buttons, and '-', which the tables give to
        // group boxes, separators and close buttons. A mistyped letter also lands here and leaves
        // the control enabled whatever the state, so a new letter needs its own case above.
        default: base = true; break;
    }
    if (!base) return false;
    // Bit i of either mask belongs to field i as RibbonField numbers it, so the kRibbon... mask
    // constants and that numbering have to change together. A mask bit at or above
    // kRibbonFieldCount is never looked at and would have no effect.
    for (int i = 0; i < kRibbonFieldCount; ++i) {
        // Any nonzero value counts as set, so a field may hold a count or a flag.
        const bool set = RibbonField(info, i) != 0;
        // With several bits in the mask, all the fields named must be set, not just one. The mask
        // reversal button asks for kRibbonMask | kRibbonUseMask, so it stays disabled when a mask
        // exists but is not in use. An empty mask asks for nothing.
        if ((rule.mustBeSet >> i) & 1u && !set) return false;
        // The opposite test: one set field out of those named is enough to disable the control.
        // The colour and mono mode buttons use the two masks as a pair on kRibbonColorImage, so
        // with a document open and nothing in the way exactly one of them is enabled. A bit
        // present in both masks would keep a control disabled for good.
        if ((rule.mustBeClear >> i) & 1u && set) return false;
    }
    return true;
}

// Turns a page's template into pixel rectangles and widens it where a caption needs more room than
// the template gives. Buttons that overlap horizontally form a column and grow together, a group
// box grows further if its own title still does not fit, and everything to the right shifts by the
// total. Vertical positions stay as converted. minWidth receives an index into page.controls and
// returns a width in pixels; it may be empty, and then the plain template is the result. The
// returned rectangles keep the order of page.controls, so one index serves both.
RibbonPageGeometry LayOutRibbonPage(const RibbonPageDef& page, int baseX, int baseY,
                                    const std::function<int(std::size_t)>& minWidth) {
    const std::size_t n = page.controls.size();
    RibbonPageGeometry g;
    g.controls.reserve(n);
    // All rectangles are converted before any is moved, because the column search below compares
    // controls with each other and needs them all in the same unshifted coordinates.
    for (const RibbonControlDef& c : page.controls)
        g.controls.push_back(DialogUnitsToPixels(c.place.x, c.place.y, c.place.cx, c.place.cy, baseX, baseY));
    // The page's own size goes through the same conversion as the controls, so that its right edge
    // lies in their coordinates and can be shifted by the same rule at the end.
    const Rect pageRect = DialogUnitsToPixels(0, 0, page.widthDlu, kRibbonPageHeightDlu, baseX, baseY);
    // How many pixels a control falls short of its minimum width. A control 40 wide that needs 50
    // lacks 10; one that needs 30 lacks 0, so nothing is ever shrunk below the template. It reads
    // the current rectangle, which is why it may be called only before the last loop starts to
    // change them. Only buttons and group boxes are asked about; separators and the close button
    // keep their width.
    auto lacks = [&](std::size_t i) { return minWidth ? std::max(0, minWidth(i) - g.controls[i].Width()) : 0; };

    // A column's right edge and how much it grows; every x at or right of
    // that edge moves by the growth.
    struct Column {
        // left and right are template positions in pixels and stay so after growth is found; the
        // growth is kept beside them in grow instead of being added to right. That lets positions
        // be compared without regard to which columns have already grown.
        int left, right, grow;
    };
    // Holds the button columns first, from left to right, and after them an entry for each group
    // box that needs extra width of its own. The order matters: columnOf stores indices into the
    // first part, which appending at the end does not disturb.
    std::vector<Column> columns;
    // Gives the column of each button by its index in the page. Other controls keep the initial 0,
    // which means nothing for them and must not be read as column 0.
    std::vector<std::size_t> columnOf(n, 0);
    std::vector<std::size_t> buttons;
    for (std::size_t i = 0; i < n; ++i)
        if (page.controls[i].kind == RibbonControlKind::Button) buttons.push_back(i);
    // The grouping below compares a button with the last column only, which works just if the
    // buttons arrive by rising left edge; out of order, a button far to the left would be merged
    // into a column it does not touch. Indices are sorted instead of rectangles, so the result
    // keeps the template's order. Buttons with equal left edges may come in either order, and that
    // is harmless, since they join the same column and only maxima are taken.
    std::sort(buttons.begin(), buttons.end(),
              [&](std::size_t a, std::size_t b) { return g.controls[a].left < g.controls[b].left; });
    for (std::size_t i : buttons) {
        const Rect& r = g.controls[i];
        // A button opens a new column if it starts at or beyond the right edge reached so far;
        // otherwise it overlaps the last column and joins it. On the file page, taking one pixel
        // per dialog unit, the two save buttons both start at 54, so the first opens a column and
        // the second joins it, while the close button command at 103 starts another. The test for
        // an empty list comes first because back() needs an element.
        if (columns.empty() || r.left >= columns.back().right) columns.push_back({r.left, r.right, 0});
        // The reference is taken after the possible push_back, which may move the vector's storage
        // and would leave an earlier reference dangling.
        Column& c = columns.back();
        // Buttons in one column can differ in width, and the widest sets the edge: 54 to 94 and 54
        // to 93 give a right edge of 94. The left edge needs no such update, since the first
        // button in sorted order already has the smallest one.
        c.right = std::max(c.right, r.right);
        // The column grows by its neediest button, and that growth is later added to every button
        // in it. If the save buttons, 40 and 39 wide, both need 50, they lack 10 and 11; the
        // column grows by 11 and they end at 51 and 50. Each thus reaches its minimum, and the
        // differences in width from the template remain.
        c.grow = std::max(c.grow, lacks(i));
        columnOf[i] = columns.size() - 1;
    }
    // Remembers where the button columns end before group boxes are appended to the same list.
    // Without this limit, the sum below would also count the extra growth of boxes handled
    // earlier.
    const std::size_t buttonColumns = columns.size();
    for (std::size_t i = 0; i < n; ++i) {
        if (page.controls[i].kind != RibbonControlKind::GroupBox) continue;
        const Rect& r = g.controls[i];
        // Collects the growth a box gets for free, because the columns inside it push its right
        // edge outwards.
        int inner = 0;
        // A column counts only if it lies wholly within the box's template edges. Edges are
        // compared before any shift, so it makes no difference that columns further left may have
        // grown.
        for (std::size_t k = 0; k < buttonColumns; ++k)
            if (columns[k].left >= r.left && columns[k].right <= r.right) inner += columns[k].grow;
        // Only what the title still lacks after the buttons' growth is added. The save box runs
        // from 51 to 97, 46 wide; if its title needs 60 it lacks 14, the column inside supplies
        // 11, and 3 remain. When the buttons already bring enough, the difference is negative and
        // becomes 0.
        const int own = std::max(0, lacks(i) - inner);
        // The rest is entered as a column whose right edge is the box's own. Buttons inside start
        // left of that edge and so stay where they are, while the box's right edge and all that
        // follows move. The room thus appears at the right end of the box.
        if (own > 0) columns.push_back({r.left, r.right, own});
    }
    // Maps a template x to its final x by adding the growth of every column that ends at or before
    // it. In the example, 51 stays 51, 97 becomes 97 + 11 + 3 = 111, and the separator at 98 goes
    // to 112. Growth is never negative, so the order of edges from left to right is kept. The
    // argument must be an unshifted position: passing a result back in would add the growth twice.
    // The list must also be complete before the first call.
    auto moved = [&columns](int x) {
        int dx = 0;
        for (const Column& c : columns)
            if (c.right <= x) dx += c.grow;
        return x + dx;
    };

    // Now the rectangles are overwritten in place. This has to be the last pass, since the steps
    // above rely on template positions; each edge is mapped once, and the shifts come from
    // columns, which no longer change.
    for (std::size_t i = 0; i < n; ++i) {
        Rect& r = g.controls[i];
        // Saved first, because changing r.left below alters what Width() would return.
        const int width = r.Width();
        switch (page.controls[i].kind) {
            case RibbonControlKind::Button:
                // The button's own column ends to the right of its left edge, so that growth is
                // not part of this shift; only columns before it count.
                r.left = moved(r.left);
                // The right edge is built from the new left edge, the template width and the
                // growth of the whole column, not from the button's own need, so that stacked
                // buttons widen alike. Here columnOf is valid, as this case is reached for buttons
                // only.
                r.right = r.left + width + columns[columnOf[i]].grow;
                break;
            case RibbonControlKind::GroupBox:
                // Both edges are mapped separately, and the box widens by whatever growth lies
                // between them. The save box goes from 51..97 to 51..111, which is 60 wide, just
                // what its title needed. No growth is added by hand here, since both the inner
                // columns and the box's own entry are already in the mapping.
                r.right = moved(r.right);
                r.left = moved(r.left);
                break;
            // Separators and the close button slide along with their surroundings but keep their
            // width. On the file page the close button moves from 346 to 360 in the example.
            default:
                r.left = moved(r.left);
                r.right = r.left + width;
                break;
        }
    }
    // The page is measured from x = 0, so its width can be treated as a position and mapped like
    // an edge: 364 becomes 378, which keeps the margin to the right of the close button. The
    // height comes straight from the template, as growth is horizontal only. A caller should take
    // the page's width from here and not from widthDlu, which knows nothing of the growth.
    g.size = {moved(pageRect.Width()), pageRect.Height()};
    return g;
}

}  // namespace lumivex
