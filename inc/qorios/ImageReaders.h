// The format readers behind the file front's read dispatch.
//
// The dispatch (CZylImageIO::ReadImageFile and its header and preview
// forms) finds the reader of a type code here. The front registers its own
// readers (FITS, TIFF and PNG) when the registry is first used; the
// helper-program reads of Fujifilm and Olympus files are the dispatch's
// own; the libraries of the other formats register theirs when the program
// starts. A type without a registered reader answers 17 (not supported) for
// every read until its library registers. Registering replaces the previous
// reader of the type; Reset goes back to what the front registered itself.
//
// Every read returns a file-I/O result code (0 success, FileIoResult in
// ZylImageIO.h), fills request.image from blocks of request.manager, reports
// progress to request.window under request.caption and records its own
// open entry in the image's history.
//
// The registry is guarded by a lock; readers are handed out as copies, so a
// read never runs under the lock.
#pragma once

#include "qorios_core/Export.h"

#include "qorcim/Image.h"
#include "qorcim/WindowMessage.h"

#include <array>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>

class CReadParam;

namespace lumivex {

// What the dispatch hands a reader.
struct ImageReadRequest {
    std::shared_ptr<CVmManager> manager;  // empty for header reads
    CImage* image = nullptr;
    std::filesystem::path path;
    CReadParam* param = nullptr;  // the read options (never null from the dispatch)
    int type = 0;                 // the type code the dispatch chose
    msg::WindowHandle window{};   // null when the read is quiet
    const char* caption = nullptr;
    int withHistory = 0;  // verify the payload of a restored history
    int previewOption = 0;
};

using ImageReadFunction = std::function<int(const ImageReadRequest&)>;
using FileCheckFunction = std::function<int(const std::filesystem::path&)>;

// The reader of one type code. An empty function answers 17 (reads) or 1
// (isReadable).
struct ImageFormatReader {
    ImageReadFunction read;           // the whole image
    ImageReadFunction readHeader;     // header, size and type only
    ImageReadFunction readViewImage;  // a reduced preview
    FileCheckFunction isReadable;     // can this file be decoded
};

// Facts that the camera-raw libraries give about a file. Empty functions
// answer: CheckTiffRaw 0 (not Canon raw), RafComponentType 0 (not readable
// in process), CrwIsReadViewImage 1 (no embedded preview).
struct CameraRawChecks {
    FileCheckFunction checkTiffRaw;
    FileCheckFunction rafComponentType;
    std::function<int(const std::filesystem::path&, int previewOption)> crwIsReadViewImage;
};

// The calibration frames and options of a Bitran file (what CBitranParam's
// constructor supplies).
struct BitranCalibration {
    std::string dark, flat, flatDark;
    int darkOption = 0, flatOption = 0, flatDarkOption = 0;
};

// The Bitran library's part of the Bitran read sequence; every code is a
// file-I/O result (0 success). Empty functions: makeParam gives no frames,
// reads answer 17, the correction and conversion succeed without change.
struct BitranFunctions {
    std::function<BitranCalibration(const std::filesystem::path&)> makeParam;
    // The image itself, with its calibration record (CBitran::Read).
    std::function<int(const ImageReadRequest&, BitranCalibration&)> read;
    // A dark or flat frame into `image` (CBitran::Read without a record).
    std::function<int(const ImageReadRequest&)> readFrame;
    std::function<int(CImage* image, int option, msg::WindowHandle window, const char* caption)> dlkFltCorrection;
    std::function<int(CImage* image, const BitranCalibration&, msg::WindowHandle window, const char* caption)>
        conversion;
};

// The record of the Bayer development that ReadFileAutoColor asks for, in
// the development's field order, with the pattern, white-balance gains and
// margin the front fills in from the image.
struct BayerDevelopment {
    int monochrome = 0;
    int toneInForce = 1;  // the tone and white-balance settings apply
    int toneMode = 1;     // curve
    double toneCurve = 1.78;
    int whiteBalanceMode = 0;  // as shot
    std::array<double, 3> manualGains{1.0, 1.0, 1.0};
    int minimumSubtraction = 3;
    double minimumSubtractionValue = 2.6;
    int flag = 0;
    double flagValue = 1.0;
    int bayerDispose = 0;
    int gRoundUp = 2;
    int reserved = 0;
    int honeycombDynamicRange = 0;
    int honeycombNoiseReduction = 53248;
    int pattern = 0;                                  // CFAPattern code
    std::array<double, 4> gains{1.0, 1.0, 1.0, 1.0};  // the header's shooting gains
    int margin = 3;                                   // 0 when planes lie whole in memory
};
// Develops a one-plane float mosaic image into colour in place; false on
// failure.
using MosaicDevelopment = std::function<bool(CImage* image, const BayerDevelopment& development)>;

class QORIOS_CORE_EXPORT ImageReaders {
public:
    // The reader of `type` (a copy); empty functions where none is
    // registered.
    static ImageFormatReader Get(int type);
    static void Register(int type, ImageFormatReader reader);
    static CameraRawChecks GetCameraRawChecks();
    static void SetCameraRawChecks(CameraRawChecks checks);
    static BitranFunctions GetBitranFunctions();
    static void SetBitranFunctions(BitranFunctions functions);
    // The raw-development library's; empty until it registers (the
    // development then fails).
    static MosaicDevelopment GetMosaicDevelopment();
    static void SetMosaicDevelopment(MosaicDevelopment development);
    // The front's own readers again, every other type without one, and the
    // camera-raw checks and Bitran functions empty.
    static void Reset();

    // The answers of the camera-raw checks (their defaults when empty).
    static int CheckTiffRaw(const std::filesystem::path& path);
    static int RafComponentType(const std::filesystem::path& path);
    static int CrwIsReadViewImage(const std::filesystem::path& path, int previewOption);
};

}  // namespace lumivex
