// The drawing tools' operations on the document: line, rectangle, ellipse,
// pen strokes and text, each an undoable step of the image's history.
#include "lumivex/LumivexDoc.h"
#include "lumivex/TextTool.h"

#include "DocText.h"

#include "lumivex/DialogRegistry.h"
#include "qorcim/EnumManager.h"
#include "qorcim/ImageHistoryCommitter.h"
#include "qorimg/ImgDraw.h"
#include "qorimg/LentImage.h"

#include <algorithm>
#include <new>
#include <utility>

namespace msg = lumivex::msg;

namespace {

using lumivex::DrawPointsType;

// The stroke's "type" is written by its registered name, so the name must
// be there before anything records a stroke or replays one.
__attribute__((constructor(102))) void LumivexDocumentRegisterDrawEnums() {
    lumivex::EnumManager::define<DrawPointsType>("DrawPointsType")
        ->add("COLOR", DrawPointsType::COLOR)
        .add("MEAN", DrawPointsType::MEAN)
        .add("MEDIAN", DrawPointsType::MEDIAN);
}

int Red(lumivex::Colour c) { return int(c & 0xFF); }
int Green(lumivex::Colour c) { return int((c >> 8) & 0xFF); }
int Blue(lumivex::Colour c) { return int((c >> 16) & 0xFF); }

void SetColourParams(lumivex::ImageParameters& p, lumivex::Colour c) {
    p.set("red", std::int32_t(Red(c)));
    p.set("green", std::int32_t(Green(c)));
    p.set("blue", std::int32_t(Blue(c)));
}

}  // namespace

void CLumivexDoc::SendPreviewRect(const CRect& rect) {
    for (const WindowHandle view : GetViews())
        (void)msg::send_message(view, lumivex::WM_UPDATE_PREVIEW, reinterpret_cast<msg::WPARAM>(&rect), 0);
}

void CLumivexDoc::DrawLine(CPoint start, CPoint end, lumivex::Colour colour) {
    if (!PrepareUndo(1)) {
        ShowMessage(lumivex::doc::kNoMemory);
        return;
    }
    try {
        lumivex::LentImage<CImgDrawLine> line(*m_pImage);
        line->Do(start, end, colour);
    } catch (const std::bad_alloc&) {
        // A line cut short must not stay: the copy made for undo is the
        // image as it was.
        m_pImage->Swap(m_pUndoImage.get());
        m_pUndoImage->Empty();
        ShowMessage(lumivex::doc::kNoMemory);
        UpdateAllViews(0);
        return;
    }
    SetModifiedFlag(true);
    UpdateAllViews(0);
}

void CLumivexDoc::DrawRectangle() { DrawShape(false); }

void CLumivexDoc::DrawEllipse() { DrawShape(true); }

void CLumivexDoc::DrawShape(bool ellipse) {
    const lumivex::CSelection& tool = ellipse ? m_SelEllipse : m_SelRectangle;
    CRect rect;
    if (!tool.GetRect(&rect)) return;
    if (IsFlowEditing()) {
        CLumivexDoc* target = GetProcessingTarget();
        if (!target || !target->IsAtFlowEnd()) return;
        // A duplicate made for the step is held while it draws.
        const auto keep = target->weak_from_this().lock();
        if (target != this) (ellipse ? target->m_SelEllipse : target->m_SelRectangle).CopyFrom(tool);
        target->DrawShapeOn(ellipse, rect);
        return;
    }
    DrawShapeOn(ellipse, rect);
}

void CLumivexDoc::DrawShapeOn(bool ellipse, const CRect& rect) {
    CPrcShape* const shape = services_.frame->GetShapeTool();
    if (!shape || rect.Width() <= 0 || rect.Height() <= 0) return;
    if (!PrepareUndo(1)) {
        ShowMessage(lumivex::doc::kNoMemory);
        return;
    }
    const lumivex::Colour colour = services_.frame->GetDrawColor();
    lumivex::ImageParameters params;
    params.set("left", std::int32_t(rect.left));
    params.set("top", std::int32_t(rect.top));
    params.set("right", std::int32_t(rect.right));
    params.set("bottom", std::int32_t(rect.bottom));
    SetColourParams(params, colour);
    CZylImage* const image = m_pImage.get();
    auto record = image->UnaryProcessingScope(ellipse ? "draw_ellipse" : "draw_rectangle", image, params);
    shape->SetColor(colour, 0);
    if (ellipse)
        shape->Ellipse(this, image, rect.left, rect.top, rect.right, rect.bottom);
    else
        shape->Rectangle(this, image, rect.left, rect.top, rect.right, rect.bottom);
    record.commit();
    SetModifiedFlag(true);
    UpdateAllViews(0);
    // The outline lies on the rectangle's last column and row as well.
    SendPreviewRect(CRect{rect.left, rect.top, rect.right + 1, rect.bottom + 1});
}

void CLumivexDoc::PenPoint(CPoint point) {
    if (IsFlowEditing()) {
        // The press only asks where the steps go; the stroke starts with
        // the next press.
        (void)GetProcessingTarget();
        return;
    }
    CPrcPen* const pen = services_.frame->GetPenSettings();
    if (!pen) return;
    if (!PrepareUndo(3)) {
        ShowMessage(lumivex::doc::kNoMemory);
        return;
    }
    if (!m_bPenStroke) m_vecPenPoints.clear();
    m_bPenStroke = 1;
    m_PenView.SetColor(services_.frame->GetDrawColor(), 0);
    m_PenView.SetColor(services_.frame->GetBackColor(), 1);
    m_PenView.SetPenType(pen->GetPenType());
    m_PenView.SetMeanStrong(pen->GetMeanStrong());
    m_PenView.SetMeanR(static_cast<int>(pen->GetMeanR()));
    m_PenView.SetMedianR(static_cast<int>(pen->GetMedianR()));
    m_PenView.SetPixel(this, m_pImage.get(), point);
    m_vecPenPoints.push_back(point.x);
    m_vecPenPoints.push_back(point.y);
    SendPreviewRect(CRect{point.x - 1, point.y - 1, point.x + 1, point.y + 1});
    SetModifiedFlag(true);
}

void CLumivexDoc::PenMove(CPoint point) {
    if (m_bPenStroke) PenPoint(point);
}

void CLumivexDoc::EndPenStroke() {
    m_bPenStroke = 0;
    if (m_vecPenPoints.empty()) return;
    lumivex::ImageParameters params;
    params.set("points", std::vector<std::int32_t>(m_vecPenPoints.begin(), m_vecPenPoints.end()));
    // The settings of the moment name the whole stroke, also when they
    // changed while it was drawn.
    if (const CPrcPen* pen = services_.frame->GetPenSettings()) {
        switch (pen->GetPenType()) {
            case CPrcPen::FORE:
            case CPrcPen::BACK:
                SetColourParams(params, pen->GetPenType() == CPrcPen::FORE ? services_.frame->GetDrawColor()
                                                                           : services_.frame->GetBackColor());
                params.set("type", DrawPointsType::COLOR);
                break;
            case CPrcPen::MEAN:
                params.set("radius", double(pen->GetMeanR()));
                params.set("weight", pen->GetMeanStrong());
                params.set("type", DrawPointsType::MEAN);
                break;
            case CPrcPen::MEDIAN:
                params.set("radius", double(pen->GetMedianR()));
                params.set("type", DrawPointsType::MEDIAN);
                break;
            default: break;
        }
    }
    CZylImage* const image = m_pImage.get();
    // The pixels were painted point by point; the step only records them.
    image->UnaryProcessingScope("draw_points", image, params).commit();
    m_vecPenPoints.clear();
    SetModifiedFlag(true);
    UpdateAllViews(0);
}

bool CLumivexDoc::DrawText(CPoint point) {
    if (IsFlowEditing()) {
        CLumivexDoc* target = GetProcessingTarget();
        if (!target || !target->IsAtFlowEnd()) return false;
        const auto keep = target->weak_from_this().lock();
        (void)target->DrawTextOn(point);  // the question was answered: the tool ran
        return true;
    }
    return DrawTextOn(point);
}

bool CLumivexDoc::DrawTextOn(CPoint point) {
    if (!PrepareUndo(1)) {
        ShowMessage(lumivex::doc::kNoMemory);
        return false;
    }
    auto dialog = lumivex::DialogRegistry::Make<lumivex::ITextBoxDialog>(lumivex::ITextBoxDialog::kClassName);
    if (!dialog) {
        RevertToUndo();
        return false;
    }
    dialog->SetFont(lumivex::ReadTextFont());
    dialog->SetAntialias(lumivex::ReadTextAntialias());
    dialog->SetText(lumivex::LastDrawnText());
    if (dialog->DoModal() != lumivex::IDocumentDialog::kOk) {
        RevertToUndo();
        return false;
    }
    const std::string text = dialog->GetText();
    const lumivex::LogFont font = dialog->GetCurrentFont();
    const bool antialias = dialog->GetAntialias();
    lumivex::LastDrawnText() = text;
    // The user's choices are kept whatever the drawing gives; a settings
    // store that cannot be written only loses them for the next start.
    (void)lumivex::WriteTextSettings(font, antialias);
    if (!text.empty()) {
        const LOGFONTW drawFont = lumivex::ToDrawFont(font);
        int drawn = 0;
        try {
            lumivex::LentImage<CImgDrawText> drawer(*m_pImage);
            drawn = drawer->Do(m_pUndoImage.get(), point, text, &drawFont, services_.frame->GetDrawColor(),
                               antialias ? 1 : 0);
        } catch (const std::bad_alloc&) {
            drawn = 0;
        }
        if (!drawn) {
            // Nothing must be left of a failed drawing: the copy made for
            // undo is the image as it was, and there is nothing to undo.
            m_pImage->Swap(m_pUndoImage.get());
            m_pUndoImage->Empty();
            UpdateAllViews(0);
            return false;
        }
    }
    SetModifiedFlag(true);
    UpdateAllViews(0);
    return true;
}

const char* lumivex::NoMemoryText() { return lumivex::doc::kNoMemory; }

const std::vector<lumivex::PenCommandInfo>& lumivex::PenCommands() {
    static const std::vector<PenCommandInfo> table = {
        {22916, CPrcPen::FORE, "前景色", "ペンの前景色を指定します。\n前景色"},
        {22917, CPrcPen::BACK, "背景色", "ペンの背景色を指定します。\n背景色"},
        {22918, CPrcPen::MEAN, "平均値", ""},
        {22919, CPrcPen::MEDIAN, "中央値", ""},
        {22920, -1, "設定...", ""},
    };
    return table;
}

void CLumivexDoc::OnPenType(int type) {
    if (CPrcPen* pen = services_.frame->GetPenSettings()) pen->SetPenType(type);
}

bool CLumivexDoc::IsPenTypeChecked(int type) const {
    const CPrcPen* pen = services_.frame->GetPenSettings();
    return pen && pen->GetPenType() == type;
}

void CLumivexDoc::OnPenSetting() {
    if (CPrcPen* pen = services_.frame->GetPenSettings()) (void)pen->Dialog();  // OK takes the values itself
}

// --- The line tools ---

void CLumivexDoc::InitLineTools() {
    m_LineDraw.Bind(this, false);
    m_LineGraph2D.Bind(this, true);
    m_LineMeasure.Bind(this, true);
    AddOverlaySource(lumivex::OverlaySlot::Graph2DLine, &m_LineGraph2D);
    AddOverlaySource(lumivex::OverlaySlot::MeasureLine, &m_LineMeasure);
    AddOverlaySource(lumivex::OverlaySlot::Tools, &m_LineDraw);
}

void CLumivexDoc::ForgetViewInLineTools(const lumivex::CDocView* view) {
    for (CDrawLine* line : {&m_LineDraw, &m_LineGraph2D, &m_LineMeasure}) line->ForgetView(view);
}

void CLumivexDoc::CancelLineDrags() {
    for (CDrawLine* line : {&m_LineDraw, &m_LineGraph2D, &m_LineMeasure}) line->CancelDrag();
}
