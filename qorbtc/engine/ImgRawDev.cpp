/*
 * Holds the raw engine's settings and its five lists of image records, and reads and writes the
 * images that such records name. Frames enter through AddImage, which checks the caller's record
 * and stores its own copy, and leave through RemoveAt or RemoveAll. A change to the correction
 * frames, or to lights with cool correction, clears the flags of results built from the old lists:
 * bMasterCurrent_, bCoolCurrent_ and the lights' bDisposed. SetParam has to succeed before a light
 * can have a temporary output or a frame can come from the dark library. Refusals are reported by
 * return code, often with a log line, while a bad range or a negative index throws in the methods
 * that remove or flag frames.
 */
#include "qorbtc/ImgRawDev.h"

#include "EngineText.h"

#include "platform/CLocaleText.h"
#include "AstroDate.h"
#include "qorcim/EnumManager.h"
#include "qorcim/Header.h"
#include "qorios/ReadParam.h"
#include "qorios/ZylImageIO.h"

#include <cerrno>
#include <cinttypes>
#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <stdexcept>
#include <sys/stat.h>
#include <unistd.h>

using lumivex::text::format_c;
using namespace lumivex::rawdev;

namespace {

// Registered while the library loads, on the loading (main) thread, before
// any stack can name its calibration frames.
__attribute__((constructor(102))) void QorBtcRegisterEnums() {
    // Priority 102 runs this ahead of the library's constructors that have a higher number or
    // none, ordinary initialisers of global objects among them. Code called from here can't count
    // on those objects being built.
    lumivex::EnumManager::define<EasyStackingImageType>("EasyStackingImageType")
        ->add("LIGHT", EasyStackingImageType::LIGHT)
        .add("DARK", EasyStackingImageType::DARK)
        .add("FLAT", EasyStackingImageType::FLAT)
        .add("FLAT_DARK", EasyStackingImageType::FLAT_DARK)
        .add("PIXEL_MAPPING", EasyStackingImageType::PIXEL_MAPPING);
}

bool IsDir(const std::string& path) {
    // With an error_code the test doesn't throw: a path that is missing or can't be examined
    // simply counts as no folder.
    std::error_code ec;
    return std::filesystem::is_directory(path, ec);
}

// Every missing parent too; the last folder private to the user, since
// temporary results and the placeholders of their names live there.
bool MakeDirs(const std::string& path, bool userPrivate) {
    std::error_code ec;
    // The return value is no use as a verdict, since it is also false when the folder already
    // exists. The IsDir test that follows decides instead.
    std::filesystem::create_directories(path, ec);
    if (!IsDir(path)) return false;
    if (userPrivate) (void)::chmod(path.c_str(), 0700);  // a folder we could not narrow still works
    return true;
}

// An empty path stays empty instead of turning into the root folder. "a/b" becomes "a/b/", and
// "a/b/" is left as it is.
std::string WithSlash(std::string path) {
    if (!path.empty() && path.back() != '/') path += '/';
    return path;
}

}  // namespace

namespace lumivex::rawdev {

// Out-of-range values are expected here, because SetMakeCorrectParam puts the method it has just
// refused into its log line.
std::string MethodText(std::int32_t method) {
    switch (method) {
        case 0: return "加算";
        case 1: return "加算(コスミカット)";
        case 2: return "加算平均";
        case 3: return "加算平均(コスミカット)";
        case 4: return "加算平均(σクリッピング)";
        case 5: return "中央値";
        case 6: return "比較明";
        case 7: return "比較明(ハイパーイーブンオッド)";
        default: return "不明";
    }
}

}  // namespace lumivex::rawdev

// Members are initialised in the order of their declaration, not of this list, so manager_ must
// stay declared before darkLibrary_, which is built from it. The parameter is already moved from
// by then and can't be used in its place.
CImgRawDev::CImgRawDev(std::shared_ptr<CVmManager> manager)
    : manager_(std::move(manager)), darkLibrary_(manager_), compositOut_(NewCompositOut()) {
    makeParam_[RAWDEV_IMG_DARK] = {};
    for (int t = 1; t < 5; ++t) {
        // Flats start with the plain mean (2), pixel mapping frames with the lighten method (6)
        // and the others with the median (5). SetMakeCorrectParam would accept each of these for
        // its type. The threshold below only counts once method 4 is chosen.
        makeParam_[t].nMethod = t == RAWDEV_IMG_FLAT ? 2 : t == RAWDEV_IMG_PIXELMAPPING ? 6 : 5;
        makeParam_[t].dThreshold = 1.5;
        makeParam_[t].bBufferAllForSortComposit = 1;
    }
    // Temporary files are written without a dialog by default. SetTmpFileParam replaces this whole
    // object, so from then on the caller's values of these two flags apply.
    tmpWriteParam_.Init();
    tmpWriteParam_.m_bShowDialog = 0;
    tmpWriteParam_.m_bQuiet = 1;
}

// Only light records are given temporary names, so the other lists have nothing on disk to clear
// away.
CImgRawDev::~CImgRawDev() {
    for (const auto& r : lists_[RAWDEV_IMG_LIGHT]) DeleteTmpPlaceholder(*r);
}

// The receiver is kept as a raw pointer and not owned, so it must stay alive for as long as
// messages may be sent to it.
void CImgRawDev::SetProgressMessage(CRawDevReceiver* wnd, std::uint32_t message, std::int32_t id) {
    progressWnd_ = wnd;
    progressMessage_ = message;
    progressId_ = id;
    progress_.SetProgressMessage(wnd, message, id);
}

// Kind 0 goes with normal progress and kind 1 with refusals and errors throughout these methods.
// Without a log the text is dropped and the caller carries on.
void CImgRawDev::WriteLog(std::int32_t kind, const std::string& text) {
    if (log_) log_->WriteLog(kind, text);
}

// Returns 1 when the work should stop. The text is logged only in that case, and again on each
// further call that still finds the abort set.
std::int32_t CImgRawDev::CheckAbort(const std::string& text) {
    if (!abort_.CheckAbort()) return 0;
    WriteLog(0, text);
    return 1;
}

// Null stands for a type outside 0 to 4. The callers test for it before they touch the list.
CImgRawDev::Records* CImgRawDev::List(std::int32_t type) noexcept {
    return type >= 0 && type < 5 ? &lists_[type] : nullptr;
}

// True means that the caller must give up its change. It guards adding and removing, which may
// move or destroy records while a development or composite is running.
bool CImgRawDev::RefuseWhileBusy(const char* caption) {
    if (busy_ == 0) return false;
    WriteLog(1, format_c("%s：現像またはコンポジットの実行中は画像リストを変更できません", caption));
    return true;
}

// A bDisposed of 0 makes a light count as undeveloped in GetUnDisposedLightImage. With coolOnly
// set, lights without cool correction keep their state, as a new cool image doesn't affect them.
void CImgRawDev::MarkLightsUndeveloped(bool coolOnly) {
    for (auto& r : lists_[RAWDEV_IMG_LIGHT])
        if (!coolOnly || r->devParam.bCoolImageCorrect) r->bDisposed = 0;
}

// A light frame's temporary name is the engine's own file in the engine's
// folder; one that leaves the list takes it along.
void CImgRawDev::DeleteTmpPlaceholder(const CRawDevImgInfo& r) {
    // The folder test keeps a caller's own file from being deleted. strTmpPath_ ends in a slash,
    // so with "/t/a/" a file "/t/a/x" matches but "/t/ab/x" doesn't.
    if (r.nOutIOType != RAWDEV_IMG_IO_TEMPFILE || r.strOutPath.empty() || strTmpPath_.empty()) return;
    if (r.strOutPath.compare(0, strTmpPath_.size(), strTmpPath_) != 0) return;
    (void)::unlink(r.strOutPath.c_str());  // already gone after a stack
}

// --- Setters ---

std::int32_t CImgRawDev::SetParam(std::string darkLibraryPath, std::string tmpPath, std::int32_t createLibrary,
                                  std::int32_t createTmp) {
    // Both folders are checked, and created if allowed, before a member is changed. A bad
    // temporary path therefore leaves the former settings in force, though a library folder
    // created on the way remains.
    if (darkLibraryPath.empty()) {
        WriteLog(1, "ダークライブラリAPPDATAパスが空です");
        return 0;
    }
    darkLibraryPath = WithSlash(darkLibraryPath);
    if (!IsDir(darkLibraryPath)) {
        if (!createLibrary) {
            WriteLog(1, format_c("ダークライブラリAPPDATAパスが存在しません(%s)", darkLibraryPath.c_str()));
            return 0;
        }
        if (!MakeDirs(darkLibraryPath, false)) {
            WriteLog(1, format_c("ダークライブラリAPPDATAパスを作成できません(%s)", darkLibraryPath.c_str()));
            return 0;
        }
    }
    if (tmpPath.empty()) {
        WriteLog(1, "一時保存用パスが空です");
        return 0;
    }
    // MakeTmpPath appends the file name directly to this path, so the closing slash is required.
    tmpPath = WithSlash(tmpPath);
    if (!IsDir(tmpPath)) {
        if (!createTmp) {
            WriteLog(1, format_c("一時保存用パスが存在しません(%s)", tmpPath.c_str()));
            return 0;
        }
        // Access is narrowed only for a folder created here; one that already exists keeps its
        // mode.
        if (!MakeDirs(tmpPath, true)) {
            WriteLog(1, format_c("一時保存用パスを作成できません(%s)", tmpPath.c_str()));
            return 0;
        }
    }
    // The path has to be set before Read, which loads the list that belongs to it.
    darkLibrary_.SetAppDataPath(darkLibraryPath);
    // A missing list is a library without entries, which is how it starts.
    (void)darkLibrary_.Read();
    WriteLog(0, format_c("# ダークライブラリAPPDATAパスを設定しました(%s)", darkLibraryPath.c_str()));
    strTmpPath_ = tmpPath;
    WriteLog(0, format_c("# 一時保存用パスを設定しました(%s)", tmpPath.c_str()));
    return 1;
}

std::int32_t CImgRawDev::SetTmpFileParam(std::int32_t type, const CWriteParam* param) {
    std::string ext;
    // The order matters: the format test fills ext for the log line, and the null test comes
    // before param is handed on. On failure the former type and settings stay.
    if (!CZylImageIO::IsFileFormatSaveable(type, &ext) || !param || !CZylImageIO::CheckWriteParam(type, param))
        return 0;
    // MakeTmpPath looks at this type when a light is added, so lights already in the list keep the
    // file names and extensions they were given.
    nTmpFileType_ = type;
    tmpWriteParam_ = *param;
    // A leading dot is skipped for the log, so ".tif" is shown as "tif".
    WriteLog(0, format_c("# 一時保存する場合のファイル形式とその設定をしました(%s)",
                         ext.empty() ? "" : ext.c_str() + (ext[0] == '.' ? 1 : 0)));
    return 1;
}

std::int32_t CImgRawDev::SetMakeCorrectParam(std::int32_t type, CRawDevMakeCorrectParam param) {
    if (type < 1 || type > 4) {
        WriteLog(1, "複数枚画像がある場合のコンポジット方法等の設定で画像種別が不正のため設定できません");
        return 0;
    }
    // Faults are collected first so that the heading with the image type can be logged ahead of
    // the details.
    std::vector<std::string> faults;
    const int m = param.nMethod;
    // Both sums (0 and 1) and method 7 are refused for correction frames, and 6 is accepted for
    // pixel mapping alone. For a flat, 2 to 5 pass and 6 gives a fault.
    if (!((m >= 2 && m <= 5) || (m == 6 && type == RAWDEV_IMG_PIXELMAPPING)))
        faults.push_back(format_c("  コンポジット方法が不正です(%s(%d))", MethodText(m).c_str(), m));
    // The threshold is tested only for method 4, the one that clips by it, so a zero with the
    // median (5) is accepted.
    if (m == 4 && param.dThreshold <= 0.0) faults.push_back(format_c("  しきい値が不正です(%f)", param.dThreshold));
    const std::string typeName = GetDescriptionImgType(type);
    if (!faults.empty()) {
        WriteLog(1, format_c("# [%s]のコンポジット方法等の値が不正のため設定できませんでした", typeName.c_str()));
        for (const auto& f : faults) WriteLog(1, f);
        return 0;
    }
    makeParam_[type] = param;
    std::string line = format_c("# [%s]のコンポジット方法を設定しました(", typeName.c_str()) + MethodText(m);
    if (m == 4) line += format_c("(しきい値:%f)", param.dThreshold);
    // The buffering flag is mentioned only for methods 4 and 5; for the others it is stored
    // without a word in the log.
    if ((m == 4 || m == 5) && param.bBufferAllForSortComposit) line += ", 全画像バッファへ格納";
    WriteLog(0, line + ")");
    return 1;
}

void CImgRawDev::GetMakeCorrectParam(std::int32_t type, CRawDevMakeCorrectParam* param) const {
    // A bad type or a null pointer is ignored silently and leaves the caller's struct as it was.
    // Type 0 can be read here although SetMakeCorrectParam refuses to set it.
    if (param && type >= 0 && type < 5) *param = makeParam_[type];
}

std::int32_t CImgRawDev::SetWriteDarkImageParam(const CRawDevImgInfo* record) {
    // The record is copied, so later changes to the caller's one have no effect here. Null puts
    // the output back to its initial state; the flat and cool setters below work the same way.
    if (record)
        darkOut_ = *record;
    else
        darkOut_.Init();
    return 1;
}

std::int32_t CImgRawDev::SetWriteFlatImageParam(const CRawDevImgInfo* record) {
    if (record)
        flatOut_ = *record;
    else
        flatOut_.Init();
    return 1;
}

std::int32_t CImgRawDev::SetWriteCoolImageParam(const CRawDevImgInfo* record) {
    if (record)
        coolOut_ = *record;
    else
        coolOut_.Init();
    // The log also tells whether a cool image will be saved, which depends on the output type
    // being a file and not merely on a record having been passed.
    WriteLog(0, format_c("%s(クール画像を保存%s)",
                         record ? "クール画像保存時パラメータを設定しました"
                                : "クール画像保存時パラメータ設定を初期化しました",
                         coolOut_.nOutIOType == RAWDEV_IMG_IO_FILE ? "する" : "しない"));
    return 1;
}

std::int32_t CImgRawDev::SetCoolImageCorrectCool(double value) {
    dCoolImageCorrectCool_ = value;
    WriteLog(0, format_c("# クール画像作成時のクールピクセル除去の値を設定しました(%f)", value));
    return 1;
}

std::string CImgRawDev::GetDescriptionImgType(std::int32_t type) { return GetDescriptionRawDevImgType(type); }

// --- Lists ---

std::int32_t CImgRawDev::MakeTmpPath(std::string* path) {
    std::string ext;
    if (strTmpPath_.empty() || !CZylImageIO::IsFileFormatSaveable(nTmpFileType_, &ext)) return 0;
    // mkstemps wants the six X characters directly before the suffix and is told the suffix
    // length. With ".tif" the pattern ends in "XXXXXX.tif" and the length is 4.
    std::string name = strTmpPath_ + "RDTXXXXXX" + ext;
    // mkstemps writes the chosen name over the pattern, so it needs a writable buffer with a
    // closing zero.
    std::vector<char> buffer(name.begin(), name.end());
    buffer.push_back('\0');
    // This creates the file as well as naming it. The empty file stays after the descriptor is
    // closed and reserves the name, so a second light can't be given the same one before the first
    // is written.
    const int fd = ::mkstemps(buffer.data(), static_cast<int>(ext.size()));
    if (fd < 0) return 0;
    ::close(fd);
    *path = buffer.data();
    return 1;
}

std::int64_t CImgRawDev::AddImage(std::int32_t type, CRawDevImgInfo* record) {
    // Returns the new frame's index, or -1 with the lists unchanged. All checks come before the
    // first change to a list.
    if (RefuseWhileBusy("画像追加")) return -1;
    if (!record) {
        WriteLog(1, "画像追加：パラメータが不正です");
        return -1;
    }
    const bool library = record->nInIOType == RAWDEV_IMG_IO_DARKLIBRARY;
    switch (record->nInIOType) {
        case RAWDEV_IMG_IO_FILE:
            if (record->strInPath.empty()) {
                WriteLog(1, "画像追加：入力画像のパスが空です");
                return -1;
            }
            if (!CZylImageIO::IsFileExist(record->strInPath)) {
                WriteLog(1, format_c("画像追加：入力画像のファイルが存在しません(%s)", record->strInPath.c_str()));
                return -1;
            }
            break;
        case RAWDEV_IMG_IO_POINTER:
            if (!record->pInImage || record->pInImage->IsEmpty()) {
                WriteLog(1, "画像追加：入力画像のポインタが不正です");
                return -1;
            }
            break;
        case RAWDEV_IMG_IO_DARKLIBRARY:
            // Library frames are allowed for darks, flat darks and pixel mapping only. This also
            // means that no light gets past here with the library as its input.
            if (type == RAWDEV_IMG_LIGHT || type == RAWDEV_IMG_FLAT) {
                WriteLog(1, "画像追加：ライト画像或はフラット画像ではダークライブラリは使用できません");
                return -1;
            }
            if (darkLibrary_.GetAppDataPath().empty()) {
                WriteLog(1, "画像追加：ダークライブラリが使用できません");
                return -1;
            }
            break;
        default:
            WriteLog(1, format_c("画像追加：入力画像に\"%s\"の画像の種別は選択できません",
                                 record->GetDescriptionInIOType().c_str()));
            return -1;
    }
    // Nothing above uses type as an index, so testing it this late is enough to protect lists_
    // below.
    if (type < 0 || type > 4) {
        WriteLog(1, format_c("画像追加：画像の種別が不正です(%d)", type));
        return -1;
    }
    // Only lights have their output checked; for correction frames the output fields are copied
    // unchecked.
    if (type == RAWDEV_IMG_LIGHT && !library) {
        switch (record->nOutIOType) {
            case RAWDEV_IMG_IO_POINTER:
                if (!record->pOutImage) {
                    WriteLog(1, "画像追加：出力画像のポインタが不正です");
                    return -1;
                }
                break;
            case RAWDEV_IMG_IO_TEMPFILE: {
                std::string path;
                // A failure here returns -1 without a log line. No later check can refuse the
                // frame, so a refused one leaves no placeholder file behind.
                if (!MakeTmpPath(&path)) return -1;
                // The name goes into the caller's record too, which is how the caller learns where
                // the result will be.
                record->strOutPath = path;
                break;
            }
            case RAWDEV_IMG_IO_FILE:
                if (record->strOutPath.empty()) {
                    WriteLog(1, "画像追加：出力画像のパスが空です");
                    return -1;
                }
                if (!record->bOverWrite && std::filesystem::exists(record->strOutPath)) {
                    WriteLog(1, "画像追加：出力先に同名のファイルが存在します");
                    return -1;
                }
                break;
            default:
                WriteLog(1, format_c("画像追加：出力画像に\"%s\"の画像の種別は選択できません",
                                     record->GetDescriptionOutIOType().c_str()));
                return -1;
        }
    }
    // Pixel mapping is left out on purpose of this condition: its library frame is appended to
    // whatever the list holds. The removal can't be refused, since the busy test has already
    // passed.
    if (library && (type == RAWDEV_IMG_DARK || type == RAWDEV_IMG_FLATDARK)) {
        // A library dark stands alone in its list.
        (void)RemoveAll(type);
    }
    auto& list = lists_[type];
    // Each record has its own allocation, so its address stays the same while the vector grows or
    // other records are erased.
    list.push_back(std::make_unique<CRawDevImgInfo>(*record));
    // The index holds only until an earlier frame is removed, which moves the later ones down.
    const std::int64_t index = static_cast<std::int64_t>(list.size()) - 1;
    const CRawDevImgInfo& r = *list.back();
    const unsigned inAdr = LowBits(r.pInImage.get());
    switch (type) {
        case RAWDEV_IMG_LIGHT:
            if (r.devParam.bCoolImageCorrect) bCoolCurrent_ = 0;
            WriteLog(0, format_c("=>画像追加：ライト画像を追加しました(In : %s, %s, %u / Out : %s, %s, %u, %d)",
                                 r.GetDescriptionInIOType().c_str(), r.strInPath.c_str(), inAdr,
                                 r.GetDescriptionOutIOType().c_str(), r.strOutPath.c_str(), LowBits(r.pOutImage.get()),
                                 r.bOverWrite));
            // This runs after the push, so it covers the new light together with the listed ones
            // that share the cool image.
            if (r.devParam.bCoolImageCorrect) MarkLightsUndeveloped(true);
            break;
        case RAWDEV_IMG_DARK:
            bMasterCurrent_[RAWDEV_IMG_DARK] = 0;
            WriteLog(0, format_c("=>画像追加：ダーク画像を追加しました(In : %s, %s, %u)",
                                 r.GetDescriptionInIOType().c_str(), r.strInPath.c_str(), inAdr));
            break;
        case RAWDEV_IMG_FLAT:
            bMasterCurrent_[RAWDEV_IMG_FLAT] = 0;
            WriteLog(0, format_c("=>画像追加：フラット画像を追加しました(In : %s, %s, %u)",
                                 r.GetDescriptionInIOType().c_str(), r.strInPath.c_str(), inAdr));
            break;
        case RAWDEV_IMG_FLATDARK:
            // The master flat is dark-corrected by these frames, so it is stale too.
            bMasterCurrent_[RAWDEV_IMG_FLATDARK] = 0;
            bMasterCurrent_[RAWDEV_IMG_FLAT] = 0;
            WriteLog(0, format_c("=>画像追加：フラットのダーク画像を追加しました(In : %s, %s, %u)",
                                 r.GetDescriptionInIOType().c_str(), r.strInPath.c_str(), inAdr));
            break;
        case RAWDEV_IMG_PIXELMAPPING:
            bMasterCurrent_[RAWDEV_IMG_PIXELMAPPING] = 0;
            WriteLog(0, format_c("=>画像追加：ピクセルマッピング画像を追加しました(In : %s, %s, %u)",
                                 r.GetDescriptionInIOType().c_str(), r.strInPath.c_str(), inAdr));
            break;
    }
    // Each correction frame may change the result of every light, so they all have to be developed
    // again.
    if (type != RAWDEV_IMG_LIGHT) MarkLightsUndeveloped(false);
    return index;
}

std::int64_t CImgRawDev::GetCount(std::int32_t type) {
    const Records* list = List(type);
    if (!list) {
        WriteLog(1, format_c("画像数取得：画像の種別が不正です(%d)", type));
        return -1;
    }
    return static_cast<std::int64_t>(list->size());
}

std::int32_t CImgRawDev::GetRawDevImgInfo(std::int32_t type, std::int64_t index, CRawDevImgInfo* record) {
    if (!record) {
        WriteLog(1, "画像情報取得：情報取得パラメータが不正です");
        return 0;
    }
    const Records* list = List(type);
    // The index is tested only when there is a list, so a bad type falls through to its own
    // message below.
    if (list && (index < 0 || index >= static_cast<std::int64_t>(list->size()))) {
        WriteLog(1, format_c("画像情報取得：配列番号が不正です(%" PRId64 ")", index));
        return 0;
    }
    if (!list) {
        WriteLog(1, format_c("画像情報取得：画像の種別が不正です(%d)", type));
        // A bad type gives -1 but a bad index or a null record gives 0, so callers should compare
        // with 1 and not just test for nonzero.
        return -1;
    }
    *record = *(*list)[static_cast<std::size_t>(index)];
    return 1;
}

std::int32_t CImgRawDev::RemoveAt(std::int32_t type, std::int64_t first, std::int64_t count) {
    Records* list = List(type);
    if (!list) {
        WriteLog(1, format_c("画像削除：画像の種別が不正です(%d)", type));
        return 0;
    }
    const auto size = static_cast<std::int64_t>(list->size());
    // Comparing count with size - first avoids the overflow that first + count could have. In a
    // list of 5, first 3 with count 3 throws because 3 > 2, while first 5 with count 0 is valid
    // and removes nothing.
    if (first < 0 || count < 0 || first > size || count > size - first)
        throw std::invalid_argument("CImgRawDev::RemoveAt: range outside the list");
    if (RefuseWhileBusy("画像削除")) return 0;
    const auto b = list->begin() + first, e = b + count;
    if (type == RAWDEV_IMG_LIGHT) {
        // The flags and the temporary files are dealt with before the erase, as the records are
        // gone afterwards.
        bool cool = false;
        for (auto it = b; it != e; ++it) {
            cool = cool || (*it)->devParam.bCoolImageCorrect;
            DeleteTmpPlaceholder(**it);
        }
        list->erase(b, e);
        if (cool) {
            bCoolCurrent_ = 0;
            MarkLightsUndeveloped(true);
        }
    } else {
        list->erase(b, e);
        // An empty range leaves the masters current and the lights developed.
        if (count > 0) {
            bMasterCurrent_[type] = 0;
            if (type == RAWDEV_IMG_FLATDARK) bMasterCurrent_[RAWDEV_IMG_FLAT] = 0;
            MarkLightsUndeveloped(false);
        }
    }
    WriteLog(0, format_c("=>画像削除：画像種別(%d)の%dから%d個削除しました", type, int(first), int(count)));
    return 1;
}

std::int32_t CImgRawDev::RemoveAll(std::int32_t type) {
    Records* list = List(type);
    if (!list) {
        WriteLog(1, format_c("画像すべて削除：画像の種別が不正です(%d)", type));
        return 0;
    }
    if (RefuseWhileBusy("画像すべて削除")) return 0;
    // Remembered before the clear, so that emptying an already empty list doesn't force the lights
    // to be developed again.
    const bool had = !list->empty();
    if (type == RAWDEV_IMG_LIGHT) {
        for (const auto& r : *list) DeleteTmpPlaceholder(*r);
        // No light is left to be marked, so clearing this flag is enough.
        bCoolCurrent_ = 0;
    } else if (had) {
        bMasterCurrent_[type] = 0;
        if (type == RAWDEV_IMG_FLATDARK) bMasterCurrent_[RAWDEV_IMG_FLAT] = 0;
    }
    list->clear();
    if (type != RAWDEV_IMG_LIGHT && had) MarkLightsUndeveloped(false);
    WriteLog(0, format_c("=>画像すべて削除：画像種別(%d)をすべて削除しました", type));
    return 1;
}

std::int32_t CImgRawDev::SetUseForComposit(std::int32_t type, std::int64_t index, std::int32_t use) {
    Records* list = List(type);
    if (!list) {
        WriteLog(1, format_c("コンポジットフラグのセット：画像の種別が不正です(%d)", type));
        return 0;
    }
    if (index < 0) throw std::invalid_argument("CImgRawDev::SetUseForComposit: negative index");
    // An index past the end returns 0 without a log line, unlike a negative one, which throws.
    if (index >= static_cast<std::int64_t>(list->size())) return 0;
    (*list)[static_cast<std::size_t>(index)]->bUseForComposit = use;
    // The log counts from 1, so index 0 appears as image 1, whereas the removal log gives the
    // index as it is.
    WriteLog(0, format_c("=>コンポジットフラグのセット：画像種別(%d)の%d番目の画像を%s", type, int(index + 1),
                         use ? "使う" : "使わない"));
    return 1;
}

std::int64_t CImgRawDev::GetUnDisposedLightImage() const noexcept {
    std::int64_t n = 0;
    // Each comparison adds 1 or 0: lights with bDisposed of 0, 1, 0 give 2.
    for (const auto& r : lists_[RAWDEV_IMG_LIGHT]) n += r->bDisposed == 0;
    return n;
}

// Each array must have room for three values, one per colour plane.
void CImgRawDev::GetFlatStatistics(float avr[3], float min[3], float max[3]) const {
    for (int i = 0; i < 3; ++i) avr[i] = fFlatAvr_[i], min[i] = fFlatMin_[i], max[i] = fFlatMax_[i];
}

// --- Reading and writing ---

std::int32_t CImgRawDev::ReadImage(const CRawDevImgInfo* r, CRawDevIOImage* holder,
                                   const std::shared_ptr<CZylImage>& reference, std::int32_t slot) {
    // Released before the first check, so a failed read doesn't leave the previous image in the
    // holder to be mistaken for the new one.
    if (holder) holder->Release();
    if (!r || !holder) return 0;
    switch (r->nInIOType) {
        case RAWDEV_IMG_IO_FILE: {
            WriteLog(0, format_c(" <画像ファイル読み込み開始(%s)", r->strInPath.c_str()));
            int type = CZylImageIO::GetFileType(r->strInPath);
            if (type < 1 || type > 22) return 0;
            // A TIFF that turns out to hold raw data is read as type 16 instead of 7. The
            // parameter below must therefore be given the corrected type.
            if (type == 7 && CZylImageIO::CheckTiffRaw(r->strInPath)) type = 16;
            CReadParam param;
            param.SetFileType(type);
            param.SetRawType(RAW_READ_RAW);
            if (!holder->Create()) return 0;
            CZylImage* image = holder->Get().get();
            try {
                if (!CZylImageIO::ReadImageFile(manager_, image, r->strInPath, &param, 0, 1, 0, 0)) {
                    holder->Release();
                    return 0;
                }
                // File images are brought to 32-bit floating point, whatever they were stored as.
                // The pointer and library branches make no such conversion here.
                if (image->GetBitsPixel() != DataTypeReal32 && !CZylImageIO::ChangeBits(image, DataTypeReal32, 1)) {
                    holder->Release();
                    return 0;
                }
            } catch (const std::exception&) {
                // A reader that runs out of memory or meets a broken file ends the
                // read like any failed one.
                holder->Release();
                return 0;
            }
            double jd = 0.0;
            CHeader* header = image->GetHeader();
            // The file time is only a fallback for a header that yields no date of its own.
            if (header && !header->GetMidDateTime(&jd)) {
                struct stat st {};
                if (::stat(r->strInPath.c_str(), &st) == 0) {
                    std::tm tm{};
                    // The modification time is broken down as UTC, so the date doesn't depend on
                    // the machine's time zone.
                    const std::time_t t = st.st_mtime;
                    ::gmtime_r(&t, &tm);
                    tagADATE date;
                    // tm counts years from 1900 and months from 0, so March 2024 arrives as 124
                    // and 2 and is stored as 2024 and 3.
                    date.year = tm.tm_year + 1900;
                    date.month = tm.tm_mon + 1;
                    date.day = tm.tm_mday;
                    date.hour = tm.tm_hour;
                    date.minute = tm.tm_min;
                    date.second = tm.tm_sec;
                    jd = lumivex::astro::GetJd(date);
                    // Dates before 1900 are not written; the frame then keeps none.
                    (void)header->SetMidDateTime(jd, jd, 0.0);
                }
                WriteLog(
                    0, " <画像内から撮影日時と露出時間が取得できなかったため、ファイルの更新日時を撮影時刻としました");
            }
            WriteLog(0, " <画像ファイル読み込み完了(正常)");
            return 1;
        }
        case RAWDEV_IMG_IO_POINTER:
            WriteLog(0, format_c(" <画像ポインタ設定開始(%u)", LowBits(r->pInImage.get())));
            if (!holder->Attach(r->pInImage)) return 0;
            WriteLog(0, " <画像ポインタ設定完了(正常)");
            return 1;
        case RAWDEV_IMG_IO_DARKLIBRARY: {
            WriteLog(0, " <ダークライブラリから画像取得開始");
            // The library picks a dark to suit the reference image, so this branch can't work
            // without one. The other branches ignore both reference and slot.
            if (!reference || reference->IsEmpty() || (slot != 0 && slot != 1)) return 0;
            std::shared_ptr<CZylImage> dark;
            try {
                dark = darkLibrary_.GetImage(reference, slot);
            } catch (const std::exception&) {
                // An exception from the library ends like a dark that wasn't found: the read
                // returns 0.
                dark.reset();
            }
            if (!dark || !holder->Attach(dark)) return 0;
            WriteLog(0, " <ダークライブラリから画像取得完了(正常)");
            return 1;
        }
        default: return 0;
    }
}

std::int32_t CImgRawDev::WriteImageToFile(CZylImage* image, std::string path, CWriteParam* param) {
    if (!image || path.empty()) return 0;
    // For "a/b/c.tif" the folder is "a/b". A bare file name gives an empty folder, and then none
    // is created.
    const std::string folder = std::filesystem::path(path).parent_path().string();
    if (!folder.empty() && !IsDir(folder) && !MakeDirs(folder, false)) return 0;
    try {
        // A thrown error and a plain failure both come back as 0, so callers have one result to
        // check.
        return CZylImageIO::WriteImageFile(image, path, param) ? 1 : 0;
    } catch (const std::exception&) {
        return 0;
    }
}

std::int32_t CImgRawDev::GetAvrMinMax(CZylImage* image, float avr[3], float min[3], float max[3]) {
    // On failure the three arrays are left untouched, so their contents count only after a return
    // of 1.
    if (!image || image->IsEmpty()) return 0;
    try {
        // The averages and limits read below come from this pass over the pixels, so it has to run
        // first.
        image->CalcMinMax();
    } catch (const std::exception&) {
        return 0;
    }
    const int planes = image->IsColor() ? 3 : 1;
    // A mono image fills plane 0 only; planes 1 and 2 are set to zero here so that they don't keep
    // values from an earlier image.
    for (int p = 0; p < 3; ++p) avr[p] = min[p] = max[p] = 0.0f;
    for (int p = 0; p < planes; ++p) {
        avr[p] = image->GetAvrPixel(p);
        min[p] = image->GetMinPixel(p);
        max[p] = image->GetMaxPixel(p);
    }
    return 1;
}
