#pragma once
// A record of every dialog the program shows, for the checks that drive the
// real program on a virtual display: the X server tells where a window is,
// but not whether its captions fit their controls, nor what a message box
// says (its text and its message-box type), which only the toolkit knows.
#include <QObject>
#include <QString>

namespace lumivex {

class CDialogReport : public QObject {
public:
    // Appends one line per shown dialog to the file at path.
    CDialogReport(const QString& path, QObject* parent);

    bool eventFilter(QObject* watched, QEvent* e) override;

private:
    void Report(QWidget* dialog);

    QString path_;
};

}  // namespace lumivex
