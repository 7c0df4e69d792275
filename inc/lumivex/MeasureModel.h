// The measure dialog's arithmetic and texts: the end points and pixel
// length of the measured line, its angular length on the sky from the
// pixel scale of the optics, and its position angle with the image's flip
// and the position angle of the image's up direction. Numbers are written
// in the "C" locale.
#pragma once

#include "lumivex_document_core/Export.h"

#include "platform/WinTypes.h"

#include <string>

namespace lumivex {

struct LUMIVEX_DOCUMENT_CORE_EXPORT MeasureSettings {
    static constexpr const char* kSection = "Dialog\\Measure";
    double imageAngle = 0.0;  // "ImageAngle", degrees, not negative
    int unit = 1;             // "Unit": 0 degrees, 1 arc minutes, 2 arc seconds
    int flip = 0;             // "ImageFlip": 0 none, 1 left-right, 2 up-down

    // Reads (save false) or writes the three values.
    void UpdateRegistry(bool save);
};

struct MeasureTexts {
    std::string points;    // " (x1, y1) - (x2, y2) length ピクセル"
    std::string distance;  // the angular length in the unit, 8 characters
    std::string angle;     // the position angle in degrees, 8 characters
};

// The pixel length of the line.
LUMIVEX_DOCUMENT_CORE_EXPORT double MeasurePixelLength(Point start, Point end);
// Arc seconds of the line for the pixel sizes in arc seconds.
LUMIVEX_DOCUMENT_CORE_EXPORT double MeasureArcSeconds(Point start, Point end, double arcSecX, double arcSecY);
// atan2 of the flipped differences in degrees + 180 + the image angle, less
// 360 once when it reaches 360.
LUMIVEX_DOCUMENT_CORE_EXPORT double MeasurePositionAngle(Point start, Point end, int flip, double imageAngle);
// All three texts; equal end points show " --------" on the sky.
LUMIVEX_DOCUMENT_CORE_EXPORT MeasureTexts MeasureLine(Point start, Point end, double arcSecX, double arcSecY,
                                                      const MeasureSettings& settings);

// " %.0f mm" of the focal length.
LUMIVEX_DOCUMENT_CORE_EXPORT std::string MeasureFocalLengthText(double focalLength);
// " ピクセル分解能：%.2fx%.2f 秒角" when the pixel size was entered directly,
// else " maker camera".
LUMIVEX_DOCUMENT_CORE_EXPORT std::string MeasureCameraText(bool pixelSizeEntered, double arcSecX, double arcSecY,
                                                           const std::string& maker, const std::string& camera);

}  // namespace lumivex
