// The RAW-development panel's settings in "PanelRawDevFrame": the
// development, master-frame, composite and output options read into the
// engine's records and written back, and the two translators a run uses:
// the composite method's names and the write options of an output type.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "qorbtc/ImgRawDevComposit.h"
#include "qorbtc/RawDevParam.h"
#include "qorios/WriteParam.h"
#include "qorpnl_core/Export.h"

namespace lumivex::pnl {

// The output file types of developed frames, masters and composites.
enum eOUTFILE_TYPE : int {
    OUTFILE_FITS_REAL32 = 1,
    OUTFILE_FITS_INT16 = 2,
    OUTFILE_FITS_INT8 = 3,
    OUTFILE_TIFF16 = 4,
    OUTFILE_TIFF8 = 5,
    OUTFILE_JPEG_FINE = 6,
    OUTFILE_JPEG_NORMAL = 7,
    OUTFILE_JPEG_BASIC = 8,
    OUTFILE_PNG16 = 9,
    OUTFILE_PNG8 = 10,
};
// The label the settings dialogs show; empty outside 1 to 10.
QORPNL_CORE_EXPORT std::string OutFileTypeLabel(int type);

// The master-frame settings.
struct QORPNL_CORE_EXPORT CRawDevMakeCorrectSet {
    CRawDevMakeCorrectSet() { Init(); }
    void Init();

    CRawDevMakeCorrectParam darkMake;
    std::string strDarkFileName;
    int nDarkFileType = 0;
    CRawDevImgInfo darkWrite;
    CRawDevMakeCorrectParam flatMake, flatDarkMake;
    std::string strFlatFileName;
    int nFlatFileType = 0;
    CRawDevImgInfo flatWrite;
    CRawDevMakeCorrectParam pixelMapMake;
    double fCoolValue = 0.0;
    std::string strCoolFileName;
    int nCoolFileType = 0;
    CRawDevImgInfo coolWrite;
};

// Everything the panel keeps in its section.
struct QORPNL_CORE_EXPORT RawDevSettings {
    static constexpr const char* kSection = "PanelRawDevFrame";

    CRawDevImgInfo defaultImgInfo;  // development parameters and overwrite flag
    int nDevOutFileType = 1;
    CRawDevMakeCorrectSet makeCorrectSet;
    CImgRawDevCompositImgInfo compositInfo;  // composite parameters and overwrite flag
    int nCompositOutFileType = 1;
    int bGuideQuality = 0;
    double fGuideQualityLimit = 1.2;
    int nIncMax = 99999;  // read only

    // Reads (save false: the engine's defaults first, then every stored
    // value, the read-only ones included) or writes (the writable values
    // only). 0 for an empty section, else 1.
    int Update(const std::string& section, bool save);
    // The names written, in order.
    static std::vector<std::string> WrittenNames();
    // The names only read.
    static std::vector<std::string> ReadOnlyNames();
};

// The composite method's long text and short name (for result files), with
// "メトカーフ" / "Metcalf_" before them in the moving-object alignment
// modes 2 and 3. 0 for a null record or when both outputs are null.
QORPNL_CORE_EXPORT int GetCompositMethodString(const CImgRawDevCompositImgInfo* info, std::string* longText,
                                               std::string* shortName);

// The extension, write options and file type of an output type; 0 outside
// 1 to 10 or when that file type cannot be written.
QORPNL_CORE_EXPORT int GetParamFromOutFileOutExt(int type, std::string* extension, CWriteParam* options, int* fileType);

}  // namespace lumivex::pnl
