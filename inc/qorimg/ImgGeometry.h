// The geometric operations of the processing library: resolution change,
// canvas resize, rotation, crop, flip and cyclic scroll.
//
// Each operation class is its own destination: the caller constructs it as a
// copy of the source (or an image made like it without its pixels), calls
// the operation with the source and uses the object as the result. Each
// call opens one unary history record named by its operation before the
// pixels change, changes the destination's size first where needed (a
// failed change returns 0 and records nothing) and commits at the end. A
// memory error of the pixel store raised while the pixels move passes to
// the caller with the record uncommitted.
//
// Geometry arguments reach these operations from scripts and replayed
// histories, so sizes below 1 and crop rectangles that are empty or not
// inside the source are refused (0, nothing recorded, destination untouched).
//
// Two paths: whole planes through the geometry kernels when both images keep
// every plane in one block, and a line path through the block memory
// otherwise. Quarter turns, half turns, flips and rolls merge with the
// source's last step under the setting "Simplify" of section "History"
// (default on), but only when the record may record: inside an outer record
// on the destination (a run by name) the outer record alone is kept.
#pragma once

#include "qorimg/Export.h"
#include "qorimg/ImgInterpolation.h"
#include "qorimg/ZylImage.h"

#include <cstdint>

class QORIMG_EXPORT CImgResolution : public CZylImage {
public:
    CImgResolution() = default;
    CImgResolution(const CImgResolution& other) : CZylImage(other, ProgressPtr{}) {}
    ~CImgResolution() override = default;

    // Any of the interpolator's methods; records "change_resolution".
    int DoChange(CZylImage* src, int width, int height, CInterp::Method method, int progress);
    // Own row-wise bilinear with linear continuation past the last row and
    // column; records "change_resolution" with "BILINEAR".
    int Bilinear(CZylImage* src, int width, int height, int progress);
    int Do(CZylImage* src, int width, int height, int progress) { return Bilinear(src, width, height, progress); }
    // Keys a = -0.1 with mirrored taps, divided by the weight sum; records
    // nothing.
    int Bicubic(CZylImage* src, int width, int height, int progress);

private:
    void DoBilinear(CZylImage* src, int newWidth, int newHeight, float oldWidth, float oldHeight);
};

class QORIMG_EXPORT CImgResize : public CZylImage {
public:
    // Registered as "ResizeAlign".
    enum Align : std::int32_t {
        LEFT_TOP = 0,
        CENTER_TOP = 1,
        RIGHT_TOP = 2,
        LEFT_CENTER = 3,
        CENTER_CENTER = 4,
        RIGHT_CENTER = 5,
        LEFT_BOTTOM = 6,
        CENTER_BOTTOM = 7,
        RIGHT_BOTTOM = 8,
    };

    CImgResize() = default;
    CImgResize(const CImgResize& other) : CZylImage(other, ProgressPtr{}) {}
    ~CImgResize() override = default;

    // outside: one value per plane on the 0..255 display scale.
    int Do(int width, int height, Align align, const float* outside, CZylImage* src, int progress);
};

class QORIMG_EXPORT CImgRotate : public CZylImage {
public:
    CImgRotate() = default;
    CImgRotate(const CImgRotate& other) : CZylImage(other, ProgressPtr{}) {}
    ~CImgRotate() override = default;

    // A positive angle turns clockwise on screen. colour: red in the low
    // byte, then green, then blue.
    int Do(double degrees, std::uint32_t colour, CZylImage* src, int expand, CInterp::Method method, int progress);
    // outside: one raw value per plane of the source.
    int Do(double degrees, const double* outside, CZylImage* src, int expand, CInterp::Method method, int progress);
    int Do90(int clockwise, CZylImage* src, int progress);
    void Do180(CZylImage* src, int progress);
    // Copies the pixels; records nothing.
    void Do0(CZylImage* src, int progress);
};

class QORIMG_EXPORT CImgCrop : public CZylImage {
public:
    CImgCrop() = default;
    CImgCrop(const CImgCrop& other) : CZylImage(other, ProgressPtr{}) {}
    ~CImgCrop() override = default;

    // 1 when resized and filled; 0 for a refused rectangle or a failed
    // resize.
    int Do(CRect rect, CZylImage* src, int progress);
};

class QORIMG_EXPORT CImgFlip : public CZylImage {
public:
    // Registered as "FlipMethod".
    enum Method : std::int32_t { UPDOWN = 0, MIRROR = 1 };

    CImgFlip() = default;
    CImgFlip(const CImgFlip& other) : CZylImage(other, ProgressPtr{}) {}
    ~CImgFlip() override = default;

    void Do(Method method, CZylImage* src, int progress);
};

class QORIMG_EXPORT CImgScroll : public CZylImage {
public:
    CImgScroll() = default;
    CImgScroll(const CImgScroll& other) : CZylImage(other, ProgressPtr{}) {}
    ~CImgScroll() override = default;

    // A horizontal roll moves content toward larger x, a vertical one toward
    // line 0; the recorded "shift" is the argument as given.
    void Do(int shift, int horizontal, CZylImage* src, int progress);
};
