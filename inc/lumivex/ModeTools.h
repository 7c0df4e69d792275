// The tools of the main window that the cursor modes drive: the PSF points
// of a document, the pixel-information, photometry and graph windows. The
// windows themselves are not built yet: these stand-ins keep what the views
// hand them (the picks, the bound document, the segment or box) and show
// nothing; the PSF points are complete.
#pragma once

#include "lumivex_document_core/Export.h"

#include "lumivex/Selection.h"
#include "platform/WinTypes.h"

#include <vector>

class CLumivexDoc;
class CZylImage;

namespace lumivex {

class CDocView;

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
    Point GetPoint(int index) const { return points_.at(static_cast<std::size_t>(index)); }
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

// The pixel-information tool: the sample size of the eyedropper picks
// ("PixelInfo"/"Scope": 1, 3 or 5), the value mode (0 maximum, 1 minimum,
// 2 mean, 3 median) and the pick box of its windows.
class LUMIVEX_DOCUMENT_CORE_EXPORT CPrcPixelInfo {
public:
    virtual ~CPrcPixelInfo();
    int GetSampleSize() const;
    void SetSampleSize(int size);
    int GetValueMode() const noexcept { return valueMode_; }
    void SetValueMode(int mode) noexcept { valueMode_ = mode; }

    // The pick: with newWindow the first free window of ten, else the
    // first (no pick when all ten are in use).
    void BeginPick(CDocView* view, Point client, bool newWindow);
    void OnMouseMove(Point client);
    // 1 a click, 2 a drag, 0 when no pick ran.
    int OnLButtonUp(Point client);
    void ClearSelection();
    // The picked box in image pixels; false without one.
    bool GetSelectionRect(Rect* rect) const;
    virtual void ShowPixel(const CLumivexDoc* doc, CZylImage* image, Point pixel, int size);
    virtual void ShowRect(const CLumivexDoc* doc, CZylImage* image, const Rect& rect);
    virtual void ClearOtherSelections(const CLumivexDoc* doc);
    virtual void OnSettings(CDocView* view);
    virtual void CloseAll();
    virtual bool IsAnyVisible() const { return false; }

    // What the last ShowPixel or ShowRect showed.
    const CLumivexDoc* ShownDocument() const noexcept { return shownDoc_; }
    Point ShownPixel() const noexcept { return shownPixel_; }
    Rect ShownRect() const noexcept { return shownRect_; }
    int ShownKind() const noexcept { return shownKind_; }
    int UsedWindows() const noexcept { return used_; }

private:
    CSelection sel_;
    int valueMode_ = 1;
    int used_ = 0;
    bool picking_ = false;
    const CLumivexDoc* shownDoc_ = nullptr;
    Point shownPixel_{};
    Rect shownRect_{};
    int shownKind_ = 0;
};

// The photometry tool: started once, then each click marks a pixel.
class LUMIVEX_DOCUMENT_CORE_EXPORT CPrcPhotometry {
public:
    virtual ~CPrcPhotometry();
    bool IsStarted() const noexcept { return started_; }
    virtual void Start() { started_ = true; }
    virtual void Show(const CLumivexDoc* doc) { shown_ = doc; }
    virtual void OnClick(CDocView* view, Point pixel, CZylImage* image);
    const CLumivexDoc* ShownDocument() const noexcept { return shown_; }
    const std::vector<Point>& Clicks() const noexcept { return clicks_; }

private:
    bool started_ = false;
    const CLumivexDoc* shown_ = nullptr;
    std::vector<Point> clicks_;
};

// A graph window bound to one document: the 2D profile of a segment or the
// 3D view of a box (two corners).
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
