// The eyedropper menu messages and the window under the pointer, on the X
// server the program is started on: with the pointer over a window of
// another client, message 1145 answers 0 and shows nothing; over the view it
// shows the level dialog's menu and answers 1. The other client is this
// program again, started with --other: a plain window at the screen's
// top-left corner. Exit status 0 when both hold.
#include "ViewTestDoc.h"
#include "lumivex/qt/ImageView.h"

#include <QApplication>
#include <QCursor>
#include <QMenu>
#include <QProcess>
#include <QTest>

#include <cstdio>

using namespace lumivex;

namespace {

int Other(QApplication& app) {
    QWidget w;
    w.setWindowFlags(Qt::FramelessWindowHint);
    w.setGeometry(0, 0, 400, 300);
    w.show();
    if (!QTest::qWaitForWindowExposed(&w)) return 1;
    std::printf("ready\n");
    std::fflush(stdout);
    return app.exec();
}

}  // namespace

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    if (argc > 1 && std::string(argv[1]) == "--other") return Other(app);

    QProcess other;
    other.start(QString::fromLocal8Bit(argv[0]), {"--other"});
    if (!other.waitForReadyRead(30000) || !other.readAll().contains("ready")) {
        std::fprintf(stderr, "the other client did not show its window\n");
        return 1;
    }

    viewtest::Fixture fx(40, 30, 1);
    fx.frame.cursorMode = 15;
    ImageView view(fx.doc, nullptr);
    view.SetScreenBits(24);
    view.setGeometry(600, 400, 200, 150);
    view.show();
    view.OnUpdate(*fx.doc, 0);
    if (!QTest::qWaitForWindowExposed(&view)) return 1;
    Rect r;
    (void)view.ViewInfo().ImageToClient({10, 10}, r);
    const msg::LPARAM at = PackPoint({r.left, r.top});
    int failures = 0;

    QCursor::setPos(200, 150);
    QTest::qWait(300);
    const msg::LRESULT overOther = view.on_message(WM_SPUIT_MENU_LEVEL, 0, at);
    if (overOther != 0 || view.findChild<QMenu*>()) {
        std::fprintf(stderr, "over another client's window 1145 answered %ld\n", long(overOther));
        ++failures;
    }

    QCursor::setPos(view.viewport()->mapToGlobal(QPoint(r.left, r.top)));
    QTest::qWait(300);
    const msg::LRESULT overView = view.on_message(WM_SPUIT_MENU_LEVEL, 0, at);
    if (overView != 1 || !view.findChild<QMenu*>()) {
        std::fprintf(stderr, "over the view 1145 answered %ld\n", long(overView));
        ++failures;
    }
    if (fx.doc->m_nSpuitKind != 1 || fx.doc->m_ptSpuit != CPoint{10, 10}) {
        std::fprintf(stderr, "the pick is not the point under the pointer\n");
        ++failures;
    }
    if (QMenu* m = view.findChild<QMenu*>()) m->close();

    other.kill();
    other.waitForFinished(10000);
    if (failures == 0) std::printf("ok\n");
    return failures == 0 ? 0 : 1;
}
