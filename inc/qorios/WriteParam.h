// The write options of one image file (CWriteParam).
//
// A plain record of nineteen integers, read by the file front's writers
// (ZylImageIO.h) and filled by its option operations or by the caller.
// CZylImageIO::CheckWriteParam gives the valid values per file type.
#pragma once

#include "qorios_core/Export.h"

#include "qorcim/Image.h"

class QORIOS_CORE_EXPORT CWriteParam {
public:
    CWriteParam() { Init(); }
    ~CWriteParam() = default;
    CWriteParam(const CWriteParam&) = default;
    CWriteParam& operator=(const CWriteParam&) = default;

    // Every field back to its default.
    void Init() noexcept;

    int m_bQuiet;                           // failures of the option-set family show nothing
    int m_bShowDialog;                      // WriteImageFile asks for the options first
    ImageDataType m_nFitsBitsPixel;         // 8, 16, 32, -32 (no conversion) or -64
    ImageChangeBitsLevel m_nFitsBitsLevel;  // 0, 1, 2 or 4
    int m_bFitsBottomUp;
    ImageChangeBitsLevel m_nMutohBitsLevel;  // 0, 1, 2 or 4
    int m_nTiffBitsPixel;                    // 8 or 16
    int m_nTiffCompress;                     // 0 none, 1 LZW, 2 PackBits
    int m_nTiffByteOrder;                    // 0 Intel, 1 Motorola
    int m_nJpegQuality;                      // 1 to 10
    int m_bJpegProgressive;
    ImageSourceType m_nBmpBitsPixel;  // 8 or 24
    int m_nPngBitsPixel;              // 8 or 16
    int m_nPngCompression;            // 1 to 10; the PNG level is this minus 1
    int m_bPngInterlace;
    int m_nGifType;  // 0 GIF87a, 1 GIF87a interlaced, 2 GIF89a, 3 GIF89a interlaced
    int m_bSbigCompression;
    ImageChangeBitsLevel m_nSbigBitsLevel;  // 0, 1, 2 or 4
    // The conversion level above was chosen in this save's own conversion
    // question (set by the option operations when it showed): what that
    // conversion changes is not asked about again. Any other level, a
    // remembered or a given one, is asked about where it moves a value.
    int m_bLevelChosen;
};
