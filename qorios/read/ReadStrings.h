// Texts and private steps of the read dispatch.
#pragma once

#include "qorios/ZylImageIO.h"

#include <string>

namespace lumivex::qorios {

struct ReadStrings {
    static constexpr const char* kReading = "ファイルの読み込み中...";
    static constexpr const char* kTwain = "TWAIN機器からデータを転送中...";
    static constexpr const char* kClipboard = "クリップボードから画像を転送中...";
    static constexpr const char* kReadingDark = "ダークファイルの読み込み中...";
    static constexpr const char* kReadingFlat = "フラットファイルの読み込み中...";
    static constexpr const char* kConverting = "データ変換中...";
    static constexpr const char* kChangeBits = "ビット数変換中...";
    // Formatted with the version text.
    static constexpr const char* kUpdateHint =
        "ルミベクス%sの発売後に発売されたカメラにつきましては、「アップデータ」で随時対応しています。\n\n"
        "[ヘルプ]-[ルミベクスの更新確認] から最新のアップデータをダウンロードの上、インストールしていただくと、"
        "この機種のRAW画像を読み込めるようになる場合がありますのでお試しください。\n\n"
        "最新の対応状況につきましては、[ヘルプ]-[製品情報ページ] から [動作環境・仕様] のページをご参照ください。";
};

// The Bitran read: the image, its dark and flat frames, the conversion.
// With ownHistory the read is recorded as "open_bitran" with the frames'
// paths; the preview form records none and names the frames' captions.
int ReadBitran(const CZylImageIO::ManagerPtr& manager, CZylImage* image, const std::string& path,
               CZylImageIO::WindowHandle window, int ownHistory, std::string& detail);

// The header's colour-filter pattern code; 0 for none.
int BayerPatternOf(const CImage* image);
// Develops one-plane mosaic data to colour in float (the registered mosaic
// development); false when it fails or none is registered.
bool DevelopMosaic(CImage* image);

}  // namespace lumivex::qorios
