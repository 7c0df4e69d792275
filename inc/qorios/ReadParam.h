// The read options of one image file (CReadParam).
//
// A plain value record: the type code (ZylImageIO.h), the layout of a
// headerless raw pixel file, the Photo CD resolution, the FITS choices, the
// camera-raw development choices and the preview thinning. Copies copy every
// field; the dark frame is borrowed from the caller, never owned.
#pragma once

#include "qorios_core/Export.h"

#include "qorcim/Image.h"
#include "qorfts/Fits.h"
#include "qorimg/ImgHoneyCombToRgb.h"
#include "platform/WinTypes.h"

#include <string_view>

class CZylImage;

// How a camera-raw file is developed.
enum RawReadType : int {
    RAW_READ_COLOR = 0,
    RAW_READ_GRAY = 1,
    RAW_READ_RAW = 2,
};

class QORIOS_CORE_EXPORT CReadParam {
public:
    CReadParam() = default;
    virtual ~CReadParam() = default;
    CReadParam(const CReadParam&) = default;
    CReadParam& operator=(const CReadParam&) = default;

    int GetFileType() const noexcept { return file_type_; }
    void SetFileType(int type) noexcept { file_type_ = type; }
    // Stores the code when it is 1 to 11, 15 to 22 or 25 to 31, else 0:
    // types 12, 13, 14, 23 and 24 are set only by the caller that knows them.
    void SetFileTypeDefaulted(int type) noexcept;
    // The same for the type of a file name.
    void SetFileTypeDefaulted(std::string_view name);

    int GetPcdResolution() const noexcept { return pcd_resolution_; }
    void SetPcdResolution(int r) noexcept { pcd_resolution_ = r; }

    // Headerless raw pixel file.
    ImageDataType GetBitsPixel() const noexcept { return bits_pixel_; }
    void SetBitsPixel(ImageDataType t) noexcept { bits_pixel_ = t; }
    int GetWidth() const noexcept { return width_; }
    void SetWidth(int w) noexcept { width_ = w; }
    int GetHeight() const noexcept { return height_; }
    void SetHeight(int h) noexcept { height_ = h; }
    int GetPlanes() const noexcept { return planes_; }
    void SetPlanes(int p) noexcept { planes_ = p; }
    int GetHeaderSize() const noexcept { return header_size_; }
    void SetHeaderSize(int s) noexcept { header_size_ = s; }
    // 0 little-endian (PC), 1 big-endian (Macintosh).
    int GetByteOrder() const noexcept { return byte_order_; }
    void SetByteOrder(int o) noexcept { byte_order_ = o; }
    int GetSigned() const noexcept { return signed_; }
    void SetSigned(int s) noexcept { signed_ = s; }

    // FITS. BottomUp 0 means "take the setting"; an empty rectangle reads the
    // whole image; method AUTO means "take the setting".
    int IsBottomUp() const noexcept { return bottom_up_; }
    void SetBottomUp(int b) noexcept { bottom_up_ = b; }
    const lumivex::Rect& GetPartRect() const noexcept { return part_rect_; }
    void SetPartRect(const lumivex::Rect& r) noexcept { part_rect_ = r; }
    FITS_ONEPLANEIMAGETYPE_METHOD GetFitsOnePlaneImageTypeMethod() const noexcept { return fits_method_; }
    void SetFitsOnePlaneImageTypeMethod(FITS_ONEPLANEIMAGETYPE_METHOD m) noexcept { fits_method_ = m; }

    // Camera raw.
    CZylImage* GetRawDarkImage() const noexcept { return raw_dark_image_; }
    void SetRawDarkImage(CZylImage* dark) noexcept { raw_dark_image_ = dark; }
    int IsRawDarkFile() const noexcept { return raw_dark_file_; }
    void SetRawDarkFile(int b) noexcept { raw_dark_file_ = b; }
    int IsRawDark() const noexcept { return raw_dark_; }
    void SetRawDark(int b) noexcept { raw_dark_ = b; }
    RawReadType GetRawType() const noexcept { return raw_type_; }
    void SetRawType(RawReadType t) noexcept { raw_type_ = t; }
    int IsRawColorAuto() const noexcept { return raw_color_auto_; }
    void SetRawColorAuto(int b) noexcept { raw_color_auto_ = b; }
    int IsRawAutoStretch() const noexcept { return raw_auto_stretch_; }
    void SetRawAutoStretch(int b) noexcept { raw_auto_stretch_ = b; }
    eHONEYCOMB_DIRECT GetRawDirect() const noexcept { return raw_direct_; }
    void SetRawDirect(eHONEYCOMB_DIRECT d) noexcept { raw_direct_ = d; }

    // Preview thinning.
    int GetCullRatio() const noexcept { return cull_ratio_; }
    void SetCullRatio(int r) noexcept { cull_ratio_ = r; }
    double GetCullStdWidth() const noexcept { return cull_std_width_; }
    void SetCullStdWidth(double w) noexcept { cull_std_width_ = w; }

private:
    int file_type_ = 0;
    int pcd_resolution_ = 3;
    ImageDataType bits_pixel_ = DataTypeReal32;
    int width_ = 0;
    int height_ = 0;
    int planes_ = 1;
    int header_size_ = 0;
    int byte_order_ = 0;
    int signed_ = 0;
    int bottom_up_ = 0;
    lumivex::Rect part_rect_{};
    FITS_ONEPLANEIMAGETYPE_METHOD fits_method_ = FITS_ONEPLANEIMAGETYPE_METHOD::AUTO;
    CZylImage* raw_dark_image_ = nullptr;
    int raw_dark_file_ = 1;
    int raw_dark_ = 0;
    RawReadType raw_type_ = RAW_READ_COLOR;
    int raw_color_auto_ = 1;
    int raw_auto_stretch_ = 0;
    eHONEYCOMB_DIRECT raw_direct_ = HONEYCOMB_DIRECT_BOTH;
    int cull_ratio_ = 0;
    double cull_std_width_ = 0.0;
};
