/*
 * Turns clicks and drags on a document view into star points, pixel information windows,
 * photometry apertures and a two-point graph. The point and pixel tools pass mouse events to
 * selection objects, whose release result tells a click (1) from a drag (2). The pixel tool keeps
 * windows, selections and views in parallel arrays; BeginPick chooses the index that later calls
 * use. Pixel settings are loaded on construction and written when changed, while photometry
 * settings are read in Start and written in End. Views and documents are held as raw pointers, so
 * their closing must be reported here.
 */
#include "lumivex/ModeTools.h"

#include "lumivex/DocumentServices.h"
#include "lumivex/LumivexDoc.h"
#include "qorimg/ZylImage.h"
#include "qorreg/Registry.h"

#include <algorithm>
#include <iterator>
#include <limits>
#include <memory>
#include <string>

namespace lumivex {

namespace {

constexpr const char* kPixelInfoSection = "PixelInfo";
constexpr const char* kScope = "Scope";

// Sizes other than 3 and 5 become 1, so a stored or requested 4 gives single-pixel sampling.
int ValidSampleSize(int size) { return size == 3 || size == 5 ? size : 1; }

}  // namespace

// --- PSF points ---

void CItfPSF::OnLButtonDown(CDocView* view, Point client) { sel_.OnLButtonDown(view, client, 0); }

// Moves count only between press and release; at other times they are dropped here.
void CItfPSF::OnMouseMove(Point client) {
    if (sel_.GetState() == CSelection::kStatePressed || sel_.GetState() == CSelection::kStateDragging)
        sel_.OnMouseMove(client);
}

bool CItfPSF::OnLButtonUp(CZylImage* image, Point client) {
    // Read before the selection is cancelled, because the redraw at the end still needs it.
    CDocView* view = sel_.GetView();
    const int kind = sel_.OnLButtonUp(client);
    bool added = false;
    // A click takes the pixels under the pointer (a box of several pixels
    // when zoomed out), a drag its box; a box of one pixel is that pixel,
    // a larger one gives the brightness centroid inside it.
    Rect r;
    // A click without a view, or a release that is neither click nor drag, yields no box. The
    // function then adds nothing but still cancels the selection.
    const bool box = kind == 1 ? view != nullptr && view->ClientToImage(client, r) : kind == 2 && sel_.GetRect(&r);
    // In an image 100 pixels wide the columns run from 0 to 99, so a left edge of 100 is refused.
    // Without an image the bounds cannot be tested and the pixel is accepted.
    if (box && r.Width() == 1 && r.Height() == 1) {
        // The view counts a pixel beyond the last column or row as its own.
        if (image == nullptr || (r.left < image->GetWidth() && r.top < image->GetHeight()))
            added = AddPoint({r.left, r.top});
    } else if (box && image != nullptr && r.Width() > 0 && r.Height() > 0) {
        CRect area = r;
        int x = 0, y = 0;
        image->GetCentroid(x, y, &area);
        // Two different boxes around one star can share a centroid; AddPoint then refuses the
        // second, and the result is false.
        added = AddPoint({x, y});
    }
    sel_.Cancel();
    if (added && view != nullptr) view->InvalidateAll();
    return added;
}

bool CItfPSF::AddPoint(Point p) {
    // A star clicked twice is measured once.
    if (std::find(points_.begin(), points_.end(), p) != points_.end()) return false;
    points_.push_back(p);
    return true;
}

// Removes the closest point however far away it lies. For points (10, 10) and (14, 13) and the
// pixel (13, 12) the squared distances are 13 and 2, so the second goes. On a tie the earlier
// point goes, because the comparison is strict.
void CItfPSF::RemoveNearest(Point pixel) {
    if (points_.empty()) return;
    std::size_t best = 0;
    long long bestD = std::numeric_limits<long long>::max();
    for (std::size_t i = 0; i < points_.size(); ++i) {
        // The differences are widened to long long so that their squares do not overflow an int on
        // distant points.
        const long long dx = points_[i].x - pixel.x, dy = points_[i].y - pixel.y;
        if (dx * dx + dy * dy < bestD) {
            bestD = dx * dx + dy * dy;
            best = i;
        }
    }
    points_.erase(points_.begin() + static_cast<std::ptrdiff_t>(best));
}

// --- Pixel information ---

CPrcPixelInfo::CPrcPixelInfo() {
    // Every window gets the address of the same member of this object, which ties the windows to
    // this object's place in memory.
    for (CPixelInfoWindow& w : windows_) w.SetValueModeTarget(&valueMode_);
    LoadSettings();
}

CPrcPixelInfo::~CPrcPixelInfo() = default;

// A fresh PixelInfoDisplay supplies the default thresholds and colours. The values go into
// display_ as well as the windows, because the Show calls and SaveSettings read them from
// display_.
void CPrcPixelInfo::LoadSettings() {
    int size = 1, median = 0, deviation = 0, high = 0;
    PixelInfoDisplay d;
    (void)CRegistry::Read(kPixelInfoSection, kScope, 1, &size, CRegistry::TYPE_INT);
    (void)CRegistry::Read(kPixelInfoSection, "Median", 0, &median, CRegistry::TYPE_BOOL);
    (void)CRegistry::Read(kPixelInfoSection, "Stddev", 0, &deviation, CRegistry::TYPE_BOOL);
    (void)CRegistry::Read(kPixelInfoSection, "OverCountColor", d.overColour, &d.overColour);
    (void)CRegistry::Read(kPixelInfoSection, "OverCount", d.overCount, &d.overCount);
    (void)CRegistry::Read(kPixelInfoSection, "UnderCountColor", d.underColour, &d.underColour);
    (void)CRegistry::Read(kPixelInfoSection, "UnderCount", d.underCount, &d.underCount);
    (void)CRegistry::Read(kPixelInfoSection, "HighPrecision", 0, &high, CRegistry::TYPE_BOOL);
    sampleSize_ = ValidSampleSize(size);
    d.showMedian = median != 0;
    d.showDeviation = deviation != 0;
    display_ = d;
    // Median and deviation are not pushed here: ShowPixel and ShowRect hand them over from
    // display_ with each call.
    for (CPixelInfoWindow& w : windows_) {
        w.SetHighPrecision(high != 0);
        w.SetOverCount(d.overCount, d.overColour);
        w.SetUnderCount(d.underCount, d.underColour);
    }
}

void CPrcPixelInfo::SaveSettings() const {
    const PixelInfoDisplay& d = display_;
    (void)CRegistry::Write(kPixelInfoSection, kScope, sampleSize_, CRegistry::TYPE_INT);
    (void)CRegistry::Write(kPixelInfoSection, "Median", d.showMedian ? 1 : 0, CRegistry::TYPE_BOOL);
    (void)CRegistry::Write(kPixelInfoSection, "Stddev", d.showDeviation ? 1 : 0, CRegistry::TYPE_BOOL);
    (void)CRegistry::Write(kPixelInfoSection, "OverCountColor", d.overColour);
    (void)CRegistry::Write(kPixelInfoSection, "OverCount", d.overCount);
    (void)CRegistry::Write(kPixelInfoSection, "UnderCountColor", d.underColour);
    (void)CRegistry::Write(kPixelInfoSection, "UnderCount", d.underCount);
}

// Writes the corrected size to the registry at once, so it does not depend on the settings dialog
// being confirmed.
void CPrcPixelInfo::SetSampleSize(int size) {
    sampleSize_ = ValidSampleSize(size);
    (void)CRegistry::Write(kPixelInfoSection, kScope, sampleSize_, CRegistry::TYPE_INT);
}

// Without newWindow, slot 0 is reused even if its window is open. With it, the first slot not in
// use is taken: if 0 and 1 are in use and 2 is free, current_ becomes 2.
bool CPrcPixelInfo::BeginPick(CDocView* view, Point client, bool newWindow) {
    if (newWindow) {
        int free = -1;
        for (int i = 0; i < kWindows && free < 0; ++i)
            if (!windows_[i].IsInUse()) free = i;
        // With every window in use the pick is refused. Clearing picking_ makes the following
        // moves and release do nothing, and current_ returns to slot 0.
        if (free < 0) {
            current_ = 0;
            picking_ = false;
            return false;
        }
        current_ = free;
    } else {
        current_ = 0;
    }
    picking_ = true;
    selections_[current_].OnLButtonDown(view, client, 0);
    return true;
}

void CPrcPixelInfo::OnMouseMove(Point client) {
    if (picking_) selections_[current_].OnMouseMove(client);
}

// Ends the pick but leaves current_ alone, since the ShowPixel or ShowRect call that follows must
// reach the same slot. Returns 0 when no pick was begun.
int CPrcPixelInfo::OnLButtonUp(Point client) {
    if (!picking_) return 0;
    picking_ = false;
    return selections_[current_].OnLButtonUp(client);
}

void CPrcPixelInfo::ClearSelection() { selections_[current_].Cancel(); }

// A press or drag still in progress answers false, and rect is then not written.
bool CPrcPixelInfo::GetSelectionRect(Rect* rect) const {
    const CSelection& s = selections_[current_];
    return s.GetState() == CSelection::kStateFinished && s.GetRect(rect);
}

// Ties the current slot to the document's first view. The old view is redrawn so that its outline
// can go: for a pixel in any case, for a rectangle only when the view changes. A document without
// views leaves the slot as it was.
void CPrcPixelInfo::Bind(const CLumivexDoc* doc, bool rect) {
    if (doc == nullptr || doc->DocViews().empty()) return;
    // A reference to the array element, so the assignment at the end updates views_ itself.
    CDocView*& v = views_[current_];
    // A rectangle's old view may have gone (ForgetView clears it).
    if (v != nullptr && (!rect || v != doc->DocViews().front())) v->InvalidateAll();
    v = doc->DocViews().front();
}

void CPrcPixelInfo::ShowPixel(const CLumivexDoc* doc, CZylImage* image, Point pixel, int size) {
    Bind(doc, false);
    windows_[current_].ShowPixel(doc, image, pixel, size, display_.showMedian, display_.showDeviation);
}

void CPrcPixelInfo::ShowRect(const CLumivexDoc* doc, CZylImage* image, const Rect& rect) {
    Bind(doc, true);
    windows_[current_].ShowRect(doc, image, rect, display_.showMedian, display_.showDeviation);
}

void CPrcPixelInfo::Draw(const CDocView& view, OverlayList& out) const {
    for (int i = 0; i < kWindows; ++i) {
        // Both pointers are tested because a drag belongs to its selection's view before Bind has
        // set views_; testing views_ alone would lose the rubber band of a first drag.
        if (views_[i] != &view && selections_[i].GetView() != &view) continue;
        selections_[i].AppendRubberBand(view, out);
        selections_[i].AppendOutline(view, out);
    }
}

// Removes finished outlines left on the document's first view by windows that no longer show this
// document. A selection still being dragged is spared.
void CPrcPixelInfo::ClearOtherSelections(const CLumivexDoc* doc) {
    if (doc == nullptr || doc->DocViews().empty()) return;
    const CDocView* first = doc->DocViews().front();
    for (int i = 0; i < kWindows; ++i) {
        if (!windows_[i].IsShowing(doc) && views_[i] == first &&
            selections_[i].GetState() == CSelection::kStateFinished)
            selections_[i].Cancel();
    }
}

// Reads each bound view to find its document, so it must run while those views still exist. The
// view test also catches a slot whose window no longer shows the document but whose view still
// belongs to it.
void CPrcPixelInfo::OnCloseDocument(const CLumivexDoc* doc) {
    for (int i = 0; i < kWindows; ++i) {
        const bool ownView = views_[i] != nullptr && views_[i]->GetDoc() == doc;
        // CloseIfShowing stands on the left of the || so that it runs even when ownView is already
        // true; swapped, the window could stay open on a closed document.
        if (windows_[i].CloseIfShowing(doc) || ownView) {
            selections_[i].Cancel();
            selections_[i].SetView(nullptr);
            views_[i] = nullptr;
        }
    }
}

// Compares the pointer without using the view itself. The window is left open; only the slot's
// links to the view are dropped, so later redraws do not reach it.
void CPrcPixelInfo::ForgetView(const CDocView* view) {
    for (int i = 0; i < kWindows; ++i) {
        if (views_[i] == view) views_[i] = nullptr;
        if (selections_[i].GetView() == view) {
            selections_[i].Cancel();
            selections_[i].SetView(nullptr);
        }
    }
}

void CPrcPixelInfo::OnSettings(CDocView* view) {
    std::unique_ptr<ISetPixelInfoDialog> dialog =
        DialogRegistry::Make<ISetPixelInfoDialog>(ISetPixelInfoDialog::kClassName);
    if (!dialog) return;
    dialog->Setup(display_);
    // Any answer but OK leaves the windows, display_ and the registry as they were.
    if (dialog->DoModal() != IDocumentDialog::kOk) return;
    const PixelInfoDisplay chosen = dialog->GetDisplay();
    const CLumivexDoc* doc = view != nullptr ? view->GetDoc() : nullptr;
    // The setters must run before SaveSettings, which writes from display_ and not from the
    // dialog's values. A null view only means that the windows get a null document.
    SetShowMedian(doc, chosen.showMedian);
    SetShowDeviation(doc, chosen.showDeviation);
    SetOverCount(chosen.overCount, chosen.overColour);
    SetUnderCount(chosen.underCount, chosen.underColour);
    SaveSettings();
}

void CPrcPixelInfo::CloseAll() {
    for (int i = 0; i < kWindows; ++i) {
        windows_[i].Close();
        selections_[i].Cancel();
        // The outlines are cancelled first, so this redraw no longer shows them. The view pointers
        // stay in place.
        if (views_[i] != nullptr) views_[i]->InvalidateAll();
    }
}

bool CPrcPixelInfo::IsAnyVisible() const {
    return std::any_of(std::begin(windows_), std::end(windows_), [](const auto& w) { return w.IsVisible(); });
}

// Like the three setters after it, this updates display_ for later Show calls and all windows at
// once, but writes nothing to the registry.
void CPrcPixelInfo::SetShowMedian(const CLumivexDoc* doc, bool on) {
    display_.showMedian = on;
    for (CPixelInfoWindow& w : windows_) w.SetShowMedian(doc, on);
}

void CPrcPixelInfo::SetShowDeviation(const CLumivexDoc* doc, bool on) {
    display_.showDeviation = on;
    for (CPixelInfoWindow& w : windows_) w.SetShowDeviation(doc, on);
}

void CPrcPixelInfo::SetOverCount(double threshold, Colour colour) {
    display_.overCount = threshold;
    display_.overColour = colour;
    for (CPixelInfoWindow& w : windows_) w.SetOverCount(threshold, colour);
}

void CPrcPixelInfo::SetUnderCount(double threshold, Colour colour) {
    display_.underCount = threshold;
    display_.underColour = colour;
    for (CPixelInfoWindow& w : windows_) w.SetUnderCount(threshold, colour);
}

// --- Photometry and graphs ---

CPrcPhotometry::~CPrcPhotometry() = default;

namespace {

// Indexed by kObject, kReject and kStandard, so the order must follow those constants; a swap
// would give one star set the saved settings of another.
constexpr const char* kPhotometrySections[] = {"Photometry\\Target", "Photometry\\Reject", "Photometry\\Star"};

}  // namespace

// The mark colours are fixed here and are not part of the saved settings. The aperture settings
// are loaded before started_ is set.
void CPrcPhotometry::Start() {
    colours_[kObject] = {0xC000FF, 0xC000FF, 0xC0C0FF};
    colours_[kReject] = {0xFFC000, 0xFFC000, 0xFFC0C0};
    colours_[kStandard] = {0x00FF00, 0x00FF00, 0x00FFC0};
    UpdateSettings(false);
    started_ = true;
}

void CPrcPhotometry::End() {
    started_ = false;
    UpdateSettings(true);
}

void CPrcPhotometry::OnClick(CDocView* view, Point pixel, CZylImage* image) {
    // The click is recorded before the target is checked, so clicks_ also holds clicks that added
    // no star.
    clicks_.push_back(pixel);
    if (!AcceptTarget(target_, view)) return;
    CAperture& set = Set(target_);
    // The object set keeps a single star: a new click replaces the old one, while the reject and
    // standard sets grow. An AddStar result of 0 ends the click without a refresh.
    if (target_ == kObject) set.RemoveAll();
    if (set.AddStar(view, pixel, image) == 0) return;
    RefreshPart(target_);
}

// Star sets are matched by image and not by document, so this must be called while the document
// still holds its image.
void CPrcPhotometry::OnCloseDocument(const CLumivexDoc* doc) {
    if (doc == nullptr) return;
    const CZylImage* image = doc->m_pImage.get();
    for (const int t : {kObject, kReject, kStandard})
        if (Set(t).GetImage() == image) Set(t).Forget();
}

std::vector<MarkPrimitive> CPrcPhotometry::Draw(const CDocView* view, const CViewInfo& geometry) const {
    std::vector<MarkPrimitive> out;
    for (const int t : {kObject, kReject, kStandard}) {
        const Colours& c = colours_[t];
        // The order of the loop is the order of the marks: object first, then reject, then
        // standard.
        auto marks = Set(t).Draw(view, geometry, c.star, c.sky, c.selected);
        out.insert(out.end(), std::make_move_iterator(marks.begin()), std::make_move_iterator(marks.end()));
    }
    return out;
}

// One function for both directions, so the value names stay the same for reading and writing.
// Reading starts from the set's current settings, replaces the listed fields and hands the result
// back to the set.
void CPrcPhotometry::UpdateSettings(bool save) {
    for (const int t : {kObject, kReject, kStandard}) {
        const std::string section = kPhotometrySections[t];
        CAperture& set = Set(t);
        ApertureSettings s = set.GetSettings();
        if (save) {
            (void)CRegistry::Write(section, "Method", s.method, CRegistry::TYPE_INT);
            (void)CRegistry::Write(section, "StarR", s.starRadius, CRegistry::TYPE_INT);
            (void)CRegistry::Write(section, "SkyIR", s.skyInner, CRegistry::TYPE_INT);
            (void)CRegistry::Write(section, "SkyDR", s.skyWidth, CRegistry::TYPE_INT);
            (void)CRegistry::Write(section, "SearchG", s.centroid != 0 ? 1 : 0, CRegistry::TYPE_BOOL);
            (void)CRegistry::Write(section, "SearchG_Rad", s.searchRadius, CRegistry::TYPE_INT);
            continue;
        }
        CRegistry::Read(section, "Method", 1, &s.method, CRegistry::TYPE_INT);
        CRegistry::Read(section, "StarR", 5, &s.starRadius, CRegistry::TYPE_INT);
        CRegistry::Read(section, "SkyIR", 10, &s.skyInner, CRegistry::TYPE_INT);
        CRegistry::Read(section, "SkyDR", 2, &s.skyWidth, CRegistry::TYPE_INT);
        CRegistry::Read(section, "SearchG", 0, &s.centroid, CRegistry::TYPE_BOOL);
        CRegistry::Read(section, "SearchG_Rad", 3, &s.searchRadius, CRegistry::TYPE_INT);
        set.SetSettings(s);
    }
}

CDlgGraph::~CDlgGraph() = default;

// A null document hides the graph, though the two points are still stored.
void CDlgGraph::Show(const CLumivexDoc* doc, Point a, Point b) {
    doc_ = doc;
    shown_ = doc != nullptr;
    a_ = a;
    b_ = b;
}

// Only the document being graphed can hide it; closing another one leaves it on screen.
void CDlgGraph::Hide(const CLumivexDoc* doc) {
    if (doc != nullptr && doc == doc_) shown_ = false;
}

}  // namespace lumivex
