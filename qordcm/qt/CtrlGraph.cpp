/*
 * Draws a line profile and a surface grid as Qt widgets and captures either as a new image
 * document. The core base classes hold the data and work out pixel positions; the code here paints
 * them. A capture asks for title and size, renders off screen at that size and copies the picture
 * into the document's bitmap. Rendering borrows the magnification of the live view, so it must be
 * put back before the widget paints again.
 */
#include "qordcm/qt/CtrlGraph.h"

#include "qordcm/DialogText.h"
#include "qordcm/QorDoc.h"
#include "qordcm/qt/NameDialogs.h"

#include "qorimg/Dib.h"
#include "qorimg/ZylImage.h"

#include <QPainter>
#include <QPolygon>
#include <QResizeEvent>

#include <cstring>

namespace {

// Red sits in the lowest byte: 0x3D31E9 is red 233, green 49, blue 61.
QColor FromRef(std::uint32_t c) { return QColor(int(c & 0xFF), int((c >> 8) & 0xFF), int((c >> 16) & 0xFF)); }

// QRect::right() is the last pixel inside, one less than the edge wanted here. A rectangle at 0
// with width 100 must give 100, not 99.
CRect ToC(const QRect& r) { return CRect{r.left(), r.top(), r.left() + r.width(), r.top() + r.height()}; }

// The picture into the bitmap's rows (blue, green, red, unused).
bool CopyInto(const QImage& picture, CMemoryDIB& dib) {
    // The sizes must agree exactly, since the loops below run over the picture's size while
    // writing into the bitmap's rows.
    if (picture.isNull() || picture.width() != dib.GetWidth() || picture.height() != dib.GetHeight()) return false;
    // After this conversion each row can be read as an array of QRgb values, whatever format the
    // picture came in.
    const QImage rgb = picture.convertToFormat(QImage::Format_RGB32);
    for (int y = 0; y < rgb.height(); ++y) {
        const auto* src = reinterpret_cast<const QRgb*>(rgb.constScanLine(y));
        std::uint8_t* dst = dib.GetImageAdr32(0, y);
        for (int x = 0; x < rgb.width(); ++x) {
            dst[4 * x] = std::uint8_t(qBlue(src[x]));
            dst[4 * x + 1] = std::uint8_t(qGreen(src[x]));
            dst[4 * x + 2] = std::uint8_t(qRed(src[x]));
            dst[4 * x + 3] = 0;
        }
    }
    return true;
}

}  // namespace

CGraphSizePrompt::~CGraphSizePrompt() = default;

// The arguments are the starting values and receive the answers; a cancelled dialog leaves them
// unchanged.
bool CGraphSizePrompt::Ask(QWidget* parent, const std::string& caption, std::string& title, int& width, int& height) {
    lumivex::CDlgNewImageWithSize dlg(parent);
    dlg.m_strCaption = caption;
    dlg.m_strTitle = title;
    dlg.m_nWidth = width;
    dlg.m_nHeight = height;
    if (dlg.exec() != QDialog::Accepted) return false;
    title = dlg.m_strTitle;
    width = dlg.m_nWidth;
    height = dlg.m_nHeight;
    return true;
}

// --- Profile ---

CCtrlGraph2D::CCtrlGraph2D(QWidget* parent) : QWidget(parent) { setAttribute(Qt::WA_OpaquePaintEvent); }
CCtrlGraph2D::~CCtrlGraph2D() = default;

void CCtrlGraph2D::DrawGraph(QPainter& p, const QRect* rect) {
    const QRect r = rect ? *rect : QRect(0, 0, width(), height());
    const CRect cr = ToC(r);
    p.save();
    p.setClipRect(r);
    const bool grey = GreyCurve();
    const std::uint32_t colours[3] = {0x3D31E9, 0x00C500, 0xE4603F};
    // The widget is marked as opaque, so Qt doesn't clear it beforehand and this fill must cover
    // the whole rectangle.
    p.fillRect(r, FromRef(0x404040));
    const int n = Channels();
    // Two passes over the channels put the dotted display limits of every channel beneath the
    // curves. In one pass, a later channel's limits would cross an earlier curve. Level mode 0
    // leaves the limits out.
    for (int pass = 0; pass < 2; ++pass) {
        for (int c = 0; c < n; ++c) {
            const QColor colour = FromRef(grey ? 0x989898 : colours[c]);
            if (pass == 0) {
                if (LevelMode() == 0) continue;
                QPen dotted(colour, 1, Qt::DotLine);
                p.setPen(dotted);
                for (float level : {DisplayMin(c), DisplayMax(c)}) {
                    const int y = GetY(level, c, cr);
                    p.drawLine(0, y, cr.right, y);
                }
            } else {
                p.setPen(QPen(colour, 1));
                QPolygon line;
                for (int j = 0; j < Count(); ++j) line << QPoint(GetX(j, cr), GetY(Value(c, j), c, cr));
                // A polyline with a single point draws nothing, so one sample is drawn as a dot.
                if (line.size() == 1)
                    p.drawPoint(line[0]);
                else
                    p.drawPolyline(line);
            }
        }
    }
    p.restore();
}

bool CCtrlGraph2D::GetPixelInfo(CPoint point, std::string& text) const {
    return ProfileCore::GetPixelInfo(point, CRect{0, 0, width(), height()}, text);
}

void CCtrlGraph2D::paintEvent(QPaintEvent*) {
    QPainter p(this);
    DrawGraph(p, nullptr);
}

QImage CCtrlGraph2D::Render(int w, int h) {
    // A QImage with a zero side is null and can't be painted on, hence at least one pixel each
    // way.
    QImage out(std::max(w, 1), std::max(h, 1), QImage::Format_RGB32);
    QPainter p(&out);
    const QRect r(0, 0, w, h);
    DrawGraph(p, &r);
    return out;
}

// Returns 0 without a source or samples and when the prompt is cancelled; otherwise the document
// builder's result is passed on.
int CCtrlGraph2D::MakeImage(const std::shared_ptr<CZylImage>& source, const std::string& title) {
    if (!source || Count() <= 0) return 0;
    const CRect client{0, 0, width(), height()};
    // The capture is as wide as the curve, not the widget. Positions count from 0, so a last
    // sample at x 299 suggests a width of 300.
    const int w = GetX(Count() - 1, client), h = client.bottom;
    std::string name = CQorDoc::MakeTitle(title, "-2Dgraph", "fts");
    int cw = w + 1, ch = h + 1;
    CGraphSizePrompt fallback;
    // A prompt set from outside takes precedence; otherwise the local one opens the real dialog.
    CGraphSizePrompt* prompt = prompt_ ? prompt_ : &fallback;
    if (!prompt->Ask(this, lumivex::dcm::LoadString(lumivex::dcm::IDS_GRAPH2D_CAPTURE), name, cw, ch)) return 0;
    return lumivex::MakeGraphDocument(*source, name, cw, ch, source->GetPlanes(), lumivex::dcm::IDS_GRAPH2D_FORMAT,
                                      [&](CMemoryDIB& dib) {
                                          // Stretches the curve to the chosen width: 600 instead
                                          // of the suggested 300 doubles the magnification. The
                                          // old value must return afterwards, because the visible
                                          // widget uses the same one.
                                          const double keep = HrzMagValue();
                                          HrzMag(keep * cw / double(w + 1));
                                          const QImage picture = Render(cw, ch);
                                          HrzMag(keep);
                                          return CopyInto(picture, dib);
                                      });
}

// --- Surface ---

CCtrlGraph3D::CCtrlGraph3D(QWidget* parent) : QWidget(parent) { setAttribute(Qt::WA_OpaquePaintEvent); }
CCtrlGraph3D::~CCtrlGraph3D() = default;

void CCtrlGraph3D::Calc(CZylImage* image, CPoint first, CPoint second, CRect* bounds) {
    // The core gets the widget's present size before it calculates; later changes reach it through
    // resizeEvent.
    SetClientRect(CRect{0, 0, width(), height()});
    SurfaceCore::Calc(image, first, second, bounds);
}

void CCtrlGraph3D::resizeEvent(QResizeEvent* e) {
    SetClientRect(CRect{0, 0, e->size().width(), e->size().height()});
    QWidget::resizeEvent(e);
}

void CCtrlGraph3D::DrawGraph(QPainter& p, const QRect* rect) {
    const QRect r = rect ? *rect : QRect(0, 0, width(), height());
    p.save();
    p.fillRect(r, FromRef(0x404040));
    p.setClipRect(r);
    p.setPen(QPen(FromRef(0xB6B6B6), 1));
    p.setBrush(FromRef(0x545454));
    // The cells are filled, so a later one covers those before it. The order given by CellOrder
    // decides which parts of the surface stay visible.
    for (const auto& [i, j] : CellOrder()) {
        const auto c = CellPolygon(i, j);
        const QPoint pts[4] = {{c[0].x, c[0].y}, {c[1].x, c[1].y}, {c[2].x, c[2].y}, {c[3].x, c[3].y}};
        p.drawPolygon(pts, 4);
    }
    p.restore();
}

void CCtrlGraph3D::paintEvent(QPaintEvent*) {
    QImage buffer(std::max(width(), 1), std::max(height(), 1), QImage::Format_RGB32);
    {
        // The inner block ends this painter before the buffer is read, so the finished grid
        // reaches the widget in one step.
        QPainter p(&buffer);
        DrawGraph(p, nullptr);
    }
    QPainter p(this);
    p.drawImage(0, 0, buffer);
}

QImage CCtrlGraph3D::Render(int w, int h) {
    QImage out(std::max(w, 1), std::max(h, 1), QImage::Format_RGB32);
    const CRect b = Bounds();
    const double keepMag = Mag(), keepVmag = Vmag();
    const CPoint keepShift = Shift();
    // Empty bounds fall back to 1 to avoid a division by zero. For bounds of 400 by 200 and a
    // target of 800 by 600, ratio is 2 and vratio 3: the magnification is multiplied by 1.9, the
    // vertical one by 1.5.
    const double ratio = b.Width() > 0 ? double(w) / b.Width() : 1.0;
    const double vratio = b.Height() > 0 ? double(h) / b.Height() : 1.0;
    SetMag(keepMag * ratio * 0.95);
    SetVmag(keepVmag * vratio / ratio);
    // The new bounds exist only after this calculation; the shifts below use them to bring the
    // left and top edges to zero.
    SurfaceCore::Calc(Image(), First(), Second(), nullptr);
    SetShiftX(-Bounds().left);
    SetShiftY(-Bounds().top);
    {
        QPainter p(&out);
        const QRect r(0, 0, w, h);
        DrawGraph(p, &r);
    }
    // Shift and magnifications go back first, then the surface is calculated again, since the core
    // still holds the geometry of the capture.
    SetShiftX(keepShift.x);
    SetShiftY(keepShift.y);
    SetMag(keepMag);
    SetVmag(keepVmag);
    SurfaceCore::Calc(Image(), First(), Second(), nullptr);
    return out;
}

int CCtrlGraph3D::MakeImage(CZylImage* source, const std::string& title) {
    if (!source || !Image()) return 0;
    // The bounds of the current surface are the suggested size, so the widget must already hold an
    // image.
    const CRect b = Bounds();
    std::string name = CQorDoc::MakeTitle(title, "-3Dgraph", "fts");
    int cw = b.Width(), ch = b.Height();
    CGraphSizePrompt fallback;
    CGraphSizePrompt* prompt = prompt_ ? prompt_ : &fallback;
    if (!prompt->Ask(this, lumivex::dcm::LoadString(lumivex::dcm::IDS_GRAPH3D_CAPTURE), name, cw, ch)) return 0;
    return lumivex::MakeGraphDocument(*source, name, cw, ch, 1, lumivex::dcm::IDS_GRAPH3D_FORMAT,
                                      [&](CMemoryDIB& dib) { return CopyInto(Render(cw, ch), dib); });
}
