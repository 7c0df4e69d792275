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
constexpr int kPixelInfoWindows = 10;

int ValidSampleSize(int size) { return size == 3 || size == 5 ? size : 1; }

}  // namespace

// --- PSF points ---

void CItfPSF::OnLButtonDown(CDocView* view, Point client) { sel_.OnLButtonDown(view, client, 0); }

void CItfPSF::OnMouseMove(Point client) {
    if (sel_.GetState() == CSelection::kStatePressed || sel_.GetState() == CSelection::kStateDragging)
        sel_.OnMouseMove(client);
}

bool CItfPSF::OnLButtonUp(CZylImage* image, Point client) {
    CDocView* view = sel_.GetView();
    const int kind = sel_.OnLButtonUp(client);
    bool added = false;
    if (kind == 1 && view != nullptr) {
        Point pixel;
        if (view->ClientToImagePoint(client, pixel)) added = AddPoint(pixel);
    } else if (kind == 2 && image != nullptr) {
        Rect r;
        if (sel_.GetRect(&r) && r.Width() > 0 && r.Height() > 0) {
            CRect box = r;
            int x = 0, y = 0;
            image->GetCentroid(x, y, &box);
            added = AddPoint({x, y});
        }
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

void CItfPSF::RemoveNearest(Point pixel) {
    if (points_.empty()) return;
    std::size_t best = 0;
    long long bestD = std::numeric_limits<long long>::max();
    for (std::size_t i = 0; i < points_.size(); ++i) {
        const long long dx = points_[i].x - pixel.x, dy = points_[i].y - pixel.y;
        if (dx * dx + dy * dy < bestD) {
            bestD = dx * dx + dy * dy;
            best = i;
        }
    }
    points_.erase(points_.begin() + static_cast<std::ptrdiff_t>(best));
}

// --- Pixel information ---

CPrcPixelInfo::~CPrcPixelInfo() = default;

int CPrcPixelInfo::GetSampleSize() const {
    int size = 1;
    (void)CRegistry::Read(kPixelInfoSection, kScope, 1, &size, CRegistry::TYPE_INT);
    return ValidSampleSize(size);
}

void CPrcPixelInfo::SetSampleSize(int size) {
    (void)CRegistry::Write(kPixelInfoSection, kScope, ValidSampleSize(size), CRegistry::TYPE_INT);
}

void CPrcPixelInfo::BeginPick(CDocView* view, Point client, bool newWindow) {
    if (newWindow && used_ >= kPixelInfoWindows) return;
    picking_ = true;
    if (newWindow || used_ == 0) ++used_;
    sel_.OnLButtonDown(view, client, 0);
}

void CPrcPixelInfo::OnMouseMove(Point client) {
    if (picking_) sel_.OnMouseMove(client);
}

int CPrcPixelInfo::OnLButtonUp(Point client) {
    if (!picking_) return 0;
    picking_ = false;
    return sel_.OnLButtonUp(client);
}

void CPrcPixelInfo::ClearSelection() { sel_.Cancel(); }

bool CPrcPixelInfo::GetSelectionRect(Rect* rect) const {
    return sel_.GetState() == CSelection::kStateFinished && sel_.GetRect(rect);
}

void CPrcPixelInfo::ShowPixel(const CLumivexDoc* doc, CZylImage*, Point pixel, int) {
    shownDoc_ = doc;
    shownPixel_ = pixel;
    shownKind_ = 1;
}

void CPrcPixelInfo::ShowRect(const CLumivexDoc* doc, CZylImage*, const Rect& rect) {
    shownDoc_ = doc;
    shownRect_ = rect;
    shownKind_ = 2;
}

void CPrcPixelInfo::ClearOtherSelections(const CLumivexDoc*) {}
namespace {

PixelInfoDisplay ReadDisplay() {
    PixelInfoDisplay d;
    int median = 0, deviation = 0;
    (void)CRegistry::Read(kPixelInfoSection, "Median", 0, &median, CRegistry::TYPE_BOOL);
    (void)CRegistry::Read(kPixelInfoSection, "Stddev", 0, &deviation, CRegistry::TYPE_BOOL);
    d.showMedian = median != 0;
    d.showDeviation = deviation != 0;
    (void)CRegistry::Read(kPixelInfoSection, "OverCountColor", d.overColour, &d.overColour);
    (void)CRegistry::Read(kPixelInfoSection, "OverCount", d.overCount, &d.overCount);
    (void)CRegistry::Read(kPixelInfoSection, "UnderCountColor", d.underColour, &d.underColour);
    (void)CRegistry::Read(kPixelInfoSection, "UnderCount", d.underCount, &d.underCount);
    return d;
}

}  // namespace

const PixelInfoDisplay& CPrcPixelInfo::Display() const {
    if (!loaded_) {
        display_ = ReadDisplay();
        loaded_ = true;
    }
    return display_;
}

void CPrcPixelInfo::LoadSettings() {
    display_ = ReadDisplay();
    loaded_ = true;
}

void CPrcPixelInfo::SaveSettings() const {
    const PixelInfoDisplay& d = Display();
    (void)CRegistry::Write(kPixelInfoSection, "Median", d.showMedian ? 1 : 0, CRegistry::TYPE_BOOL);
    (void)CRegistry::Write(kPixelInfoSection, "Stddev", d.showDeviation ? 1 : 0, CRegistry::TYPE_BOOL);
    (void)CRegistry::Write(kPixelInfoSection, "OverCountColor", d.overColour);
    (void)CRegistry::Write(kPixelInfoSection, "OverCount", d.overCount);
    (void)CRegistry::Write(kPixelInfoSection, "UnderCountColor", d.underColour);
    (void)CRegistry::Write(kPixelInfoSection, "UnderCount", d.underCount);
}

// The windows take the flags at their next pick of the document.
void CPrcPixelInfo::SetShowMedian(const CLumivexDoc*, bool show) {
    (void)Display();
    display_.showMedian = show;
}

void CPrcPixelInfo::SetShowDeviation(const CLumivexDoc*, bool show) {
    (void)Display();
    display_.showDeviation = show;
}

void CPrcPixelInfo::SetOverCount(double threshold, Colour colour) {
    (void)Display();
    display_.overCount = threshold;
    display_.overColour = colour;
}

void CPrcPixelInfo::SetUnderCount(double threshold, Colour colour) {
    (void)Display();
    display_.underCount = threshold;
    display_.underColour = colour;
}

void CPrcPixelInfo::OnSettings(CDocView* view) {
    std::unique_ptr<ISetPixelInfoDialog> dialog =
        DialogRegistry::Make<ISetPixelInfoDialog>(ISetPixelInfoDialog::kClassName);
    if (!dialog) return;
    dialog->Setup(Display());
    if (dialog->DoModal() != IDocumentDialog::kOk) return;
    const PixelInfoDisplay chosen = dialog->GetDisplay();
    const CLumivexDoc* doc = view ? view->GetDoc() : nullptr;
    SetShowMedian(doc, chosen.showMedian);
    SetShowDeviation(doc, chosen.showDeviation);
    SetOverCount(chosen.overCount, chosen.overColour);
    SetUnderCount(chosen.underCount, chosen.underColour);
    SaveSettings();
}
void CPrcPixelInfo::CloseAll() {}

// --- Photometry and graphs ---

CPrcPhotometry::~CPrcPhotometry() = default;

namespace {

constexpr const char* kPhotometrySections[] = {"Photometry\\Target", "Photometry\\Reject", "Photometry\\Star"};

}  // namespace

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
    clicks_.push_back(pixel);
    if (!AcceptTarget(target_, view)) return;
    CAperture& set = Set(target_);
    if (target_ == kObject) set.RemoveAll();
    if (set.AddStar(view, pixel, image) == 0) return;
    RefreshPart(target_);
}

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
        auto marks = Set(t).Draw(view, geometry, c.star, c.sky, c.selected);
        out.insert(out.end(), std::make_move_iterator(marks.begin()), std::make_move_iterator(marks.end()));
    }
    return out;
}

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

void CDlgGraph::Show(const CLumivexDoc* doc, Point a, Point b) {
    doc_ = doc;
    shown_ = doc != nullptr;
    a_ = a;
    b_ = b;
}

void CDlgGraph::Hide(const CLumivexDoc* doc) {
    if (doc != nullptr && doc == doc_) shown_ = false;
}

}  // namespace lumivex
