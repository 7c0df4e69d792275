// The edit, spin and slider rows and the channel radios the star and noise
// dialogs share; their owners keep the values and the rules.
#pragma once

#include "qorcst/qt/QorControls.h"
#include "qordcm/qt/DdxLineEdit.h"
#include "qordcm/qt/DlgHelperSettings.h"

#include <QButtonGroup>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QSignalBlocker>
#include <QSlider>

namespace lumivex::dlg::rows {

constexpr int kEditChars = 7;

inline QString Q(const char* utf8) { return QString::fromUtf8(utf8); }

// Tags a widget with its identifier as property and object name, then hands the same pointer back
// for use in an assignment.
template <class W>
W* Named(W* widget, int id) {
    widget->setProperty(lumivex::kControlIdProperty, id);
    widget->setObjectName(QString::number(id));
    return widget;
}

// Holds plain pointers and owns nothing; AddRow creates the widgets with its owner argument as
// their parent.
struct Row {
    QLineEdit* edit = nullptr;
    lumivex::CDeltaSpin* spin = nullptr;
    QSlider* slider = nullptr;
};

// Label, edit and spin, an optional unit, and the slider below them.
inline Row AddRow(QWidget* owner, QGridLayout* grid, int r, const char* label, const char* unit, int editId, int spinId,
                  int sliderId, int lo, int hi) {
    Row row;
    auto* caption = new lumivex::CQorStatic(Q(label), owner);
    row.edit = Named(new lumivex::CQorEdit(owner), editId);
    row.edit->setMaxLength(kEditChars);
    // Lets a mnemonic in the caption move the focus to the edit.
    caption->setBuddy(row.edit);
    row.spin = Named(new lumivex::CDeltaSpin(owner), spinId);
    row.slider = Named(new lumivex::CQorSlider(Qt::Horizontal, owner), sliderId);
    row.slider->setRange(lo, hi);
    row.slider->setMinimumWidth(220);
    grid->addWidget(caption, r, 0);
    grid->addWidget(row.edit, r, 1);
    grid->addWidget(row.spin, r, 2);
    if (unit && *unit) grid->addWidget(new lumivex::CQorStatic(Q(unit), owner), r, 3);
    // Each call uses two grid rows: with r at 2 the slider lands in row 3, so the next call needs
    // r at 4.
    grid->addWidget(row.slider, r + 1, 0, 1, 4);
    return row;
}

// negatives goes unchanged to the conversion; pass ShowReal the same value for the same field, so
// that both read its text by one rule.
inline double ReadReal(QLineEdit* e, int negatives = 0) {
    double v = 0.0;
    lumivex::DDX_Double(true, e, v, negatives, kEditChars);
    return v;
}

inline int ReadInt(QLineEdit* e) {
    int v = 0;
    lumivex::DDX_Int(true, e, v, 0, kEditChars);
    return v;
}

// Leaves a text that already reads as the value, so typing is not undone.
inline void ShowReal(QLineEdit* e, double v, int negatives = 0) {
    // An empty field is written even when the value is 0.
    if (!e->text().isEmpty() && ReadReal(e, negatives) == v) return;
    const QSignalBlocker block(e);
    if (v == 0.0)
        e->setText(QStringLiteral("0"));
    else
        lumivex::DDX_Double(false, e, v, negatives, kEditChars);
}

inline void ShowInt(QLineEdit* e, int v) {
    if (!e->text().isEmpty() && ReadInt(e) == v) return;
    // Holds back the edit's signals, textChanged included, so showing a value does not look like a
    // change by the user.
    const QSignalBlocker block(e);
    lumivex::DDX_Int(false, e, v, 0, kEditChars);
}

// Moves the knob silently, so valueChanged does not feed back into the owner; QSlider limits pos
// to its range.
inline void Place(QSlider* s, int pos) {
    const QSignalBlocker block(s);
    s->setValue(pos);
}

struct ChannelRadios {
    QGroupBox* box = nullptr;
    QButtonGroup* group = nullptr;
};

inline ChannelRadios AddChannelRadios(QWidget* owner, int groupId, int firstRadioId) {
    ChannelRadios c;
    c.box = Named(new lumivex::CQorGroupBox(Q("チャンネル(&C)："), owner), groupId);
    auto* row = new QHBoxLayout(c.box);
    c.group = new QButtonGroup(owner);
    const char* names[] = {"RGB", "R", "G", "B"};
    for (int i = 0; i < 4; ++i) {
        // Identifiers run on from firstRadioId: 1000 gives 1000 for RGB up to 1003 for B, while
        // the group knows the buttons as 0 to 3.
        auto* b = Named(new lumivex::CQorRadioButton(Q(names[i]), c.box), firstRadioId + i);
        b->setMinimumWidth(b->sizeHint().width());
        c.group->addButton(b, i);
        row->addWidget(b);
    }
    return c;
}

// A channel outside 0 to 3, such as -1 or 4, selects RGB. Only the group's signals are blocked; a
// slot connected to a button itself still runs.
inline void ShowChannel(const ChannelRadios& c, int channel) {
    if (QAbstractButton* b = c.group->button(channel < 0 || channel > 3 ? 0 : channel)) {
        const QSignalBlocker block(c.group);
        b->setChecked(true);
    }
}

}  // namespace lumivex::dlg::rows
