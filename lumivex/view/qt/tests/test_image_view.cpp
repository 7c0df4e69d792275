// The image view on the offscreen platform: what it paints against the
// display bytes (enlarged by numpy at code 3), the zoom commands with their
// check states and the frame title, wheel steps, keys, the two wheel
// behaviours and the view messages of the blink comparator and the
// progressive redraw.
#include "lumivex/qt/ImageView.h"

#include "ChildProcess.h"
#include "ViewTestDoc.h"
#include "ZylTestSupport.h"
#include "lumivex/qt/DrawHelpers.h"
#include "lumivex/qt/FrameBars.h"
#include "lumivex/qt/MainFrame.h"
#include "lumivex/LumivexDoc.h"
#include "qorcim/Progress.h"
#include "qorimg/ZylImage.h"

#include <QLineEdit>
#include <QMdiArea>
#include <QScrollBar>
#include <QPainter>
#include <QTest>
#include <QWheelEvent>

#include "QtTestMain.h"

#include <cstring>
#include <filesystem>
#include <fstream>
#include <memory>

using namespace lumivex;
using namespace lumivex::viewtest;
namespace fs = std::filesystem;

namespace {

QImage Grab(ImageView& v) { return v.grab().toImage().convertToFormat(QImage::Format_RGB888); }

// The image area alone, without the scroll bars.
QImage GrabViewport(ImageView& v) {
    const QImage all = Grab(v);
    return all.copy(v.viewport()->geometry());
}

// The display bytes of the whole image that a buffer shows, with its
// settings, at the image's own size: what the view's bitmap holds a part of.
std::shared_ptr<DisplayBitmap> Whole(const CImageBuffer& shown) {
    CImageBuffer whole;
    const auto& im = shown.GetImage();
    if (!im || !whole.Create(im->GetWidth(), im->GetHeight(), shown.GetBitCount()) ||
        !whole.Render(im, shown.m_nChannel, shown.m_bInvert, nullptr, 0))
        return nullptr;
    return whole.Bitmap();
}

// The pixels numpy expects in the client: the whole image's display bytes
// from the source's corner on, enlarged by kron at the zoom, placed at the
// destination, the rest the background.
QImage Expected(const DisplayBitmap& b, int zoom, const Rect& dest, QSize client, Point source = {0, 0}) {
    const fs::path dir = TestDir();
    const fs::path in = dir / "view-bytes.bin", out = dir / "view-expected.bin";
    std::ofstream(in, std::ios::binary)
        .write(reinterpret_cast<const char*>(b.store.data()), std::streamsize(b.store.size()));
    const std::string script =
        "import numpy as np,sys\n"
        "w,h,z,l,t,cw,ch,sl,st=map(int,sys.argv[3:12])\n"
        "bgr=np.fromfile(sys.argv[1],dtype=np.uint8).reshape(h,w,3)\n"
        "rgb=bgr[st:,sl:,::-1]\n"
        "big=np.stack([np.kron(rgb[:,:,c],np.ones((z,z),dtype=np.uint8)) for c in range(3)],axis=-1)\n"
        "img=np.empty((ch,cw,3),dtype=np.uint8); img[:,:]=(0x11,0x22,0x33)\n"
        "big=big[:ch-t,:cw-l]\n"
        "img[t:t+big.shape[0],l:l+big.shape[1]]=big\n"
        "img.tofile(sys.argv[2])\n";
    const auto r = test::RunChild(
        {LUMIVEX_PYTHON, "-c", script, in.string(), out.string(), std::to_string(b.width), std::to_string(b.height),
         std::to_string(zoom), std::to_string(dest.left), std::to_string(dest.top), std::to_string(client.width()),
         std::to_string(client.height()), std::to_string(source.x), std::to_string(source.y)});
    if (r.exit_code != 0) qWarning("%s", r.out.c_str());
    std::ifstream f(out, std::ios::binary);
    std::vector<char> bytes((std::istreambuf_iterator<char>(f)), {});
    QImage im(client, QImage::Format_RGB888);
    for (int y = 0; y < client.height(); ++y)
        std::memcpy(im.scanLine(y), bytes.data() + std::size_t(y) * client.width() * 3,
                    std::size_t(client.width()) * 3);
    return im;
}

// Pixels that differ, the first few reported.
int Differences(const QImage& got, const QImage& want, const char* what) {
    if (got.size() != want.size()) return got.width() * got.height() + 1;
    int diffs = 0;
    for (int y = 0; y < got.height(); ++y)
        for (int x = 0; x < got.width(); ++x)
            if (got.pixel(x, y) != want.pixel(x, y) && ++diffs < 4)
                qWarning("%s: pixel %d,%d got %08x want %08x", what, x, y, got.pixel(x, y), want.pixel(x, y));
    return diffs;
}

// The client as the view drew it when its bitmap held the whole image: the
// source rectangle of the whole bytes scaled onto the destination (smoothly
// when zoomed out), the margins in the background.
QImage DrawnFromWhole(const DisplayBitmap& b, const CViewInfo& info, QSize client) {
    QImage out(client, QImage::Format_RGB888);
    out.fill(QColor(0x11, 0x22, 0x33));
    const QImage from(b.store.data(), b.width, b.height, qsizetype(b.Stride()), QImage::Format_BGR888);
    QPainter p(&out);
    p.setRenderHint(QPainter::SmoothPixmapTransform, info.m_nZoom <= 0);
    const Rect& s = info.m_rcSource;
    const Rect& d = info.m_rcDest;
    p.drawImage(QRect(d.left, d.top, d.Width(), d.Height()), from, QRect(s.left, s.top, s.Width(), s.Height()));
    return out;
}

void Wheel(QWidget* w, QPoint delta, Qt::KeyboardModifiers mods = Qt::NoModifier) {
    const QPointF at(20, 20);
    QWheelEvent e(at, w->mapToGlobal(at), QPoint(), delta, Qt::NoButton, mods, Qt::NoScrollPhase, false);
    QApplication::sendEvent(w, &e);
}

}  // namespace

class QtImageView : public QObject {
    Q_OBJECT
private slots:
    void paintsTheDisplayBytesAtCodesOneAndThree();
    void scrolledAndZoomedViewsShowTheirPart();
    void theBitmapIsTheSizeOfTheView();
    void aBlinkSnapshotFollowsTheScroll();
    void aDocumentSnapshotKeepsItsOwnPixels();
    void aScrollDuringASnapshotsRenderIsDrawnAfterIt();
    void aSnapshotTakenOverDuringARenderKeepsItsPixels();
    void zoomCommandsCheckStatesAndTitle();
    void wheelStepsPerNotch();
    void standardScrollModes();
    void keys();
    void blinkBuffersAndBadIndices();
    void levelChangeRedrawsBandByBand();
    void drawingHelpers();
    void opensInAChildFrameOfTheMainWindow();
    void marksOverTheImage();
};

void QtImageView::marksOverTheImage() {
    Fixture fx(40, 30, 1);
    fx.doc->m_pImage->SetStdPt(1, CfPoint(10, 12));
    ImageView v(fx.doc, nullptr);
    v.SetScreenBits(24);
    v.resize(211, 157);
    v.OnUpdate(*fx.doc, 0);
    v.SetZoom(3);
    const QImage got = Grab(v);
    Rect cell;
    QVERIFY(v.ViewInfo().ImageToClient({10, 12}, cell));
    const int x = cell.left + 1, y = cell.top + 1;
    const QRgb position = qRgb(0x80, 0xFF, 0x00);  // the default 0x00FF80
    // The open cross: arms from 3 to 7 pixels out, the centre and 8 out free.
    for (int d = 3; d <= 7; ++d) {
        QCOMPARE(got.pixel(x, y - d), position);
        QCOMPARE(got.pixel(x + d, y), position);
    }
    for (const QPoint q : {QPoint(x, y), QPoint(x, y - 2), QPoint(x, y - 8), QPoint(x + 8, y)})
        QVERIFY(got.pixel(q) != position);
}

void QtImageView::opensInAChildFrameOfTheMainWindow() {
    Fixture fx(40, 30, 3);
    CMainFrame frame;
    QVERIFY(frame.Create());
    frame.resize(900, 700);
    frame.show();
    ImageView* view = OpenImageView(frame, fx.doc);
    QVERIFY(view);
    auto* child = qobject_cast<CChildFrame*>(view->parentWidget());
    QVERIFY(child);
    QCOMPARE(child->mdiArea(), frame.MdiArea());
    QVERIFY(child->windowTitle().startsWith("star.fts"));
    QVERIFY(child->windowTitle().contains("(100%)"));
    QVERIFY(view->IsDisplayValid());
    view->OnCommand(ID_ZOOM_200);
    QVERIFY(child->windowTitle().contains("(200%)"));
}

void QtImageView::paintsTheDisplayBytesAtCodesOneAndThree() {
    for (const int planes : {1, 3}) {
        Fixture fx(40, 30, planes);
        ImageView v(fx.doc, nullptr);
        v.SetScreenBits(24);
        v.resize(211, 157);
        v.OnUpdate(*fx.doc, 0);
        QVERIFY(v.IsDisplayValid());
        for (const int code : {1, 3}) {
            v.SetZoom(code);
            QCOMPARE(v.ViewInfo().m_nZoom, code);
            QCOMPARE(v.ViewInfo().m_bHScroll + v.ViewInfo().m_bVScroll, 0);
            const QImage got = Grab(v);
            const auto whole = Whole(v.Display());
            QVERIFY(whole);
            const QImage want = Expected(*whole, code, v.ViewInfo().m_rcDest, got.size());
            QCOMPARE(got.size(), QSize(211, 157));
            const std::string what = "planes " + std::to_string(planes) + " code " + std::to_string(code);
            QCOMPARE(Differences(got, want, what.c_str()), 0);
        }
    }
}

// A view of a larger image, scrolled to places far apart and zoomed: every
// screen equals the whole image's bytes at the source (numpy) at codes 1 and
// above, and equals the drawing from the whole bytes at 2/3 and 1/2.
void QtImageView::scrolledAndZoomedViewsShowTheirPart() {
    Fixture fx(400, 300, 3);
    ImageView v(fx.doc, nullptr);
    v.SetScreenBits(24);
    v.resize(120, 90);
    v.OnUpdate(*fx.doc, 0);
    const auto whole = Whole(v.Display());
    QVERIFY(whole);
    const Point places[] = {{0, 0}, {399, 299}, {200, 150}, {37, 260}, {380, 11}};
    for (const int code : {1, 2, 3, 0, -1}) {
        v.SetZoom(code);
        for (const Point at : places) {
            v.ViewInfo().SetCenter(at);
            const QImage got = GrabViewport(v);
            const CViewInfo& info = v.ViewInfo();
            const std::string what =
                "code " + std::to_string(code) + " at " + std::to_string(at.x) + "," + std::to_string(at.y);
            QVERIFY(info.m_bHScroll || info.m_bVScroll);
            const QImage want = code >= 1 ? Expected(*whole, code, info.m_rcDest, got.size(),
                                                     {info.m_rcSource.left, info.m_rcSource.top})
                                          : DrawnFromWhole(*whole, info, got.size());
            QCOMPARE(Differences(got, want, what.c_str()), 0);
            // The bitmap holds a part of the image around the source.
            const DisplayBitmap& b = *v.Display().Bitmap();
            QVERIFY2(b.width < 400 || b.height < 300, what.c_str());
            QVERIFY2(CoversView(b, info, 400, 300), what.c_str());
        }
    }
}

// Shown whole at a fit zoom, a 3000 x 2000 image keeps a bitmap bounded by
// the view's size, with two samples per screen pixel at most; zoomed in, it
// keeps the visible part and a margin.
void QtImageView::theBitmapIsTheSizeOfTheView() {
    Fixture fx(3000, 2000, 1);
    ImageView v(fx.doc, nullptr);
    v.SetScreenBits(24);
    v.resize(300, 200);
    v.OnUpdate(*fx.doc, 0);
    v.SetZoom(-7);  // 1/16: 187 x 125 on the screen
    QCOMPARE(v.ViewInfo().m_bHScroll + v.ViewInfo().m_bVScroll, 0);
    (void)Grab(v);
    const DisplayBitmap* b = v.Display().Bitmap().get();
    QCOMPARE(b->where.step, 8);
    QCOMPARE(b->width, 375);
    QCOMPARE(b->height, 250);
    const Rect& d = v.ViewInfo().m_rcDest;
    QVERIFY(b->width <= 2 * d.Width() + 2 && b->height <= 2 * d.Height() + 2);
    v.SetZoom(1);
    (void)Grab(v);
    b = v.Display().Bitmap().get();
    QCOMPARE(b->where.step, 1);
    QVERIFY(b->width <= 300 * 3 / 2 + 4 && b->height <= 200 * 3 / 2 + 4);
    QVERIFY(std::size_t(b->width) * b->height * 3 < std::size_t(3000) * 2000 * 3 / 20);
}

// A 400 x 300 document shown at 200 % from its top left in a small view,
// and a second image of its size with other levels to take snapshots of.
struct SnapshotScene {
    Fixture fx{400, 300, 1};
    std::shared_ptr<CZylImage> other{zyltest::MakeImage(fx.manager, 400, 300, 1, 99)};
    ImageView view{fx.doc, nullptr};

    bool Show() {
        other->SetLevel(0, 100.0, 700.0);
        view.SetScreenBits(24);
        view.resize(120, 90);
        view.show();
        if (!QTest::qWaitForWindowExposed(&view)) return false;
        view.OnUpdate(*fx.doc, 0);
        view.SetZoom(2);
        view.ViewInfo().ScrollToTopLeft();
        (void)Grab(view);
        return true;
    }
};

// A snapshot of another image taken at one place and shown after a scroll
// far away shows that image at the new place, through both the momentary
// show and the adoption as the display.
void QtImageView::aBlinkSnapshotFollowsTheScroll() {
    SnapshotScene scene;
    Fixture& fx = scene.fx;
    const std::shared_ptr<CZylImage>& other = scene.other;
    ImageView& v = scene.view;
    QVERIFY(scene.Show());
    QCOMPARE(v.on_message(WM_BLINK_BUFFER, 6, msg::LPARAM(&other)), msg::LRESULT(0));
    v.ViewInfo().ScrollToBottomRight();
    const CViewInfo& info = v.ViewInfo();
    QVERIFY(!CoversView(*v.BlinkBuffer(0)->Bitmap(), info, 400, 300));
    QCOMPARE(v.on_message(WM_BLINK_BUFFER, 5, 0), msg::LRESULT(0));
    const DisplayBitmap& snap = *v.BlinkBuffer(0)->Bitmap();
    QVERIFY(CoversView(snap, info, 400, 300));
    const auto whole = Whole(*v.BlinkBuffer(0));
    QVERIFY(whole);
    for (int y = snap.where.area.top; y < snap.where.area.bottom; ++y)
        QVERIFY(std::memcmp(snap.store.data() + std::size_t(y - snap.where.area.top) * snap.Stride(),
                            whole->store.data() + std::size_t(y) * whole->Stride() + snap.where.area.left * 3,
                            snap.Stride()) == 0);
    // The display itself is still the document's image.
    QCOMPARE(v.Display().GetImage(), fx.doc->m_pImage);
    QCOMPARE(v.on_message(WM_BLINK_BUFFER, 7, 0), msg::LRESULT(0));
    QCOMPARE(v.Display().GetImage(), other);
    const QImage got = GrabViewport(v);
    const QImage want = Expected(*whole, 2, info.m_rcDest, got.size(), {info.m_rcSource.left, info.m_rcSource.top});
    QCOMPARE(Differences(got, want, "snapshot adopted"), 0);
}

// The comparator writes each frame into the document's image and takes a
// snapshot of it (code 3), then writes the next one: a snapshot shown after
// a scroll beyond its bitmap, and one adopted as the display, still show
// the frame it was taken of, not the document's image as it is now.
void QtImageView::aDocumentSnapshotKeepsItsOwnPixels() {
    SnapshotScene scene;
    Fixture& fx = scene.fx;
    ImageView& v = scene.view;
    QVERIFY(scene.Show());
    const std::shared_ptr<CZylImage> taken(fx.doc->m_pImage->Clone());
    QVERIFY(taken);
    QCOMPARE(v.on_message(WM_BLINK_BUFFER, 3, 0), msg::LRESULT(0));
    // The next frame: other pixels and levels in the same image object.
    *fx.doc->m_pImage = *scene.other;
    v.ViewInfo().ScrollToBottomRight();
    const CViewInfo& info = v.ViewInfo();
    QVERIFY(!CoversView(*v.BlinkBuffer(0)->Bitmap(), info, 400, 300));
    QCOMPARE(v.on_message(WM_BLINK_BUFFER, 5, 0), msg::LRESULT(0));
    const DisplayBitmap& snap = *v.BlinkBuffer(0)->Bitmap();
    QVERIFY(CoversView(snap, info, 400, 300));
    CImageBuffer frame;
    QVERIFY(frame.Create(400, 300, snap.bits));
    QVERIFY(frame.Render(taken, 0, 0, nullptr, 0));
    const DisplayBitmap& whole = *frame.Bitmap();
    int rows = 0;
    for (int y = snap.where.area.top; y < snap.where.area.bottom; ++y)
        rows += std::memcmp(snap.store.data() + std::size_t(y - snap.where.area.top) * snap.Stride(),
                            whole.store.data() + std::size_t(y) * whole.Stride() + snap.where.area.left * 3,
                            snap.Stride()) != 0;
    QCOMPARE(rows, 0);
    // Adopted as the display and drawn at yet another place.
    v.ViewInfo().ScrollToTopLeft();
    QCOMPARE(v.on_message(WM_BLINK_BUFFER, 7, 0), msg::LRESULT(0));
    const QImage got = GrabViewport(v);
    const QImage want = Expected(whole, 2, info.m_rcDest, got.size(), {info.m_rcSource.left, info.m_rcSource.top});
    QCOMPARE(Differences(got, want, "document snapshot adopted"), 0);
}

// A scroll far away while a snapshot renders (its progress window lets the
// view paint, and that paint keeps the bitmap it has) is drawn once the
// render ends: the view's bitmap then holds the new place.
void QtImageView::aScrollDuringASnapshotsRenderIsDrawnAfterIt() {
    SnapshotScene scene;
    const std::shared_ptr<CZylImage>& other = scene.other;
    ImageView& v = scene.view;
    QVERIFY(scene.Show());
    struct Scroller : msg::MessageTarget {
        ImageView* view = nullptr;
        int paints = 0;
        msg::LRESULT on_message(std::uint32_t m, msg::WPARAM w, msg::LPARAM) override {
            if (m == WM_PROGRESS && w == PROGRESS_BEGIN) {
                view->ViewInfo().ScrollToBottomRight();
                view->viewport()->repaint();
                ++paints;
            }
            return 0;
        }
    } scroller;
    scroller.view = &v;
    other->SetProgressHandle(scroller.handle());
    QCOMPARE(v.on_message(WM_BLINK_BUFFER, 6, msg::LPARAM(&other)), msg::LRESULT(0));
    QCOMPARE(scroller.paints, 1);
    QTRY_VERIFY(CoversView(*v.Display().Bitmap(), v.ViewInfo(), 400, 300));
}

// A snapshot taken over as the display while the display renders (its
// progress window lets the comparator's message through) keeps the
// snapshot's pixels: the render under way ends in the bitmap it began with,
// with its own region and levels.
void QtImageView::aSnapshotTakenOverDuringARenderKeepsItsPixels() {
    Fixture fx(400, 300, 1);
    auto other = std::shared_ptr<CZylImage>(zyltest::MakeImage(fx.manager, 400, 300, 1, 99));
    other->SetLevel(0, 100.0, 700.0);
    ImageView v(fx.doc, nullptr);
    v.SetScreenBits(24);
    v.resize(120, 90);
    v.OnUpdate(*fx.doc, 0);
    v.SetZoom(2);
    v.ViewInfo().ScrollToBottomRight();
    (void)Grab(v);
    QCOMPARE(v.on_message(WM_BLINK_BUFFER, 6, msg::LPARAM(&other)), msg::LRESULT(0));
    struct Adopter : msg::MessageTarget {
        ImageView* view = nullptr;
        int taken = 0;
        msg::LRESULT on_message(std::uint32_t m, msg::WPARAM w, msg::LPARAM) override {
            if (m == WM_PROGRESS && w == PROGRESS_BEGIN && taken++ == 0) (void)view->on_message(WM_BLINK_BUFFER, 7, 0);
            return 0;
        }
    } adopter;
    adopter.view = &v;
    fx.doc->m_pImage->SetProgressHandle(adopter.handle());
    v.OnUpdate(*fx.doc, 0);
    QCOMPARE(adopter.taken, 1);
    QCOMPARE(v.Display().GetImage(), other);
    const DisplayBitmap& shown = *v.Display().Bitmap();
    QVERIFY(CoversView(shown, v.ViewInfo(), 400, 300));
    const auto whole = Whole(v.Display());
    QVERIFY(whole);
    const Rect& a = shown.where.area;
    for (int y = a.top; y < a.bottom; ++y)
        QVERIFY2(std::memcmp(shown.store.data() + std::size_t(y - a.top) * shown.Stride(),
                             whole->store.data() + std::size_t(y) * whole->Stride() + std::size_t(a.left) * 3,
                             shown.Stride()) == 0,
                 ("row " + std::to_string(y)).c_str());
}

void QtImageView::zoomCommandsCheckStatesAndTitle() {
    Fixture fx(40, 30, 1);
    QMdiArea area;
    area.resize(800, 600);
    auto* view = new ImageView(fx.doc, nullptr);
    view->SetScreenBits(16);
    auto* child = new CChildFrame;
    child->setWidget(view);
    area.addSubWindow(child);
    child->show();
    area.show();
    view->OnUpdate(*fx.doc, 0);
    view->OnCommand(ID_ZOOM_300);
    QCOMPARE(view->ViewInfo().m_nZoom, 3);
    QVERIFY(child->windowTitle().contains("(300%)"));
    for (const ViewCommandInfo& c : ViewCommands()) QCOMPARE(view->IsCommandChecked(c.id), c.id == ID_ZOOM_300);
    view->OnCommand(ID_ZOOM_66);
    QCOMPARE(view->ViewInfo().m_nZoom, 0);
    QVERIFY(child->windowTitle().contains("(66.7%)"));
    QVERIFY(view->IsCommandChecked(ID_ZOOM_66));
    view->OnCommand(ID_ZOOM_IN);
    QCOMPARE(view->ViewInfo().m_nZoom, 1);
    QVERIFY(child->windowTitle().contains("(100%)"));
    // At the top no step and no new title.
    view->SetZoom(10);
    child->setWindowTitle("kept");
    view->OnCommand(ID_ZOOM_IN);
    QCOMPARE(view->ViewInfo().m_nZoom, 10);
    QCOMPARE(child->windowTitle(), QString("kept"));
    // A shown panel disables them; centring is disabled once centred.
    fx.frame.panel = true;
    QVERIFY(!view->IsCommandEnabled(ID_ZOOM_IN));
    view->OnCommand(ID_ZOOM_OUT);
    QCOMPARE(view->ViewInfo().m_nZoom, 10);
    fx.frame.panel = false;
    QVERIFY(view->IsCommandEnabled(ID_ZOOM_OUT));
    view->ViewInfo().Center();
    QVERIFY(!view->IsCommandEnabled(ID_SCROLL_CENTER));
    // Message 1035 zooms as the commands do.
    (void)view->on_message(WM_VIEW_ZOOM, 2, 0);
    QCOMPARE(view->ViewInfo().m_nZoom, 9);
    QVERIFY(std::string(ViewCommands()[0].menu) == "ズームイン(&I)\tCtrl++");
}

void QtImageView::wheelStepsPerNotch() {
    Fixture fx(400, 300, 1);
    ImageView v(fx.doc, nullptr);
    v.SetStandardScroll(0);
    v.resize(200, 150);
    v.OnUpdate(*fx.doc, 0);
    QWidget* vp = v.viewport();
    const int start = v.ViewInfo().m_nZoom;
    Wheel(vp, QPoint(0, 120));
    QCOMPARE(v.ViewInfo().m_nZoom, start + 1);
    for (int i = 0; i < 7; ++i) Wheel(vp, QPoint(0, 15));
    QCOMPARE(v.ViewInfo().m_nZoom, start + 1);
    Wheel(vp, QPoint(0, 15));
    QCOMPARE(v.ViewInfo().m_nZoom, start + 2);
    // A turn of direction forgets what was summed the other way.
    Wheel(vp, QPoint(0, 90));
    Wheel(vp, QPoint(0, -60));
    QCOMPARE(v.ViewInfo().m_nZoom, start + 2);
    Wheel(vp, QPoint(0, -60));
    QCOMPARE(v.ViewInfo().m_nZoom, start + 1);
}

void QtImageView::standardScrollModes() {
    Fixture fx(4000, 3000, 1);
    ImageView v(fx.doc, nullptr);
    v.resize(300, 200);
    v.OnUpdate(*fx.doc, 0);
    QWidget* vp = v.viewport();
    QVERIFY(v.ViewInfo().m_bVScroll);
    v.SetStandardScroll(1);
    const int top = v.ViewInfo().m_rcSource.top;
    Wheel(vp, QPoint(0, -120));
    const int step = std::max(1, vp->height() / 10);
    QCOMPARE(v.ViewInfo().m_rcSource.top, top + step);
    QCOMPARE(v.ViewInfo().m_nZoom, 1);
    Wheel(vp, QPoint(0, 120), Qt::ControlModifier);
    QCOMPARE(v.ViewInfo().m_nZoom, 2);
    const int left = v.ViewInfo().m_rcSource.left;
    Wheel(vp, QPoint(-120, 0));
    QVERIFY(v.ViewInfo().m_rcSource.left < left);
    v.SetStandardScroll(0);
    Wheel(vp, QPoint(0, 120));
    QCOMPARE(v.ViewInfo().m_nZoom, 3);
    // The horizontal wheel scrolls only with SPACE held; SPACE + wheel scrolls.
    const int left3 = v.ViewInfo().m_rcSource.left;
    Wheel(vp, QPoint(120, 0));
    QCOMPARE(v.ViewInfo().m_rcSource.left, left3);
    QTest::keyPress(&v, Qt::Key_Space);
    Wheel(vp, QPoint(0, -120));
    QCOMPARE(v.ViewInfo().m_nZoom, 3);
    QVERIFY(v.ViewInfo().m_rcSource.top > top + step);
    Wheel(vp, QPoint(0, -120), Qt::ShiftModifier);
    QVERIFY(v.ViewInfo().m_rcSource.left < left3);
    QTest::keyRelease(&v, Qt::Key_Space);
    Wheel(vp, QPoint(0, 120));
    QCOMPARE(v.ViewInfo().m_nZoom, 4);
}

void QtImageView::keys() {
    Fixture fx(4000, 3000, 1);
    ImageView v(fx.doc, nullptr);
    v.resize(300, 200);
    v.OnUpdate(*fx.doc, 0);
    QTest::keyClick(&v, Qt::Key_Plus, Qt::ControlModifier);
    QCOMPARE(v.ViewInfo().m_nZoom, 2);
    QTest::keyClick(&v, Qt::Key_Plus, Qt::ControlModifier | Qt::KeypadModifier);
    QCOMPARE(v.ViewInfo().m_nZoom, 3);
    QTest::keyClick(&v, Qt::Key_Minus, Qt::ControlModifier | Qt::KeypadModifier);
    QCOMPARE(v.ViewInfo().m_nZoom, 2);
    QTest::keyClick(&v, Qt::Key_Equal, Qt::ControlModifier);
    QCOMPARE(v.ViewInfo().m_nZoom, 3);
    QTest::keyClick(&v, Qt::Key_Minus, Qt::ControlModifier);
    QCOMPARE(v.ViewInfo().m_nZoom, 2);
    QTest::keyClick(&v, Qt::Key_Down, Qt::ControlModifier | Qt::AltModifier);
    QCOMPARE(v.ViewInfo().m_nZoom, 1);
    QTest::keyClick(&v, Qt::Key_Up, Qt::ControlModifier | Qt::AltModifier);
    QTest::keyClick(&v, Qt::Key_0, Qt::ControlModifier | Qt::AltModifier);
    QCOMPARE(v.ViewInfo().m_nZoom, 1);
    const Rect s = v.ViewInfo().m_rcSource;
    QTest::keyClick(&v, Qt::Key_PageDown);
    QVERIFY(v.ViewInfo().m_rcSource.top > s.top);
    QCOMPARE(v.ViewInfo().m_rcSource.left, s.left);
    // SHIFT+Page Up scrolls right, not up.
    const Rect s2 = v.ViewInfo().m_rcSource;
    QTest::keyClick(&v, Qt::Key_PageUp, Qt::ShiftModifier);
    QVERIFY(v.ViewInfo().m_rcSource.left > s2.left);
    QCOMPARE(v.ViewInfo().m_rcSource.top, s2.top);
    QTest::keyClick(&v, Qt::Key_Left, Qt::ControlModifier);
    QCOMPARE(v.ViewInfo().m_rcSource.left, s2.left);
    QTest::keyClick(&v, Qt::Key_E, Qt::ControlModifier);
    QVERIFY(v.ViewInfo().IsCentered());
    // Line steps of the scroll bars: a tenth of the visible width in image
    // pixels (200 client pixels at code 4: 5), at least 1.
    v.show();
    QVERIFY(QTest::qWaitForWindowExposed(&v));
    v.SetZoom(4);
    v.resize(200 + v.width() - v.viewport()->width(), 300);
    QApplication::processEvents();
    QCOMPARE(v.viewport()->width(), 200);
    QCOMPARE(v.horizontalScrollBar()->singleStep(), 5);
    const int before = v.ViewInfo().m_rcSource.left;
    v.horizontalScrollBar()->triggerAction(QAbstractSlider::SliderSingleStepAdd);
    QCOMPARE(v.ViewInfo().m_rcSource.left, before + v.horizontalScrollBar()->singleStep());
    v.horizontalScrollBar()->triggerAction(QAbstractSlider::SliderPageStepSub);
    QCOMPARE(v.ViewInfo().m_rcSource.left, before + 5 - 50);
}

void QtImageView::blinkBuffersAndBadIndices() {
    Fixture fx(40, 30, 1);
    ImageView v(fx.doc, nullptr);
    v.SetScreenBits(8);
    v.resize(100, 100);
    v.OnUpdate(*fx.doc, 0);
    QVERIFY(v.on_message(WM_BLINK_BUFFER, 5, 0) != 0);
    QVERIFY(v.on_message(WM_BLINK_BUFFER, 7, 3) != 0);
    QCOMPARE(v.on_message(WM_BLINK_BUFFER, 3, 0), msg::LRESULT(0));
    QCOMPARE(v.BlinkCount(), std::size_t(1));
    const auto snapshot = v.Display().Bitmap()->store;
    fx.doc->m_pImage->SetLevel(0, 500.0, 1000.0);
    v.OnUpdate(*fx.doc, 0);
    QVERIFY(v.Display().Bitmap()->store != snapshot);
    QCOMPARE(v.on_message(WM_BLINK_BUFFER, 7, 0), msg::LRESULT(0));
    QCOMPARE(v.on_message(WM_BLINK_BUFFER, 4, 0), msg::LRESULT(0));
    QCOMPARE(v.BlinkCount(), std::size_t(0));
    // The shown snapshot outlives its buffer, and paints.
    QVERIFY(v.Display().Bitmap());
    QCOMPARE(v.Display().Bitmap()->store.size(), snapshot.size());
    QVERIFY(!v.grab().isNull());
    QVERIFY(v.on_message(WM_BLINK_BUFFER, 5, 0) != 0);
}

void QtImageView::levelChangeRedrawsBandByBand() {
    Fixture fx(64, 200, 1);
    ImageView v(fx.doc, nullptr);
    v.SetScreenBits(24);
    v.resize(300, 300);
    v.OnUpdate(*fx.doc, 0);
    const auto before = v.Display().Bitmap()->store;
    QCOMPARE(v.on_message(WM_LEVEL_PERCENT, 1, 50), msg::LRESULT(0));
    QCOMPARE(fx.doc->m_pImage->GetLevelMin(0), 500.0);
    QCOMPARE(fx.doc->m_bLevelsChanged, 1);
    QVERIFY(v.Bands().m_bPreViewActive);
    int steps = 0;
    while (v.Bands().m_bPreViewActive && steps < 1000) steps += int(v.on_message(WM_IDLE_REDRAW, 0, 0));
    // 64 columns: MulDiv(40, 2000, 64) = 1250 rows, limited to the 200.
    QCOMPARE(steps, 1);
    QCOMPARE(fx.doc->m_bLevelsChanged, 0);
    QVERIFY(v.Display().Bitmap()->store != before);
    // A preview region renders that region alone.
    const auto whole = v.Display().Bitmap()->store;
    fx.doc->m_pImage->SetLevel(0, 0.0, 100.0);
    const Rect region{5, 7, 20, 9};
    QCOMPARE(v.on_message(WM_UPDATE_PREVIEW, msg::WPARAM(&region), 0), msg::LRESULT(0));
    const auto& now = v.Display().Bitmap()->store;
    int changedOutside = 0, changedInside = 0;
    for (int yy = 0; yy < 200; ++yy)
        for (int xx = 0; xx < 64; ++xx) {
            const bool in = xx >= 5 && xx < 20 && yy >= 7 && yy < 9;
            const std::size_t i = (std::size_t(yy) * 64 + xx) * 3;
            if (now[i] != whole[i]) ++(in ? changedInside : changedOutside);
        }
    QCOMPARE(changedOutside, 0);
    QVERIFY(changedInside > 0);
    // Partly visible: the flag stays after the pass.
    Fixture big(64, 4000, 1);
    ImageView w(big.doc, nullptr);
    w.resize(300, 300);
    w.OnUpdate(*big.doc, 0);
    (void)w.on_message(WM_LEVEL_PERCENT, 0, 50);
    steps = 0;
    while (w.Bands().m_bPreViewActive && steps < 1000) steps += int(w.on_message(WM_IDLE_REDRAW, 0, 0));
    QVERIFY(steps >= 1);
    QCOMPARE(big.doc->m_bLevelsChanged, 1);
}

void QtImageView::drawingHelpers() {
    QImage canvas(20, 20, QImage::Format_RGB32);
    canvas.fill(Qt::white);
    QPainter p(&canvas);
    struct Row {
        int weight;
        bool bold;
        int want;
        bool replaced;
    };
    for (const Row r : {Row{600, true, 700, true}, Row{600, false, 600, false}, Row{700, false, 400, true},
                        Row{700, true, 700, false}}) {
        QFont f;
        f.setWeight(QFont::Weight(r.weight));
        p.setFont(f);
        {
            CFontSelector sel(p, r.bold);
            QCOMPARE(int(p.font().weight()), r.want);
            QCOMPARE(sel.Replaced(), r.replaced);
        }
        QCOMPARE(int(p.font().weight()), r.weight);
    }
    p.setPen(Qt::NoPen);
    {
        CPenSelector pen(p, 0x0000FF);  // red
        QCOMPARE(p.pen().color(), QColor(255, 0, 0));
        QCOMPARE(p.pen().width(), 1);
        pen.SetColor(0xFF0000);
        QCOMPARE(p.pen().color(), QColor(0, 0, 255));
    }
    QCOMPARE(p.pen().style(), Qt::NoPen);
    {
        CBrushSelector none(p, CBrushSelector::kNoFill);
        p.drawRect(2, 2, 10, 10);
        QCOMPARE(p.brush().style(), Qt::NoBrush);
    }
    p.end();
    QCOMPARE(canvas.pixel(5, 5), qRgb(255, 255, 255));
    QCOMPARE(GetHelpContextId(10905), 11);
    QCOMPARE(GetHelpContextId(57670), 30);
    QCOMPARE(GetHelpContextId(1), 0);
    QLineEdit small, large;
    QFont fs = small.font(), fl = large.font();
    fs.setPixelSize(11);
    fl.setPixelSize(23);
    small.setFont(fs);
    large.setFont(fl);
    CFixedFont a, b;
    QCOMPARE(a.SetFont(&small), 1);
    QCOMPARE(b.SetFont(&large), 1);
    QCOMPARE(small.font().pixelSize(), 11);
    QCOMPARE(large.font().pixelSize(), 23);
    QVERIFY(small.font().fixedPitch());
    QCOMPARE(small.font().family(), QString::fromUtf8(kFixedFontFace));
    QCOMPARE(a.SetFont(nullptr), 0);
}

int main(int argc, char** argv) { return lumivex::test::RunQtTests<QtImageView>(argc, argv, "view-run"); }

#include "test_image_view.moc"
