// Handing an image to the RC-Astro program and taking its results back, the
// processing operation built on that, and the history steps that replay it.
//
// The program reads and writes FITS files only and works on values between
// 0 and 1: the image goes over as a 32-bit float copy normalised by
// per-plane levels and marked top-down, the output comes back in the row
// order it declares, is scaled back and takes the source's display levels.
//
// Every call works in a private folder of its own (mode 0700) with fixed
// file names; a file the program announces is opened or deleted only when
// it lies inside that folder, and the folder goes when the call ends.
// User-interface thread only.
#pragma once

#include "qord01/RcAstro.h"
#include "qord01_core/Export.h"

#include "qorimg/ImageProcOperationRecord.h"

#include <memory>
#include <string>
#include <vector>

class CImage;
class CReadParam;
class CVmManager;
class CZylImage;
class CLumivexDocInterface;

namespace lumivex {
class ImageParameters;
class ImageProcExecuteContext;
}  // namespace lumivex

namespace lumivex::rcastro {

// --- Levels -------------------------------------------------------------------

// Per plane: display level minimum, maximum and gamma. As normalising
// levels the minimum and maximum are the values that map to 0 and 1.
struct QORD01_CORE_EXPORT LevelSnapshot {
    std::vector<double> minimum;
    std::vector<double> maximum;
    std::vector<double> gamma;
    bool Fits(const CImage& image) const;
};

QORD01_CORE_EXPORT LevelSnapshot TakeLevelSnapshot(const CImage* image);
// Only when the snapshot fits; sets the own-levels flag.
QORD01_CORE_EXPORT void ApplyLevelSnapshot(CZylImage* image, const LevelSnapshot& snapshot);
QORD01_CORE_EXPORT void ResetDisplayLevels(CZylImage* image);
// Every plane from the lowest display minimum to four times the span up to
// the brightest finite pixel: that pixel normalises to 0.25.
QORD01_CORE_EXPORT LevelSnapshot ComputeHeadroomLevels(const CZylImage* image);

// --- The private folder -----------------------------------------------------------

// One call's folder under TMPDIR (or /tmp), removed with everything in it
// when the object ends.
class QORD01_CORE_EXPORT RcAstroWorkFolder {
public:
    RcAstroWorkFolder();
    ~RcAstroWorkFolder();
    RcAstroWorkFolder(const RcAstroWorkFolder&) = delete;
    RcAstroWorkFolder& operator=(const RcAstroWorkFolder&) = delete;

    bool Valid() const { return !folder_.empty(); }
    const std::string& Folder() const { return folder_; }
    // The fixed names inside; empty when the folder could not be made.
    std::string InputPath() const;
    std::string OutputPath() const;
    // The canonical form of an existing path when it lies inside the folder;
    // empty otherwise.
    std::string Inside(const std::string& path) const;

private:
    std::string folder_;  // canonical
};

// --- File names -------------------------------------------------------------

// "-stars" between file name and extension; ".fits" when there is none.
QORD01_CORE_EXPORT std::string MakeStarsPath(const std::string& outputPath);
QORD01_CORE_EXPORT bool IsStarsFileName(const std::string& path);
// ASCII letters without regard to case.
QORD01_CORE_EXPORT bool EqualsNoCase(const std::string& a, const std::string& b);

// --- Input and output files ---------------------------------------------------------

// A 32-bit float copy scaled by the levels (null when they do not fit or
// plane 0's range is not positive); `clamp` raises negatives to 0 on the
// uniform path.
QORD01_CORE_EXPORT std::unique_ptr<CZylImage> MakeNormalisedCopy(const std::shared_ptr<CVmManager>& manager,
                                                                 const CZylImage* image, const LevelSnapshot& levels,
                                                                 bool clamp);
QORD01_CORE_EXPORT bool ClampNegativePixels(CZylImage* image);
QORD01_CORE_EXPORT bool WriteRcAstroInput(const std::shared_ptr<CVmManager>& manager, const CZylImage* image,
                                          const std::string& path, const LevelSnapshot& levels, bool clamp);

// 0 unknown, 1 "TOP-DOWN", 2 "BOTTOM-UP".
QORD01_CORE_EXPORT int GetRowOrder(const CImage* image);
QORD01_CORE_EXPORT void MarkRowOrderTopDown(CImage* image);
QORD01_CORE_EXPORT bool IsFitsBottomUp(const CReadParam& options);
QORD01_CORE_EXPORT bool FlipImageVertically(CZylImage* image);

// Read as 32-bit float; the first row is the file's first row unless the
// file declares "BOTTOM-UP".
QORD01_CORE_EXPORT bool ReadRcAstroOutput(const std::shared_ptr<CVmManager>& manager, CZylImage* image,
                                          const std::string& path);
QORD01_CORE_EXPORT bool DenormaliseImage(CZylImage* image, const LevelSnapshot& levels,
                                         const LevelSnapshot& displayLevels);
QORD01_CORE_EXPORT bool ReadAndDenormaliseOutput(const std::shared_ptr<CVmManager>& manager, CZylImage* image,
                                                 const std::string& path, const LevelSnapshot& levels,
                                                 const LevelSnapshot& displayLevels);

// The stars image among the announced outputs (inside the folder), else
// at the stars path of the main output; empty when none exists.
QORD01_CORE_EXPORT std::string FindStarsOutput(const RcAstroWorkFolder& folder, const std::vector<std::string>& outputs,
                                               const std::string& mainOutput);
// The stars file read, scaled back and opened as a new titled document.
QORD01_CORE_EXPORT bool OpenStarsDocument(const std::shared_ptr<CVmManager>& manager, const std::string& starsPath,
                                          const std::string& title, const LevelSnapshot& levels,
                                          const LevelSnapshot& displayLevels, CLumivexDocInterface** slot);
// Deletes the announced outputs inside the folder and the stars file; the
// main output stays.
QORD01_CORE_EXPORT void DeleteRcAstroOutputs(const RcAstroWorkFolder& folder, const std::vector<std::string>& outputs,
                                             const std::string& mainOutput);

// --- The processing operation ---------------------------------------------------

// BlurXTerminator's PSF setting.
struct RcAstroPsfSetting {
    int automatic = 1;
    double radius = 0.0;
};

// One tool run from `source` into `target`: 1 on success, 0 on failure
// (then `target` holds a copy of the source once it could be copied).
// Messages go to CurrentRunHost(); `*errorShown` tells whether one was
// shown. The history step is recorded on the result only on success.
QORD01_CORE_EXPORT int ExecuteRcAstroTool(const std::shared_ptr<CVmManager>& vmManager, CZylImage* target,
                                          CZylImage* source, ImageProcExecuteContext* context,
                                          const std::string& commandWord, const std::string& displayName,
                                          const std::string& options, bool roundLevel, bool stars,
                                          const std::string& documentTitle, CLumivexDocInterface** starsDocument,
                                          const RcAstroPsfSetting* psf, int* errorShown);

// Registers "rc_astro_bxt", "rc_astro_nxt" and "rc_astro_sxt" with the
// operation registry (once; later calls change nothing).
QORD01_CORE_EXPORT void SetupRcAstroHistory();
// A recorded step run again with the program installed now: Success or
// Failed.
QORD01_CORE_EXPORT ImageProcExecResult ReplayRcAstroStep(const RcAstroTool& tool, CZylImage* target, CZylImage* source,
                                                         const ImageParameters& parameters,
                                                         ImageProcExecuteContext* context);

}  // namespace lumivex::rcastro
