// A stand-in for the filter library's neighbourhood mean and median of one
// pixel, which the pen calls; kept inside this library (not exported) until
// the filter library has its own.
#pragma once

class CZylImage;

class CImgFilter {
public:
    // (sum of the neighbours x weight + centre) / (weight x n + 1) over the
    // 4 cross neighbours (kind 0), the 8 of the 3 x 3 square (kind 1) or the
    // 20 of the 5 x 5 square without its corners (kind 2; other kinds are
    // taken as 0). Neighbours beyond an edge are mirrored about it (-1 is 1);
    // a mirror that still falls outside (images one or two pixels wide) is
    // clamped to the edge.
    static float GetMeanRaw(const CZylImage& image, int x, int y, int kind, double weight, int plane);
    // The median of the same 5, 9 or 21 pixels, centre included.
    static float GetMedianRaw(const CZylImage& image, int x, int y, int kind, int plane);
};
