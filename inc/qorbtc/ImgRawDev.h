// The batch development engine: one batch of light, dark, flat, flat-dark
// and pixel-mapping frames with the making parameters of the master frames,
// the folders it works in and the output of the stack. It makes the master
// frames, develops every light frame through CImgRawDevDispose, stacks the
// results through CImgRawDevComposit and deletes its temporary files; after
// a change it redoes exactly what became stale.
//
// Frame records are held one allocation each, so the composite's pointers to
// a record's position doubles stay valid whatever happens to the list; the
// lists refuse edits while a development or a stack runs (an edit can only
// arrive then from a message handler that the abort check's pump runs).
//
// Temporary results are files "RDTxxxxxx" plus the temporary type's
// extension, made with mkstemps in the temporary folder (created private to
// the user); the file made is kept as the frame's placeholder, so no other
// process can take the name in between.
//
// Everything runs on the caller's thread. Results and log lines are the
// only reports; the one Yes/No question of DevelopmentAllAndComposit goes
// through lumivex::ShowMessage.
#pragma once

#include "qorbtc/Export.h"
#include "qorbtc/ImgRawDevDispose.h"
#include "qorbtc/RawDevLog.h"
#include "qorbtc/RawDevParam.h"

#include "platform/WinTypes.h"
#include "qorcim/VmManager.h"
#include "qorios/WriteParam.h"
#include "qorthm/DarkLibrary.h"

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

class CImgRawDevCompositImgInfo;
class CImgRawDevComposit;

// The kinds of the frames that a stack's history names as its sources.
enum class EasyStackingImageType : std::int32_t {
    LIGHT = 0,
    DARK = 1,
    FLAT = 2,
    FLAT_DARK = 3,
    PIXEL_MAPPING = 4,
};

class QORBTC_EXPORT CImgRawDev {
public:
    explicit CImgRawDev(std::shared_ptr<CVmManager> manager);
    CImgRawDev(const CImgRawDev&) = delete;
    CImgRawDev& operator=(const CImgRawDev&) = delete;
    // Deletes the temporary files the engine still holds.
    virtual ~CImgRawDev();

    void SetLog(CImgRawDevLog* log) noexcept { log_ = log; }
    void SetAbortSettings(std::int32_t* flag, std::int32_t bPeek) { abort_.SetAbortSettings(flag, bPeek); }
    // Null restores the message layer's dispatch. Not owned.
    void SetEventPump(IRawDevEventPump* pump) noexcept { abort_.SetEventPump(pump); }
    void SetProgressMessage(CRawDevReceiver* wnd, std::uint32_t message, std::int32_t id);
    // The stages every frame's development runs (null: the program's own).
    // Not owned.
    void SetStages(CRawDevStages* stages) noexcept { stages_ = stages; }

    [[nodiscard]] std::int32_t SetParam(std::string darkLibraryPath, std::string tmpPath, std::int32_t createLibrary,
                                        std::int32_t createTmp);
    [[nodiscard]] std::int32_t SetTmpFileParam(std::int32_t type, const CWriteParam* param);
    [[nodiscard]] std::int32_t SetMakeCorrectParam(std::int32_t type, CRawDevMakeCorrectParam param);
    void GetMakeCorrectParam(std::int32_t type, CRawDevMakeCorrectParam* param) const;
    std::int32_t SetWriteDarkImageParam(const CRawDevImgInfo* record);
    std::int32_t SetWriteFlatImageParam(const CRawDevImgInfo* record);
    std::int32_t SetWriteCoolImageParam(const CRawDevImgInfo* record);
    std::int32_t SetCoolImageCorrectCool(double value);

    // The new index, or -1 with an error line. A temporary output path is
    // written back into the caller's record.
    [[nodiscard]] std::int64_t AddImage(std::int32_t type, CRawDevImgInfo* record);
    [[nodiscard]] std::int64_t GetCount(std::int32_t type);
    [[nodiscard]] std::int32_t GetRawDevImgInfo(std::int32_t type, std::int64_t index, CRawDevImgInfo* record);
    // A range outside the list throws std::invalid_argument.
    [[nodiscard]] std::int32_t RemoveAt(std::int32_t type, std::int64_t first, std::int64_t count);
    [[nodiscard]] std::int32_t RemoveAll(std::int32_t type);
    // A negative index throws std::invalid_argument.
    [[nodiscard]] std::int32_t SetUseForComposit(std::int32_t type, std::int64_t index, std::int32_t use);
    std::int64_t GetUnDisposedLightImage() const noexcept;
    [[nodiscard]] std::int32_t AddCompositOutImage(const CImgRawDevCompositImgInfo* record);
    static std::string GetDescriptionImgType(std::int32_t type);

    [[nodiscard]] eRAWDEVRESULT MakeDarkImage(CRawDevIOImage* light);
    [[nodiscard]] eRAWDEVRESULT MakeFlatImage();
    [[nodiscard]] eRAWDEVRESULT MakePixelMappingImage();
    [[nodiscard]] eRAWDEVRESULT MakeCoolImage();

    [[nodiscard]] eRAWDEVRESULT Development(std::int64_t index, const CRect* rect);
    [[nodiscard]] eRAWDEVRESULT DevelopmentAll(std::string name, std::int32_t force, std::int64_t* succeeded,
                                               std::int64_t* total, const CRect* rect);
    [[nodiscard]] eRAWDEVRESULT DevelopmentAllAndComposit(std::string name, std::int32_t force, std::int64_t* succeeded,
                                                          std::int64_t* total, const CRect* rect);
    [[nodiscard]] eRAWDEVRESULT ContinueComposit(std::int64_t* succeeded, std::int64_t* total, const CRect* rect);

    // What the tests and the panel look at.
    std::int32_t IsMasterCurrent(std::int32_t type) const noexcept {
        return type >= 0 && type < 5 ? bMasterCurrent_[type] : 0;
    }
    std::int32_t IsCoolCurrent() const noexcept { return bCoolCurrent_; }
    // After the user's No to a loss (CZylImageIO::OneValueLossQuestion)
    // stopped the last DevelopmentAll: the output that No refused, then each
    // one the run would still have written, in its order (the masters not
    // made, then the frames from the one it stopped at); empty when nothing
    // was refused.
    const std::vector<std::string>& GetRefusedOutputs() const noexcept { return refusedOutputs_; }
    const std::shared_ptr<CZylImage>& GetMasterDark() const noexcept { return masterDark_.Get(); }
    const std::shared_ptr<CZylImage>& GetMasterFlat() const noexcept { return masterFlat_.Get(); }
    const std::shared_ptr<CZylImage>& GetMasterPixelMapping() const noexcept { return masterPixelMap_.Get(); }
    const std::shared_ptr<CZylImage>& GetMasterCool() const noexcept { return masterCool_.Get(); }
    void GetFlatStatistics(float avr[3], float min[3], float max[3]) const;
    const std::string& GetTmpPath() const noexcept { return strTmpPath_; }
    std::int32_t GetTmpFileType() const noexcept { return nTmpFileType_; }
    CPrcDarkLibrary& GetDarkLibrary() noexcept { return darkLibrary_; }

    // Reads the record's input side into the holder; non-zero when it holds
    // an image. `slot` is the dark library's cache slot (0 or 1).
    [[nodiscard]] std::int32_t ReadImage(const CRawDevImgInfo* record, CRawDevIOImage* holder,
                                         const std::shared_ptr<CZylImage>& reference, std::int32_t slot);
    // One side of a frame record as a composite record (1), or 0.
    [[nodiscard]] static std::int32_t ConvImgRawDevCompositImgInfo(CRawDevImgInfo* record, std::int32_t inSide,
                                                                   CImgRawDevCompositImgInfo* out);
    [[nodiscard]] static std::int32_t ConvImgRawDevCompositImgInfoIOType(std::int32_t kind, std::int32_t* out);
    // Creates the missing folders of the path first. 1 written, else 0.
    [[nodiscard]] static std::int32_t WriteImageToFile(CZylImage* image, std::string path, CWriteParam* param);

protected:
    void WriteLog(std::int32_t kind, const std::string& text);
    [[nodiscard]] std::int32_t CheckAbort(const std::string& text);
    [[nodiscard]] std::int32_t GetAvrMinMax(CZylImage* image, float avr[3], float min[3], float max[3]);

private:
    using Records = std::vector<std::unique_ptr<CRawDevImgInfo>>;

    // Held while a development or a stack runs; list edits are refused then.
    struct Busy {
        explicit Busy(CImgRawDev& e) : engine(e) { ++engine.busy_; }
        ~Busy() { --engine.busy_; }
        CImgRawDev& engine;
    };

    Records* List(std::int32_t type) noexcept;
    bool RefuseWhileBusy(const char* caption);
    void MarkLightsUndeveloped(bool coolOnly);
    void DeleteTmpPlaceholder(const CRawDevImgInfo& record);
    [[nodiscard]] std::int32_t MakeTmpPath(std::string* path);
    // False only when the user kept a master's values from being clipped
    // into its file's type (the run stops; the master stays to be made).
    [[nodiscard]] bool WriteMaster(const CRawDevImgInfo& out, const std::shared_ptr<CZylImage>& image,
                                   const char* name);
    // GetRefusedOutputs after a refusal while frame `stopped` was developed.
    [[nodiscard]] std::vector<std::string> OutputsLeftAfterRefusal(std::int64_t stopped, std::int32_t force) const;
    void DeleteTmpResults();
    // Builds a composite on the engine's state; one call's lifetime.
    std::unique_ptr<CImgRawDevComposit> NewComposit(bool withProgress);
    // The master composite of one kind into `holder`.
    [[nodiscard]] eRAWDEVRESULT StackMaster(std::int32_t type, const char* name, CRawDevIOImage* holder,
                                            const char* buildError, const char* outError, int darkCorrect,
                                            const CRawDevIOImage* flatDark, std::int32_t libraryFlatDark);
    void AddSourcesForHistory(CImgRawDevComposit& composit);
    std::int64_t AddLightsForComposit(CImgRawDevComposit& composit, std::int64_t* notAdded);

    CImgRawDevLog* log_ = nullptr;
    CImgRawDevProgress progress_;
    CImgRawDevAbort abort_;
    std::shared_ptr<CVmManager> manager_;
    CPrcDarkLibrary darkLibrary_;
    Records lists_[5];
    std::shared_ptr<CImgRawDevCompositImgInfo> compositOut_;  // never null
    CRawDevMakeCorrectParam makeParam_[5];
    CRawDevIOImage masterDark_;
    CRawDevImgInfo darkOut_;
    CRawDevIOImage masterFlat_;
    CRawDevImgInfo flatOut_;
    CRawDevIOImage masterPixelMap_;
    float fFlatAvr_[3] = {};
    float fFlatMin_[3] = {};
    float fFlatMax_[3] = {};
    std::int32_t bMasterCurrent_[5] = {};
    CRawDevIOImage masterCool_;
    CRawDevImgInfo coolOut_;
    double dCoolImageCorrectCool_ = 0.0;
    std::int32_t bCoolCurrent_ = 0;
    std::string strTmpPath_;
    std::int32_t nTmpFileType_ = 3;
    CWriteParam tmpWriteParam_;
    CRawDevReceiver* progressWnd_ = nullptr;
    std::uint32_t progressMessage_ = CImgRawDevProgress::kNoMessage;
    std::int32_t progressId_ = 0;
    CRawDevStages* stages_ = nullptr;
    int busy_ = 0;
    // Set by Development when a master could not be made for its frame.
    std::int32_t bMasterFailed_ = 0;
    // The output whose write the user's No refused, and what the run then
    // left unwritten (GetRefusedOutputs).
    std::string refusedOut_;
    std::vector<std::string> refusedOutputs_;
};
