// The tools of the main window that the cursor modes drive: the PSF points
// of a document, the pixel-information, photometry and graph windows. The
// graph windows' bases keep what the views hand them (the bound document,
// the segment or box); the program's windows derive from them and draw the
// graphs.
#pragma once

#include "lumivex_document_core/Export.h"

#include "lumivex/Aperture.h"
#include "lumivex/DialogRegistry.h"
#include "lumivex/PixelInfo.h"
#include "lumivex/Selection.h"
#include "platform/WinTypes.h"

#include <vector>

class CLumivexDoc;
class CZylImage;

namespace lumivex {

class CDocView;
class CViewInfo;

// The PSF measuring points of a document: a click adds the pixel under the
// pointer, a dragged box the brightness centroid of the image inside it.
class LUMIVEX_DOCUMENT_CORE_EXPORT CItfPSF {
public:
    void OnLButtonDown(CDocView* view, Point client);
    void OnMouseMove(Point client);
    // 1 a click, 2 a drag (the state of the measuring box before the
    // release); 0 when no press runs.
    int GetSelectionState() const noexcept { return sel_.GetState(); }
    // Ends the press and adds its point; false when none was added.
    bool OnLButtonUp(CZylImage* image, Point client);
    // The pixel of the last right click, for RemoveNearest.
    void SetClickPoint(Point pixel) noexcept { click_ = pixel; }
    Point GetClickPoint() const noexcept { return click_; }
    void RemoveAll() { points_.clear(); }
    // Removes the point with the smallest squared distance to the pixel.
    void RemoveNearest(Point pixel);
    int GetCount() const noexcept { return static_cast<int>(points_.size()); }
    // (0, 0) outside the points.
    Point GetPoint(int index) const {
        return index >= 0 && index < GetCount() ? points_[static_cast<std::size_t>(index)] : Point{0, 0};
    }
    // Appends a point unless an equal one is there; false then.
    bool AddPoint(Point p);
    const std::vector<Point>& Points() const noexcept { return points_; }
    void SetColor(Colour c) noexcept { colour_ = c; }
    Colour GetColor() const noexcept { return colour_; }
    CSelection& Selection() noexcept { return sel_; }

private:
    CSelection sel_;
    std::vector<Point> points_;
    Point click_{-1, -1};
    Colour colour_ = 0x00FF00;
};

// The pixel-information tool: ten windows, each with its selection in the
// view it was picked in, the sample size of a click ("PixelInfo"/"Scope":
// 1, 3 or 5), the value mode of the pixel-value menu (0 maximum, 1 minimum,
// 2 mean, 3 median), the median and deviation columns and the over- and
// under-count colours. A pick without SHIFT goes to window 0, with SHIFT to
// the first window not in use.
class LUMIVEX_DOCUMENT_CORE_EXPORT CPrcPixelInfo {
public:
    static constexpr int kWindows = 10;

    CPrcPixelInfo();
    virtual ~CPrcPixelInfo();
    CPrcPixelInfo(const CPrcPixelInfo&) = delete;
    CPrcPixelInfo& operator=(const CPrcPixelInfo&) = delete;

    // Reads the settings and hands the windows the value-mode target, the
    // thresholds and colours.
    void LoadSettings();
    // Writes the settings (the window positions are the face's).
    void SaveSettings() const;

    int GetSampleSize() const noexcept { return sampleSize_; }
    // Also stored at once, for the views without a tool.
    void SetSampleSize(int size);
    int GetValueMode() const noexcept { return valueMode_; }
    void SetValueMode(int mode) noexcept { valueMode_ = mode; }

    // The pick: with newWindow the first window not in use (no pick when
    // all ten are), else window 0. False when no pick started.
    bool BeginPick(CDocView* view, Point client, bool newWindow);
    void OnMouseMove(Point client);
    // 1 a click, 2 a drag, 0 when no pick ran.
    int OnLButtonUp(Point client);
    void ClearSelection();
    // The current selection in image pixels; false without one.
    bool GetSelectionRect(Rect* rect) const;
    virtual void ShowPixel(const CLumivexDoc* doc, CZylImage* image, Point pixel, int size);
    virtual void ShowRect(const CLumivexDoc* doc, CZylImage* image, const Rect& rect);
    // The selections of the windows whose view is this one.
    void Draw(const CDocView& view, OverlayList& out) const;
    // Clears the finished selections in the document's first view of the
    // windows that do not visibly show the document.
    void ClearOtherSelections(const CLumivexDoc* doc);
    // Hides the windows showing the closing document and clears their
    // selections; no window keeps a pointer into it.
    void OnCloseDocument(const CLumivexDoc* doc);
    // A view goes away: no selection keeps it.
    void ForgetView(const CDocView* view);
    // Runs the settings dialog (DialogRegistry, ISetPixelInfoDialog) with
    // the display options; after OK applies them in the order median,
    // deviation, over count, under count and writes the settings.
    virtual void OnSettings(CDocView* view);
    void CloseAll();
    bool IsAnyVisible() const;

    // The median and deviation columns, the thresholds and their colours.
    const PixelInfoDisplay& Display() const noexcept { return display_; }

    void SetShowMedian(const CLumivexDoc* doc, bool on);
    void SetShowDeviation(const CLumivexDoc* doc, bool on);
    bool GetShowMedian() const noexcept { return display_.showMedian; }
    bool GetShowDeviation() const noexcept { return display_.showDeviation; }
    void SetOverCount(double threshold, Colour colour);
    void SetUnderCount(double threshold, Colour colour);
    double GetOverCount() const noexcept { return display_.overCount; }
    Colour GetOverCountColor() const noexcept { return display_.overColour; }
    double GetUnderCount() const noexcept { return display_.underCount; }
    Colour GetUnderCountColor() const noexcept { return display_.underColour; }

    int Current() const noexcept { return current_; }
    CPixelInfoWindow& Window(int i) { return windows_[static_cast<std::size_t>(i)]; }
    const CPixelInfoWindow& Window(int i) const { return windows_[static_cast<std::size_t>(i)]; }
    const CSelection& Selection(int i) const { return selections_[static_cast<std::size_t>(i)]; }
    CDocView* View(int i) const { return views_[static_cast<std::size_t>(i)]; }

private:
    void Bind(const CLumivexDoc* doc, bool rect);

    CPixelInfoWindow windows_[kWindows];
    CSelection selections_[kWindows];
    CDocView* views_[kWindows]{};
    PixelInfoDisplay display_;
    int current_ = 0;
    bool picking_ = false;
    int valueMode_ = 1;
    int sampleSize_ = 1;
};

// The photometry tool of the main window: three sets of marks (the object,
// the stars to exclude, the standard stars), each with its colours and its
// settings section, and the set the clicks go to. The photometry window
// (a derived class) agrees to a click's document and refreshes its lists.
class LUMIVEX_DOCUMENT_CORE_EXPORT CPrcPhotometry {
public:
    enum Target : int { kObject = 0, kReject = 1, kStandard = 2 };
    struct Colours {
        Colour star, sky, selected;
    };

    virtual ~CPrcPhotometry();
    bool IsStarted() const noexcept { return started_; }
    // Sets the colours, reads the three sets' settings and marks the tool
    // started.
    virtual void Start();
    // Marks the tool not started and writes the settings.
    virtual void End();
    virtual void Show(const CLumivexDoc* doc) { shown_ = doc; }
    // Places a star in the set of the current target when the window agrees;
    // the object set holds one star at a time.
    virtual void OnClick(CDocView* view, Point pixel, CZylImage* image);
    // The marks of the object, exclude and standard sets, in that order.
    [[nodiscard]] std::vector<MarkPrimitive> Draw(const CDocView* view, const CViewInfo& geometry) const;
    // Empties every set placed on the closing document's image, so that no
    // set keeps a pointer into it.
    virtual void OnCloseDocument(const CLumivexDoc* doc);
    // Reads (false) or writes (true) "Photometry\Target", "\Star", "\Reject".
    void UpdateSettings(bool save);

    int GetTarget() const noexcept { return target_; }
    void SetTarget(int target) noexcept { target_ = target >= kObject && target <= kStandard ? target : kObject; }
    CAperture& Set(int target) { return target == kReject ? reject_ : target == kStandard ? standard_ : object_; }
    const CAperture& Set(int target) const {
        return target == kReject ? reject_ : target == kStandard ? standard_ : object_;
    }
    const Colours& GetColours(int target) const {
        return colours_[target == kReject ? 1 : target == kStandard ? 2 : 0];
    }

    const CLumivexDoc* ShownDocument() const noexcept { return shown_; }
    const std::vector<Point>& Clicks() const noexcept { return clicks_; }

protected:
    // The window's consent to measure on the view's document for the target
    // (it may ask to rebind its window); true without a window.
    virtual bool AcceptTarget(int /*target*/, CDocView* /*view*/) { return true; }
    // A set changed: its list is refreshed (without reading exposures).
    virtual void RefreshPart(int /*target*/) {}

private:
    CAperture object_, standard_, reject_;
    Colours colours_[3] = {{0xC000FF, 0xC000FF, 0xC0C0FF},
                           {0xFFC000, 0xFFC000, 0xFFC0C0},
                           {0x00FF00, 0x00FF00, 0x00FFC0}};
    int target_ = kStandard;  // the window starts on the standard stars
    bool started_ = false;
    const CLumivexDoc* shown_ = nullptr;
    std::vector<Point> clicks_;
};

// A graph window bound to one document: the 2D profile of a segment or the
// 3D view of a box (two corners). Without a window of the program's (a
// document without a main window) it keeps the binding and shows nothing.
class LUMIVEX_DOCUMENT_CORE_EXPORT CDlgGraph {
public:
    virtual ~CDlgGraph();
    virtual void Show(const CLumivexDoc* doc, Point a, Point b);
    virtual bool IsShow(const CLumivexDoc* doc) const { return shown_ && doc != nullptr && doc == doc_; }
    virtual void Hide(const CLumivexDoc* doc);
    Point First() const noexcept { return a_; }
    Point Second() const noexcept { return b_; }

private:
    const CLumivexDoc* doc_ = nullptr;
    bool shown_ = false;
    Point a_{}, b_{};
};
class LUMIVEX_DOCUMENT_CORE_EXPORT CDlgGraph2D : public CDlgGraph {};
class LUMIVEX_DOCUMENT_CORE_EXPORT CDlgGraph3D : public CDlgGraph {};

}  // namespace lumivex
