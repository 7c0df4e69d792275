// The dark and flat libraries of the main window and the PSF measurement of
// a document: commands that change no image.
//
// The libraries, their dialogs, the measurement and its dialog live in other
// libraries; the commands see them through these interfaces.
#pragma once

#include "lumivex_document_core/Export.h"

#include "lumivex/LumivexDoc.h"

#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace lumivex {

// A calibration library file below the application-data folder.
class LUMIVEX_DOCUMENT_CORE_EXPORT ICalibrationLibrary {
public:
    virtual ~ICalibrationLibrary();
    virtual void SetAppDataPath(const std::string& path) = 0;
    // The list file's path below the application-data folder.
    virtual std::string ListFilePath() const = 0;
    [[nodiscard]] virtual bool Read() = 0;
    [[nodiscard]] virtual bool Write() = 0;
    // The box's text after a Write that failed: the list file and the
    // system's cause, as every failed save names them.
    virtual std::string WriteFailureText() const = 0;
};

struct CalibrationLibraryCommand {
    std::function<std::unique_ptr<ICalibrationLibrary>()> makeLibrary;
    // The library dialog run modally: 1 for OK.
    std::function<int(ICalibrationLibrary&)> runDialog;
};

// Commands 23029 (dark) and 24030 (flat): the library is read, the dialog
// edits it, OK writes it back. A failed write is told to the user, so the
// changes are not lost without a word; a list file that exists but cannot be
// read is told too and the dialog is not shown, so OK cannot replace the
// user's list by an empty one. Returns whether the library was written.
LUMIVEX_DOCUMENT_CORE_EXPORT bool RunCalibrationLibrary(const CalibrationLibraryCommand& command,
                                                        const std::string& appDataPath, IDocPrompter& prompter);
// Their enabling: no panel, no processing dialog, no workflow at work.
LUMIVEX_DOCUMENT_CORE_EXPORT bool OnUpdateCalibrationLibrary(bool panelShown, bool previewDialogOpen, bool recording,
                                                             bool previewing, bool running);

// The star measurement on an image.
class LUMIVEX_DOCUMENT_CORE_EXPORT IPsf {
public:
    virtual ~IPsf();
    // Measures the point; a point that is no valid star is not kept.
    virtual void Add(const Point& point) = 0;
    virtual int GetCount() const = 0;
    // False when the value cannot be given.
    [[nodiscard]] virtual bool GetMeanPSF(double& radius) const = 0;
    [[nodiscard]] virtual bool GetMedianPSF(double& radius) const = 0;
};

// The three texts of the PSF dialog.
struct PsfReport {
    std::string count, mean, median;
};

struct PsfCommand {
    std::function<std::unique_ptr<IPsf>(CZylImage& image)> makePsf;
    std::function<void(const PsfReport&)> showDialog;
};

// Command 22936 on the document's marked points. A value the measurement
// cannot give is shown as "－". Returns whether the dialog was shown.
LUMIVEX_DOCUMENT_CORE_EXPORT bool OnCalcPsf(CLumivexDoc& doc, const std::vector<Point>& points,
                                            const PsfCommand& command);
// Its enabling: no panel, a marked point, no workflow at work (an open
// processing dialog does not matter).
LUMIVEX_DOCUMENT_CORE_EXPORT bool OnUpdateCalcPsf(const CLumivexDoc& doc, const std::vector<Point>& points);

}  // namespace lumivex
