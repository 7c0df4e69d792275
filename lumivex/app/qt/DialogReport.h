#pragma once
// A record of every dialog the program shows, for the checks that drive the
// real program on a virtual display: the X server tells where a window is,
// but not whether its captions fit their controls, nor what a message box
// says (its text and its message-box type), which only the toolkit knows.
#include <QApplication>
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

// Appends a line to the file at path each time the toolkit makes another of
// the program's windows its active one ({"active": its title}, or "" for
// none): the X server tells where the keyboard was sent, not whether the
// toolkit has taken that window as active yet (and given its focus back to
// the control that had it), which input sent before then may miss.
void RecordActiveWindows(const QString& path, QApplication* application);

}  // namespace lumivex
