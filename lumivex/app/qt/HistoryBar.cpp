/*
 * Lists the processing steps of a document's flow and lets the user run, edit or undo them.
 * Refresh compares a Signature of the document with the one last shown and rebuilds through
 * ShowHistory on a difference; ShowHistory ends in OnStepSelChange, which sets the buttons and the
 * parameter table for the selected row. The button handlers lock the weak doc_, ask through
 * message_ where a question is due, change the document and call ShowHistory again, so that the
 * list follows the flow.
 */
#include "HistoryBar.h"

#include "lumivex/HistoryPanelModel.h"
#include "lumivex/LumivexDoc.h"

#include "qorcim/ImageHistoryNode.h"
#include "qorcim/ImageParameters.h"
#include "qorcim/ImageProcFlow.h"
#include "qorcim/ImageProcessingContext.h"
#include "qorcim/ZylImageProcHistory.h"
#include "qorcst/MessageBoxModel.h"
#include "qorimg/ImageProcExecuteContext.h"
#include "qorimg/ImageProcRegistry.h"

#include <QApplication>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QListWidget>
#include <QPainter>
#include <QPushButton>
#include <QStyledItemDelegate>
#include <QTreeWidget>
#include <QVBoxLayout>

#include <exception>

namespace lumivex {

namespace {

// Carries a row's reproducible flag on its list item, where the delegate reads it while painting.
constexpr int kReproducibleRole = Qt::UserRole + 1;

// The colour value keeps red in its lowest byte: 0x102030 gives red 0x30, green 0x20 and blue
// 0x10.
QColor Of(Colour c) { return QColor(int(c & 0xFF), int((c >> 8) & 0xFF), int((c >> 16) & 0xFF)); }

// Rows that cannot be reproduced keep their own colours when selected.
class StepDelegate : public QStyledItemDelegate {
public:
    using QStyledItemDelegate::QStyledItemDelegate;
    // Only a selected row that is not reproducible is drawn by hand, because the style sheet's
    // selection colours would replace its own. Entries 2 and 3 of the table are its selected
    // background and text; entries 0 and 1, set in ShowHistory, serve the unselected row.
    void paint(QPainter* p, const QStyleOptionViewItem& option, const QModelIndex& index) const override {
        if (index.data(kReproducibleRole).toBool() || !(option.state & QStyle::State_Selected)) {
            QStyledItemDelegate::paint(p, option, index);
            return;
        }
        p->fillRect(option.rect, Of(kUnreproducibleRowColours[2]));
        p->setPen(Of(kUnreproducibleRowColours[3]));
        p->drawText(option.rect.adjusted(2, 0, 0, 0), Qt::AlignVCenter | Qt::AlignLeft, index.data().toString());
    }
};

}  // namespace

CBarHistory::CBarHistory(RunCommand run, Message message, QWidget* parent)
    : QWidget(parent), run_(std::move(run)), message_(std::move(message)) {
    setObjectName("BarHistory");
    setWindowTitle(QString::fromUtf8("ヒストリー"));
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(6, 5, 6, 3);
    column->addWidget(new QLabel(QString::fromUtf8("処理リスト："), this));
    steps_ = new QListWidget(this);
    steps_->setObjectName("HistorySteps");
    // A view does not take ownership of its delegate, so the parent passed here is what deletes
    // it.
    steps_->setItemDelegate(new StepDelegate(steps_));
    steps_->setStyleSheet(
        "QListWidget { background: #282828; color: #C4C4C4; }"
        "QListWidget::item:selected { background: #0078D7; color: #C4C4C4; }");
    column->addWidget(steps_, 3);
    notes_ = new QLabel(this);
    notes_->setObjectName("HistoryNotes");
    notes_->setWordWrap(true);
    notes_->setTextFormat(Qt::PlainText);
    notes_->setTextInteractionFlags(Qt::TextSelectableByMouse);
    notes_->setStyleSheet("QLabel { color: #E8B060; }");
    notes_->hide();
    column->addWidget(notes_);
    edit_ = new QPushButton(QString::fromUtf8("編集..."), this);
    column->addWidget(edit_);
    auto* undoRow = new QHBoxLayout;
    undo_ = new QPushButton(QString::fromUtf8("元に戻す"), this);
    undoAll_ = new QPushButton(QString::fromUtf8("全て元に戻す"), this);
    undoRow->addWidget(undo_);
    undoRow->addWidget(undoAll_);
    column->addLayout(undoRow);
    auto* runBox = new QGroupBox(QString::fromUtf8("実行："), this);
    auto* runRow = new QHBoxLayout(runBox);
    toStep_ = new QPushButton(QString::fromUtf8("指定行まで"), runBox);
    toEnd_ = new QPushButton(QString::fromUtf8("最後まで"), runBox);
    runRow->addWidget(toStep_);
    runRow->addWidget(toEnd_);
    column->addWidget(runBox);
    params_ = new QTreeWidget(this);
    params_->setObjectName("HistoryParameters");
    params_->setRootIsDecorated(false);
    params_->setHeaderLabels({QString::fromUtf8("パラメータ"), QString::fromUtf8("設定値")});
    column->addWidget(params_, 2);

    connect(toEnd_, &QPushButton::clicked, this, [this] { OnRunToEnd(); });
    connect(toStep_, &QPushButton::clicked, this, [this] { OnRunToStep(); });
    connect(edit_, &QPushButton::clicked, this, [this] { OnEditStep(); });
    connect(undo_, &QPushButton::clicked, this, [this] { OnUndoStep(); });
    connect(undoAll_, &QPushButton::clicked, this, [this] { OnUndoAll(); });
    connect(steps_, &QListWidget::currentRowChanged, this, [this] { OnStepSelChange(); });
    // The first click has already made the row current, so both handlers find it through
    // Selected().
    connect(steps_, &QListWidget::itemDoubleClicked, this, [this] {
        if (QApplication::keyboardModifiers() & Qt::AltModifier)
            OnEditStep();
        else
            OnRunToStep();
    });
    // No document is set yet, so this first call puts the buttons in their state for none.
    OnStepSelChange();
}

CBarHistory::~CBarHistory() = default;

QPushButton* CBarHistory::Button(int id) const {
    switch (id) {
        case 276: return toEnd_;
        case 277: return toStep_;
        case 278: return edit_;
        case 281: return undo_;
        case 282: return undoAll_;
        default: return nullptr;
    }
}

// The row is used as the step's index in the flow, and is -1 when nothing is selected.
int CBarHistory::Selected() const { return steps_->currentRow(); }

// Builds a text that changes with the document's address, its flow position, its edited flag, the
// newest step of the image and the number and uuid of each flow entry. A missing node or history
// puts in a dash. An empty result stands for no document.
std::string CBarHistory::Signature(const CLumivexDoc* doc) const {
    if (!doc) return std::string();
    const std::shared_ptr<ImageProcFlow> flow = doc->GetFlow();
    std::string s = std::to_string(reinterpret_cast<std::uintptr_t>(doc));
    s += '/';
    s += std::to_string(doc->GetFlowPosition());
    s += doc->IsFlowEdited() ? "/e" : "/-";
    // The image's newest step, which the flow follows once refreshed.
    const auto image = doc->m_pImage;
    const auto& history = image ? image->History() : nullptr;
    s += '/';
    s += history && history->node() ? history->node()->uuid() : std::string("-");
    if (flow) {
        for (std::size_t i = 0; i < flow->size(); ++i) {
            const auto& node = flow->at(i).second;
            s += '/';
            s += std::to_string(int(flow->at(i).first));
            s += node ? node->uuid() : std::string("-");
        }
    }
    return s;
}

void CBarHistory::Refresh(const std::shared_ptr<CLumivexDoc>& doc) {
    // A null document leaves the list alone while the shown one still exists. Once that one has
    // gone the list is emptied a single time, as the stored signature is empty afterwards.
    if (!doc) {
        // The panel must not keep a document that has gone.
        if (doc_.expired() && !shown_.empty()) ShowHistory(nullptr);
        return;
    }
    // A new document can get the address of an old one, so equal signatures are not enough: an
    // expired doc_ locks to null and differs from the new document.
    if (Signature(doc.get()) == shown_ && doc == doc_.lock()) return;
    // A step added at the end of the history joins the flow first.
    doc->RefreshFlowEditor();
    // The signature is taken again in there, after the flow was refreshed, so the next call
    // compares with the refreshed state and does not rebuild without need.
    ShowHistory(doc);
}

void CBarHistory::ShowHistory(const std::shared_ptr<CLumivexDoc>& doc) {
    doc_ = doc;
    shown_ = Signature(doc.get());
    // Clearing and refilling would otherwise fire currentRowChanged on a half-built list; the
    // direct call at the end updates the buttons and parameters once.
    const QSignalBlocker block(steps_);
    steps_->clear();
    QStringList notes;
    if (doc)
        for (const std::string& note : doc->GetHistoryReadNotes()) notes << QString::fromStdString(note);
    notes_->setText(notes.join('\n'));
    notes_->setVisible(!notes.isEmpty());
    if (doc) {
        if (const std::shared_ptr<ImageProcFlow> flow = doc->GetFlow()) {
            for (const HistoryRow& row : HistoryRows(*flow, doc->GetFlowPosition())) {
                auto* item = new QListWidgetItem(QString::fromStdString(row.text), steps_);
                item->setData(kReproducibleRole, row.reproducible);
                if (!row.reproducible) {
                    item->setBackground(Of(kUnreproducibleRowColours[0]));
                    item->setForeground(Of(kUnreproducibleRowColours[1]));
                }
            }
            const int selected =
                HistorySelectedRow(std::size_t(steps_->count()), doc->IsFlowEditing(), doc->GetFlowPosition());
            if (selected >= 0) steps_->setCurrentRow(selected);
        }
    }
    OnStepSelChange();
}

void CBarHistory::OnStepSelChange() {
    const std::shared_ptr<CLumivexDoc> doc = doc_.lock();
    // The document may be null here, when none was set or doc_ has expired; the button states are
    // asked for all the same.
    const HistoryButtons b = HistoryButtonStates(doc.get(), std::size_t(steps_->count()), Selected());
    steps_->setEnabled(b.list);
    toStep_->setEnabled(b.runToStep);
    toEnd_->setEnabled(b.runToEnd);
    edit_->setEnabled(b.edit);
    undo_->setEnabled(b.undoStep);
    undoAll_->setEnabled(b.undoAll);
    // Emptied before the early return, so the table does not keep the parameters of an earlier
    // selection.
    params_->clear();
    const std::shared_ptr<ImageProcFlow> flow = doc ? doc->GetFlow() : nullptr;
    if (!flow || Selected() < 0) return;
    for (const HistoryParamRow& row : HistoryParameterRows(*flow, std::size_t(Selected())))
        new QTreeWidgetItem(params_, {QString::fromStdString(row.name), QString::fromStdString(row.value)});
    params_->resizeColumnToContents(1);
}

namespace {

// The questions of the check, as message boxes.
class BoxQuestions : public HistoryQuestions {
public:
    explicit BoxQuestions(const CBarHistory::Message& m) : message_(m) {}
    void Tell(const std::string& text) override { (void)message_(text, MB_OK); }
    bool AskYesNo(const std::string& text) override {
        const bool yes = message_(text, MB_YESNO) == IDYES;
        // Stays true once a question got a yes, even if a later one gets a no. OnEditStep reads it
        // to decide whether to try opening the source.
        answeredYes = answeredYes || yes;
        return yes;
    }
    bool answeredYes = false;

private:
    const CBarHistory::Message& message_;
};

}  // namespace

// Needs no selected row: it ends the edit as a whole, where OnRunToStep seeks to one step.
void CBarHistory::OnRunToEnd() {
    const std::shared_ptr<CLumivexDoc> doc = doc_.lock();
    if (!doc || !doc->GetFlow()) return;
    doc->EndHistoryEdit();
    ShowHistory(doc);
}

void CBarHistory::OnRunToStep() {
    // The shared pointer keeps the document alive while a message box is open and other events may
    // be handled.
    const std::shared_ptr<CLumivexDoc> doc = doc_.lock();
    if (!doc) return;
    const int s = Selected();
    BoxQuestions ui(message_);
    // The row becomes an unsigned index only after CheckReprocess has agreed. The list is rebuilt
    // after a refusal too.
    if (CheckReprocess(*doc, s, ui)) (void)doc->SeekHistory(std::size_t(s), true);
    ShowHistory(doc);
}

// Goes back to the selected step and runs it again, starting from its stored parameters.
// SeekHistory must come first, as it moves the document to the step; the result of the run then
// decides between CommitHistoryEdit and AbortHistoryEdit. A step whose processing is not editable
// is only sought, and the views are redrawn.
void CBarHistory::OnEditStep() {
    const std::shared_ptr<CLumivexDoc> doc = doc_.lock();
    if (!doc) return;
    const std::shared_ptr<ImageProcFlow> flow = doc->GetFlow();
    const int s = Selected();
    if (!flow || s < 0) return;
    if (flow->is_prohibit_by_external_edit(std::size_t(s))) {
        (void)message_(kBeforeExternalEditText, MB_OK);
        return;
    }
    if (!doc->GetHistoryNodeAt(std::size_t(s))) return;
    const auto image = doc->GetImage();
    // The size before the edit is kept for the comparison after it; 0 stands for no image.
    const int width = image ? image->GetWidth() : 0, height = image ? image->GetHeight() : 0;
    BoxQuestions ui(message_);
    bool committed = false;
    const bool reprocess = CheckReprocess(*doc, s, ui);
    // A source that changed since is read once before the step runs again.
    if (reprocess && ui.answeredYes) (void)TrialOpenStep(*doc, std::size_t(s));
    if (reprocess && doc->SeekHistory(std::size_t(s), false)) {
        // The edit may have begun with a flow built anew from the image.
        const std::shared_ptr<ImageProcFlow> editing = doc->GetFlow();
        // The index was good for the earlier flow, so it is tested against this one before use;
        // past the end there is no node and nothing is run.
        const std::shared_ptr<ImageHistoryNode> node =
            editing && std::size_t(s) < editing->size() ? editing->at(std::size_t(s)).second : nullptr;
        const std::string name = node ? node->name() : std::string();
        ImageParameters params = node ? node->params() : ImageParameters();
        // None is an argument left out (a script writes it for one); the
        // dialogs would read one given as 0 or false rather than their own
        // value.
        for (const std::string& key : params.keys())
            if (params.get(key).is_null()) params.erase(key);
        if (node && is_editable_processing(name)) {
            ImageProcExecuteContext context;
            // The step runs with the context it was stored with. One without any gets a context
            // with no selection and an empty rectangle, so the pointer handed over is not null.
            context.set_processing_context(
                node->context() ? node->context()
                                : std::make_shared<ImageProcessingContext>(SelectionType::NONE, Rect{}, false, 0.0));
            if (RunEditedStep(name, params, context)) {
                doc->CommitHistoryEdit();
                committed = true;
            } else {
                // A result of 0, a missing run command and a caught exception all end here.
                doc->AbortHistoryEdit();
            }
        } else {
            doc->RedrawViews(1);
        }
        const auto now = doc->GetImage();
        // Width and height are compared one by one, so 1000 by 800 turned into 800 by 1000 counts
        // as a new size although the area is the same.
        if (now && (now->GetWidth() != width || now->GetHeight() != height)) {
            doc->OnImageSizeChanged();
            doc->UpdateAllViews();
        }
    }
    ShowHistory(doc);
    // ShowHistory picks its row from the flow position, so the edited step is selected again here,
    // if the new list still has that row. The signal blocker of ShowHistory is gone by now, so a
    // change of row also updates the buttons and parameters.
    if (committed && s < steps_->count()) steps_->setCurrentRow(s);
}

bool CBarHistory::RunEditedStep(const std::string& name, const ImageParameters& params,
                                ImageProcExecuteContext& context) {
    // Without a run command the step counts as not run, and the caller aborts the edit.
    if (!run_) return false;
    // A run that throws has failed as one that reports it: the step is
    // named, the edit is undone by the caller and the program goes on.
    try {
        // Both pointers refer to locals of OnEditStep, so the command may use them only during
        // this call. Any result but 0 counts as done.
        return run_(name, &params, &context) != 0;
    } catch (const std::exception&) {
        (void)message_("「" + name + "」を実行できませんでした", MB_OK);
        return false;
    }
}

void CBarHistory::OnUndoStep() {
    const std::shared_ptr<CLumivexDoc> doc = doc_.lock();
    // The row is read before the question, so the answer applies to the step that was selected
    // when the button was pressed.
    const int s = Selected();
    if (!doc || s < 0) return;
    // Any answer but OK leaves the document as it is.
    if (message_("現在の履歴編集を破棄しますか？", MB_OKCANCEL) == IDOK) doc->RestoreHistoryEditAt(std::size_t(s));
    ShowHistory(doc);
}

void CBarHistory::OnUndoAll() {
    const std::shared_ptr<CLumivexDoc> doc = doc_.lock();
    // No row needs to be selected here, unlike in OnUndoStep, because the whole edit is restored.
    if (!doc) return;
    if (message_("現在の履歴編集を全て破棄します。\nよろしいですか？", MB_OKCANCEL) == IDOK) doc->RestoreHistoryEdit();
    ShowHistory(doc);
}

}  // namespace lumivex
