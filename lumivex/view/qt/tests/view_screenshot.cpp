// Shows a real view of a FITS image in a child frame on the X server it is
// started on, and writes for zoom codes 1 and 3 a screenshot of the view's
// client area (rgb_<code>.bin, rows of red, green, blue), the whole image
// rendered by the builder at its own size with the view's settings
// (bgr_<code>.bin: what the view's bitmap holds a part of) and the geometry
// (geometry_<code>.txt: bitmap width and height, bits, code, destination
// left and top, client width and height, source left and top).
// view_screenshot_check.py compares them.
#include "ViewTestDoc.h"
#include "lumivex/qt/FrameBars.h"
#include "lumivex/qt/ImageView.h"
#include "qorfts/Fits.h"

#include <QApplication>
#include <QDeadlineTimer>
#include <QMdiArea>
#include <QScreen>
#include <QTest>

#include <cstdio>
#include <fstream>

using namespace lumivex;

int main(int argc, char** argv) {
    if (argc != 3) {
        std::fprintf(stderr, "usage: view_screenshot FILE.fits OUTDIR\n");
        return 2;
    }
    QApplication app(argc, argv);
    viewtest::Fixture fx;
    auto image = std::make_shared<CZylImage>();
    if (CFits::Read(fx.manager, image.get(), argv[1], 1, 0, nullptr, CFits::Method::AUTO, 1) != FitsResult::kOk ||
        !image->ChangeBits(DataTypeReal32, true, ImageChangeBitsLevel::Raw)) {
        std::fprintf(stderr, "cannot read %s\n", argv[1]);
        return 1;
    }
    fx.doc->m_pImage = image;
    fx.doc->SetTitle("starfield.fits");

    QMdiArea area;
    area.resize(1100, 900);
    auto* view = new ImageView(fx.doc, nullptr);
    auto* child = new CChildFrame;
    child->setWidget(view);
    area.addSubWindow(child);
    child->resize(1000, 800);
    area.show();
    child->show();
    view->OnUpdate(*fx.doc, 0);
    if (!QTest::qWaitForWindowExposed(&area)) return 1;
    for (const int code : {1, 3}) {
        // The frame keeps its size: the image is shown whole at every code.
        view->ViewInfo().SetFitFrame(0);
        view->SetZoom(code);
        view->viewport()->repaint();
        // The picture on the screen once two grabs in a row agree: a loaded
        // server may show the new zoom later than the repaint returns.
        QWidget* vp = view->viewport();
        QImage shot, previous;
        QDeadlineTimer deadline(120000);
        do {
            previous = shot;
            QTest::qWait(50);
            const QPoint at = vp->mapToGlobal(QPoint(0, 0));
            shot = vp->screen()
                       ->grabWindow(0, at.x(), at.y(), vp->width(), vp->height())
                       .toImage()
                       .convertToFormat(QImage::Format_RGB888);
        } while ((previous.isNull() || shot != previous) && !deadline.hasExpired());
        const std::string dir = argv[2], c = std::to_string(code);
        std::ofstream rgb(dir + "/rgb_" + c + ".bin", std::ios::binary);
        for (int y = 0; y < shot.height(); ++y)
            rgb.write(reinterpret_cast<const char*>(shot.constScanLine(y)), std::streamsize(shot.width()) * 3);
        const CImageBuffer& shown = view->Display();
        CImageBuffer whole;
        if (!whole.Create(image->GetWidth(), image->GetHeight(), shown.GetBitCount()) ||
            !whole.Render(shown.GetImage(), shown.m_nChannel, shown.m_bInvert, nullptr, 0))
            return 1;
        const DisplayBitmap& b = *whole.Bitmap();
        std::ofstream(dir + "/bgr_" + c + ".bin", std::ios::binary)
            .write(reinterpret_cast<const char*>(b.store.data()), std::streamsize(b.store.size()));
        const Rect& d = view->ViewInfo().m_rcDest;
        const Rect& s = view->ViewInfo().m_rcSource;
        std::ofstream(dir + "/geometry_" + c + ".txt")
            << b.width << " " << b.height << " " << b.bits << " " << code << " " << d.left << " " << d.top << " "
            << shot.width() << " " << shot.height() << " " << s.left << " " << s.top << "\n";
    }
    return 0;
}
