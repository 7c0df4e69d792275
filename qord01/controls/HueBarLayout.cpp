/*
 * Turns sampled colours into Lab hue angles and places them on a horizontal bar that spans one
 * full turn of hue around centre_. A sample passes through SampleHue and CalcHue to become
 * degrees, and SetSpuit stores the result per slot as a marker. HueToX and ColumnHue convert
 * between hue and column with the current width_ and centre_, and ColumnColour paints a column.
 * Init, Resize and the marker setters overwrite drawn_ with sentinel values.
 */
#include "qord01/HueBarLayout.h"

#include "qordcm/PrcSpuit.h"
#include "qorimg/ImgColorTone.h"
#include "qorimg/ZylColor.h"
#include "qorimg/ZylImage.h"

#include <cmath>
#include <numbers>

namespace lumivex::dlg {

// Where degmal gives 270 the result is -90; exactly 180 stays 180.
double degmal180(double deg) {
    const double r = degmal(deg);
    return r > 180.0 ? r - 360.0 : r;
}

namespace {

// Values wrap rather than saturate: 1.5 gives 192, 2.0 gives 256 and so 0, and -0.5 gives -64 and
// so 192.
std::uint8_t LowByte(double channel) {
    const double t = std::trunc(channel * 128.0);
    // Outside the range of a 64-bit integer (or NaN) no bits are defined.
    if (!(t > -9.2e18 && t < 9.2e18)) return 0;
    return static_cast<std::uint8_t>(static_cast<std::int64_t>(t) & 0xff);
}

}  // namespace

// Channels are expected on the 0..255 scale. When a and b are both exactly zero, atan2 gives 0, so
// a perfect neutral reads as hue 0.
double HueBarLayout::CalcHue(double r, double g, double b) {
    CColor c;
    c.RgbToLab(r / 255.0, g / 255.0, b / 255.0);
    return degmal(std::atan2(c.Getb(), c.Geta()) * 180.0 / std::numbers::pi);
}

// Without levels, or with fewer than three planes, the samples are taken as already being 0..255.
// A plane whose level range is zero keeps its raw value, since it has no span to scale by.
double HueBarLayout::SampleHue(float red, float green, float blue, const CZylImage* levels) {
    double v[3] = {red, green, blue};
    if (levels && levels->GetPlanes() >= 3)
        for (int p = 0; p < 3; ++p)
            if (levels->GetLevelRange(p) != 0.0) v[p] = levels->To256(v[p], p);
    return CalcHue(v[0], v[1], v[2]);
}

// Lightness and chroma are fixed at 100 and 60, so columns differ in hue alone; hue 90 means a
// near 0 and b 60.
HueBarLayout::Rgb8 HueBarLayout::ColumnColour(double hue) {
    const double h = hue * std::numbers::pi / 180.0;
    CColor c;
    c.LabToRgb(100.0, 60.0 * std::cos(h), 60.0 * std::sin(h));
    return {LowByte(c.GetR()), LowByte(c.GetG()), LowByte(c.GetB())};
}

// Only the on flags are cleared; markerHue_ keeps its old values, so check MarkerOn before using
// one.
void HueBarLayout::Init() {
    centre_ = 0.0;
    drawn_ = kNeverDrawn;
    pixelOn_ = false;
    markerOn_.fill(false);
}

void HueBarLayout::Resize(int width, int height) {
    width_ = width > 0 ? width : 0;
    height_ = height > 0 ? height : 0;
    drawn_ = kMarkersChanged;
}

// The centre hue lands in the middle: with width 360 and centre 0, hue 0 gives x 180 and hue 90
// gives 270. A non-finite position becomes 0 because casting it to int is undefined.
int HueBarLayout::HueToX(double hue) const {
    const double x = width_ * degmal(hue + 180.0 - centre_) / 360.0;
    return std::isfinite(x) ? static_cast<int>(x) : 0;
}

// Inverse of HueToX: column 0 is half a turn below the centre.
double HueBarLayout::ColumnHue(int x) const {
    if (width_ <= 0) return 0.0;
    return degmal(static_cast<double>(x) * 360.0 / width_ + centre_ - 180.0);
}

// A null spuit leaves the markers as they are, while a slot without a sample is switched off. The
// first of the four values read is not used for the hue.
void HueBarLayout::SetSpuit(const CPrcSpuit* spuit, const CZylImage* levels) {
    if (!spuit) return;
    for (int i = 0; i < CPrcSpuit::GetNum() && i < kMarkers; ++i) {
        if (spuit->Exist(i)) {
            float v[4];
            spuit->Get(&v[0], &v[1], &v[2], &v[3], i);
            SetMarker(i, SampleHue(v[1], v[2], v[3], levels));
        } else {
            ResetMarker(i);
        }
    }
}

// The hue is written only on success, and a null hue pointer just asks whether the sample exists.
bool HueBarLayout::GetSpuitHue(const CPrcSpuit* spuit, const CZylImage* levels, double* hue) {
    if (!spuit || !spuit->Exist(kHueSlot)) return false;
    float v[4];
    spuit->Get(&v[0], &v[1], &v[2], &v[3], kHueSlot);
    if (hue) *hue = SampleHue(v[1], v[2], v[3], levels);
    return true;
}

void HueBarLayout::SetMarker(int slot, double hue) {
    if (slot < 0 || slot >= kMarkers) return;
    markerHue_[static_cast<std::size_t>(slot)] = hue;
    markerOn_[static_cast<std::size_t>(slot)] = true;
    drawn_ = kMarkersChanged;
}

void HueBarLayout::ResetMarker(int slot) {
    if (slot < 0 || slot >= kMarkers) return;
    markerHue_[static_cast<std::size_t>(slot)] = 0.0;
    markerOn_[static_cast<std::size_t>(slot)] = false;
    drawn_ = kMarkersChanged;
}

bool HueBarLayout::MarkerOn(int slot) const {
    return slot >= 0 && slot < kMarkers && markerOn_[static_cast<std::size_t>(slot)];
}

// A cleared or invalid slot also gives 0.0, which is a valid hue too; MarkerOn tells them apart.
double HueBarLayout::MarkerHue(int slot) const {
    return slot >= 0 && slot < kMarkers ? markerHue_[static_cast<std::size_t>(slot)] : 0.0;
}

// Returns true only when the displayed state changes, so repeating the same hue reports nothing
// new.
bool HueBarLayout::DrawPixelInfo(double hue) {
    if (hue == pixelHue_ && pixelOn_) return false;
    pixelHue_ = hue;
    pixelOn_ = true;
    return true;
}

bool HueBarLayout::ErasePixelInfo() {
    if (!pixelOn_) return false;
    pixelOn_ = false;
    return true;
}

}  // namespace lumivex::dlg
