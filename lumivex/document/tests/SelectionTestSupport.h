// A view of the selection tools' tests: a real view geometry, the modifier
// keys the test holds, the mouse capture and every repainted rectangle.
#pragma once

#include "DocTestSupport.h"

#include "lumivex/Selection.h"
#include "lumivex/SelectionEx.h"
#include "lumivex/ViewInfo.h"

namespace doctest {

class ToolView : public lumivex::CDocView {
public:
    // The image's size is the document's; the client area and zoom as given.
    ToolView(const std::shared_ptr<CLumivexDoc>& doc, int clientWidth, int clientHeight, int zoom) : doc_(doc) {
        info.SetImageSize(doc->m_pImage->GetWidth(), doc->m_pImage->GetHeight());
        info.SetClientSize(clientWidth, clientHeight);
        (void)info.SetZoom(zoom);
        doc->AddView(this);
    }
    ~ToolView() override {
        if (const auto doc = doc_.lock()) doc->RemoveView(this);
    }

    LRESULT on_message(std::uint32_t, WPARAM, LPARAM) override { return 0; }
    void OnUpdate(CLumivexDoc&, LPARAM) override {}
    void SetFitFrame() override {}

    const lumivex::CViewInfo* GetViewInfo() const override { return &info; }
    Rect GetClientRect() const override { return info.m_rcClient; }
    void InvalidateClientRect(const Rect& r) override { invalidated.push_back(r); }
    void InvalidateAll() override { ++wholeInvalidations; }
    void SetCapture() override { captured = true; }
    void ReleaseCapture() override { captured = false; }
    bool HasCapture() const override { return captured; }
    bool AnyCapture() const override { return captured || otherCapture; }
    bool ShowsSelectionOutline() const override { return showOutline; }
    int SizingFrameWidth() const override { return frameWidth; }
    CLumivexDoc* GetDoc() const override { return doc_.lock().get(); }
    int KeyFlags() const override { return keys; }
    void RedrawIfStale() override { ++staleRedraws; }
    void RestartPreview() override { ++previewRestarts; }

    // The client point at the top-left of the image pixel.
    lumivex::Point At(int x, int y) const {
        Rect r;
        (void)info.ImageToClient({x, y}, r);
        return {r.left, r.top};
    }
    // Every invalidated rectangle joined.
    Rect InvalidatedUnion() const {
        Rect u{};
        for (const Rect& r : invalidated) u = lumivex::UnionRect(u, r);
        return u;
    }

    lumivex::CViewInfo info;
    std::vector<Rect> invalidated;
    int wholeInvalidations = 0;
    bool captured = false;
    bool otherCapture = false;
    bool showOutline = true;
    int frameWidth = 4;
    int keys = 0;
    int staleRedraws = 0;
    int previewRestarts = 0;

private:
    std::weak_ptr<CLumivexDoc> doc_;
};

// A document of a blank float image of the size, outside the document list.
inline std::shared_ptr<CLumivexDoc> BlankDoc(const lumivex::DocServices& services,
                                             const std::shared_ptr<CVmManager>& manager, int width, int height,
                                             int planes = 1) {
    auto doc = std::make_shared<CLumivexDoc>(services);
    doc->m_pImage = std::make_shared<CZylImage>(manager, DataTypeReal32, width, height, planes, 1.0, 0.0, 0);
    return doc;
}

}  // namespace doctest
