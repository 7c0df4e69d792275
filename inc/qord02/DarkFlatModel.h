// The dark and flat calibration dialog without a toolkit: its choices and
// values, the script line "DarkFlat" with its display text and read-back
// rules, the settings of "Dialog\DarkFlat", and the frames it calibrates
// with (documents, files or the dark library), their checks, the flat's own
// dark subtraction, the display levels and the pass through
// CZylImage::DarkFlat.
//
// The magnification twin differs by one flag (`magnification`): it has no
// protection of negative values (neither stored, read nor recorded; the
// pass always clamps) and it computes, and only shows, the dark factor that
// removes the image's noise best.
//
// Frames from documents are shared with them; frames read from files are
// owned here and released by DeleteImages or when another choice replaces
// them; library frames belong to the library's two slots. Two file names
// name the same frame when the file system says so (std::filesystem::
// equivalent), never by comparing their texts. Messages go through
// lumivex::ShowMessage. One thread, the user interface's.
#pragma once

#include "qord02_core/Export.h"

#include "qordcm/ImageDialogCore.h"
#include "qorthm/DarkLibrary.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <string>

class CComboImageModel;
class CVmManager;
class CZylImage;
class CZylImageDscIO;

namespace lumivex::dlg {

// The texts of the calibration dialogs by their string numbers (9160 ...
// 9178); empty for any other number.
QORD02_CORE_EXPORT std::string DarkFlatText(int id);

class QORD02_CORE_EXPORT DarkFlatModel {
public:
    static constexpr const char* kCommand = "DarkFlat";
    static constexpr const char* kSection = "Dialog\\DarkFlat";
    static constexpr const char* kComboSection = "DarkFlat";
    static constexpr const char* kUseLib = "UseLib";
    static constexpr double kOffsetMin = -50.0;
    static constexpr double kOffsetMax = 150.0;
    static constexpr double kGammaMin = 0.5;
    static constexpr double kGammaMax = 1.5;

    explicit DarkFlatModel(bool magnificationTwin = false) : magnification(magnificationTwin) {}

    // --- Choices and values (the dialog's members under their own names) ---
    bool magnification = false;
    int bDark = 1;
    int bDarkProtectedMinusCount = 0;
    int bFlat = 1;
    int bDarkOfFlat = 0;
    int bDarkOfFlatProtectedMinusCount = 0;
    int bDarkLibrary = 0;
    int bDarkOfFlatLibrary = 0;
    int bShowDarkLibFileName = 0;
    double dFlatOffset = 0.0;  // percent
    double dFlatGamma = 1.0;
    double dDarkMag = 1.0;  // the twin's shown factor
    std::string strDarkFile, strFlatFile, strDarkOfFlatFile;

    // The offset as the spin holds it: the levels are divided by
    // 1 + offset / 100, so -100 would divide by zero.
    static double LimitOffset(double offset);
    static double LimitGamma(double gamma);

    // The names the choosers show for the three frames (a file path with
    // its read tag, or a document's file).
    struct Names {
        std::string dark, flat, darkOfFlat;
    };
    // The line, trailing blanks trimmed; empty when a name that the line
    // needs fails `isSaved` (a frame that is not a saved file).
    std::string ScriptLine(const Names& names, const std::function<bool(const std::string&)>& isSaved) const;
    std::string ScriptToCmd(const std::string& line) const;
    // Keys without regard to case; missing keys give the Part's defaults
    // (dark and flat off, gamma 1, offset 0, flags false).
    void SetScriptParam(const std::string& params);
    // The values of kSection (the twin leaves the two protection values
    // alone); the choosers' entries are the choosers' own.
    void UpdateRegistry(int save);
};

// The frames of one calibration: obtained lazily, checked, and applied.
class QORD02_CORE_EXPORT DarkFlatFrames {
public:
    using ImagePtr = std::shared_ptr<CZylImage>;
    // Reads a frame file (path with its read tag) into the image; 1 or 0.
    // The default one asks the camera-raw load question of a raw frame
    // file first (without its dark-frame choice: a calibration frame is
    // never dark-corrected as it is read) and reads with the answer; a
    // cancelled question reads nothing.
    using Reader = std::function<int(const std::string& nameWithTag, CZylImage& image)>;

    DarkFlatFrames(DarkFlatModel& model, std::shared_ptr<CVmManager> manager);
    ~DarkFlatFrames();

    // The target (the document image) and the image the pass reads.
    void SetTarget(ImagePtr target, ImagePtr source);
    // The three choosers of the window; null in a replay, where only the
    // recorded file names supply frames.
    void SetChoosers(CComboImageModel* dark, CComboImageModel* flat, CComboImageModel* darkOfFlat);
    void SetReader(Reader reader) { reader_ = std::move(reader); }
    // The background colour the camera-raw load question shows.
    void SetPreviewBackground(std::uint32_t colour) noexcept { previewBackground_ = colour; }
    CPrcDarkLibrary& Library() noexcept { return library_; }
    // The library's folder, then its list; false when the list cannot be
    // read.
    bool ReadLibrary(const std::string& appDataPath);

    // Set when a frame could not be obtained; read by the dialog's caller.
    int failed = 0;
    int bImagesReady = 0;

    void SaveLevels();
    [[nodiscard]] int CreateImages(int scriptMode);
    [[nodiscard]] int DoCheckValues(int scriptMode);
    // The target's display levels from the saved ones, less the dark's
    // plane mean, divided by 1 + offset / 100 when the offset is not 0.
    void AdjustLevel();
    // CZylImage::DarkFlat on the target; 0 when it refused (frames of
    // another size), 1 otherwise (a constant flat plane is not a failure).
    [[nodiscard]] int Apply(ImageProcExecuteContext* context, int final);
    // After each pass and after OK: the flat's dark is subtracted afresh.
    void PassEnded();
    void DeleteImages();

    // The twin's factor at which the dark removes the image's noise best;
    // the shown value unchanged without a dark in use.
    void CalcDarkMag();

    // max(0, flat - dark) into `out` (shaped like the flat); a one-plane dark
    // serves every plane. False when a frame has another width or height.
    static bool SubtractDark(CZylImage& flat, CZylImage& dark, CZylImage& out);
    // True when both names (read tags cut off) are the same existing file.
    static bool SameFile(const std::string& a, const std::string& b);

    const ImagePtr& DarkUse() const noexcept { return pDarkUse_; }
    const ImagePtr& FlatUse() const noexcept { return pFlatUse_; }
    float flatAvg[3] = {}, flatMin[3] = {}, flatMax[3] = {};

private:
    struct Slot {
        std::string* name;  // the model's chosen name
        std::string loaded;
        ImagePtr image;
        int loadedFromFile = 0;
    };
    // One frame from its chooser or file: 0 when a chosen document has no
    // image (the failure flag set).
    int Obtain(Slot& slot, CComboImageModel* chooser, int scriptMode);
    void Release(Slot& slot);
    int DoCreateImage(const std::string& name, ImagePtr& out);

    DarkFlatModel& model_;
    std::shared_ptr<CVmManager> manager_;
    CPrcDarkLibrary library_;
    ImagePtr target_, source_;
    CComboImageModel* cmbDark_ = nullptr;
    CComboImageModel* cmbFlat_ = nullptr;
    CComboImageModel* cmbDarkOfFlat_ = nullptr;
    Reader reader_;
    std::unique_ptr<CZylImageDscIO> dscIO_;
    std::uint32_t previewBackground_ = 0;
    Slot dark_, flat_, darkOfFlat_;
    ImagePtr pDarkLibImage_, pDarkOfFlatLibImage_;
    ImagePtr pFlatImageSub_;
    ImagePtr pDarkUse_, pFlatUse_;
    int bFlatSubDone_ = 0;
    double levelMin_[3] = {}, levelMax_[3] = {};
};

// The dialog without a window: the workflow runner's replay of a
// "DarkFlat" line (frames from the recorded files and the library).
class QORD02_CORE_EXPORT DarkFlatHost : public ImageDialogCore {
public:
    explicit DarkFlatHost(std::shared_ptr<CVmManager> manager);
    ~DarkFlatHost() override;

    DarkFlatModel& Model() noexcept { return model_; }
    DarkFlatFrames& Frames() noexcept { return frames_; }
    void SetAppDataPath(const std::string& path) { appDataPath_ = path; }

    void SetScriptParam(std::string& param) override;
    [[nodiscard]] int ScriptProc(std::string& param) override;
    [[nodiscard]] int PreImageProc(Context* context, int final) override;
    [[nodiscard]] int ImageProc(Context* context, int final) override;
    void ScriptToCmd(std::string& script, std::string& display) override;

private:
    DarkFlatModel model_;
    DarkFlatFrames frames_;
    std::string appDataPath_;
};

}  // namespace lumivex::dlg
