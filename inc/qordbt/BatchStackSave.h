// Saving the aligned frames of the batch stacking dialog: the choices of
// the save window (destination, naming rule, file type, interpolation,
// common canvas) with their stored settings, checks and enabling; the
// output path of every listed frame; and the writing loop, which writes
// each frame shifted and turned by its correction (the reference as it is),
// optionally placed at the top left of a common canvas with 0 outside.
//
// An output path never names a source: a path whose canonical form is a
// file item's or a document item's original file is refused before
// anything is written. Folders end with "/"; paths are never cut.
#pragma once

#include "qordbt_core/Export.h"

#include "qorimg/ImgInterpolation.h"

#include <ctime>
#include <functional>
#include <string>
#include <vector>

class CImageSet;
class CZylImage;

namespace lumivex::bt {

class BatchRunState;

inline constexpr const char* kBatchStackSaveSection = "Dialog\\BatchStackSave";
// Our own refusal of an output path equal to a source (%s the path).
inline constexpr const char* kSaveOverSourceText = "保存先に元画像と同じファイルは指定できません。\n\n%s";

enum BatchSaveTo : int { kSaveToSourceFolder = 0, kSaveToOtherFolder = 1 };
enum BatchSaveName : int { kNameKeep = 0, kNameSuffix = 1, kNameSerial = 2 };

struct QORDBT_CORE_EXPORT BatchStackSaveOptions {
    int saveTo = kSaveToSourceFolder;
    std::string folder;  // the other folder
    int nameRule = kNameSerial;
    std::string suffix;  // appended by rule 1
    std::string prefix;  // put before the serial number by rule 2
    int startNum = 1;
    std::string extension = "fts";  // without the dot
    int interpolation = 1;
    int commonSize = 0;  // 1: every frame on a width x height canvas
    int width = 0;
    int height = 0;
};

class QORDBT_CORE_EXPORT BatchStackSaveModel {
public:
    BatchStackSaveOptions options;

    // "SaveTo", "FileName", "StartNum", "Interp", "Size" of the section.
    void Load();
    int Save() const;
    // The two time-stamped strings of the local time (empty when the time
    // cannot be formatted): "_%y%m%d_%H%M%S" and "%y%m%d_%H%M%S_".
    void InitStrings(std::time_t now);
    static std::string TimeText(const char* format, std::time_t now);

    struct Enabling {
        bool folder = false;    // the folder combo, its browse button and label
        bool keepName = false;  // rule 0 is offered only for another folder
        bool suffix = false;
        bool prefix = false;  // the prefix and the first number
        bool size = false;    // the common width and height
    };
    Enabling GetEnabling() const;
    // A destination chosen: leaving the source folder remembers its rule;
    // coming back to it with "keep the name" selected restores that rule.
    void SetSaveTo(int saveTo);
    // A spin's change of position: up by one for 0 or less, else down, in
    // [1, 99999].
    static int SpinStep(int value, int delta);
    // The characters a name string must not hold.
    static constexpr const char* kForbidden = "\\/:,;*?\"<>|";
    // The checks of OK in order, each with its message: folder (a missing
    // one created after a question), the rule's string, the serial number,
    // the common size. 1 passed.
    int CheckValue() const;

private:
    int sourceRule_ = kNameSuffix;
};

class QORDBT_CORE_EXPORT BatchStackSaver {
public:
    // Writes one frame; first is 1 for the first frame written (the
    // writer's option prompt). 1 written.
    using Writer = std::function<int(CZylImage& image, const std::string& path, int first)>;

    BatchStackSaver(CImageSet& set, BatchRunState& state) : set_(set), state_(state) {}
    // By default CZylImageIO::WriteImageFile with the prompt for the first.
    void SetWriter(Writer writer) { writer_ = std::move(writer); }

    // One path per item in model order, checked or not; 0 (nothing kept)
    // on an unknown folder, name or extension, a path naming a source, or a
    // declined overwrite (asked once).
    int MakeSavePathName(const BatchStackSaveOptions& options, std::vector<std::string>& paths) const;
    // Writes every item to its path; the section IO's "SaveRegFileFormat"
    // is on while it runs and comes back as it was on every way out. 1 all
    // written; 0 aborted (the files written stay), a failed write or no
    // memory.
    int SaveAlignedImages(const std::vector<std::string>& paths, int alignMethod, CInterp::Method interpolation,
                          int commonSize, int width, int height);
    // The frame aligned and, with a canvas, placed at its top left; null
    // without memory. The reference (isReference) is copied unchanged. A
    // header goes before the composite's progress text.
    static std::shared_ptr<CZylImage> Aligned(CZylImage& frame, double dX, double dY, double dRot, int alignMethod,
                                              CInterp::Method interpolation, bool isReference, int commonSize,
                                              int width, int height, const char* header = nullptr);

private:
    CImageSet& set_;
    BatchRunState& state_;
    Writer writer_;
};

}  // namespace lumivex::bt
