// Aperture photometry marks: a set of stars, each a circular star aperture
// followed by a circular sky annulus, placed on an image by a click, measured
// when placed, and turned into one sky-subtracted flux per star.
//
// Membership is by the extents of an integer midpoint circle (per row offset
// the largest column offset inside the disc), not by the Euclidean disc: a
// radius-1 mark is a 3 x 3 square, a radius-5 mark holds 97 pixels.
//
// Pixels are measured as they are, in double (the first plane of the image);
// the sky correction takes the same values. Marks are drawn as line
// primitives in client coordinates, only in the view of the last placement.
#pragma once

#include "lumivex_document_core/Export.h"

#include "lumivex/ViewMarks.h"
#include "platform/WinTypes.h"

#include <string>
#include <vector>

class CZylImage;

namespace lumivex {

class CDocView;
class CViewInfo;

inline constexpr double kNoMagnitude = -99.99;

class LUMIVEX_DOCUMENT_CORE_EXPORT CApertureMark {
public:
    virtual ~CApertureMark() = default;

    // Sets the geometry and then the method code: an automatic method (1)
    // gives 0, else the centroid flag gives 2, else 1.
    void Create(CZylImage* image, int number, int method, int centroid, double cx, double cy, double rx, double ry,
                double irx, double iry);
    // Stores the values, clamps the radii to half the smaller image side
    // (302 without an image), builds the extents and measures the mark.
    void SetGeometry(CZylImage* image, int number, double cx, double cy, double rx, double ry, double irx, double iry);
    [[nodiscard]] bool Contains(int px, int py) const;
    // Over this mark's pixels: the count and the sum of those the star
    // aperture also holds, subtracted from this mark's count and total.
    void MeasureOutside(const CZylImage* image, const CApertureMark& star, int* count, double* total) const;
    // The outline, the centre cross and (selected) the selection ticks.
    void Draw(const CViewInfo& view, Colour colour, bool selected, std::vector<MarkPrimitive>& out) const;

    int CentreX() const noexcept { return int(m_dCenterX + 0.5); }
    int CentreY() const noexcept { return int(m_dCenterY + 0.5); }
    const std::vector<int>& RowExtents() const noexcept { return m_OuterRow; }
    const std::vector<int>& InnerRowExtents() const noexcept { return m_InnerRow; }

    int m_nRole = 0;  // 0 star aperture, 1 sky annulus
    int m_nNumber = -1;
    int m_nPixels = 0;
    int m_nMethod = 0;  // 0 automatic, 1 semi-automatic, 2 with centroid
    double m_dTotal = 0;
    double m_dVariance = 0;
    double m_dDeviation = 0;
    double m_dMagnitude = kNoMagnitude;
    double m_dCenterX = 0, m_dCenterY = 0;
    double m_dRadiusX = -1, m_dRadiusY = -1;
    double m_dInnerRadiusX = -1, m_dInnerRadiusY = -1;

private:
    void MakeExtents();
    void Measure(const CZylImage* image);
    void Edge(const CViewInfo& view, Point pixel, int side, Colour colour, std::vector<MarkPrimitive>& out) const;

    std::vector<int> m_OuterRow, m_InnerRow, m_OuterColumn, m_InnerColumn;
};

struct LUMIVEX_DOCUMENT_CORE_EXPORT CApertureItem {
    int kind = 0;  // 0 star aperture, 1 sky annulus, 2 result
    int number = 0;
    int mark = 0;
    int selected = 0;
    double flux = 0;
};

struct ApertureSettings {
    int method = 1;  // 1 automatic, 0 semi-automatic
    int starRadius = 5;
    int skyInner = 10;
    int skyWidth = 2;
    int centroid = 0;
    int searchRadius = 3;
};

class LUMIVEX_DOCUMENT_CORE_EXPORT CAperture {
public:
    virtual ~CAperture() = default;

    // Places a star at the pixel; 0 (nothing placed) when the automatic
    // width measurement fails. The caller repaints the view on 1.
    int AddStar(const CDocView* view, Point pixel, CZylImage* image);
    // Removes both marks of the item's star and renumbers; 1 while marks
    // remain, else 0.
    int RemoveStar(int item);
    void RemoveAll();
    // Empties the set and lets go of its view and image.
    void Forget() {
        RemoveAll();
        items_.clear();
        selected_ = -1;
        view_ = nullptr;
        image_ = nullptr;
    }
    int SelectItem(int item);
    void Calc();
    // The marks as primitives; nothing for another view than the set's.
    [[nodiscard]] std::vector<MarkPrimitive> Draw(const CDocView* view, const CViewInfo& geometry, Colour star,
                                                  Colour sky, Colour selected) const;

    const ApertureSettings& GetSettings() const noexcept { return settings_; }
    void SetSettings(const ApertureSettings& s) noexcept { settings_ = s; }

    int GetItemCount() const noexcept { return int(items_.size()); }
    int GetItemKind(int item) const;
    int GetItemNumber(int item) const;
    int IsItemSelected(int item) const;
    int GetItemGeometry(int item, double* cx, double* cy, double* rx, double* ry, double* irx = nullptr,
                        double* iry = nullptr) const;
    int GetItemStatistics(int item, int* count, double* total, double* mean = nullptr,
                          double* deviation = nullptr) const;
    void GetItemResult(int item, int* count, double* flux) const;
    double GetItemFlux(int item) const;
    double GetStdMagnitude(int item) const;
    void SetStdMagnitude(int item, double value);

    int GetMarkCount() const noexcept { return int(marks_.size()); }
    const CApertureMark* GetMark(int mark) const;
    int GetMarkMethod(int mark) const;
    int IsStarMark(int mark) const;
    int GetSelectedMark() const noexcept { return selected_; }
    int GetNextNumber() const noexcept { return next_; }
    const CDocView* GetView() const noexcept { return view_; }
    CZylImage* GetImage() const noexcept { return image_; }

    // One table of the report (CR LF lines) appended to the text; 0 without
    // a text. The precise mean columns with highPrecision.
    int WriteTable(std::string* out, bool csv, bool magnitude, bool highPrecision) const;

private:
    const CApertureItem* Item(int item) const;
    const CApertureMark* ItemMark(int item) const;

    int next_ = 1;
    ApertureSettings settings_;
    const CDocView* view_ = nullptr;
    CZylImage* image_ = nullptr;
    int selected_ = -1;
    std::vector<CApertureMark> marks_;
    std::vector<CApertureItem> items_;
};

// The object's magnitude from the three sets, as the photometry window
// shows it: the zero point over the calibrated standard stars with a
// positive flux (base 2.5119), the object's flux less the excluded flux,
// scaled by the exposure ratio t_std / t_obj (1 when either is not above 0).
struct PhotometryResult {
    double magnitude = kNoMagnitude;  // kNoMagnitude when unknown
    std::string magnitudeText = " --.---";
    std::string objectLine;  // " (x, y) flux" of the last object star
    int calibrated = 0;      // standard stars in the zero point
    double zeroPoint = 0;
    double excluded = 0;
};
[[nodiscard]] LUMIVEX_DOCUMENT_CORE_EXPORT PhotometryResult ComputePhotometry(CAperture& object,
                                                                              const CAperture& standard,
                                                                              const CAperture& reject, double tObject,
                                                                              double tStandard);
// True for a standard-star result item that takes no part in the zero
// point although it has a catalogue magnitude (its flux is not above 0).
[[nodiscard]] LUMIVEX_DOCUMENT_CORE_EXPORT bool IsUnusableStandard(const CAperture& standard, int item);

// The photometry window's list lines, one per star: " (x, y) flux" for the
// stars to exclude; with the catalogue magnitude (or "--.---") for the
// standard stars. The set is recalculated first. `selected` receives the
// line whose sky annulus is the selected mark (-1 for none).
[[nodiscard]] LUMIVEX_DOCUMENT_CORE_EXPORT std::vector<std::string> PhotometryListLines(CAperture& set, bool standard,
                                                                                        int* selected = nullptr);

// "ファイル名: ..., 露出中央: ..., 露出時間: ... 秒" of a bound window's image.
[[nodiscard]] LUMIVEX_DOCUMENT_CORE_EXPORT std::string PhotometryFileLine(const CZylImage* image, double exposure);

struct PhotometryReportInput {
    double magnitude = kNoMagnitude;
    const CAperture* object = nullptr;
    const CAperture* reject = nullptr;
    const CAperture* standard = nullptr;
    const CZylImage* objectImage = nullptr;  // bound object window, or null
    const CZylImage* standardImage = nullptr;
    double tObject = 0, tStandard = 0;
    bool highPrecision = false;
};
// The report's text: comma-separated when csv.
[[nodiscard]] LUMIVEX_DOCUMENT_CORE_EXPORT std::string PhotometryReportText(const PhotometryReportInput& in, bool csv);
// True when the path's last four characters are ".csv" in any case.
[[nodiscard]] LUMIVEX_DOCUMENT_CORE_EXPORT bool IsCsvReportPath(const std::string& path);
// Writes the report through an atomic replace: false (nothing left under
// the name) when the file cannot be written, with the system's error of the
// step that failed in `error` where one is given.
[[nodiscard]] LUMIVEX_DOCUMENT_CORE_EXPORT bool WritePhotometryReport(const std::string& path,
                                                                      const PhotometryReportInput& in,
                                                                      int* error = nullptr);
// The box of a report that could not be written: the file, then its cause
// (`error`, as WritePhotometryReport gave it) on a line of its own.
[[nodiscard]] LUMIVEX_DOCUMENT_CORE_EXPORT std::string PhotometryWriteFailureText(const std::string& path, int error);
// "Photometry"/"HighPrecision" as a boolean (false when absent).
[[nodiscard]] LUMIVEX_DOCUMENT_CORE_EXPORT bool ReadPhotometryHighPrecision();

}  // namespace lumivex
