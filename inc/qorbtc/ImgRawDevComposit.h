// The composite (stacking) stage of the batch development: the frames of a
// batch are read as 32-bit float, aligned to a reference frame, stacked by
// one of eight methods into the caller's output, trimmed, recorded as one
// "easy_stacking" history node and written.
//
// Rules every member shares:
// - The object keeps three lists: the input frames (copies of the caller's
//   records), at most one output record whose parameters drive the run, and
//   the context frames that the history of the result names as sources.
//   Records are copies: a caller may reuse its own record after adding it.
//   The image in memory and the four position doubles stay the caller's;
//   a run writes alignment results through the position pointers, so the
//   caller must keep the doubles where they are while the object holds them.
// - Frames, accumulators and kept frames are float images in the block
//   memory of the manager given to the constructor, so a stack larger than
//   the memory limit swaps instead of failing.
// - Multi-stage work runs on pairs of work images with a current index: a
//   stage flips the index and writes the current slot from the other one,
//   and the starting index is chosen so that the last stage writes the
//   caller's output image.
// - Failures are result codes with error lines in the log (no log: nothing
//   is written); list indices outside a list throw std::invalid_argument.
// - Everything runs on the caller's thread; nothing is locked.
#pragma once

#include "qorbtc/Export.h"
#include "qorbtc/RawDevLog.h"
#include "qorbtc/RawDevParam.h"

#include "platform/WinTypes.h"
#include "qorcim/ImageParameters.h"
#include "qorimg/ZylImage.h"
#include "qorios/WriteParam.h"

#include <cstdint>
#include <filesystem>
#include <memory>
#include <string>
#include <utility>
#include <vector>

class CVmManager;
class CPrcDarkLibrary;

enum eRAWDEVCOMPOSIT_METHOD : std::int32_t {
    RAWDEVCOMPOSIT_METHOD_UNSET = -1,
    RAWDEVCOMPOSIT_METHOD_ADD = 0,
    RAWDEVCOMPOSIT_METHOD_ADD_CC = 1,  // add with cosmic-ray cut
    RAWDEVCOMPOSIT_METHOD_AVERAGE = 2,
    RAWDEVCOMPOSIT_METHOD_AVERAGE_CC = 3,
    RAWDEVCOMPOSIT_METHOD_SIGMA = 4,
    RAWDEVCOMPOSIT_METHOD_MEDIAN = 5,
    RAWDEVCOMPOSIT_METHOD_LIGHTEN = 6,
    RAWDEVCOMPOSIT_METHOD_LIGHTEN_HEO = 7,  // hyper even-odd
};

enum eRAWDEVCOMPOSIT_IMAGESORT : std::int32_t {
    RAWDEVCOMPOSIT_IMAGESORT_NONE = 0,
    RAWDEVCOMPOSIT_IMAGESORT_FILENAME = 1,
    RAWDEVCOMPOSIT_IMAGESORT_STARTTIME = 2,
    RAWDEVCOMPOSIT_IMAGESORT_MIDTIME = 3,
};

enum eRAWDEVCOMPOSIT_POSALIGN : std::int32_t {
    RAWDEVCOMPOSIT_POSALIGN_UNSET = -1,  // a run refuses it
    RAWDEVCOMPOSIT_POSALIGN_NONE = 0,
    RAWDEVCOMPOSIT_POSALIGN_STAR = 1,          // phase-only correlation
    RAWDEVCOMPOSIT_POSALIGN_METCALF = 2,       // the moving object's motion
    RAWDEVCOMPOSIT_POSALIGN_STAR_METCALF = 3,  // both
    RAWDEVCOMPOSIT_POSALIGN_MANUAL = 4,        // the positions already given
};

enum eRAWDEVCOMPOSIT_IMG_IO : std::int32_t {
    RAWDEVCOMPOSIT_IMG_IO_UNSET = -1,
    RAWDEVCOMPOSIT_IMG_IO_FILE = 0,
    RAWDEVCOMPOSIT_IMG_IO_POINTER = 1,  // an image held in memory
};

enum eRAWDEVCOMPOSIT_DISP : std::int32_t {
    RAWDEVCOMPOSIT_DISP_MAIN = 0,
    RAWDEVCOMPOSIT_DISP_SUB = 1,
    RAWDEVCOMPOSIT_DISP_WINDOW = 2,
};

enum eRAWDEVCOMPOSIT_DISP_IMG : std::int32_t {
    RAWDEVCOMPOSIT_DISP_IMG_SRC = 0,  // the slot that is not current
    RAWDEVCOMPOSIT_DISP_IMG_DST = 1,  // the current slot
};

// The options of one composite run, carried inside the output record.
// Plain data, copied member by member.
class QORBTC_EXPORT CImgRawDevCompositParam {
public:
    CImgRawDevCompositParam() { Init(); }
    void Init() noexcept;

    std::int32_t nMethod;                     // eRAWDEVCOMPOSIT_METHOD
    std::int64_t nRefImageNum;                // negative: frame 0
    std::int32_t nBrighterAddCount;           // lighten: frames summed per window
    double dAvrSigmaClipping;                 // sigma: threshold in deviations, above 0
    std::int32_t bCountRound;                 // hyper even-odd: clamp to the source range
    std::int32_t nPosAlign;                   // eRAWDEVCOMPOSIT_POSALIGN
    std::int32_t bCalcRotate;                 // the alignment measures rotation too
    std::int32_t nPosInterpolation;           // CInterp::Method; -1 unset
    std::int32_t bCropping;                   // trim the margins the alignment leaves
    std::int32_t bBufferAllForSortComposit;   // median and sigma keep every frame
    std::int32_t bCalcPositionAlignBinning;   // measure on soft-binned copies
    std::int32_t nCalcPositionAlignBinningV;  // the binning factor
};

// One frame of the input list, or the output.
class QORBTC_EXPORT CImgRawDevCompositImgInfo {
public:
    using ImagePtr = std::shared_ptr<CZylImage>;

    CImgRawDevCompositImgInfo() { Init(); }
    CImgRawDevCompositImgInfo(const CImgRawDevCompositImgInfo&) = default;
    CImgRawDevCompositImgInfo& operator=(const CImgRawDevCompositImgInfo&) = default;
    virtual ~CImgRawDevCompositImgInfo() = default;

    void Init();
    // Assigns the development parameters and sets their dispose mode to 2
    // (development only).
    void SetImgRawDevParam(const CImgRawDevParam& param);

    std::int32_t nIO;        // eRAWDEVCOMPOSIT_IMG_IO
    std::string strPath;     // UTF-8
    CWriteParam writeParam;  // an output file's format options
    ImagePtr pImage;         // shared with the caller
    std::int32_t bProtectMinusCount;
    // The frame's alignment in the caller's own record: X and Y shift,
    // rotation (degrees) and scale. Null: none kept.
    double* pPosX;
    double* pPosY;
    double* pPosRotate;
    double* pPosScale;
    std::int32_t bOverWrite;        // an existing output file may be replaced
    CImgRawDevCompositParam param;  // only the output record's copy is read
    std::int32_t bDevelopAfterComposit;
    CImgRawDevParam devParam;
    std::int32_t bComposited;  // set during a run when the frame was used
};

class QORBTC_EXPORT CImgRawDevComposit {
public:
    using ImagePtr = std::shared_ptr<CZylImage>;
    using ContextEntry = std::pair<std::filesystem::path, lumivex::ImageParameters>;

    explicit CImgRawDevComposit(std::shared_ptr<CVmManager> manager);
    CImgRawDevComposit(const CImgRawDevComposit&) = delete;
    CImgRawDevComposit& operator=(const CImgRawDevComposit&) = delete;
    virtual ~CImgRawDevComposit();

    // The companions (not owned).
    void SetLog(CImgRawDevLog* log) noexcept { log_ = log; }
    CImgRawDevLog* GetLog() const noexcept { return log_; }
    void SetAbortSettings(std::int32_t* flag, std::int32_t bPeek) { abort_.SetAbortSettings(flag, bPeek); }
    void SetEventPump(IRawDevEventPump* pump) noexcept { abort_.SetEventPump(pump); }
    void SetProgressMessage(CRawDevReceiver* receiver, std::uint32_t message, std::int32_t bSend) {
        progress_.SetProgressMessage(receiver, message, bSend);
    }
    CImgRawDevProgress& Progress() noexcept { return progress_; }
    void WriteLog(std::int32_t kind, const std::string& text);
    std::int64_t SendProgress(std::int32_t kind, const std::string& text, std::int64_t pos, std::int64_t range) {
        return progress_.SendProgress(kind, text, pos, range);
    }
    // Kept, not copied: the parameters of the result's history node.
    void SetImgRawDevParam(CImgRawDevParam* param) noexcept { devParam_ = param; }
    const std::shared_ptr<CVmManager>& GetVmManager() const noexcept { return manager_; }

    // The abort flag; when set and `bLog` is non-zero, logs "<caption：中断>".
    [[nodiscard]] std::int32_t CheckAbort(std::int32_t bLog, const std::string& caption);

    // The index of the new record, or -1 (with an error line).
    [[nodiscard]] std::int64_t AddForInImage(const CImgRawDevCompositImgInfo* info);
    std::int64_t GetCountForInImage() const noexcept { return static_cast<std::int64_t>(in_.size()); }
    // The record at `index`; throws std::invalid_argument outside the list.
    const CImgRawDevCompositImgInfo& GetInImage(std::int64_t index) const;
    // Throws std::invalid_argument when the range leaves the list.
    void RemoveAtForInImage(std::int64_t index, std::int64_t count);
    void RemoveAllForInImage();
    // Empties the output list first; 0, or -1 (the list stays empty).
    [[nodiscard]] std::int64_t AddForOutImage(const CImgRawDevCompositImgInfo* info);
    std::int64_t GetCountForOutImage() const noexcept { return static_cast<std::int64_t>(out_.size()); }
    void RemoveAllForOutImage();
    void AddForCtxImage(const std::filesystem::path& path, const lumivex::ImageParameters& params);
    void RemoveAllForCtxImage() noexcept { ctx_.clear(); }
    const std::vector<ContextEntry>& GetCtxImages() const noexcept { return ctx_; }

    // Display texts (UTF-8); "不明" outside the enumerations.
    static std::string GetMethodString(std::int32_t method);
    static std::string GetImageSortString(std::int32_t sort);

    // -1 without an output record; a negative stored index reads 0. Not
    // checked against the input count.
    std::int64_t GetRefImageNum() const noexcept;

    ImagePtr GetImagePtrForComposit(eRAWDEVCOMPOSIT_DISP pair, eRAWDEVCOMPOSIT_DISP_IMG which) const;
    void ChangeImageForComposit(eRAWDEVCOMPOSIT_DISP pair) noexcept;

    // The lines per band of the sorting methods (100 unless changed). Only
    // the memory and reading pattern depend on it, never the result.
    std::int32_t GetSortBandHeight() const noexcept { return bandHeight_; }
    void SetSortBandHeight(std::int32_t lines) noexcept { bandHeight_ = lines > 0 ? lines : 1; }

    // 1 when the holder holds the frame afterwards, else 0 (no message).
    // Files are read as 32-bit float; an image in memory is shared as it is.
    [[nodiscard]] std::int32_t ReadImage(const CImgRawDevCompositImgInfo* info, CRawDevIOImage* holder);
    [[nodiscard]] std::int32_t ReadHeader(const CImgRawDevCompositImgInfo* info, CRawDevIOImage* holder);
    [[nodiscard]] std::int32_t ReadDarkImage(CPrcDarkLibrary* library, const ImagePtr& light, std::int32_t mode,
                                             CRawDevIOImage* holder);

    // The whole run: checks, alignment, stacking, trimming, history, write.
    // `remaining` receives the frames that the stacking left unprocessed.
    [[nodiscard]] eRAWDEVRESULT Composit(std::int64_t* remaining);

    // Measures every frame's position against the reference and narrows
    // `rect` (may be null) to what every aligned frame covers. `failed`
    // (may be null) receives the frames that could not be aligned.
    [[nodiscard]] eRAWDEVRESULT CalcPositionAlign(eRAWDEVCOMPOSIT_POSALIGN mode, std::int32_t bRotate,
                                                  std::int32_t bBinning, std::int32_t binning,
                                                  const std::string& caption, std::int64_t* failed,
                                                  lumivex::Rect* rect);
    // 1 with the rectangle centred in A that the placed outline of B covers.
    [[nodiscard]] static std::int32_t CalcInnerRect(lumivex::Rect a, lumivex::Rect b, double x, double y, double rotate,
                                                    double scale, lumivex::Rect* out);
    // 1 when (x, y) of A lies inside B placed by the shift, rotation, scale.
    [[nodiscard]] static std::int32_t PtInRect2(double x, double y, lumivex::Rect a, lumivex::Rect b, double shiftX,
                                                double shiftY, double rotate, double scale);

    // The plain average of the inputs after a dark frame is subtracted from
    // each: the given image (bLibrary 0) or the library's frame for each.
    // `count` receives the frames that could not be used. Frames held in
    // memory are never changed.
    [[nodiscard]] eRAWDEVRESULT CompositAddAvrDarkCorrect(std::int32_t bLibrary, CPrcDarkLibrary* library,
                                                          std::int32_t mode, const ImagePtr& dark, std::int64_t* count);

protected:
    // Add, average, the cosmic-ray cuts, lighten and hyper even-odd into
    // `output` (which must hold an image object; it is sized here).
    [[nodiscard]] eRAWDEVRESULT CalcComposit(const ImagePtr& output, std::int64_t* count);
    // Median and sigma clipping, band by band.
    [[nodiscard]] eRAWDEVRESULT SortComposit(const ImagePtr& output, std::int64_t* count);
    // 1 when written; the folder is made when missing. Logs nothing.
    [[nodiscard]] std::int32_t WriteImageToFile(CZylImage* image, std::string path, const CWriteParam* param);

    const std::vector<CImgRawDevCompositImgInfo>& InImages() const noexcept { return in_; }
    std::vector<CImgRawDevCompositImgInfo>& OutImages() noexcept { return out_; }
    CImgRawDevParam* GetImgRawDevParam() const noexcept { return devParam_; }

private:
    struct Pair {
        ImagePtr slot[2];
        std::int32_t index = -1;
    };

    // The opening of both stacking paths: the start progress, then the
    // output, frame-count and output-method checks, each refusal logged
    // under `caption`. RAWDEVRESULT_OK with the frame count and the first
    // output's parameters when the stack may go on.
    eRAWDEVRESULT BeginStack(const char* caption, const ImagePtr& output, std::int64_t* count, std::int64_t& frames,
                             CImgRawDevCompositParam& param);
    // ReadImage without its log lines, safe on several threads at once for
    // different holders; LogRead then writes the lines ReadImage would have
    // written, so that frames read on other threads keep the log in the
    // order the stacking takes them.
    [[nodiscard]] std::int32_t FetchImage(const CImgRawDevCompositImgInfo& info, CRawDevIOImage& holder) const;
    void LogRead(const CImgRawDevCompositImgInfo& info, bool read);
    static std::string ReadStartText(const CImgRawDevCompositImgInfo& info);
    static std::string ReadDoneText(const CImgRawDevCompositImgInfo& info);

    CImgRawDevLog* log_ = nullptr;
    CImgRawDevProgress progress_;
    CImgRawDevAbort abort_;
    std::shared_ptr<CVmManager> manager_;
    Pair pairs_[3];
    std::vector<CImgRawDevCompositImgInfo> in_;
    std::vector<CImgRawDevCompositImgInfo> out_;
    std::vector<ContextEntry> ctx_;
    std::int32_t bandHeight_ = 100;
    CImgRawDevParam* devParam_ = nullptr;

    friend class CImgRawDevCompositWork;
};
