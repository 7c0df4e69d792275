// The library's string table and the thread's main window.
#include "qorimg/ImgSupport.h"

#include <map>

namespace lumivex::img {
namespace {

// Ids 6100 to 6208: progress captions and messages of the processing
// operations, in the interface's language.
const std::map<int, std::string>& StringTable() {
    // Built on the first call, which the language makes safe between threads, and constant
    // afterwards, so references into it stay valid until the program's static objects are
    // destroyed.
    static const std::map<int, std::string> table{
        {6101, "Lチャンネルを作成中..."},
        {6102, "abチャンネルを作成中..."},
        {6103, "LRGB合成処理中..."},
        {6105, "フラット補正処理中..."},
        {6106, "ダーク補正処理中..."},
        {6107, "コンポジット処理中..."},
        {6108, "RGB合成処理中..."},
        {6110, "解像度変更処理中..."},
        {6111, "サイズ変更処理中..."},
        {6112, "回転処理中..."},
        {6119, "平均値フィルタ処理中..."},
        {6120, "中央値フィルタ処理中"},
        {6121, "シャープフィルタ処理中"},
        {6122, "アンシャープマスク処理中..."},
        {6127, "上下反転処理中..."},
        {6128, "左右反転処理中..."},
        {6129, "モノクロモード変換処理中..."},
        {6130, "カラーモード変換処理中..."},
        {6131, "ガウスフィルタ処理中..."},
        {6132, "ソフトビニング処理中..."},
        {6133, "Labチャンネルを作成中..."},
        {6135, "モザイク合成中..."},
        {6136, "CMY合成処理中..."},
        {6139, "周辺減光補正中..."},
        {6140, "展開中..."},
        {6141, "中央値コンポジット処理中..."},
        {6145, "モノクロ画像に展開中..."},
        {6146, "スクロール処理中..."},
        {6147, "マルチバンド・シャープフィルタ処理中..."},
        {6166, "ヒストグラム計算中..."},
        {6170, "画像プレーン変更中..."},
        {6172, "切り抜き処理中..."},
        {6178, "カラー画像に展開中..."},
        {6183, "補間処理中..."},
        {6186, "範囲外除外コンポジット処理中..."},
        {6187, "画像マスク適用中..."},
        {6188, "比較明コンポジット処理中..."},
        {6189, "比較暗コンポジット処理中..."},
        {6195, "ダーク／フラット補正処理中..."},
    };
    return table;
}

// Each thread has its own slot, so a handle set on one thread is not seen on another.
thread_local msg::WindowHandle t_main_window;

}  // namespace

const std::string& LoadString(int id) {
    // Static because the function returns a reference, which must outlive the call.
    static const std::string empty;
    const auto& table = StringTable();
    const auto it = table.find(id);
    // The ids have gaps: 6103 gives its caption, 6104 the empty string. Both branches are const
    // std::string lvalues, so no temporary is made that the returned reference would outlive.
    return it == table.end() ? empty : it->second;
}

// Sets the calling thread's slot only; a worker thread has to make its own call.
void SetThreadMainWindow(msg::WindowHandle window) noexcept { t_main_window = window; }

// Gives a default-initialised handle on a thread that has not set one.
msg::WindowHandle GetThreadMainWindow() noexcept { return t_main_window; }

}  // namespace lumivex::img
