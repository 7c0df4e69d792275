/*
 * Lets the user pick target images from a list, from a dialog built around that list, or from a
 * combo box. A model keeps the entries and the selection: changes go to the model first, and
 * Refresh then rebuilds the visible rows from it. In the other direction, a row picked by the user
 * is passed to the model by a signal handler. Refresh blocks signals meanwhile, so that a rebuild
 * cannot write back into the model.
 */
#include "qorthm_dialogs/qt/TargetControls.h"

#include "qorthm_dialogs/qt/FileDlgEx.h"

#include "qorcst/qt/ZylCtrlInfo.h"
#include "qordcm/QorDoc.h"
#include "qorios/FileIoUi.h"

#include <QAbstractItemView>
#include <QDialogButtonBox>
#include <QFontMetrics>
#include <QKeyEvent>
#include <QLabel>
#include <QListWidget>
#include <QVBoxLayout>

#include <algorithm>

namespace {

lumivex::msg::WindowHandle MainWindowHandle() {
    const IQorDocFactory* f = CQorDoc::GetDocumentFactory();
    return f ? f->MainWindow() : lumivex::msg::WindowHandle{};
}

CFileDlgEx::tagFileOpenParam OpenParam(const std::string& section, const std::string& folderValue, int kind,
                                       int multiple) {
    CFileDlgEx::tagFileOpenParam p;
    p.nType = 1;  // refer to an image
    p.bMultiSelect = multiple;
    p.nDirType = kind;
    // Both registry key fields get the same subkey of the section: "A" becomes "A\Thumbnail".
    p.strRegKey = section + "\\Thumbnail";
    p.strRegKeyPath = p.strRegKey;
    p.strRegValue = folderValue;
    return p;
}

}  // namespace

// --- The target list ---

CListTarget::CListTarget(std::shared_ptr<CVmManager> manager, QWidget* parent)
    : CQorListBox(parent), manager_(manager), model_(std::move(manager)) {
    // A row of -1 means that the list has no current row; the model then keeps its selection.
    connect(this, &QListWidget::currentRowChanged, this, [this](int row) {
        if (row >= 0) model_.SetCurSel(row);
    });
}

CListTarget::~CListTarget() = default;

void CListTarget::Refresh() {
    const QSignalBlocker block(this);
    clear();
    const QFontMetrics metrics(font());
    // extent_ ends as the width in pixels of the widest text plus 5, so an empty list gives 5.
    extent_ = 0;
    for (int i = 0; i < model_.GetCount(); ++i) {
        const QString text = QString::fromStdString(model_.GetText(i));
        extent_ = std::max(extent_, metrics.horizontalAdvance(text));
        addItem(text);
    }
    extent_ += 5;
    if (model_.GetCurSel() >= 0) setCurrentRow(model_.GetCurSel());
}

void CListTarget::SetCurSel(int index) {
    model_.SetCurSel(index);
    Refresh();
}

void CListTarget::CollectImage(const std::vector<CLumivexDocInterface*>& documents) {
    model_.CollectImage(documents);
    Refresh();
}

void CListTarget::AddImage(CLumivexDocInterface* document) {
    model_.AddImage(document);
    Refresh();
}

void CListTarget::AddFile(const std::string& pathWithTag) {
    model_.AddFile(pathWithTag);
    Refresh();
}

int CListTarget::SelectFile(int kind) {
    CFileDlgEx front(manager_);
    CFileDlgEx::tagFileOpenParam p = OpenParam(model_.RegKey(), model_.FolderValue(), kind, 1);
    if (!front.FileOpenDialog(&p)) return 0;
    // The model hands a code and a path to this callback, which shows them in a box owned by the
    // main window. Without a document factory the owner handle is an empty one.
    const int result = model_.AddChosenFiles(p.arrFile, [](int code, const std::string& path) {
        lumivex::FileioMsgBox(MainWindowHandle(), code, lumivex::ApplicationName(), path, 0x30);
    });
    Refresh();
    return result;
}

void CListTarget::DeleteFileW() {
    model_.DeleteFileW();
    Refresh();
}

void CListTarget::SortByDateHeader() {
    model_.SortByDateHeader();
    Refresh();
}

void CListTarget::SortByDate() {
    model_.SortByDate();
    Refresh();
}

// --- The add dialog ---

CDlgAddList::CDlgAddList(const std::shared_ptr<CVmManager>& manager, CListTarget* source)
    : CQorDialog(kTemplateId, nullptr), list_(new CListTarget(manager, this)), source_(source) {
    Build();
}

CDlgAddList::CDlgAddList(const std::shared_ptr<CVmManager>& manager, QWidget* parent)
    : CQorDialog(kTemplateId, parent), list_(new CListTarget(manager, this)) {
    Build();
}

CDlgAddList::~CDlgAddList() = default;

void CDlgAddList::Build() {
    setWindowTitle(QStringLiteral("対象画像の追加"));
    auto* layout = new QVBoxLayout(this);
    auto* label = new QLabel(QStringLiteral("画像リスト(&L)："), this);
    label->setBuddy(list_);
    list_->setProperty(lumivex::kControlIdProperty, kListId);
    layout->addWidget(label);
    layout->addWidget(list_, 1);
    layout->addWidget(CreateButtonBox(false));
    connect(list_, &QListWidget::itemDoubleClicked, this, [this] { accept(); });
    if (source_) {
        CListTargetModel& mine = list_->Model();
        const CListTargetModel& theirs = source_->Model();
        // Files go in from the last so that they keep their order at the top.
        for (int i = theirs.GetCount() - 1; i >= 0; --i)
            if (!theirs.GetDocument(i)) mine.AddFile(theirs.GetText(i));
        // Documents follow in forward order after the files. With the rows file A, document X,
        // file B in the source, the calls are AddFile(B), AddFile(A), AddImage(X).
        for (int i = 0; i < theirs.GetCount(); ++i)
            if (CLumivexDocInterface* d = theirs.GetDocument(i)) mine.AddImage(d);
        mine.m_bShowErrors = theirs.m_bShowErrors;
        mine.SortByDateHeader();
        mine.SetCurSel(0);
    }
    // The code above changes the model directly, past the CListTarget wrappers that refresh, so
    // the rows must be built here.
    list_->Refresh();
}

void CDlgAddList::accept() {
    const CListTargetModel& m = list_->Model();
    // The choice is copied into members so that GetSelectedItem can hand it out after the dialog
    // has closed. Without a selection index_ is negative, the document null and the text empty. A
    // file entry also has a null document, so only the index tells the two cases apart for
    // certain.
    index_ = m.GetCurSel();
    document_ = index_ >= 0 ? m.GetDocument(index_) : nullptr;
    text_ = index_ >= 0 ? m.GetText(index_) : std::string();
    CQorDialog::accept();
}

// Each output is optional: a null pointer skips it.
void CDlgAddList::GetSelectedItem(int* index, CLumivexDocInterface** document, std::string* text) const {
    if (index) *index = index_;
    if (document) *document = document_;
    if (text) *text = text_;
}

bool CDlgAddList::event(QEvent* e) {
    // F1 has no topic here.
    if (e->type() == QEvent::KeyPress && static_cast<QKeyEvent*>(e)->key() == Qt::Key_F1) return true;
    if (e->type() == QEvent::WhatsThis) return true;
    return CQorDialog::event(e);
}

// --- The image chooser ---

CComboImage::CComboImage(std::shared_ptr<CVmManager> manager, QWidget* parent)
    : CQorComboBox(parent), manager_(manager), model_(std::move(manager)) {
    connect(this, qOverload<int>(&QComboBox::currentIndexChanged), this, [this](int index) {
        if (index >= 0) model_.SetCurSel(index);
    });
}

CComboImage::~CComboImage() = default;

void CComboImage::Refresh() {
    // QComboBox makes the first item added to an empty box current and signals it; unblocked, that
    // would overwrite the model's selection with 0 before it is restored below.
    const QSignalBlocker block(this);
    clear();
    for (int i = 0; i < model_.GetCount(); ++i) addItem(QString::fromStdString(model_.GetText(i)));
    setCurrentIndex(model_.GetCurSel());
}

void CComboImage::SetMaxWidth() {
    const QFontMetrics metrics(font());
    int widest = 0;
    for (int i = 0; i < count(); ++i) widest = std::max(widest, metrics.horizontalAdvance(itemText(i)));
    const int client = width();
    // The popup is widened when a text is wider than the box: a widest text of 200 in a box of 150
    // gives a minimum of 206. Otherwise 0 lifts an earlier minimum.
    view()->setMinimumWidth(widest > client ? widest + 6 : 0);
}

int CComboImage::DropDownWidth() const { return std::max(view()->minimumWidth(), width()); }

void CComboImage::CollectImage(const std::vector<CLumivexDocInterface*>& documents, CLumivexDocInterface* select) {
    model_.CollectImage(documents, select);
    Refresh();
    // SetMaxWidth measures the items in the box, so it must follow Refresh.
    SetMaxWidth();
}

void CComboImage::CollectImage(int kind, const std::vector<CLumivexDocInterface*>& documents,
                               CLumivexDocInterface* select) {
    model_.CollectImage(kind, documents, select);
    Refresh();
    SetMaxWidth();
}

int CComboImage::SetNextSel(CLumivexDocInterface* document) {
    const int moved = model_.SetNextSel(document);
    Refresh();
    return moved;
}

void CComboImage::DeleteImage(CLumivexDocInterface* document) {
    model_.DeleteImage(document);
    Refresh();
}

void CComboImage::AddFile(const std::string& pathWithTag) {
    model_.AddFile(pathWithTag);
    Refresh();
}

int CComboImage::SelectFile(int kind) {
    CFileDlgEx front(manager_);
    CFileDlgEx::tagFileOpenParam p = OpenParam(model_.RegKey(), model_.FolderValue(), kind, 0);
    // front() below needs at least one path, so an empty result counts as no choice.
    if (!front.FileOpenDialog(&p) || p.arrFile.empty()) return 0;
    model_.AddChosenFile(p.arrFile.front());
    Refresh();
    SetMaxWidth();
    return 1;
}

void CComboImage::UpdateReg(const std::string& prefix, int write) {
    model_.UpdateReg(prefix, write);
    Refresh();
}

int CComboImage::GetSelectedInfo(std::string& name, std::string& line1, std::string& line2, std::string& line3) {
    return model_.GetSelectedInfo(name, line1, line2, line3);
}
