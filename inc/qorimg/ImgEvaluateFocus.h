// The focus measure of an image or of a rectangle of it: the mean absolute
// difference between the image blurred with a narrow Gaussian and with a
// wide one, over the rectangle pulled in by the wide sigma on every side.
// It grows with the detail the wide blur removes and serves to compare
// frames of one kind.
//
// Settings (section "Eval", read at every evaluation): "Min", the narrow
// sigma (default 1), and "Max", the wide sigma and the margin (default 10);
// a value not above 0 takes its default.
#pragma once

#include "qorimg/Export.h"
#include "qorimg/ZylImage.h"

class QORIMG_EXPORT CImgEvaluateFocus : public CZylImage {
public:
    CImgEvaluateFocus() = default;
    CImgEvaluateFocus(const CImgEvaluateFocus& other) : CZylImage(other, ProgressPtr{}) {}
    ~CImgEvaluateFocus() override = default;
    CImgEvaluateFocus& operator=(const CImgEvaluateFocus& other) = default;

    double Do(int progress) { return Do(*this, nullptr, progress); }
    double Do(CRect* rect, int progress) { return Do(*this, rect, progress); }

    // Images keeping each plane in one block run the separable pipeline per
    // plane and average the planes' results (no progress); others, and any
    // plane the pipeline refuses, convolve pixel by pixel with the image's
    // convolution objects 0 and 1 and pool all planes (progress "画質評価中..."
    // over planes x height steps, the rectangle's rows advancing it). The
    // image's convolution objects are rebuilt. 0 when nothing is left to
    // evaluate.
    static double Do(CZylImage& image, CRect* rect, int progress);
    // The row-by-row path alone (the one for images split into blocks).
    static double DoRows(CZylImage& image, CRect* rect, int progress);
};
