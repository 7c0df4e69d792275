// The Fujifilm RAF reader (library qorraf): the model check, the component
// type, the Bayer read with its unpacking, the SuperCCD honeycomb read of
// the FinePix S2Pro, the header, the three kinds of preview and the
// development helper's path.
//
// Every read returns a file I/O result code (0 success); format text
// "FUJIFILM RAW", settings section "Dialog\\LoadRaf", history record
// "open_fujifilm" with color_info, raw_type, dark_image and options.
// Paths are UTF-8.
#pragma once

#include "qorraf/Export.h"

#include "qorraw/RawFrame.h"

#include "qorcim/WindowMessage.h"

#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <vector>

class CImage;
class CVmManager;
class CZylImage;

class QORRAF_EXPORT CRaf {
public:
    using ManagerPtr = std::shared_ptr<CVmManager>;
    using WindowHandle = lumivex::msg::WindowHandle;

    enum ComponentType : int {
        COMPONENT_UNKNOWN = 0,
        COMPONENT_SUPERCCD = 1,
        COMPONENT_BAYER = 2,
        COMPONENT_XTRANS = 3
    };

    // The model classes.
    enum ModelClass : int {
        CLASS_NONE = 0,
        CLASS_S2PRO = 1,
        CLASS_S2PRO_OTHER = 2,
        CLASS_S3PRO = 4,
        CLASS_S3PRO_OTHER = 8,
        CLASS_S5PRO = 16,
        CLASS_S5PRO_OTHER = 32,
        CLASS_GFX = 0x1000,
        CLASS_X = 0x2000,
    };

    // The reader's texts.
    static constexpr const char* kFormat = "FUJIFILM RAW";                             // 4700
    static constexpr const char* kDeveloping = "FUJIFILM RAF 現像中...";               // 4701
    static constexpr const char* kExpanding = "FUJIFILM RAF 展開中...";                // 4702
    static constexpr const char* kPreviewFormat = "FUJIFILM RAF ビューイメージ(JPG)";  // 4703
    static constexpr const char* kConverting = "FUJIFILM RAF を変換中...";             // 4707

    // Non-zero when the file is a RAF of a listed model; its class in
    // `modelClass` (when not null) and in the process-wide copy. A file
    // that does not open leaves both as they were.
    static int CheckRAF(const std::filesystem::path& path, int* modelClass = nullptr);
    // The class the last CheckRAF left.
    static int LastModelClass() noexcept;
    // The class of a model text (at most its first 15 characters count) and
    // raw-data length.
    static int ClassifyModel(const std::string& model, std::uint32_t rawLength);
    static int IsReadable(const std::filesystem::path& path);
    static ComponentType GetComponentType(const std::filesystem::path& path);
    // The type of four layout bytes.
    static ComponentType ComponentOfLayout(const std::uint8_t bytes[4]) noexcept;
    // 0 after storing the original size by the last check's class, else 17.
    static int GetOrgImageWidthAndHeight(CImage* image, const std::filesystem::path& path);

    [[nodiscard]] static int Read(const ManagerPtr& vm, CImage* image, const std::filesystem::path& path, int colorAuto,
                                  RawReadType rawType, int direction, CImage* dark, WindowHandle progress = {},
                                  const char* title = nullptr);
    // The raw-read helper's read, which also takes the bodies Read leaves:
    // the S2Pro's honeycomb through ReadRafImage, the S3Pro and S5Pro
    // through the development helper (ReadMainSDK); every other file as
    // Read takes it. One "open_fujifilm" record as Read's.
    [[nodiscard]] static int ReadAnyBody(const ManagerPtr& vm, CImage* image, const std::filesystem::path& path,
                                         int colorAuto, RawReadType rawType, int direction, CImage* dark,
                                         WindowHandle progress = {}, const char* title = nullptr);
    [[nodiscard]] static int Read_Bayer(const ManagerPtr& vm, CImage* image, const std::filesystem::path& path,
                                        int colorAuto, RawReadType rawType, int direction, CImage* dark,
                                        WindowHandle progress = {}, const char* title = nullptr);
    // Both 17: no in-process decoder stands behind them.
    [[nodiscard]] static int Read_XTrans(const ManagerPtr& vm, CImage* image, const std::filesystem::path& path,
                                         int colorAuto, RawReadType rawType, int direction, CImage* dark,
                                         WindowHandle progress = {}, const char* title = nullptr);
    [[nodiscard]] static int Read_SuperCCD(const ManagerPtr& vm, CImage* image, const std::filesystem::path& path,
                                           int colorAuto, RawReadType rawType, int direction, CImage* dark,
                                           WindowHandle progress = {}, const char* title = nullptr);
    // The FinePix S2Pro's honeycomb (class 1 of the last check).
    [[nodiscard]] static int ReadRafImage(const ManagerPtr& vm, CImage* image, const std::filesystem::path& path,
                                          int colorAuto, RawReadType rawType, int direction, CImage* dark,
                                          WindowHandle progress = {}, const char* title = nullptr);

    [[nodiscard]] static int ReadHeader(CImage* image, const std::filesystem::path& path, WindowHandle progress = {},
                                        const char* title = nullptr);
    [[nodiscard]] static int ReadViewImage(const ManagerPtr& vm, CImage* image, const std::filesystem::path& path,
                                           WindowHandle progress = {}, const char* title = nullptr);

    // The request handed to the development helper.
    struct tagCmdInfo {
        std::int32_t values[8] = {};
        std::string path;
        std::int32_t rawType = 0;
        std::int32_t noiseReduction = 0;
    };
    [[nodiscard]] static int ReadPreviewSDK(const ManagerPtr& vm, CImage* image, const std::filesystem::path& path,
                                            WindowHandle progress = {}, const char* title = nullptr);
    [[nodiscard]] static int ReadMainSDK(const ManagerPtr& vm, CImage* image, const std::filesystem::path& path,
                                         RawReadType rawType, WindowHandle progress = {}, const char* title = nullptr);
    [[nodiscard]] static int ReadSDK(const ManagerPtr& vm, CImage* image, const tagCmdInfo& request,
                                     WindowHandle progress = {}, const char* title = nullptr);
    // The helper's arguments after its path: the RAF path, the ten integers
    // and the output file, one argument each.
    static std::vector<std::string> HelperArguments(const tagCmdInfo& request, const std::string& output);
    // The helper: the section's "HelperPath" setting, else "qorrax" (for a
    // program whose name begins like lumivex or test_, in any case) or
    // "qoxrax" beside the running program.
    static std::filesystem::path HelperPath();

    // A 16-bit TIFF written by the helper: 0, 3, 6 or 17.
    [[nodiscard]] static int ReadTiff(const ManagerPtr& vm, CImage* image, const std::filesystem::path& path,
                                      RawReadType rawType, WindowHandle progress = {}, const char* title = nullptr);

    // The unpacking of one row of raw samples: `bits` 16 (words; also 14
    // with packing 0) or a packed 14 or 12, `msbFirst` by tag 0xF006. The
    // row bytes must cover RowBytes(width).
    static void UnpackRow(const std::uint8_t* row, int width, int bits, int packing, bool msbFirst, float* out);
    // The bytes `width` samples of a layout take (whole groups for packed
    // rows); 0 for a layout that is not read.
    static std::uint64_t RowBytes(int width, int bits, int packing) noexcept;

    // What the honeycomb development receives.
    struct HoneycombDevelopment {
        CZylImage* image = nullptr;  // the prepared checkerboard, developed in place
        int pattern = 0;             // 0 or 11 to 14
        int inputBits = 12;
        int outputBits = 16;
        int margins[4] = {8, 8, 8, 8};
        bool gray = false;
        int direction = 0;  // the honeycomb direction (eHONEYCOMB_DIRECT)
        bool subtractMinimum = false;
        float minimum[8] = {};
        double gains[8] = {1, 1, 1, 1, 1, 1, 1, 1};
        // The development settings of "Dialog\\LoadRaf".
        tagImgRawToRgb_InterfaceDevParam settings{};
    };
    // Non-zero on success. The default runs CImgHoneyCombToRgb in place.
    using HoneycombDeveloper = std::function<int(const HoneycombDevelopment&)>;
    static void SetHoneycombDeveloper(HoneycombDeveloper developer);
};
