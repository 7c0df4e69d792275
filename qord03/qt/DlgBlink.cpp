/*
 * Builds the blink comparison dialog and connects its controls to BlinkModel, which holds the
 * state, and to BlinkImageHost, which makes the pictures. OnInitDialog collects the open documents
 * in documents_, and the id of an entry is its index there, so that list must keep its order while
 * the model holds entries. User actions change the model, and FillList and UpdateStatus then bring
 * the controls in line with it. While blinking, a timer drives OnBlink; OnDestroy ends the
 * blinking and has the image restored.
 */
#include "qord03/qt/DlgBlink.h"

#include "qorcst/MessageBoxModel.h"
#include "qorcst/Services.h"
#include "qorcst/qt/QorControls.h"
#include "qordcm/LumivexDocInterface.h"
#include "qordcm/PrcMatching.h"
#include "qordcm/QorDoc.h"
#include "qorimg/ZylImage.h"
#include "qorthm/ListTarget.h"
#include "qorthm_dialogs/qt/TargetControls.h"

#include <QApplication>
#include <QButtonGroup>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QIntValidator>
#include <QLabel>
#include <QTimer>
#include <QVBoxLayout>

#include <algorithm>

namespace {

QString Q(const std::string& utf8) { return QString::fromStdString(utf8); }
QString Q(const char* utf8) { return QString::fromUtf8(utf8); }

// Stores the control number both as a property and as the object name, so the widget can be found
// either way. Returning the widget in its own type lets creation and numbering share one
// expression.
template <class W>
W* WithId(W* widget, int id) {
    widget->setProperty(lumivex::kControlIdProperty, id);
    widget->setObjectName(QString::number(id));
    return widget;
}

lumivex::CQorButton* Button(const char* text, int id, QWidget* parent) {
    auto* b = WithId(new lumivex::CQorButton(Q(text), parent), id);
    b->SetColours(0xC4C4C4, 0x6B6B6B, 0xC4C4C4, 0xC4C4C4, 1);
    return b;
}

// Qt keeps override cursors on a stack, so each one set needs one restore. The destructor does
// this on every way out of the scope, early returns included.
class WaitCursor {
public:
    WaitCursor() { QApplication::setOverrideCursor(Qt::WaitCursor); }
    ~WaitCursor() { QApplication::restoreOverrideCursor(); }
};

}  // namespace

CDlgBlink::CDlgBlink(const std::shared_ptr<CVmManager>& manager, QWidget* parent)
    : CQorImageDialog(kTemplate, parent), manager_(manager) {
    setWindowTitle(Q("ブリンクコンパレータ"));
    auto* layout = new QVBoxLayout(this);
    count_ = WithId(new lumivex::CQorStatic(Q("[0枚]"), this), kCount);
    layout->addWidget(count_);
    list_ = WithId(new lumivex::CQorListBox(this), kList);
    list_->setMinimumSize(320, 120);
    layout->addWidget(list_);
    // Stays hidden; it carries the removed documents over to CDlgAddList in OnBtnAddImg.
    removed_ = WithId(new CListTarget(manager_, this), kRemoved);
    removed_->hide();
    auto* listButtons = new QHBoxLayout;
    delete_ = Button("リストから削除(&D)", kDelete, this);
    add_ = Button("リストに追加(&A)...", kAdd, this);
    listButtons->addWidget(delete_);
    listButtons->addWidget(add_);
    layout->addLayout(listButtons);

    auto* alignBox = WithId(new QGroupBox(this), 1579);
    auto* alignGrid = new QGridLayout(alignBox);
    align_ = WithId(new lumivex::CQorCheckBox(Q("位置合わせ(&P)："), alignBox), kAlign);
    alignGrid->addWidget(align_, 0, 0, 1, 2);
    const char* names[3] = {"指定した基準点", "画像の重心", "画像マッチング"};
    const int ids[3] = {kByPoints, kByCentroid, kByMatching};
    auto* group = new QButtonGroup(this);
    for (int i = 0; i < 3; ++i) {
        methods_[i] = WithId(new lumivex::CQorRadioButton(Q(names[i]), alignBox), ids[i]);
        // The button ids 0 to 2 are the model's method numbers, in the order points, centroid,
        // matching.
        group->addButton(methods_[i], i);
        alignGrid->addWidget(methods_[i], i + 1, 0);
    }
    matching_ = Button("画像マッチング設定(&G)...", kMatchingSettings, alignBox);
    alignGrid->addWidget(matching_, 3, 1);
    layout->addWidget(alignBox);

    auto* blinkBox = WithId(new QGroupBox(Q("ブリンク："), this), 1580);
    auto* blinkRow = new QHBoxLayout(blinkBox);
    auto* timeLabel = WithId(new lumivex::CQorStatic(Q("切り替え時間(&T)："), blinkBox), 1472);
    time_ = WithId(new lumivex::CQorEdit(blinkBox), kTimeEdit);
    // Keeps letters out, but an empty field is still possible as unfinished input, so
    // DoDataExchange has to cope with text that is no number.
    time_->setValidator(new QIntValidator(0, 99999, time_));
    timeLabel->setBuddy(time_);
    auto* spin = WithId(new lumivex::CQorSpinButton(blinkBox), 1474);
    // Serves as a pair of arrows: it rests at 1, and a step to 0 or 2 means down or up. The
    // handler below puts it back to 1, so there is always room for a step either way.
    spin->setRange(0, 2);
    spin->setValue(1);
    spin->setFixedWidth(20);
    spin_ = spin;
    blinkRow->addWidget(timeLabel);
    blinkRow->addWidget(time_);
    blinkRow->addWidget(spin);
    blinkRow->addWidget(WithId(new lumivex::CQorStatic(Q("ミリ秒"), blinkBox), 1473));
    start_ = Button(model_.StartText().c_str(), kStart, blinkBox);
    blinkRow->addWidget(start_);
    layout->addWidget(blinkBox);

    auto* endRow = new QHBoxLayout;
    endRow->addStretch();
    auto* close = Button("閉じる(&C)", 1, this);
    endRow->addWidget(close);
    auto* help = Button("ヘルプ(&H)", 57670, this);
    help->setEnabled(false);
    endRow->addWidget(help);
    layout->addLayout(endRow);

    timer_ = new QTimer(this);
    connect(timer_, &QTimer::timeout, this, [this] { OnBlink(); });
    connect(start_, &QPushButton::clicked, this, [this] { OnBtnStart(); });
    connect(delete_, &QPushButton::clicked, this, [this] { OnBtnDelImg(); });
    connect(add_, &QPushButton::clicked, this, [this] { OnBtnAddImg(); });
    // setChecked does not emit clicked, so filling these controls from the model does not call
    // back into it.
    connect(align_, &QCheckBox::clicked, this, [this] { OnBcpChkPos(); });
    for (auto* m : methods_) connect(m, &QRadioButton::clicked, this, [this] { OnBcpChkPos(); });
    connect(matching_, &QPushButton::clicked, this, [] {
        CPrcMatching matching;  // saves its settings when it goes
        (void)matching.Dialog();
    });
    connect(list_, &QListWidget::currentRowChanged, this, [this](int row) {
        // currentRowChanged also fires when code refills the list or moves the row. filling_ keeps
        // those changes from reaching the model as a choice of the user.
        if (filling_) return;
        model_.Select(row);
        UpdateStatus();
    });
    connect(time_, &QLineEdit::textEdited, this, [this] { (void)DoDataExchange(true); });
    connect(spin, &QSpinBox::valueChanged, this, [this, spin](int v) {
        if (v == 1) return;
        (void)DoDataExchange(true);
        // The typed time was taken over just above, so the step starts from it: 450 goes up to
        // 550, as far as the limits allow.
        model_.SpinSwitchTime(v > 1);
        const QSignalBlocker block(spin);
        spin->setValue(1);
        (void)DoDataExchange(false);
    });
    connect(close, &QPushButton::clicked, this, [this] { EndDialog(1); });
}

CDlgBlink::~CDlgBlink() {
    if (timer_) timer_->stop();
}

lumivex::graph::BlinkImageHost& CDlgBlink::Host() {
    // Made on first use and then kept, with the images as they are at that moment, so it must not
    // be called before OnInitDialog has filled documents_ and prepared the undo buffer. The hooks
    // capture this; the dialog owns the host that holds them.
    if (!host_) {
        int own = -1;
        for (std::size_t i = 0; i < documents_.size(); ++i)
            if (documents_[i] == GetDoc()) own = int(i);
        lumivex::graph::BlinkImageHost::Hooks hooks;
        hooks.image = [this](int id) -> lumivex::graph::BlinkImageHost::ImagePtr {
            // An id out of range or without a document gives null, and PrepareFrame then shows the
            // current picture.
            if (id < 0 || std::size_t(id) >= documents_.size() || !documents_[std::size_t(id)]) return nullptr;
            return documents_[std::size_t(id)]->GetImage();
        };
        hooks.send = [this](int w, int l) {
            (void)SendMessageToView(lumivex::graph::kBlinkBufferMessage, lumivex::msg::WPARAM(w),
                                    lumivex::msg::LPARAM(l));
        };
        hooks.redraw = [this] {
            if (GetDoc()) GetDoc()->UpdateAllViews(0);
        };
        hooks.inform = [](const std::string& text) { (void)lumivex::ShowMessage(text, lumivex::MB_ICONINFORMATION); };
        host_ = std::make_unique<lumivex::graph::BlinkImageHost>(GetImage(), GetUndoImage(), own, std::move(hooks));
    }
    return *host_;
}

bool CDlgBlink::OnInitDialog() {
    const bool focus = CQorImageDialog::OnInitDialog();
    std::vector<CLumivexDocInterface*> open;
    if (IQorDocFactory* factory = CQorDoc::GetDocumentFactory()) open = factory->GetDocuments();
    // The header dates' order, as the target lists sort.
    CListTargetModel sorter(manager_);
    sorter.CollectImage(open);
    documents_.clear();
    std::vector<lumivex::graph::BlinkEntry> entries;
    int own = -1;
    for (int i = 0; i < sorter.GetCount(); ++i) {
        CLumivexDocInterface* d = sorter.GetDocument(i);
        // Skipped before an index is given out, so the ids have no gaps and match documents_.
        if (!d) continue;
        if (d == GetDoc()) own = int(documents_.size());
        // The position stands in for the date, so the model's sort by date keeps the sorter's
        // order, even after an entry has been removed and added back.
        entries.push_back({int(documents_.size()), double(documents_.size()), sorter.GetText(i)});
        documents_.push_back(d);
    }
    // If the dialog's own document is not among the entries, own is still -1 and no row is
    // selected.
    model_.Init(std::move(entries), own);
    (void)PrepareUndoBuf(0);
    FillList();
    (void)DoDataExchange(false);
    UpdateStatus();
    return focus;
}

void CDlgBlink::UpdateRegistry(int bSave, const char* /*section*/) {
    if (bSave)
        model_.WriteSettings();
    else
        model_.ReadSettings();
    // The section name passed in is ignored; the base class gets the same section that the model
    // uses.
    CQorImageDialog::UpdateRegistry(bSave, "Dialog\\Blink");
}

bool CDlgBlink::DoDataExchange(bool save) {
    if (save) {
        bool ok = false;
        // Text that is no number becomes 0. The range is not checked here but in Start, so
        // half-typed numbers bring up no message.
        const int ms = time_->text().trimmed().toInt(&ok);
        model_.SetSwitchTime(ok ? ms : 0);
        int method = 0;
        for (int i = 0; i < 3; ++i)
            if (methods_[i]->isChecked()) method = i;
        // SetAlignment marks the kept frames stale, so it is called here for a real change alone.
        // Editing just the time therefore does not force the frames to be prepared again.
        if (align_->isChecked() != model_.Alignment() || method != model_.Method())
            model_.SetAlignment(align_->isChecked(), method);
        return true;
    }
    time_->setText(QString::number(model_.SwitchTime()));
    align_->setChecked(model_.Alignment());
    methods_[model_.Method()]->setChecked(true);
    return true;
}

void CDlgBlink::FillList() {
    filling_ = true;
    list_->clear();
    for (const auto& e : model_.Entries()) list_->addItem(Q(e.text));
    list_->setCurrentRow(model_.Selection());
    filling_ = false;
}

void CDlgBlink::UpdateStatus() {
    const auto e = model_.EnableStates();
    // Read before anything is disabled, because Qt moves the focus away from a widget that gets
    // disabled. When the delete or add button has just been switched off this way, the list takes
    // the focus at the end.
    QWidget* focused = focusWidget();
    delete_->setEnabled(e.others && e.del);
    add_->setEnabled(e.others && e.add);
    for (auto* m : methods_) m->setEnabled(e.others && e.methods);
    matching_->setEnabled(e.others && e.matching);
    start_->setEnabled(e.start);
    start_->setText(Q(model_.StartText()));
    list_->setEnabled(e.others);
    align_->setEnabled(e.others);
    time_->setEnabled(e.others);
    spin_->setEnabled(e.others);
    count_->setText(Q(model_.CountText()));
    if ((focused == delete_ && !delete_->isEnabled()) || (focused == add_ && !add_->isEnabled())) list_->setFocus();
}

void CDlgBlink::OnBtnStart() {
    if (model_.Blinking()) {
        // The timer stops first, so no tick can show a frame once the model has restored the
        // image.
        timer_->stop();
        const WaitCursor wait;
        model_.Stop(Host());
        filling_ = true;
        list_->setCurrentRow(model_.Selection());
        filling_ = false;
        UpdateStatus();
        return;
    }
    (void)DoDataExchange(true);
    bool started = false;
    {
        // The block ends the wait cursor before the buttons are refreshed and the blinking begins.
        const WaitCursor wait;
        started = model_.Start(Host());
    }
    UpdateStatus();
    if (!started) return;
    // Shows the first frame at once, since the timer fires for the first time only after a full
    // interval.
    OnBlink();
    timer_->start(model_.SwitchTime());
}

void CDlgBlink::OnBlink() {
    const int n = model_.Tick(Host());
    if (n < 0) {
        timer_->stop();
        return;
    }
    filling_ = true;
    list_->setCurrentRow(n);
    filling_ = false;
}

void CDlgBlink::OnBtnDelImg() {
    // FillList clears the list and fills it again; holding back the painting avoids flicker.
    list_->setUpdatesEnabled(false);
    if (model_.Delete()) FillList();
    list_->setUpdatesEnabled(true);
    UpdateStatus();
}

void CDlgBlink::OnBtnAddImg() {
    // The removed images as the add dialog offers them, in the same order.
    CListTargetModel& offered = removed_->Model();
    while (offered.GetCount() > 0) {
        offered.SetCurSel(0);
        offered.DeleteFileW();
    }
    for (const auto& e : model_.Removed()) removed_->AddImage(documents_[std::size_t(e.id)]);
    removed_->Refresh();
    CDlgAddList chooser(manager_, removed_);
    if (chooser.exec() != QDialog::Accepted) return;
    const int index = chooser.GetCurSel();
    list_->setUpdatesEnabled(false);
    // The index counts within Removed(), the order in which the chooser was filled. Add refuses an
    // index out of range, and the list then stays as it is.
    if (model_.Add(index)) FillList();
    list_->setUpdatesEnabled(true);
    UpdateStatus();
}

void CDlgBlink::OnBcpChkPos() {
    (void)DoDataExchange(true);
    // DoDataExchange passes on a changed choice only; this call marks the frames stale at every
    // click.
    model_.SetAlignment(align_->isChecked(), model_.Method());
    UpdateStatus();
}

void CDlgBlink::OnDestroy() {
    // The flag lets this part run once, even if OnDestroy is called again. The timer stops before
    // Close, which tells the views to drop the frames that a late tick would ask for.
    if (!ended_) {
        ended_ = true;
        timer_->stop();
        const WaitCursor wait;
        model_.Close(Host());
        // The views showed a kept picture last: they draw the image again.
        Host().Redraw();
    }
    CQorImageDialog::OnDestroy();
}
