// The views as the tools reach them, and the tools' feedback gathered for a
// view's overlay pass.
#include "lumivex/DocumentServices.h"
#include "lumivex/LumivexDoc.h"
#include "lumivex/ModeTools.h"
#include "lumivex/ViewInfo.h"

#include <algorithm>

namespace lumivex {

IViewOverlaySource::~IViewOverlaySource() = default;
CBarChannelPalette::~CBarChannelPalette() = default;
CDlgMeasure::~CDlgMeasure() = default;

// A null document hides the dialog, but the points are stored all the same.
void CDlgMeasure::ShowFor(const CLumivexDoc* doc, Point start, Point end) {
    doc_ = doc;
    shown_ = doc != nullptr;
    start_ = start;
    end_ = end;
}

void CDlgMeasure::SetPoints(Point start, Point end) {
    start_ = start;
    end_ = end;
}

// Null never matches, even while doc_ itself is null.
bool CDlgMeasure::IsShownFor(const CLumivexDoc* doc) const { return shown_ && doc != nullptr && doc_ == doc; }

// A request for another document than the one measured changes nothing. doc_ and the points stay
// after hiding; only shown_ goes down.
void CDlgMeasure::HideFor(const CLumivexDoc* doc) {
    if (doc != nullptr && doc_ == doc) shown_ = false;
}

// Counts the requests; nothing is read here.
void CDlgMeasure::ReloadSettings() { ++reloads_; }

// A view without view info answers false and leaves the output untouched. The two conversions
// below keep the same rule.
bool CDocView::ImageToClient(Point pixel, Rect& out) const {
    const CViewInfo* info = GetViewInfo();
    return info != nullptr && info->ImageToClient(pixel, out);
}

bool CDocView::ClientToImage(Point client, Rect& out) const {
    const CViewInfo* info = GetViewInfo();
    return info != nullptr && info->ClientToImage(client, out);
}

bool CDocView::ClientToImagePoint(Point client, Point& out) const {
    const CViewInfo* info = GetViewInfo();
    return info != nullptr && info->ClientToImagePoint(client, out);
}

// There is no success flag here: without view info the result is a value-initialised Rect.
Rect CDocView::ImageRectToClient(const Rect& r) const {
    const CViewInfo* info = GetViewInfo();
    return info != nullptr ? info->ImageRectToClient(r) : Rect{};
}

}  // namespace lumivex

void CLumivexDoc::AddOverlaySource(lumivex::OverlaySlot slot, const lumivex::IViewOverlaySource* source) {
    if (source == nullptr) {
        return;
    }
    // Adding a source again moves it to the new slot instead of listing it twice.
    RemoveOverlaySource(source);
    // After every source of the same or an earlier slot.
    const auto at = std::find_if(overlaySources_.begin(), overlaySources_.end(),
                                 [slot](const auto& entry) { return entry.first > slot; });
    // The list stays sorted by slot, and by order of adding within one slot: with slots 1, 1, 3, a
    // new source for slot 1 goes in at index 2. The pointer must be removed before its source is
    // destroyed, because BuildViewOverlay calls through it.
    overlaySources_.insert(at, {slot, source});
}

void CLumivexDoc::RemoveOverlaySource(const lumivex::IViewOverlaySource* source) {
    // Only addresses are compared, so an unknown or null source is harmless and removes nothing.
    std::erase_if(overlaySources_, [source](const auto& entry) { return entry.second == source; });
}

// Sources append in slot order, so what a later slot adds follows the earlier ones in the list.
lumivex::OverlayList CLumivexDoc::BuildViewOverlay(const lumivex::CDocView& view) const {
    lumivex::OverlayList list;
    for (const auto& entry : overlaySources_) {
        entry.second->AppendOverlay(view, list);
    }
    return list;
}

namespace {

// The feedback of the document's selections in a view's overlay pass.
class SelectionOverlay final : public lumivex::IViewOverlaySource {
public:
    // Each part is registered as a source of its own, because the three belong in different slots.
    enum class Part { Outline, Graph3D, RubberBands };
    SelectionOverlay(const CLumivexDoc& doc, Part part) : doc_(doc), part_(part) {}

    void AppendOverlay(const lumivex::CDocView& view, lumivex::OverlayList& out) const override {
        switch (part_) {
            case Part::Outline:
                if (view.ShowsSelectionOutline()) doc_.m_Selection.AppendOutline(view, out);
                break;
            case Part::Graph3D: doc_.m_SelGraph3D.AppendOutline(view, out); break;
            case Part::RubberBands:
                // A braced list in a range-for needs a single element type, hence the cast on the
                // first entry.
                for (const lumivex::CSelection* s :
                     {static_cast<const lumivex::CSelection*>(&doc_.m_Selection), &doc_.m_SelStdPt, &doc_.m_SelBkg,
                      &doc_.m_SelSky, &doc_.m_SelStar, &doc_.m_SelGraph3D, &doc_.m_SelRectangle, &doc_.m_SelEllipse}) {
                    s->AppendRubberBand(view, out);
                }
                break;
        }
    }

private:
    // A reference back to the owner: the document holds these objects in selectionOverlays_, so
    // they must not be used beyond its life.
    const CLumivexDoc& doc_;
    Part part_;
};

}  // namespace

// Meant to run once per document; a second call would add three more sources, since each new
// object has a new address.
void CLumivexDoc::InitSelectionTools() {
    m_Selection.SetDocument(this);
    m_SelEllipse.SetShapeFlag(lumivex::CSelection::kShapeEllipse);
    using Part = SelectionOverlay::Part;
    const std::pair<lumivex::OverlaySlot, Part> parts[] = {
        {lumivex::OverlaySlot::Selection, Part::Outline},
        {lumivex::OverlaySlot::Graph3DRange, Part::Graph3D},
        {lumivex::OverlaySlot::Tools, Part::RubberBands},
    };
    for (const auto& [slot, part] : parts) {
        // The objects live behind unique_ptr, so the addresses given to AddOverlaySource stay
        // valid when the vector grows.
        selectionOverlays_.push_back(std::make_unique<SelectionOverlay>(*this, part));
        AddOverlaySource(slot, selectionOverlays_.back().get());
    }
}

// Has to cover each holder of a view pointer in the document, or one would keep pointing at a view
// that is gone. The list includes the PSF tool's selection, which the rubber-band pass does not.
void CLumivexDoc::ForgetViewInSelections(const lumivex::CDocView* view) {
    // A selection works on in another view of the document once its own
    // has gone; until one takes it, it has none.
    for (lumivex::CSelection* s : {static_cast<lumivex::CSelection*>(&m_Selection), &m_SelStdPt, &m_SelBkg, &m_SelSky,
                                   &m_SelStar, &m_SelGraph3D, &m_SelRectangle, &m_SelEllipse, &m_PSF.Selection()}) {
        if (s->GetView() == view) s->SetView(nullptr);
    }
    if (m_pSavedSelection != nullptr && m_pSavedSelection->GetView() == view) m_pSavedSelection->SetView(nullptr);
    // A drag scroll for this view is reset whole, not just its view pointer.
    if (m_DragScroll.view == view) m_DragScroll = DragScroll{};
    if (services_.tools != nullptr)
        if (lumivex::CPrcPixelInfo* info = services_.tools->PixelInfo()) info->ForgetView(view);
}

// Tests m_Selection alone. The outputs may each be null and are written only on a hit, so a caller
// must look at the result before reading them.
int CLumivexDoc::HitTestSelection(lumivex::Point point, lumivex::CSelection** selection, int* hit, int* corner) {
    if (m_Selection.GetState() == lumivex::CSelection::kStateNone) {
        return 0;
    }
    int flag = 0;
    const int code = m_Selection.HitTest(point, &flag);
    if (code == lumivex::kHitNowhere) {
        return 0;
    }
    if (selection != nullptr) *selection = &m_Selection;
    if (hit != nullptr) *hit = code;
    if (corner != nullptr) *corner = flag;
    return 1;
}
