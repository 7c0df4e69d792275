// The camera raw reader front: before the raw files of one command, batch
// run or calibration are read, the option dialog of each camera format is
// asked once, and its dark-frame choice goes into the file's CReadParam.
// Every other answer travels through the format's settings section, which
// the file front reads again when it reads the file.
//
// A dark frame read from a file belongs to the command or run that asked
// for it: it is kept in a DarkFrameKeeper (the caller's, or the front
// instance's own) and released when that ends; CReadParam only borrows it.
#pragma once

#include "qordio_core/Export.h"

#include "qordio/RawLoadOptionsModel.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

class CReadParam;
class CVmManager;
class CZylImage;

namespace lumivex::dio {

// The dark frames a command or run read from files.
using DarkFrameKeeper = std::vector<std::shared_ptr<CZylImage>>;

// One camera format of the front.
struct RawFormat {
    int fileType;
    const char* name;     // "NEF" ...
    const char* section;  // "Dialog\LoadNef" ...
    unsigned bit;         // of the asked mask
};
// The format of a file type 15 to 22, else null.
QORDIO_CORE_EXPORT const RawFormat* RawFormatOf(int fileType);

// The dialog of a format on a prepared model, run modally: IDOK (1) or
// another result. The model's inputs are set; the runner shows the window.
using RawLoadDialogRunner = std::function<int(RawLoadOptionsModel& model)>;
// The program's runner (the Qt face installs one); without one every
// question answers cancel.
QORDIO_CORE_EXPORT void SetRawLoadDialogRunner(RawLoadDialogRunner runner);
QORDIO_CORE_EXPORT RawLoadDialogRunner GetRawLoadDialogRunner();
// The open documents the dark-frame list offers; null offers none.
QORDIO_CORE_EXPORT void SetDarkFrameDocuments(const IDarkFrameDocuments* documents);
QORDIO_CORE_EXPORT const IDarkFrameDocuments* GetDarkFrameDocuments();

}  // namespace lumivex::dio

class QORDIO_CORE_EXPORT CZylImageDscIO {
public:
    explicit CZylImageDscIO(const std::shared_ptr<CVmManager>& manager);
    virtual ~CZylImageDscIO();
    CZylImageDscIO(const CZylImageDscIO&) = delete;
    CZylImageDscIO& operator=(const CZylImageDscIO&) = delete;

    // A new run: every format is asked again, and the dark frames of the
    // previous run are released.
    void Init();
    // Asks the file's format once per run; 1 go on, 0 cancelled.
    int SettingRawParam(const std::string& path, CReadParam* param, std::uint32_t background, int hideDark);
    // Shows the format's dialog; 1 OK, 0 cancelled or no camera raw type.
    // A dark frame read from a file is put into `keeper`; without a keeper
    // such a frame cannot outlive the call and the answer carries no dark.
    static int GetLoadDcamRawParam(const std::shared_ptr<CVmManager>& manager, int fileType, const std::string& path,
                                   int fileCount, CReadParam* param, std::uint32_t background, int hideDark,
                                   lumivex::dio::DarkFrameKeeper* keeper);

    unsigned AskedMask() const noexcept { return asked_; }

private:
    std::shared_ptr<CVmManager> manager_;
    unsigned asked_ = 0;
    lumivex::dio::DarkFrameKeeper darks_;
};
