/*
 * Holds the frame and output lists of a stack and turns an entry of those lists into a loaded
 * image. Entries are checked when they are added and copied into the lists; ReadImage, ReadHeader
 * and FetchImage later load them into a holder the caller supplies, and WriteImageToFile saves a
 * result. Failures come back as 0 or -1, except that a bad list index throws. The reference number
 * kept with the output entry is an index into the input list, so the two lists have to be kept in
 * step.
 */
#include "qorbtc/ImgRawDevComposit.h"

#include "composite/CompositWork.h"
#include "engine/EngineText.h"

#include "platform/CLocaleText.h"
#include "qorios/ReadParam.h"
#include "qorios/ZylImageIO.h"
#include "qorthm/DarkLibrary.h"

#include <cstdint>
#include <stdexcept>

using lumivex::composite::Address32;
using lumivex::text::format_c;

namespace {

// All four position pointers are needed before any of them is read. CalcPositionAlign applies the
// same all-or-nothing test before it writes through them.
std::string PosText(const CImgRawDevCompositImgInfo& info) {
    if (!info.pPosX || !info.pPosY || !info.pPosRotate || !info.pPosScale) return "Pos(NULL)";
    return format_c("Pos(%f %f %f %f)", *info.pPosX, *info.pPosY, *info.pPosRotate, *info.pPosScale);
}

}  // namespace

// The method and the alignment start as unset, so a caller has to choose them; CalcPositionAlign
// refuses an unset alignment. A reference number of -1 is read by GetRefImageNum as frame 0.
void CImgRawDevCompositParam::Init() noexcept {
    nMethod = RAWDEVCOMPOSIT_METHOD_UNSET;
    nRefImageNum = -1;
    nBrighterAddCount = 0;
    dAvrSigmaClipping = 0.0;
    bCountRound = 0;
    nPosAlign = RAWDEVCOMPOSIT_POSALIGN_UNSET;
    bCalcRotate = 0;
    nPosInterpolation = -1;
    bCropping = 0;
    bBufferAllForSortComposit = 0;
    bCalcPositionAlignBinning = 0;
    nCalcPositionAlignBinningV = 2;
}

void CImgRawDevCompositImgInfo::Init() {
    nIO = RAWDEVCOMPOSIT_IMG_IO_UNSET;
    strPath.clear();
    writeParam.Init();
    pImage.reset();
    bProtectMinusCount = 1;
    // With null position pointers a frame cannot receive an alignment: CalcPositionAlign counts it
    // as failed, unless it is the reference.
    pPosX = pPosY = pPosRotate = pPosScale = nullptr;
    bOverWrite = 0;
    param.Init();
    bDevelopAfterComposit = 0;
    devParam.Init();
    // Must follow devParam.Init(), which would otherwise decide the dispose mode.
    // SetImgRawDevParam sets the same value again after its copy, so the mode in p never reaches
    // this entry.
    devParam.nDisposeMode = 2;
    bComposited = 0;
}

void CImgRawDevCompositImgInfo::SetImgRawDevParam(const CImgRawDevParam& p) {
    devParam = p;
    devParam.nDisposeMode = 2;
}

CImgRawDevComposit::CImgRawDevComposit(std::shared_ptr<CVmManager> manager) : manager_(std::move(manager)) {}

// The body runs before any member is destroyed, so manager_ is still held while the work images
// and the images named by the lists are let go, whatever the order of the member declarations.
CImgRawDevComposit::~CImgRawDevComposit() {
    for (Pair& pair : pairs_) {
        pair.slot[0].reset();
        pair.slot[1].reset();
    }
    in_.clear();
    out_.clear();
    ctx_.clear();
}

// Without a log the message is dropped, so callers need not test log_ themselves.
void CImgRawDevComposit::WriteLog(std::int32_t kind, const std::string& text) {
    if (log_) log_->WriteLog(kind, text);
}

// Returns the abort flag whether or not it is logged. With bLog set, every call that finds the
// flag writes the line again, so pass 0 where an outer caller reports the abort.
std::int32_t CImgRawDevComposit::CheckAbort(std::int32_t bLog, const std::string& caption) {
    const std::int32_t flag = abort_.CheckAbort();
    if (flag && bLog) WriteLog(0, format_c("<%s：中断>", caption.c_str()));
    return flag;
}

// Returns the new frame's index, or -1 with a log line when the entry is refused. The checks hold
// only for the moment of adding: a file deleted afterwards shows up as a failed read in
// FetchImage.
std::int64_t CImgRawDevComposit::AddForInImage(const CImgRawDevCompositImgInfo* info) {
    if (!info) {
        WriteLog(1, "入力画像追加(コンポジット)：パラメータが不正です");
        return -1;
    }
    switch (info->nIO) {
        case RAWDEVCOMPOSIT_IMG_IO_FILE:
            if (info->strPath.empty()) {
                WriteLog(1, "入力画像追加(コンポジット)：入力画像のパスが空です");
                return -1;
            }
            if (!CZylImageIO::IsFileExist(info->strPath)) {
                WriteLog(1, format_c("入力画像追加(コンポジット)：入力画像のファイルが存在しません(%s)",
                                     info->strPath.c_str()));
                return -1;
            }
            break;
        case RAWDEVCOMPOSIT_IMG_IO_POINTER:
            if (!info->pImage || info->pImage->IsEmpty()) {
                WriteLog(1, "入力画像追加(コンポジット)：入力画像のポインタが不正です");
                return -1;
            }
            break;
        default:
            WriteLog(1, format_c("入力画像追加(コンポジット)：入力画像に%dの画像の種別は選択できません", info->nIO));
            return -1;
    }
    // The entry is copied, but what its pointers refer to is shared with the caller. The position
    // values must therefore outlive the list, since CalcPositionAlign writes its results through
    // them.
    in_.push_back(*info);
    const std::int64_t index = static_cast<std::int64_t>(in_.size()) - 1;
    WriteLog(0, format_c(" ->入力画像追加(コンポジット)：入力画像を追加しました(%d, %s, %u), %s", info->nIO,
                         info->strPath.c_str(), Address32(info->pImage.get()), PosText(*info).c_str()));
    return index;
}

// The result refers to the list's own element, so it must not be kept across calls that add or
// remove frames.
const CImgRawDevCompositImgInfo& CImgRawDevComposit::GetInImage(std::int64_t index) const {
    if (index < 0 || index >= GetCountForInImage()) throw std::invalid_argument("input frame index outside the list");
    return in_[static_cast<std::size_t>(index)];
}

// Later frames move down by count, while the reference number in the output entry stays as it is.
// Removing frames ahead of the reference makes that number name a different frame.
void CImgRawDevComposit::RemoveAtForInImage(std::int64_t index, std::int64_t count) {
    // Comparing count with what is left after index avoids the sum index + count, which could
    // overflow. With 5 frames, index 3 accepts a count of 2 but not 3, and index 5 with count 0
    // passes and removes nothing.
    if (index < 0 || count < 0 || index > GetCountForInImage() || count > GetCountForInImage() - index)
        throw std::invalid_argument("removal range outside the input list");
    in_.erase(in_.begin() + index, in_.begin() + index + count);
    WriteLog(0, format_c(" ->入力画像削除(コンポジット)：入力画像の%dから%d個削除しました", static_cast<int>(index),
                         static_cast<int>(count)));
}

void CImgRawDevComposit::RemoveAllForInImage() {
    in_.clear();
    WriteLog(0, " ->入力画像すべて削除(コンポジット)：入力画像をすべて削除しました");
}

// At most one output is kept. The old one is dropped before the new one is checked, so a refused
// call leaves no output; GetRefImageNum then gives -1 and CalcPositionAlign stops with an error.
std::int64_t CImgRawDevComposit::AddForOutImage(const CImgRawDevCompositImgInfo* info) {
    out_.clear();
    if (!info) {
        WriteLog(1, "出力画像追加(コンポジット)：パラメータが不正です");
        return -1;
    }
    switch (info->nIO) {
        case RAWDEVCOMPOSIT_IMG_IO_FILE:
            if (info->strPath.empty()) {
                WriteLog(1, "出力画像追加(コンポジット)：出力画像のパスが空です");
                return -1;
            }
            if (!info->bOverWrite && CZylImageIO::IsFileExist(info->strPath)) {
                WriteLog(1, "出力画像追加(コンポジット)：出力先に同名のファイルが存在します");
                return -1;
            }
            break;
        case RAWDEVCOMPOSIT_IMG_IO_POINTER:
            // Unlike an input frame, an output image may be empty; only a null pointer is refused.
            if (!info->pImage) {
                WriteLog(1, "出力画像追加(コンポジット)：出力画像のポインタが不正です");
                return -1;
            }
            break;
        default:
            WriteLog(1, format_c("出力画像追加(コンポジット)：出力画像に%dの画像の種別は選択できません", info->nIO));
            return -1;
    }
    out_.push_back(*info);
    WriteLog(0, format_c(" ->出力画像追加(コンポジット)：出力画像を追加しました(%d, %s, %u)", info->nIO,
                         info->strPath.c_str(), Address32(info->pImage.get())));
    // 0 is the index of the single entry.
    return 0;
}

void CImgRawDevComposit::RemoveAllForOutImage() {
    out_.clear();
    WriteLog(0, " ->出力画像すべて削除(コンポジット)：出力画像をすべて削除しました");
}

void CImgRawDevComposit::AddForCtxImage(const std::filesystem::path& path, const lumivex::ImageParameters& params) {
    ctx_.emplace_back(path, params);
}

// Values without a text of their own give the word for "unknown" instead of failing, so any number
// can be passed.
std::string CImgRawDevComposit::GetMethodString(std::int32_t method) {
    switch (method) {
        case RAWDEVCOMPOSIT_METHOD_ADD: return "加算";
        case RAWDEVCOMPOSIT_METHOD_ADD_CC: return "加算(コスミカット)";
        case RAWDEVCOMPOSIT_METHOD_AVERAGE: return "加算平均";
        case RAWDEVCOMPOSIT_METHOD_AVERAGE_CC: return "加算平均(コスミカット)";
        case RAWDEVCOMPOSIT_METHOD_SIGMA: return "加算平均(σクリッピング)";
        case RAWDEVCOMPOSIT_METHOD_MEDIAN: return "中央値";
        case RAWDEVCOMPOSIT_METHOD_LIGHTEN: return "比較明";
        case RAWDEVCOMPOSIT_METHOD_LIGHTEN_HEO: return "比較明(ハイパーイーブンオッド)";
        default: return "不明";
    }
}

std::string CImgRawDevComposit::GetImageSortString(std::int32_t sort) {
    switch (sort) {
        case RAWDEVCOMPOSIT_IMAGESORT_NONE: return "なし";
        case RAWDEVCOMPOSIT_IMAGESORT_FILENAME: return "ファイル名";
        case RAWDEVCOMPOSIT_IMAGESORT_STARTTIME: return "露出開始時刻";
        case RAWDEVCOMPOSIT_IMAGESORT_MIDTIME: return "露出中央時刻";
        default: return "不明";
    }
}

// -1 means that there is no output entry, while a negative number in the entry stands for frame 0.
// The upper bound is not tested here; CalcPositionAlign compares the number with the frame count
// itself.
std::int64_t CImgRawDevComposit::GetRefImageNum() const noexcept {
    if (out_.empty()) return -1;
    const std::int64_t n = out_.front().param.nRefImageNum;
    return n < 0 ? 0 : n;
}

// The source is the slot opposite the current one. With index 0 the source is slot 1 and the
// current image slot 0; after ChangeImageForComposit index is 1 and slot 0, just current, has
// become the source. A pair number outside 0 to 2 gives a null pointer.
CImgRawDevComposit::ImagePtr CImgRawDevComposit::GetImagePtrForComposit(eRAWDEVCOMPOSIT_DISP pair,
                                                                        eRAWDEVCOMPOSIT_DISP_IMG which) const {
    if (pair < 0 || pair > 2) return {};
    const Pair& p = pairs_[pair];
    if (which == RAWDEVCOMPOSIT_DISP_IMG_SRC) return p.slot[p.index == 1 ? 0 : 1];
    // The current slot of a pair never switched is outside the contract;
    // slot 0 keeps the call harmless.
    return p.slot[p.index == 1 ? 1 : 0];
}

void CImgRawDevComposit::ChangeImageForComposit(eRAWDEVCOMPOSIT_DISP pair) noexcept {
    if (pair < 0 || pair > 2) return;
    // Anything other than 0 goes to 0, so a pair not yet switched starts at slot 0 and alternates
    // from there.
    pairs_[pair].index = pairs_[pair].index == 0 ? 1 : 0;
}

namespace {

// The read options of a frame: camera raw as undeveloped sensor data, and a
// TIFF that is camera raw under the front's Canon raw type.
bool FrameReadParam(const std::string& path, CReadParam* param) {
    // A type outside 1 to 22 fails the read before the file is opened for its pixels.
    int type = CZylImageIO::GetFileType(path);
    if (type < 1 || type > 22) return false;
    if (type == 7 && CZylImageIO::CheckTiffRaw(path)) type = 16;
    param->SetFileType(type);
    param->SetRawType(RAW_READ_RAW);
    return true;
}

}  // namespace

// FetchImage with its log lines. The start line is written before the read and the done line only
// after success, so a start line with no done line marks a failed read.
std::int32_t CImgRawDevComposit::ReadImage(const CImgRawDevCompositImgInfo* info, CRawDevIOImage* holder) {
    if (!info || !holder) return 0;
    holder->Release();
    // Must come before the logging, because ReadStartText words every kind other than a file as a
    // pointer.
    if (info->nIO != RAWDEVCOMPOSIT_IMG_IO_FILE && info->nIO != RAWDEVCOMPOSIT_IMG_IO_POINTER) return 0;
    WriteLog(0, ReadStartText(*info));
    if (!FetchImage(*info, *holder)) return 0;
    WriteLog(0, ReadDoneText(*info));
    return 1;
}

// Loads a frame without logging; LogRead can write the matching lines afterwards. On failure a
// file's holder is left released, so no half-read image stays in it.
std::int32_t CImgRawDevComposit::FetchImage(const CImgRawDevCompositImgInfo& info, CRawDevIOImage& holder) const {
    holder.Release();
    if (info.nIO == RAWDEVCOMPOSIT_IMG_IO_FILE) {
        CReadParam param;
        if (!FrameReadParam(info.strPath, &param)) return 0;
        if (!holder.Create()) return 0;
        // The order matters: the bit depth is looked at only after a successful read, and the
        // conversion runs only when the pixels are not 32-bit float already. A failed conversion
        // counts as a failed read.
        if (!CZylImageIO::ReadImageFile(manager_, holder.Get().get(), info.strPath, &param, 0, 1, 0, 0) ||
            (holder.Get()->GetBitsPixel() != DataTypeReal32 &&
             !CZylImageIO::ChangeBits(holder.Get().get(), DataTypeReal32, 1))) {
            holder.Release();
            return 0;
        }
        return 1;
    }
    // An image given by pointer is not converted here, so unlike a file it may arrive in another
    // pixel type.
    if (info.nIO == RAWDEVCOMPOSIT_IMG_IO_POINTER) return holder.Attach(info.pImage) ? 1 : 0;
    return 0;
}

// Writes the same lines in the same order as ReadImage for a frame already fetched; read is the
// outcome of that fetch.
void CImgRawDevComposit::LogRead(const CImgRawDevCompositImgInfo& info, bool read) {
    if (info.nIO != RAWDEVCOMPOSIT_IMG_IO_FILE && info.nIO != RAWDEVCOMPOSIT_IMG_IO_POINTER) return;
    WriteLog(0, ReadStartText(info));
    if (read) WriteLog(0, ReadDoneText(info));
}

std::string CImgRawDevComposit::ReadStartText(const CImgRawDevCompositImgInfo& info) {
    return info.nIO == RAWDEVCOMPOSIT_IMG_IO_FILE
               ? format_c(" <画像ファイル読み込み開始(%s)", info.strPath.c_str())
               : format_c(" <画像ポインタ設定開始(%u)", Address32(info.pImage.get()));
}

std::string CImgRawDevComposit::ReadDoneText(const CImgRawDevCompositImgInfo& info) {
    return info.nIO == RAWDEVCOMPOSIT_IMG_IO_FILE ? " <画像ファイル読み込み完了(正常)" : " <画像ポインタ設定完了(正常)";
}

// For a file only the header is read, so the pixels must not be relied on. For a pointer the whole
// image is attached. No conversion to float takes place in either case.
std::int32_t CImgRawDevComposit::ReadHeader(const CImgRawDevCompositImgInfo* info, CRawDevIOImage* holder) {
    if (!info || !holder) return 0;
    holder->Release();
    if (info->nIO == RAWDEVCOMPOSIT_IMG_IO_FILE) {
        WriteLog(0, format_c(" <画像ファイル(ヘッダのみ)読み込み開始(%s)", info->strPath.c_str()));
        CReadParam param;
        if (!FrameReadParam(info->strPath, &param)) return 0;
        if (!holder->Create()) return 0;
        if (!CZylImageIO::ReadHeader(holder->Get().get(), info->strPath, &param, 0)) {
            holder->Release();
            return 0;
        }
        WriteLog(0, " <画像ファイル(ヘッダのみ)読み込み完了(正常)");
        return 1;
    }
    if (info->nIO == RAWDEVCOMPOSIT_IMG_IO_POINTER) {
        WriteLog(0, format_c(" <画像ポインタ(ヘッダのみ)設定開始(%u)", Address32(info->pImage.get())));
        if (!holder->Attach(info->pImage)) return 0;
        WriteLog(0, " <画像ポインタ(ヘッダのみ)設定完了(正常)");
        return 1;
    }
    return 0;
}

std::int32_t CImgRawDevComposit::ReadDarkImage(CPrcDarkLibrary* library, const ImagePtr& light, std::int32_t mode,
                                               CRawDevIOImage* holder) {
    WriteLog(0, " <ダークライブラリから画像取得開始");
    // Bad arguments return before the holder is released, so whatever it held stays in place.
    if (!library || !light || light->IsEmpty() || (mode != 0 && mode != 1) || !holder) return 0;
    holder->Release();
    if (!holder->Attach(library->GetImage(light, mode))) return 0;
    WriteLog(0, " <ダークライブラリから画像取得完了(正常)");
    return 1;
}

std::int32_t CImgRawDevComposit::WriteImageToFile(CZylImage* image, std::string path, const CWriteParam* param) {
    if (!image || path.empty()) return 0;
    // A bare file name has an empty parent and skips the folder step. For "out/a/m.fts" the folder
    // tested and created is "out/a".
    const std::filesystem::path folder = std::filesystem::path(path).parent_path();
    if (!folder.empty() && !CZylImageIO::IsDirectoryExist(folder.string())) {
        (void)CZylImageIO::CreateDirectoryW(folder.string());  // the check below decides
        if (!CZylImageIO::IsDirectoryExist(folder.string())) return 0;
    }
    // The front takes the options by pointer without changing them.
    CWriteParam options = param ? *param : CWriteParam{};
    if (CZylImageIO::WriteImageFile(image, path, &options)) return 1;
    // Only a refused save is explained in the log here; for other failures the returned 0 is all
    // the caller gets from this method.
    if (CZylImageIO::OneValueLossQuestion::Refused())
        WriteLog(1, lumivex::rawdev::RefusedOutputText("ファイル保存", CZylImageIO::OneValueLossQuestion::RefusedLoss(),
                                                       path));
    return 0;
}
