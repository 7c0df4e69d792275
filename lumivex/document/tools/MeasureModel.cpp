/*
 * Turns a line between two pixels into display texts: its length in pixels, its distance on the
 * sky and its position angle. MeasureLine calls the numeric helpers and formats their results,
 * taking unit, flip and image angle from a MeasureSettings that UpdateRegistry loads or stores.
 * The last two functions only build caption texts.
 */
#include "lumivex/MeasureModel.h"

#include "platform/CLocaleText.h"
#include "qorreg/Registry.h"

#include <cmath>
#include <cstdlib>
#include <numbers>

namespace lumivex {

namespace {

constexpr const char* kNoValue = " --------";

// Cuts rather than rounds, and the leading space counts: 12.345678 becomes " 12.3456".
std::string Cut8(double value) { return text::format_c(" %f", value).substr(0, 8); }

}  // namespace

void MeasureSettings::UpdateRegistry(bool save) {
    if (save) {
        (void)CRegistry::Write(kSection, "ImageAngle", imageAngle);
        (void)CRegistry::Write(kSection, "ImageFlip", flip, CRegistry::TYPE_INT);
        (void)CRegistry::Write(kSection, "Unit", unit, CRegistry::TYPE_INT);
        return;
    }
    (void)CRegistry::Read(kSection, "ImageAngle", 0.0, &imageAngle);
    (void)CRegistry::Read(kSection, "ImageFlip", 0, &flip, CRegistry::TYPE_INT);
    (void)CRegistry::Read(kSection, "Unit", 1, &unit, CRegistry::TYPE_INT);
}

double MeasurePixelLength(Point start, Point end) {
    const double dx = double(end.x) - start.x, dy = double(end.y) - start.y;
    return std::sqrt(dx * dx + dy * dy);
}

double MeasureArcSeconds(Point start, Point end, double arcSecX, double arcSecY) {
    const double dx = std::fabs(double(end.x) - start.x), dy = std::fabs(double(end.y) - start.y);
    return std::sqrt((dy * arcSecY) * (dy * arcSecY) + (dx * arcSecX) * (dx * arcSecX));
}

// With x as the first atan2 argument the angle is measured from the y axis, and adding 180 makes
// it non-negative. Without flip or image angle, an end at smaller y gives 360, folded to 0, and
// one at smaller x gives 90. One subtraction is enough while imageAngle is from 0 to below 360.
double MeasurePositionAngle(Point start, Point end, int flip, double imageAngle) {
    double a = double(end.x) - start.x, b = double(end.y) - start.y;
    if (flip == 1) a = -a;
    if (flip == 2) b = -b;
    double angle = std::atan2(a, b) * 180.0 / std::numbers::pi + 180.0 + imageAngle;
    if (angle >= 360.0) angle -= 360.0;
    return angle;
}

MeasureTexts MeasureLine(Point start, Point end, double arcSecX, double arcSecY, const MeasureSettings& settings) {
    MeasureTexts t;
    t.points = text::format_c(" (%d, %d) - (%d, %d) %.3f %s", start.x, start.y, end.x, end.y,
                              MeasurePixelLength(start, end), "ピクセル");
    if (start == end) {
        t.distance = t.angle = kNoValue;
        return t;
    }
    double sky = MeasureArcSeconds(start, end, arcSecX, arcSecY);
    // Unit 0 shows degrees, 1 arcminutes and other values arcseconds: 7200 arcseconds read 2, 120
    // or 7200.
    if (settings.unit == 0)
        sky /= 3600.0;
    else if (settings.unit == 1)
        sky /= 60.0;
    t.distance = Cut8(sky);
    t.angle = Cut8(MeasurePositionAngle(start, end, settings.flip, settings.imageAngle));
    return t;
}

std::string MeasureFocalLengthText(double focalLength) { return text::format_c(" %.0f mm", focalLength); }

std::string MeasureCameraText(bool pixelSizeEntered, double arcSecX, double arcSecY, const std::string& maker,
                              const std::string& camera) {
    if (pixelSizeEntered) return text::format_c(" ピクセル分解能：%.2fx%.2f 秒角", arcSecX, arcSecY);
    return " " + maker + " " + camera;
}

}  // namespace lumivex
