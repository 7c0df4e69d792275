/*
 * Paints single pixels, rectangles and ellipses into an image, clipped to the document's
 * selection. A drawing call gets its clip rectangle from GetDrawingRect, then writes plane by
 * plane through SetPixelGray256f or SetPixelGrayRaw, which drop points outside it. Pen strokes are
 * also recorded: InitUndo starts a new record, SetPixel collects the old values, and Undo swaps
 * them with the image. The pen's settings are read from the registry on construction and written
 * back on destruction.
 */
#include "qordcm/PrcDrawing.h"

#include "qorimg/ImgFilter.h"
#include "qordcm/DialogMessages.h"
#include "qordcm/HelperDialogs.h"
#include "qordcm/LumivexDocInterface.h"
#include "qorimg/ZylImage.h"
#include "qorreg/Registry.h"

#include <algorithm>
#include <utility>

namespace {

using lumivex::CRegistry;

constexpr const char* kPenSection = "PrcPen";

// SetColor fills three colour entries and painting indexes them by plane, so planes past the third
// are left untouched.
int PaintedPlanes(const CZylImage* image) { return std::min(image->GetPlanes(), 3); }

// Packs a point into one key, y in the upper 32 bits and x in the lower. Casting to 32 bits
// unsigned first stops a negative x from spreading its sign into y's half. Point (5, 2) gives 2 *
// 2^32 + 5.
std::uint64_t PointKey(int x, int y) { return (std::uint64_t(std::uint32_t(y)) << 32) | std::uint32_t(x); }

// a * v / d with integer division toward zero; a zero divisor gives 0 (the
// one-pixel ellipse).
int Scaled(int a, int v, int d) { return d == 0 ? 0 : (a * v) / d; }

// Inside the rectangle, and inside the image whatever rectangle a caller
// passes.
bool Inside(const CZylImage* image, int x, int y, const CRect& rect) {
    // Right and bottom are exclusive: with left 0 and right 10, x = 9 passes and x = 10 does not.
    // An empty or reversed rectangle admits no point.
    if (x < rect.left || x > rect.right - 1 || y < rect.top || y > rect.bottom - 1) return false;
    return image && x >= 0 && y >= 0 && x < image->GetWidth() && y < image->GetHeight();
}

}  // namespace

// --- CPrcDrawing ---

CPrcDrawing::~CPrcDrawing() = default;

// Selector 0 sets the foreground and 1 the background; other values change nothing.
void CPrcDrawing::SetColor(float red, float green, float blue, int which) {
    float* target = which == 0 ? m_fFore : which == 1 ? m_fBack : nullptr;
    if (!target) return;
    target[0] = red, target[1] = green, target[2] = blue;
}

// Red sits in the lowest byte: 0x102030 gives red 48, green 32 and blue 16.
void CPrcDrawing::SetColor(lumivex::Colour colour, int which) {
    SetColor(float(colour & 0xFF), float((colour >> 8) & 0xFF), float((colour >> 16) & 0xFF), which);
}

// Starts from the whole image and lets the document's first view replace that with its selection;
// without a document or view the whole image stays. A null image leaves the rectangle unwritten,
// so callers check the image first.
void CPrcDrawing::GetDrawingRect(CLumivexDocInterface* doc, const CZylImage* image, CRect* rect) {
    if (!rect || !image) return;
    const int w = image->GetWidth(), h = image->GetHeight();
    const auto views = doc ? doc->GetViews() : std::vector<CLumivexDocInterface::WindowHandle>{};
    if (views.empty()) {
        *rect = CRect{0, 0, w, h};
        return;
    }
    CRect r{0, 0, w, h};
    (void)lumivex::msg::send_message(views.front(), lumivex::dcm::WM_GET_SELECTION_RECT,
                                     reinterpret_cast<lumivex::msg::WPARAM>(&r), 0);
    // The view's answer is cut to the image. A selection wholly outside comes out empty or
    // reversed, for instance left 120 with right cut to 100, and then nothing is painted.
    r.left = std::max(r.left, 0);
    r.top = std::max(r.top, 0);
    r.right = std::min(r.right, w);
    r.bottom = std::min(r.bottom, h);
    *rect = r;
}

void CPrcDrawing::SetPixelGray256f(CZylImage* image, int x, int y, float value, int plane, const CRect& rect) {
    if (!Inside(image, x, y, rect)) return;
    image->SetPixelGray256f(x, y, value, plane);
}

void CPrcDrawing::SetPixelGrayRaw(CZylImage* image, int x, int y, float value, int plane, const CRect& rect) {
    if (!Inside(image, x, y, rect)) return;
    image->SetPixelGrayRaw(x, y, value, plane);
}

// --- CPrcPen ---

CPrcPen::CPrcPen() {
    (void)CRegistry::Read(kPenSection, "PenType", 0, &m_nPenType, CRegistry::TYPE_INT);
    (void)CRegistry::Read(kPenSection, "MeanStrong", 1.0, &m_dMeanStrong);
    (void)CRegistry::Read(kPenSection, "MeanR", 0, &m_nMeanR, CRegistry::TYPE_INT);
    (void)CRegistry::Read(kPenSection, "MedianR", 0, &m_nMedianR, CRegistry::TYPE_INT);
}

// With several pens alive, the last one destroyed decides which settings are kept.
CPrcPen::~CPrcPen() {
    // A settings store that cannot be written keeps its old values; the
    // pen has nobody to tell at this point.
    (void)CRegistry::Write(kPenSection, "PenType", m_nPenType, CRegistry::TYPE_INT);
    (void)CRegistry::Write(kPenSection, "MeanStrong", m_dMeanStrong);
    (void)CRegistry::Write(kPenSection, "MeanR", m_nMeanR, CRegistry::TYPE_INT);
    (void)CRegistry::Write(kPenSection, "MedianR", m_nMedianR, CRegistry::TYPE_INT);
}

std::int64_t CPrcPen::Dialog() {
    lumivex::HelperDialogHost* host = lumivex::GetHelperDialogHost();
    if (!host) return 0;
    lumivex::PenDialogValues v;
    v.strength = m_dMeanStrong, v.penType = m_nPenType, v.meanR = m_nMeanR, v.medianR = m_nMedianR;
    const std::int64_t result = host->SetPen(v);
    // The dialog works on a copy, so the members change only when it returns 1.
    if (result == 1) m_dMeanStrong = v.strength, m_nPenType = v.penType, m_nMeanR = v.meanR, m_nMedianR = v.medianR;
    return result;
}

// --- CPrcPenView ---

CPrcPenView::~CPrcPenView() = default;

void CPrcPenView::SetPixel(CLumivexDocInterface* doc, CZylImage* image, CPoint point) {
    if (!image || image->IsEmpty()) return;
    const int x = point.x, y = point.y;
    if (x < 0 || y < 0 || x >= image->GetWidth() || y >= image->GetHeight()) return;
    CRect rect;
    GetDrawingRect(doc, image, &rect);
    PixelRecord record;
    record.x = x, record.y = y;
    for (int i = 0; i < PaintedPlanes(image); ++i) {
        // The old value must be read before this plane is painted. Points outside the selection
        // are recorded too, though their value does not change.
        record.old[i] = image->GetPixelGrayRaw(x, y, i);
        switch (m_nPenType) {
            case 0: CPrcDrawing::SetPixelGray256f(image, x, y, m_fFore[i], i, rect); break;
            case 1: CPrcDrawing::SetPixelGray256f(image, x, y, m_fBack[i], i, rect); break;
            // The filter pens are given the image being painted, so pixels changed earlier in the
            // stroke can feed into later ones.
            case 2:
                CPrcDrawing::SetPixelGrayRaw(image, x, y,
                                             CImgFilter::GetMeanRaw(*image, x, y, m_nMeanR, m_dMeanStrong, i), i, rect);
                break;
            case 3:
                CPrcDrawing::SetPixelGrayRaw(image, x, y, CImgFilter::GetMedianRaw(*image, x, y, m_nMedianR, i), i,
                                             rect);
                break;
            default: break;
        }
    }
    // Only the first visit to a pixel is recorded. If a stroke takes it from 100 to 150 and then
    // to 180, the record keeps 100, which is what Undo must bring back.
    if (m_Recorded.insert(PointKey(x, y)).second) m_Undo.push_back(record);
}

// Both containers are emptied together: a key left in m_Recorded would keep its pixel out of the
// next undo record.
void CPrcPenView::InitUndo() {
    m_Undo.clear();
    m_Recorded.clear();
}

// Swaps recorded and current values, so a second call redoes the stroke. Each pixel is recorded
// once, which makes the order of the swaps irrelevant.
void CPrcPenView::Undo(CZylImage* image) {
    if (!image || image->IsEmpty()) return;
    for (PixelRecord& r : m_Undo) {
        // The image passed here may be smaller than the one painted on.
        if (r.x < 0 || r.y < 0 || r.x >= image->GetWidth() || r.y >= image->GetHeight()) continue;
        for (int i = 0; i < PaintedPlanes(image); ++i) {
            const float now = image->GetPixelGrayRaw(r.x, r.y, i);
            image->SetPixelGrayRaw(r.x, r.y, r.old[i], i);
            r.old[i] = now;
        }
    }
}

// --- CPrcShape ---

CPrcShape::~CPrcShape() = default;

// Right and bottom are exclusive: left 2 and right 6 cover columns 2 to 5. The first and last rows
// are drawn in full, the rows between them either filled or only at both ends.
void CPrcShape::Rectangle(CLumivexDocInterface* doc, CZylImage* image, int left, int top, int right, int bottom) {
    if (!image || image->IsEmpty()) return;
    CRect rect;
    GetDrawingRect(doc, image, &rect);
    const int L = left, T = top, R = right, B = bottom;
    for (int i = 0; i < PaintedPlanes(image); ++i) {
        const float v = m_fFore[i];
        if (L < R) {
            for (int x = L; x < R; ++x) {
                SetPixelGray256f(image, x, T, v, i, rect);
                SetPixelGray256f(image, x, B - 1, v, i, rect);
            }
        }
        for (int y = T + 1; y <= B - 2; ++y) {
            if (m_bFill) {
                for (int x = L; x < R; ++x) SetPixelGray256f(image, x, y, v, i, rect);
            } else {
                SetPixelGray256f(image, L, y, v, i, rect);
                SetPixelGray256f(image, R - 1, y, v, i, rect);
            }
        }
    }
}

// Walks about one eighth of a circle whose radius is the longer half axis, mirrors each point, and
// scales the other coordinate down to the shorter axis. Centre and half axes are rounded toward
// zero.
void CPrcShape::Ellipse(CLumivexDocInterface* doc, CZylImage* image, int left, int top, int right, int bottom) {
    if (!image || image->IsEmpty()) return;
    CRect rect;
    GetDrawingRect(doc, image, &rect);
    const int cx = (left + right) / 2, cy = (top + bottom) / 2;
    const int a = (right - left) / 2, b = (bottom - top) / 2;
    // The loops below draw before they test, so a negative half axis has to be turned away here.
    if (a < 0 || b < 0) return;

    for (int i = 0; i < PaintedPlanes(image); ++i) {
        const float v = m_fFore[i];
        auto point = [&](int x, int y) { SetPixelGray256f(image, x, y, v, i, rect); };
        auto row = [&](int y, int x0, int x1) {
            for (int x = x0; x <= x1; ++x) point(x, y);
        };
        // Stepping along the longer axis keeps the scaling factor at or below 1, so scaled
        // coordinates do not jump and leave gaps. Equal axes take the other branch.
        if (a > b) {
            int x = a, y = 0, d = a;
            do {
                const int p = Scaled(b, y, a), q = Scaled(b, x, a);
                if (m_bFill) {
                    row(cy + p, cx - x, cx + x);
                    row(cy - p, cx - x, cx + x);
                    row(cy + q, cx - y, cx + y);
                    row(cy - q, cx - y, cx + y);
                } else {
                    point(cx + x, cy + p), point(cx - x, cy + p), point(cx + x, cy - p), point(cx - x, cy - p);
                    point(cx + y, cy + q), point(cx - y, cy + q), point(cx + y, cy - q), point(cx - y, cy - q);
                }
                // Integer error term that tells when x must step back. With a = 10, d runs 10, 11,
                // 10, 7, 2, -5; at -5 it gains 18 to become 13 and x drops to 9, with y now 5.
                d += 1 - 2 * y;
                ++y;
                if (d < 0) {
                    d += 2 * x - 2;
                    --x;
                }
            } while (x >= y);
        } else {
            int y = b, x = 0, d = b;
            do {
                const int p = Scaled(a, x, b), q = Scaled(a, y, b);
                if (m_bFill) {
                    row(cy + x, cx - q, cx + q);
                    row(cy - x, cx - q, cx + q);
                    row(cy + y, cx - p, cx + p);
                    row(cy - y, cx - p, cx + p);
                } else {
                    point(cx + q, cy + x), point(cx - q, cy + x), point(cx + q, cy - x), point(cx - q, cy - x);
                    point(cx + p, cy + y), point(cx - p, cy + y), point(cx + p, cy - y), point(cx - p, cy - y);
                }
                d += 1 - 2 * x;
                ++x;
                if (d < 0) {
                    d += 2 * y - 2;
                    --y;
                }
            } while (y >= x);
        }
    }
}
