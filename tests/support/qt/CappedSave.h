// A dialog's save of a parameter file driven as a person does, at a moment
// when no file can be written: files are capped at 16 bytes (as a full disk
// would leave no room), from the start of the press or from the moment the
// name is chosen in the file dialog the press opens. The box that follows is
// read, its picture kept, and its OK pressed; a dialog the press opens
// before it (a chooser) is answered as the test says.
#pragma once

#include "qorcst/Services.h"
#include "qorcst/qt/QorMessageBox.h"

#include <QApplication>
#include <QFileDialog>
#include <QImage>
#include <QLabel>
#include <QMessageBox>
#include <QPushButton>
#include <QTest>
#include <QTimer>

#include <csignal>
#include <cstdlib>
#include <functional>
#include <optional>
#include <sys/resource.h>

namespace lumivex::test {

struct SaveBox {
    int boxes = 0;            // boxes shown
    QString text;             // the last one's text, as its label shows it
    bool textFits = false;    // every row of it drawn inside the label
    bool fileDialog = false;  // the file dialog came and took the name
};

// Calls `answer` with the first modal dialog of type `Dialog` the toolkit
// shows while the object lives, once.
template <class Dialog>
class AnswerWhenShown {
public:
    explicit AnswerWhenShown(std::function<void(Dialog&)> answer) {
        timer_.setInterval(10);
        QObject::connect(&timer_, &QTimer::timeout, [this, answer = std::move(answer)] {
            auto* dialog = qobject_cast<Dialog*>(QApplication::activeModalWidget());
            if (!dialog || !dialog->isVisible()) return;
            timer_.stop();
            answer(*dialog);
        });
        timer_.start();
    }
    AnswerWhenShown(const AnswerWhenShown&) = delete;
    AnswerWhenShown& operator=(const AnswerWhenShown&) = delete;

private:
    QTimer timer_;
};

// `press` saves through the dialog; `shot` names the box's picture in
// LUMIVEX_SHOT_DIR (kept when that is set); `folder` and `name`, when
// given, are chosen in the file dialog the press opens.
inline SaveBox SaveIntoCappedFile(const std::function<void()>& press, const QString& shot, const QString& folder = {},
                                  const QString& name = {}) {
    SaveBox out;
    rlimit saved{};
    (void)::getrlimit(RLIMIT_FSIZE, &saved);
    const auto previous = std::signal(SIGXFSZ, SIG_IGN);
    const auto cap = [&](bool on) {
        const rlimit capped{16, saved.rlim_max};
        (void)::setrlimit(RLIMIT_FSIZE, on ? &capped : &saved);
    };
    lumivex::InstallMessageService();
    QTimer boxes;
    boxes.setInterval(10);
    QObject::connect(&boxes, &QTimer::timeout, [&] {
        // The toolkit's file dialog asks before it names a file that is
        // there: yes, the save is to go over it.
        if (auto* ask = qobject_cast<QMessageBox*>(QApplication::activeModalWidget()); ask && ask->isVisible()) {
            if (QAbstractButton* yes = ask->button(QMessageBox::Yes)) QTest::mouseClick(yes, Qt::LeftButton);
            return;
        }
        auto* box = qobject_cast<lumivex::CQorMessageBox*>(QApplication::activeModalWidget());
        if (!box || !box->isVisible() || box->property("seen").toBool()) return;
        box->setProperty("seen", true);
        cap(false);
        ++out.boxes;
        auto* label = qobject_cast<QLabel*>(box->GetDlgItem(lumivex::CQorMessageBox::kTextId));
        if (label) {
            out.text = label->text();
            QString rows = out.text;
            if (rows.endsWith('\n')) rows.chop(1);
            const QRect drawn =
                label->fontMetrics().boundingRect(QRect(0, 0, 100000, 100000), int(label->alignment()), rows);
            out.textFits = drawn.width() <= label->contentsRect().width() &&
                           drawn.height() <= label->contentsRect().height() &&
                           box->Button(1)->geometry().top() >= label->geometry().bottom();
        }
        const QImage picture = box->grab().toImage();
        if (const char* keep = std::getenv("LUMIVEX_SHOT_DIR")) (void)picture.save(QString(keep) + "/" + shot + ".png");
        QTest::mouseClick(box->Button(1), Qt::LeftButton);
    });
    boxes.start();
    std::optional<AnswerWhenShown<QFileDialog>> files;
    if (name.isEmpty())
        cap(true);
    else
        files.emplace([&](QFileDialog& dialog) {
            dialog.setDirectory(folder);
            dialog.selectFile(name);
            out.fileDialog = true;
            cap(true);
            (void)QMetaObject::invokeMethod(&dialog, "accept", Qt::DirectConnection);
        });
    press();
    cap(false);
    std::signal(SIGXFSZ, previous);
    lumivex::SetMessageHandler({});
    return out;
}

}  // namespace lumivex::test

// The box of SaveIntoCappedFile where the system refused the write for want
// of room: one box, naming `path` (whatever rows its label broke it into),
// the system's reason and then `line` (the program's line for that write),
// every row drawn inside the label. Used in the test function itself, as
// the toolkit's checks are.
#define LUMIVEX_VERIFY_REFUSED_WRITE_BOX_SAYING(box, path, line)                                                   \
    do {                                                                                                           \
        QCOMPARE((box).boxes, 1);                                                                                  \
        QString joined_ = (box).text;                                                                              \
        joined_.remove('\n');                                                                                      \
        QVERIFY2(joined_.contains(path), qPrintable((box).text));                                                  \
        QVERIFY2((box).text.contains(QString::fromUtf8("(ファイルが大きすぎます)\n\n") + QString::fromUtf8(line)), \
                 qPrintable((box).text));                                                                          \
        QVERIFY((box).textFits);                                                                                   \
    } while (false)

// The same for an image or parameter file, whose line is the file front's.
#define LUMIVEX_VERIFY_REFUSED_WRITE_BOX(box, path) \
    LUMIVEX_VERIFY_REFUSED_WRITE_BOX_SAYING(box, path, "ファイルの書き込みに失敗しました。")
