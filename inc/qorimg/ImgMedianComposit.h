// The many-frame stacker: aligned frames merged pixel by pixel by median,
// sigma clipping, maximum or minimum, one band of output lines at a time.
//
// Calling order: construct on the output (template) image; for normalised
// sigma stacking one AddNormalizeParam per frame in frame order and one
// SetRefNormalizeParam; AllocateStoreBuffer; for each band, Store for every
// frame that takes part, then one combining operation for the same first and
// last line; DeallocateStoreBuffer; destroy.
//
// The store holds one slot per frame: (band lines + 1) x planes x width
// values and validity flags, the element of output line y, plane p, column x
// at ((y - first) x planes + p) x width + x. Only the store is ordinary
// memory; frames and template stay in the block memory, so a stack larger
// than the memory limit works through the swap files.
//
// Rules every member shares:
// - The template is a 32-bit float image of the final size; its width and
//   planes fix the store layout. The combining operations write lines
//   first .. last of every plane of it and nothing else.
// - A slot that no Store filled since it was made has every flag clear and
//   contributes nothing.
// - Results do not depend on the path (pipeline or interpolator store,
//   parallel or serial combine, pixels combined one at a time or eight at
//   once) or on the thread count.
#pragma once

#include "qorimg/Export.h"
#include "qorimg/ImgInterpolation.h"
#include "qorimg/ZylImage.h"

#include <memory>
#include <vector>

// One frame of StoreFrames: where it goes and how it is placed.
struct SStoreRequest {
    int index = 0;
    CZylImage* frame = nullptr;
    double dx = 0, dy = 0, angle = 0;
    int use_std_centre = 0;
};

struct SNormalizeItem {
    double location[3] = {0, 0, 0};
    // A negative value switches normalisation off for that plane.
    double scale[3] = {0, 0, 0};
};

class QORIMG_EXPORT CImgMedianComposit : public CZylImage {
public:
    // kind 1 sigma clipping, 2 maximum, 3 minimum, anything else median:
    // the kind selects only the progress caption. Starts progress on the
    // template.
    CImgMedianComposit(CZylImage* templ, int kind);
    CImgMedianComposit(const CImgMedianComposit&) = delete;
    CImgMedianComposit& operator=(const CImgMedianComposit&) = delete;
    // Ends the template's progress and frees the store.
    ~CImgMedianComposit() override;

    void AddNormalizeParam(const double* location, const double* scale);
    void SetRefNormalizeParam(const double* location, const double* scale);

    // Lengthens the store to `frames` slots (it never shrinks here) and makes
    // a buffer for band lines + 1 lines in every new slot and in every kept
    // slot smaller than that; every buffer made starts with its flags clear.
    // 1, or 0 when memory ran out (the buffers made so far stay).
    [[nodiscard]] int AllocateStoreBuffer(CZylImage* image, int frames, int band_lines);
    void DeallocateStoreBuffer();

    // Resamples output lines first .. last of the frame into slot `index`:
    // output (x, y) takes the frame at (x - dx, y - dy), turned by `angle`
    // degrees about the frame's standard centre (use_std_centre) or its
    // middle; flag 1 where the frame covers the pixel, value 0 and flag 0
    // elsewhere. With add_offsets, offsets[p] goes onto every stored value of
    // plane p. Frames whose planes are single blocks are copied on this
    // thread when placed by whole pixels (the translation pipeline's result
    // bit for bit) and go through the fractional translation and rotation
    // pipelines otherwise; others (and any pipeline failure) go through the
    // interpolator; a frame with fewer planes than the template
    // gives its plane 0 to every plane. 1; 0 with nothing written for a null
    // frame, a slot index outside the store, an empty band or a band taller
    // than the slot.
    [[nodiscard]] int Store(int index, CZylImage* frame, int first, int last, double dx, double dy, double angle,
                            int use_std_centre, int add_offsets, const float* offsets, CInterp::Method method);

    // Lines first .. last of several frames, each stored as Store(index,
    // frame, first, last, dx, dy, angle, use_std_centre, 0, nullptr, method)
    // stores it, with the same slots afterwards. Whole-pixel placements of
    // frames in plane blocks are copied together on the OpenMP team (one
    // team for the band's frames instead of one pool call per frame); the
    // others go through Store one after another. 1, or 0 when Store
    // refuses any of them (the rest are stored all the same). A slot
    // named twice is stored in request order.
    [[nodiscard]] int StoreFrames(const std::vector<SStoreRequest>& requests, int first, int last,
                                  CInterp::Method method);

    // Median of the covering values (serial).
    void Calc(int first, int last);
    // One-pass sigma clip about the median with the population deviation;
    // keep_only averages the kept values, else rejected values count as the
    // median (serial, no normalisation).
    void Calc(double factor, int first, int last, int keep_only);
    // Median; parallel over lines when the template's planes are contiguous.
    void MedianCalc(int first, int last);
    // Sigma clip with rejected values replaced by the median, each value
    // normalised by its frame's item against the reference; parallel when
    // the template's planes are contiguous.
    void SigmaCalc(double factor, int first, int last);
    void CalcMax(int first, int last);
    void CalcMin(int first, int last);

    int GetStoreSize() const noexcept { return int(m_Store.size()); }
    const CLineData* GetStoreBuffer(int index) const { return m_Store[std::size_t(index)].get(); }

private:
    enum class Rule { Median, Sigma, SigmaKeep, SigmaNormalised, Max, Min };
    void Combine(Rule rule, double factor, int first, int last, bool parallel);
    bool Band(int& first, int& last) const;
    void Progress(int last);

    CZylImage* m_pTemplate = nullptr;
    std::vector<std::unique_ptr<CLineData>> m_Store;
    int m_nCaptionId = 6141;
    std::vector<SNormalizeItem> m_Items;
    double m_RefLocation[3] = {0, 0, 0};
    double m_RefScale[3] = {0, 0, 0};
};
