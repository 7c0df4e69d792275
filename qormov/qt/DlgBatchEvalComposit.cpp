/*
 * Runs the dialog that composites the checked frames of a movie by hand, with a preview of one
 * frame beside the list. m_List holds the rows and m_Set the settings; the widgets are a view of
 * both, so row r of the view must stay row r of m_List. Control changes go through DoDataExchange
 * into m_Set, and UpdateStatus derives from it what is enabled. UpdateSampleImage reads the frame
 * of m_nPreviewRow again and draws it. OnOK hands rows and settings to a ManualCompositeRun, whose
 * callbacks come back into the dialog. m_bFilling mutes handlers while code changes widgets, and
 * m_bProcessing blocks closing, sorting and row changes during a run.
 */
#include "qormov/qt/DlgBatchEvalComposit.h"

#include "qormov/Movie.h"
#include "qormov/MovieCtrl.h"

#include "platform/CLocaleText.h"
#include "qorcst/MessageBoxModel.h"
#include "qorcst/Services.h"
#include "qorcst/qt/QorControls.h"
#include "qordbt/BatchText.h"
#include "qordbt/qt/DlgBcpNewImage.h"
#include "qordcm/PrcMatching.h"
#include "qordcm/qt/DdxLineEdit.h"
#include "qordcm/SampleCore.h"
#include "qorimg/ImgInterpolation.h"
#include "qorimg/ZylImage.h"

#include <QApplication>
#include <QCloseEvent>
#include <QDialogButtonBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPushButton>
#include <QStandardItemModel>
#include <QVBoxLayout>

#include <algorithm>

namespace bt = lumivex::bt;

namespace {

QString Q(const std::string& s) { return QString::fromStdString(s); }
QString Q(const char* s) { return QString::fromUtf8(s); }

// Returns the widget it was given, with its own type, so a creation can be wrapped in place. The
// id is kept twice: as the control id property and, in decimal, as the object name.
template <class W>
W* WithId(W* widget, int id) {
    widget->setProperty(lumivex::kControlIdProperty, id);
    widget->setObjectName(QString::number(id));
    return widget;
}

// The zoom buttons' magnifier, drawn for the button size.
QImage ZoomIcon(QSize size, bool in) {
    QImage pm(size, QImage::Format_ARGB32);
    // A new QImage has undefined pixels, so they are cleared before the painter draws on them.
    pm.fill(Qt::transparent);
    QPainter p(&pm);
    p.setRenderHint(QPainter::Antialiasing);
    const double w = size.width(), h = size.height();
    // For the 14 x 18 icon d is 11.2: the lens spans x 0.7 to 11.9 and y 1.8 to 13.0, with its
    // centre at (6.3, 7.4).
    const double d = w * 0.8;
    const QRectF lens(w * 0.05, h * 0.1, d, d);
    p.setPen(QPen(QColor(0xE0, 0xE0, 0xE0), std::max(1.0, w / 10)));
    p.setBrush(QColor(0x50, 0x60, 0x80));
    p.drawEllipse(lens);
    // An offset of 0.35 d on both axes lies 0.495 d from the centre, just inside the rim at 0.5 d,
    // so the handle joins the lens without a gap.
    p.drawLine(QPointF(lens.center().x() + d * 0.35, lens.center().y() + d * 0.35), QPointF(w * 0.95, h * 0.95));
    const QPointF c = lens.center();
    const double a = d * 0.25;
    p.drawLine(QPointF(c.x() - a, c.y()), QPointF(c.x() + a, c.y()));
    // The horizontal bar alone reads as minus; the upright bar makes it a plus.
    if (in) p.drawLine(QPointF(c.x(), c.y() - a), QPointF(c.x(), c.y() + a));
    return pm;
}

// The loaded string is itself the printf format, so every translation of it must take exactly one
// int.
std::string Count(int n) { return lumivex::text::format_c(bt::LoadString(bt::IDS_TARGET_COUNT).c_str(), n); }

}  // namespace

// --- The manual composite dialog ---

CDlgBatchEvalComposit::CDlgBatchEvalComposit(std::shared_ptr<CVmManager> manager, CMovieCtrl* ctrl, CMovie* movie,
                                             QWidget* parent)
    : CQorSampleDialog(manager, kTemplate, parent),
      m_pManager(std::move(manager)),
      m_pCtrl(ctrl),
      m_pMovie(movie),
      m_pFrame(std::make_unique<CZylImage>()) {
    // Makes and connects the widgets only. The list, the stored settings and the preview come in
    // OnInitDialog.
    Build();
}

// Defined here because CZylImage is complete in this file, which deleting m_pFrame needs.
CDlgBatchEvalComposit::~CDlgBatchEvalComposit() = default;

// Null when there is no IDOK control or it is no push button, so callers test the result before
// they use it.
QPushButton* CDlgBatchEvalComposit::OkButton() const { return qobject_cast<QPushButton*>(GetDlgItem(IDOK)); }

// Refers to the one buffer that UpdateSampleImage overwrites for each frame it shows; the content
// does not outlast the next row change or zoom.
const CZylImage& CDlgBatchEvalComposit::FrameImage() const { return *m_pFrame; }

// Creates both halves of the dialog, then moves the base's button box into the right one, and
// connects signals last, when every widget the handlers touch exists.
void CDlgBatchEvalComposit::Build() {
    // Part A: the preview with its bars and zoom buttons.
    m_pPartA = new QWidget(this);
    auto* a = new QGridLayout(m_pPartA);
    a->setContentsMargins(0, 0, 0, 0);
    a->addWidget(WithId(new lumivex::CQorStatic(Q("画像表示："), m_pPartA), kLabelPreview), 0, 0, 1, 2);
    // Adding the base's sample area and bars to this layout makes them children of m_pPartA. They
    // are therefore hidden along with it, and their geometry is relative to it.
    a->addWidget(SampleArea(), 1, 0);
    a->addWidget(VerticalBar(), 1, 1);
    a->addWidget(HorizontalBar(), 2, 0);
    auto* zoom = new QHBoxLayout;
    m_pZoomIn = WithId(new lumivex::CQorButton(QString(), m_pPartA), kZoomIn);
    m_pZoomOut = WithId(new lumivex::CQorButton(QString(), m_pPartA), kZoomOut);
    m_pMag = WithId(new lumivex::CQorStatic(Q("100%"), m_pPartA), kLabelMag);
    m_pMag->setAlignment(Qt::AlignCenter);
    zoom->addStretch(1);
    zoom->addWidget(m_pZoomIn);
    zoom->addWidget(m_pMag);
    zoom->addWidget(m_pZoomOut);
    zoom->addStretch(1);
    a->addLayout(zoom, 3, 0, 1, 2);
    a->setRowStretch(1, 1);
    SampleArea()->setMinimumSize(220, 240);

    // Part B: the list and the settings.
    auto* partB = new QWidget(this);
    auto* b = new QVBoxLayout(partB);
    b->setContentsMargins(0, 0, 0, 0);
    auto* head = new QHBoxLayout;
    head->addWidget(WithId(new QLabel(Q("対象フレームリスト(&L)："), partB), kLabelList));
    m_pRowCount = WithId(new QLabel(Q("[ 0枚 ]"), partB), kRowCount);
    m_pChecked = WithId(new QLabel(Q("[ 0枚 ]"), partB), kCheckedCount);
    head->addWidget(m_pRowCount);
    head->addWidget(new QLabel(Q("→"), partB));
    head->addWidget(m_pChecked);
    head->addStretch(1);
    b->addLayout(head);
    auto* lists = new QHBoxLayout;
    lists->setSpacing(0);
    m_pRowHeader = WithId(new CRowHeaderCtrl(partB), kRowHeader);
    m_pList = WithId(new CQorListTargetCtrl(partB), kList);
    m_pRowHeader->setFixedWidth(40);
    m_pList->setMinimumSize(380, 200);
    m_pList->setSelectionBehavior(QAbstractItemView::SelectRows);
    m_pList->setSelectionMode(QAbstractItemView::ExtendedSelection);
    m_pList->setEditTriggers(QAbstractItemView::NoEditTriggers);
    m_pList->SetCheckBoxes(true);
    m_pList->horizontalHeader()->setStretchLastSection(true);
    lists->addWidget(m_pRowHeader);
    lists->addWidget(m_pList, 1);
    b->addLayout(lists, 1);

    auto* lower = new QHBoxLayout;
    auto* left = new QVBoxLayout;
    m_pCheckAll = WithId(new lumivex::CQorButton(Q("一括チェック・オン/オフ(&I)"), partB), kCheckAll);
    m_pToggle = WithId(new lumivex::CQorButton(Q("<< 表示(&E)"), partB), kToggle);
    left->addWidget(m_pCheckAll);
    left->addWidget(m_pToggle);
    auto* pos = new lumivex::CQorGroupBox(QString(), partB);
    auto* pg = new QVBoxLayout(pos);
    m_pPos = WithId(new lumivex::CQorCheckBox(Q("位置合わせ(&P)："), pos), kCheckPos);
    m_pCentroid = WithId(new lumivex::CQorRadioButton(Q("画像の重心"), pos), kRadioCentroid);
    m_pMatch = WithId(new lumivex::CQorRadioButton(Q("画像マッチング"), pos), kRadioMatching);
    m_pMatching = WithId(new lumivex::CQorButton(Q("マッチング設定(&G)..."), pos), kMatching);
    m_pCentroid->setAutoExclusive(false);
    m_pMatch->setAutoExclusive(false);
    for (QWidget* w : std::initializer_list<QWidget*>{m_pPos, m_pCentroid, m_pMatch, m_pMatching}) pg->addWidget(w);
    left->addWidget(pos);
    lower->addLayout(left);

    auto* mid = new QVBoxLayout;
    mid->addWidget(WithId(new QLabel(Q("ピクセル補間(&N)："), partB), kLabelInterp));
    m_pInterp = WithId(new lumivex::CQorComboBox(partB), kComboInterp);
    mid->addWidget(m_pInterp);
    m_pMethodGroup = WithId(new lumivex::CQorGroupBox(Q("合成方法(&M)："), partB), kGroupMethod);
    auto* mg = new QGridLayout(m_pMethodGroup);
    m_pMethod = WithId(new lumivex::CQorComboBox(m_pMethodGroup), kComboMethod);
    m_pSigma = WithId(new lumivex::CQorCheckBox(Q("範囲外の値を除外"), m_pMethodGroup), kCheckSigma);
    m_pSigmaLabel = WithId(new lumivex::CQorStatic(Q("範囲："), m_pMethodGroup), kLabelSigma);
    m_pSigmaEdit = WithId(new lumivex::CQorEdit(m_pMethodGroup), kEditSigma);
    m_pSigmaEdit->setMaxLength(7);
    // A range without a number keeps the last one, so OK refuses it.
    lumivex::MarkNumberField(m_pSigmaEdit, true);
    m_pSigmaEdit->setFixedWidth(56);
    m_pSpin = WithId(new QWidget(m_pMethodGroup), kSpinSigma);
    auto* sv = new QVBoxLayout(m_pSpin);
    sv->setContentsMargins(0, 0, 0, 0);
    sv->setSpacing(0);
    m_pSpinUp = new QPushButton(Q("▲"), m_pSpin);
    m_pSpinDown = new QPushButton(Q("▼"), m_pSpin);
    // The arrows take no focus, so a click on them leaves the caret where it was.
    for (QPushButton* p : {m_pSpinUp, m_pSpinDown}) {
        p->setFixedSize(18, 12);
        p->setFocusPolicy(Qt::NoFocus);
        sv->addWidget(p);
    }
    m_pSigmaUnit = WithId(new lumivex::CQorStatic(Q("σ"), m_pMethodGroup), kLabelSigmaUnit);
    mg->addWidget(m_pMethod, 0, 0, 1, 4);
    mg->addWidget(m_pSigma, 1, 0, 1, 4);
    mg->addWidget(m_pSigmaLabel, 2, 0);
    mg->addWidget(m_pSigmaEdit, 2, 1);
    mg->addWidget(m_pSpin, 2, 2);
    mg->addWidget(m_pSigmaUnit, 2, 3);
    mid->addWidget(m_pMethodGroup);
    lower->addLayout(mid);

    // OK, Cancel and Help down the right.
    if (auto* g = qobject_cast<QGridLayout*>(layout())) {
        // The base's own button box is reused, so its OK and Cancel keep their wiring. It has to
        // leave the base's grid before it goes into another layout.
        QDialogButtonBox* box = findChild<QDialogButtonBox*>();
        if (box) {
            g->removeWidget(box);
            box->setOrientation(Qt::Vertical);
            if (QPushButton* help = box->addButton(Q("ヘルプ(&H)"), QDialogButtonBox::HelpRole)) {
                help->setProperty(lumivex::kControlIdProperty, 57670);
                connect(help, &QPushButton::clicked, this, [this] { ShowHelp(); });
            }
            lower->addWidget(box, 0, Qt::AlignTop);
        }
        b->addLayout(lower);
        g->addWidget(m_pPartA, 0, 0);
        g->addWidget(partB, 0, 1);
        g->setColumnStretch(1, 1);
    }

    // The casts hold because all five were created as CQorButton above; a button of another class
    // must not join this list.
    for (auto* btn : {m_pCheckAll, m_pToggle, m_pMatching, m_pZoomIn, m_pZoomOut})
        static_cast<lumivex::CQorButton*>(btn)->SetColours(0x000000, 0xC4C4C4, 0x6B6B6B, 0xC4C4C4, 1);

    // Shared reaction to a user's choice: the controls go into m_Set first, since UpdateStatus
    // writes m_Set back to the controls and would otherwise undo the choice.
    auto take = [this] {
        if (m_bFilling) return;
        (void)DoDataExchange(true);
        UpdateStatus();
    };
    connect(m_pPos, &QCheckBox::clicked, this, take);
    connect(m_pSigma, &QCheckBox::clicked, this, take);
    connect(m_pCentroid, &QRadioButton::clicked, this, [this, take] {
        // A non-exclusive radio toggles off when clicked while on, so it is set again here and the
        // other one cleared before the pair is read.
        m_pCentroid->setChecked(true);
        m_pMatch->setChecked(false);
        take();
    });
    connect(m_pMatch, &QRadioButton::clicked, this, [this, take] {
        m_pMatch->setChecked(true);
        m_pCentroid->setChecked(false);
        take();
    });
    connect(m_pMethod, qOverload<int>(&QComboBox::activated), this, take);
    connect(m_pInterp, qOverload<int>(&QComboBox::activated), this, take);
    // Connected to textEdited, which setText does not emit, so writing the clamped value back does
    // not come round again. UpdateStatus is not called here because it rewrites the field: a typed
    // "2." would become "2" before the next digit.
    connect(m_pSigmaEdit, &QLineEdit::textEdited, this, [this] {
        if (m_bFilling) return;
        (void)DoDataExchange(true);
        // The text is replaced only if clamping changed the number, which leaves the caret alone
        // during ordinary typing.
        const double clamped = ManualCompositeSettings::ClampSigma(m_Set.sigma);
        if (clamped != m_Set.sigma) {
            m_Set.sigma = clamped;
            (void)DoDataExchange(false);
        }
    });
    connect(m_pSpinUp, &QPushButton::clicked, this, [this] { SigmaSpin(true); });
    connect(m_pSpinDown, &QPushButton::clicked, this, [this] { SigmaSpin(false); });
    connect(m_pMatching, &QPushButton::clicked, this, [] {
        CPrcMatching matching;
        (void)matching.Dialog();
    });
    connect(m_pToggle, &QPushButton::clicked, this, [this] { ToggleSample(); });
    connect(m_pZoomIn, &QPushButton::clicked, this, [this] { ZoomIn(); });
    connect(m_pZoomOut, &QPushButton::clicked, this, [this] { ZoomOut(); });
    connect(m_pCheckAll, &QPushButton::clicked, this, [this] { CheckAllSelected(); });
    connect(m_pList->GetHeaderCtrl(), &QHeaderView::sectionClicked, this, [this](int column) { SortColumn(column); });
    // Carries a click on a check box into m_List. The signal also comes for other changes of an
    // item, so a state equal to the stored one is ignored. This connection and the next survive
    // FillList because it empties the model and does not replace it.
    connect(m_pList->Items(), &QStandardItemModel::itemChanged, this, [this](QStandardItem* item) {
        if (m_bFilling || item->column() != 0) return;
        const bool on = item->checkState() == Qt::Checked;
        if (m_List.Row(item->row()).checked == on) return;
        m_List.SetCheck(item->row(), on);
        UpdateCheckedNumber();
    });
    // The preview follows the current row, by mouse or keyboard. Each ShowRow reads a frame from
    // the movie, hence the test against the row already shown.
    connect(m_pList->selectionModel(), &QItemSelectionModel::currentRowChanged, this,
            [this](const QModelIndex& current, const QModelIndex&) {
                if (m_bFilling || m_bProcessing || !current.isValid()) return;
                if (current.row() != m_nPreviewRow) ShowRow(current.row());
            });
}

// Rebuilds the view from m_List in its present order. Clearing the model also drops the headers,
// the selection and the current row, so the headers are set again here, and callers restore the
// current row and m_nPreviewRow.
void CDlgBatchEvalComposit::FillList() {
    m_bFilling = true;
    QStandardItemModel* items = m_pList->Items();
    items->clear();
    items->setColumnCount(3);
    items->setHorizontalHeaderLabels({Q("フレーム番号"), Q("時刻"), Q("評価値")});
    m_pRowHeader->Items()->clear();
    m_pRowHeader->InsertColumn(0, QString(), m_pRowHeader->width());
    for (int r = 0; r < m_List.GetCount(); ++r) {
        const ManualCompositeRow& row = m_List.Row(r);
        QList<QStandardItem*> cells;
        for (const std::string& c : row.cells) {
            auto* item = new QStandardItem(Q(c));
            item->setEditable(false);
            cells.append(item);
        }
        // Column 0 carries the check box, so a row must have at least one cell.
        cells[0]->setCheckable(true);
        cells[0]->setCheckState(row.checked ? Qt::Checked : Qt::Unchecked);
        cells[0]->setData(qlonglong(row.entry), Qt::UserRole);
        items->appendRow(cells);
        (void)m_pRowHeader->InsertItem(r, QString::number(r + 1));
    }
    // Before the first layout the viewport may be narrow, so the width is at least 380 - 20 = 360.
    // The columns then get 108, 144 and 108; the last one takes what the division by 10 leaves
    // over.
    const int w = std::max(m_pList->viewport()->width(), m_pList->minimumWidth() - 20);
    const int c = w / 10;
    m_pList->setColumnWidth(0, 3 * c);
    m_pList->setColumnWidth(1, 4 * c);
    m_pList->setColumnWidth(2, std::max(w - 7 * c, 40));
    // Cleared outright, not restored: a caller that needs the guard afterwards has to set it
    // again.
    m_bFilling = false;
}

// With save true the controls go into m_Set, otherwise m_Set goes to the controls. The former
// guard value is restored at the end, so it can be called from within a guarded stretch. The
// result is true in both directions.
bool CDlgBatchEvalComposit::DoDataExchange(bool save) {
    const bool was = m_bFilling;
    m_bFilling = true;
    if (save) {
        m_Set.posFix = m_pPos->isChecked();
        m_Set.method = m_pMethod->currentIndex();
        m_Set.interp = m_pInterp->currentIndex();
        m_Set.sigmaClipping = m_pSigma->isChecked();
        // 0 is the centroid, 1 image matching, -1 neither; -1 comes back out as two cleared
        // radios.
        m_Set.fixMethod = m_pCentroid->isChecked() ? 0 : m_pMatch->isChecked() ? 1 : -1;
        bool ok = false;
        const double v = lumivex::text::strtod_c(m_pSigmaEdit->text().toStdString().c_str(), nullptr);
        ok = !m_pSigmaEdit->text().isEmpty();
        // An empty field or a negative number leaves the last range in m_Set.
        if (ok && v >= 0) m_Set.sigma = v;
    } else {
        m_pPos->setChecked(m_Set.posFix != 0);
        m_pMethod->setCurrentIndex(m_Set.method);
        m_pInterp->setCurrentIndex(m_Set.interp);
        m_pSigma->setChecked(m_Set.sigmaClipping != 0);
        m_pCentroid->setChecked(m_Set.fixMethod == 0);
        m_pMatch->setChecked(m_Set.fixMethod == 1);
        m_pSigmaEdit->setText(Q(lumivex::text::format_c("%g", m_Set.sigma)));
    }
    m_bFilling = was;
    return true;
}

// The section passed by the caller is ignored: the base gets this dialog's fixed section, and
// m_Set is loaded or stored in the same direction.
void CDlgBatchEvalComposit::UpdateRegistry(int bSave, const char*) {
    CQorDialog::UpdateRegistry(bSave, ManualCompositeSettings::kSection);
    m_Set.Update(bSave);
}

// Fills the widgets made by Build. Order matters: rows and combo entries before the settings are
// written to the controls, the magnification before the first preview, and the layout of the
// preview part before the image is made for it.
bool CDlgBatchEvalComposit::OnInitDialog() {
    const bool focus = CQorSampleDialog::OnInitDialog();
    std::string path = m_pMovie ? m_pMovie->GetMovieName() : std::string();
    // Keeps what follows the last slash: "/data/a/moon.ser" gives "moon.ser", and a name without a
    // slash stays whole.
    const std::size_t slash = path.find_last_of('/');
    if (slash != std::string::npos) path = path.substr(slash + 1);
    setWindowTitle(Q("手動コンポジット：動画フレーム [ " + path + "]"));
    if (m_pMovie) m_List.Fill(*m_pMovie);
    FillList();
    m_bFilling = true;
    // The combo boxes need their entries before DoDataExchange(false), because an index cannot be
    // selected in an empty box.
    m_pMethod->clear();
    int item = 0;
    // The position in the list is stored as m_Set.method and OnOK compares it with the kMc
    // constants, so the order of the names must agree with them.
    for (const std::string& name : ManualCompositeMethodNames()) m_pMethod->addItem(Q(name), item++);
    m_pInterp->clear();
    // The index doubles as the CInterp::Method value, so entries must stay in that order, from 0
    // without gaps.
    for (int i = 0; i <= 4; ++i) m_pInterp->addItem(Q(CInterp::GetString(CInterp::Method(i))));
    m_bFilling = false;
    (void)DoDataExchange(false);
    const QSize icon(14, 18);
    static_cast<lumivex::CQorButton*>(m_pZoomIn)->SetIcon(ZoomIcon(icon, true), icon);
    static_cast<lumivex::CQorButton*>(m_pZoomOut)->SetIcon(ZoomIcon(icon, false), icon);
    m_nPreviewWidth = m_pPartA->sizeHint().width();
    // A stored value may lie outside the table, and magnitude indexes kMag here and in
    // UpdateStatus.
    m_Set.magnitude = std::clamp(m_Set.magnitude, 0, 3);
    SetMag(ManualCompositeSettings::kMag[m_Set.magnitude]);
    // The number column is a separate widget; its rows line up with the list only while both use
    // the same height.
    m_pRowHeader->SetItemHeight(m_pList->verticalHeader()->defaultSectionSize());
    m_pList->SetRowHeader(m_pRowHeader, m_pList->verticalHeader()->defaultSectionSize());
    m_nPreviewRow = -1;
    if (m_List.GetCount() > 0) {
        // Selected under the guard so that currentRowChanged does not load the frame yet.
        // UpdateSampleImage does it once, below, after the dialog has its shape.
        m_bFilling = true;
        m_pList->SetCurSel(0);
        m_bFilling = false;
        m_nPreviewRow = 0;
    }
    ResizeDlg();
    UpdateStatus();
    UpdateCheckedNumber();
    UpdateSampleImage();
    (void)focus;
    m_pList->setFocus();
    return false;
}

// Enables the controls from the row count and m_Set, and also writes m_Set back to them. Anything
// the user has just entered must already be in m_Set, or it is lost here.
void CDlgBatchEvalComposit::UpdateStatus() {
    const int n = m_List.GetCount();
    const ManualCompositeEnabling e = ManualCompositeEnable(n, m_Set);
    m_pCentroid->setEnabled(e.fixRadios);
    m_pMatch->setEnabled(e.fixRadios);
    m_pMatching->setEnabled(e.matchingButton);
    (void)DoDataExchange(false);
    if (QPushButton* ok = OkButton()) ok->setEnabled(e.ok);
    m_pRowCount->setText(Q(Count(n)));
    m_pToggle->setEnabled(e.toggle);
    // The focus is moved before the button is disabled; Qt would otherwise pass it on to some
    // other widget. At the largest magnification it goes from zoom in to zoom out, so the keyboard
    // stays on the pair.
    QWidget* focused = QApplication::focusWidget();
    if (focused == m_pZoomIn && !e.zoomIn) m_pZoomOut->setFocus();
    if (focused == m_pZoomOut && !e.zoomOut) m_pZoomIn->setFocus();
    m_pZoomIn->setEnabled(e.zoomIn);
    m_pZoomOut->setEnabled(e.zoomOut);
    for (QWidget* w : {static_cast<QWidget*>(m_pMag), SampleArea()}) w->setEnabled(e.preview);
    // A negative ScrollMax means that there is nothing to scroll in that direction; false asks for
    // the horizontal one, true for the vertical.
    HorizontalBar()->setEnabled(e.preview && Sample().ScrollMax(false) >= 0);
    VerticalBar()->setEnabled(e.preview && Sample().ScrollMax(true) >= 0);
    m_pMag->setText(Q(lumivex::text::format_c("%d%%", int(ManualCompositeSettings::kMag[m_Set.magnitude] * 100))));
    // Without rows UpdateSampleImage returns before its own repaint, so the area is repainted from
    // here.
    if (n == 0) SampleArea()->update();
    m_pSigma->setEnabled(e.sigmaCheck);
    for (QWidget* w : {static_cast<QWidget*>(m_pSigmaLabel), static_cast<QWidget*>(m_pSigmaEdit), m_pSpin,
                       static_cast<QWidget*>(m_pSigmaUnit)})
        w->setEnabled(e.sigmaControls);
}

// Counts in m_List, not in the view, so the list must be changed before this is called.
void CDlgBatchEvalComposit::UpdateCheckedNumber() { m_pChecked->setText(Q(Count(m_List.GetCheckedCount()))); }

// Sorts m_List, rebuilds the view from it and finds the shown frame again.
void CDlgBatchEvalComposit::SortColumn(int column) {
    if (m_bProcessing || column < 0 || column > 2) return;
    // Row numbers change with the sort but the entry does not: entry 7 may go from row 2 to row 5,
    // and RowOfEntry finds it there.
    const int focusedEntry = m_nPreviewRow >= 0 ? m_List.Row(m_nPreviewRow).entry : -1;
    m_List.SortByColumn(column);
    FillList();
    // The focused frame stays focused and shown.
    m_nPreviewRow = focusedEntry >= 0 ? m_List.RowOfEntry(focusedEntry) : -1;
    if (m_nPreviewRow >= 0) {
        // The same frame is still on show, so the guard keeps the selection from reading it again.
        m_bFilling = true;
        m_pList->SetCurSel(m_nPreviewRow);
        m_bFilling = false;
    }
}

// CheckAll decides the new states in m_List; the view then copies them row by row. The guard keeps
// itemChanged out, and the count is renewed once at the end.
void CDlgBatchEvalComposit::CheckAllSelected() {
    std::vector<int> rows;
    for (const QModelIndex& i : m_pList->selectionModel()->selectedRows()) rows.push_back(i.row());
    // The selection model gives the rows in no promised order, so they are put in ascending order
    // for CheckAll.
    std::sort(rows.begin(), rows.end());
    m_List.CheckAll(rows);
    m_bFilling = true;
    for (int r : rows) m_pList->Items()->item(r, 0)->setCheckState(m_List.Row(r).checked ? Qt::Checked : Qt::Unchecked);
    m_bFilling = false;
    UpdateCheckedNumber();
}

// m_nPreviewRow is set before the two updates because UpdateSampleImage takes its row from there.
// A row outside the list changes nothing.
void CDlgBatchEvalComposit::ShowRow(int row) {
    if (row < 0 || row >= m_List.GetCount()) return;
    m_nPreviewRow = row;
    UpdateStatus();
    UpdateSampleImage();
    m_pRowHeader->SetTopIndex(m_pList->TopIndex());
}

// Loads the frame of m_nPreviewRow and rebuilds the preview at the present magnification. Returns
// early, with no frame read, if the preview is hidden, no row is current, or the controller or
// movie is null.
void CDlgBatchEvalComposit::UpdateSampleImage() {
    if (!m_Set.extended || m_nPreviewRow < 0 || !m_pCtrl || !m_pMovie) return;
    // Taken before the area and the bars are set up anew for the next image, so that the old
    // position can be restored further down.
    const int x = HorizontalBar()->value(), y = VerticalBar()->value();
    const ManualCompositeRow& row = m_List.Row(m_nPreviewRow);
    try {
        *m_pFrame = m_pMovie->GetAt(row.entry).image;
    } catch (const std::bad_alloc&) {
        return;
    }
    // The copy above brings the movie's stored image for the entry, which may hold no pixels; this
    // reads the frame itself into it. If that fails, the steps that rebuild the preview are
    // skipped.
    if (!m_pCtrl->GrabFrame(0, row.frame, nullptr, m_pFrame.get(), std::string(), 0)) return;
    SetCurrentImage(m_pFrame.get());
    // The area as the layout has it now (the preview part may have been
    // hidden when the base measured it).
    auto& core = const_cast<lumivex::SampleCore&>(Sample());
    const QRect g = SampleArea()->geometry();
    // Left plus width gives an exclusive edge: 0 and 220 make 220, where QRect::right() would
    // return 219 and lose a column.
    core.SetArea(CRect{g.left(), g.top(), g.left() + g.width(), g.top() + g.height()});
    InitSample();
    // The position kept from the frame shown before, or the middle.
    for (bool vertical : {false, true}) {
        const int max = Sample().ScrollMax(vertical);
        if (max < 0) continue;
        const int kept = vertical ? y : x;
        // With a maximum of 200 a kept position of 150 stays, while 300 no longer fits and becomes
        // 100, the middle.
        const int want = kept >= 0 && kept <= max ? kept : max / 2;
        (void)core.Scroll(vertical, lumivex::kScrollThumbTrack, want);
    }
    MakeSampleImage();
    InitScroll();
    // Comes after the scroll set-up because the bars are enabled from the new scroll ranges.
    UpdateStatus();
    SampleArea()->update();
}

// Goes one step up in kMag, whose last index used is 3. UpdateSampleImage reaches its own
// UpdateStatus only when a frame was drawn, so the call at the end keeps label and buttons right
// after an early return too.
void CDlgBatchEvalComposit::ZoomIn() {
    if (m_Set.magnitude >= 3) return;
    ++m_Set.magnitude;
    SetMag(ManualCompositeSettings::kMag[m_Set.magnitude]);
    UpdateSampleImage();
    UpdateStatus();
}

void CDlgBatchEvalComposit::ZoomOut() {
    if (m_Set.magnitude <= 0) return;
    --m_Set.magnitude;
    SetMag(ManualCompositeSettings::kMag[m_Set.magnitude]);
    UpdateSampleImage();
    UpdateStatus();
}

// The dialog is resized first: the preview part must be visible and laid out before
// UpdateSampleImage measures the area. On hiding, that call returns at once and UpdateStatus does
// the rest.
void CDlgBatchEvalComposit::ToggleSample() {
    m_Set.extended = m_Set.extended ? 0 : 1;
    ResizeDlg();
    UpdateSampleImage();
    UpdateStatus();
}

void CDlgBatchEvalComposit::ResizeDlg() {
    m_pToggle->setText(Q(m_Set.extended ? ">> 非表示(&E)" : "<< 表示(&E)"));
    const bool wasVisible = isVisible();
    // Taken before the preview part changes, since the old right edge is needed after the resize.
    const QRect before = geometry();
    m_pPartA->setVisible(m_Set.extended != 0);
    m_pPartA->setEnabled(m_Set.extended != 0);
    if (wasVisible) {
        // The right edge stays where it was.
        adjustSize();
        const QRect after = geometry();
        // QRect::right() is inclusive, hence the + 1: a dialog from 100 with width 800 has its
        // right edge at 899; shrunk to 500 it moves to 400 and still ends at 899.
        move(before.right() - after.width() + 1, before.top());
    }
}

// Reads the field first, so the step starts from the number as typed, then shows the result.
// SpinSigma is also told whether SHIFT is held.
void CDlgBatchEvalComposit::SigmaSpin(bool up) {
    (void)DoDataExchange(true);
    m_Set.sigma =
        ManualCompositeSettings::SpinSigma(m_Set.sigma, up, QApplication::keyboardModifiers() & Qt::ShiftModifier);
    (void)DoDataExchange(false);
}

void CDlgBatchEvalComposit::keyPressEvent(QKeyEvent* e) {
    // CTRL with plus or minus (or ALT with up or down) zooms the preview.
    if (e->modifiers() & Qt::ControlModifier) {
        const bool alt = e->modifiers() & Qt::AltModifier;
        switch (e->key()) {
            case Qt::Key_Plus: ZoomIn(); return;
            case Qt::Key_Minus: ZoomOut(); return;
            // The arrows zoom only with CTRL and ALT together. With CTRL alone they are consumed
            // here and do not reach the base.
            case Qt::Key_Up:
                if (alt) ZoomIn();
                return;
            case Qt::Key_Down:
                if (alt) ZoomOut();
                return;
            default: break;
        }
    }
    CQorSampleDialog::keyPressEvent(e);
}

// Events are still handled during a run, through Pump, so a close request can arrive while OnOK is
// on the stack. It is refused until the run has ended.
void CDlgBatchEvalComposit::closeEvent(QCloseEvent* e) {
    if (m_bProcessing) {
        e->ignore();
        return;
    }
    CQorSampleDialog::closeEvent(e);
}

// Cancelling is held back for the same reason as closing; a run is stopped with the OK button.
void CDlgBatchEvalComposit::OnCancel() {
    if (m_bProcessing) return;
    CQorSampleDialog::OnCancel();
}

void CDlgBatchEvalComposit::OnDestroy() { CQorSampleDialog::OnDestroy(); }

// Called by the run as its pump. Handling events here is what lets a click on the abort button
// re-enter OnOK; m_StepHook, if set, runs after them.
void CDlgBatchEvalComposit::Pump() {
    QApplication::processEvents();
    if (m_StepHook) m_StepHook();
}

// Locks everything but OK, which stays enabled and becomes the abort button. Disabling m_pSpin
// covers its two arrows as well.
void CDlgBatchEvalComposit::DisableStatus() {
    for (QWidget* w : std::initializer_list<QWidget*>{
             SampleArea(), HorizontalBar(), VerticalBar(), m_pZoomIn, m_pZoomOut,  m_pMag,
             m_pPos,       m_pMethodGroup,  m_pMethod,     m_pToggle, m_pCheckAll, m_pRowHeader,
             m_pList,      m_pMatching,     m_pCentroid,   m_pMatch,  m_pSigma,    m_pSigmaLabel,
             m_pSigmaEdit, m_pSpin,         m_pSigmaUnit,  m_pInterp})
        w->setEnabled(false);
    if (auto* box = findChild<QDialogButtonBox*>())
        for (QAbstractButton* b : box->buttons())
            if (b != OkButton()) b->setEnabled(false);
    if (QPushButton* ok = OkButton()) ok->setText(Q(bt::LoadString(bt::IDS_ABORT)));
}

// Undoes DisableStatus. The list of widgets must match the one there, or a control stays locked
// after a run that did not finish.
void CDlgBatchEvalComposit::ResumeStatus() {
    for (QWidget* w : std::initializer_list<QWidget*>{
             SampleArea(), HorizontalBar(), VerticalBar(), m_pZoomIn, m_pZoomOut,  m_pMag,
             m_pPos,       m_pMethodGroup,  m_pMethod,     m_pToggle, m_pCheckAll, m_pRowHeader,
             m_pList,      m_pMatching,     m_pCentroid,   m_pMatch,  m_pSigma,    m_pSigmaLabel,
             m_pSigmaEdit, m_pSpin,         m_pSigmaUnit,  m_pInterp})
        w->setEnabled(true);
    if (auto* box = findChild<QDialogButtonBox*>())
        for (QAbstractButton* b : box->buttons()) b->setEnabled(true);
    if (QPushButton* ok = OkButton()) ok->setText(Q(bt::LoadString(bt::IDS_OK)));
    // Everything was enabled without regard to the settings; this disables again what they rule
    // out, so it has to come last.
    UpdateStatus();
}

// Serves two purposes: it starts a composite or, if one is running, asks it to stop. The second
// case is a nested call from Pump, so it only sets flags and returns to let ImageProc wind up.
void CDlgBatchEvalComposit::OnOK() {
    if (m_bProcessing) {
        m_bAbort = true;
        if (m_pRun) m_pRun->m_bAbort = 1;
        return;
    }
    {
        const lumivex::NumberEntryCheck entries;
        lumivex::RefuseNumberFieldsWithoutNumber(this);
        // A refused number field ends OK here, before the controls are read into m_Set and before
        // any question is asked.
        if (entries.Refused()) return;
    }
    (void)DoDataExchange(true);
    // Median is always asked about, mean only with sigma clipping. An answer other than Yes leaves
    // the dialog open and starts nothing.
    if ((m_Set.method == kMcMedian || (m_Set.method == kMcMean && m_Set.sigmaClipping)) &&
        lumivex::ShowMessage(bt::LoadString(bt::IDS_SLOW_METHOD), lumivex::MB_YESNO | lumivex::MB_ICONQUESTION) !=
            lumivex::IDYES)
        return;
    // The run lives on this stack frame, and its callbacks capture the dialog; neither may be used
    // beyond this call.
    ManualCompositeRun run(m_pCtrl, m_pMovie);
    run.rows = m_List.Rows();
    run.settings = m_Set;
    run.m_nWindowNo = m_nWindowNo;
    run.isUniqueTitle = m_Unique;
    // The title comes in as a suggestion and is replaced only on acceptance; false means that the
    // user gave up. m_AskTitle, if set, takes the place of the dialog.
    run.askTitle = [this](std::string& title) {
        if (m_AskTitle) return m_AskTitle(title);
        bt::CDlgBcpNewImage dialog(this);
        dialog.m_strCaption = bt::LoadString(bt::IDS_NEW_IMAGE);
        dialog.m_strTitle = title;
        if (m_Unique) dialog.SetTitleTest(m_Unique);
        // Asked again while the title is one an open document has.
        do {
            if (dialog.exec() != QDialog::Accepted) return false;
        } while (!dialog.CheckValue());
        title = dialog.m_strTitle;
        return true;
    };
    run.pump = [this] { Pump(); };
    run.ask = [](const std::string& q) {
        return lumivex::ShowMessage(q, lumivex::MB_YESNO | lumivex::MB_ICONQUESTION) == lumivex::IDYES;
    };
    run.message = [](const std::string& text) { (void)lumivex::ShowMessage(text, lumivex::MB_OK); };
    // Shows which row is being worked on. The run got its rows from m_List in the order of the
    // view, so its row number is a view row as well. The guard stops the selection change from
    // loading a preview.
    run.onRow = [this](int row) {
        m_pList->clearSelection();
        m_bFilling = true;
        m_pList->SetCurSel(row);
        m_bFilling = false;
        m_pList->scrollTo(m_pList->Items()->index(row, 0));
        m_pRowHeader->SetTopIndex(m_pList->TopIndex());
    };
    QApplication::setOverrideCursor(Qt::WaitCursor);
    const int ready = run.CheckValue();
    QApplication::restoreOverrideCursor();
    // Copied back before the result is tested, so a number used up by the check is kept even if
    // the run goes no further.
    m_nWindowNo = run.m_nWindowNo;
    if (!ready) {
        // A reference frame read but not composited stays as a document.
        if (run.m_pResult && m_Sink) (void)m_Sink(*run.m_pResult, run.m_strTitle);
        return;
    }
    m_bProcessing = true;
    m_bAbort = false;
    // Gives the nested OnOK its way to the run. It is set just for the length of ImageProc and
    // cleared directly after, as it points to a local object.
    m_pRun = &run;
    run.m_bProcessing = 1;
    m_pList->setFocus();
    DisableStatus();
    const int ok = run.ImageProc();
    m_pRun = nullptr;
    m_bProcessing = false;
    m_bAbort = false;
    // Any result is passed on, whether or not ImageProc reported success.
    if (run.m_pResult && m_Sink) (void)m_Sink(*run.m_pResult, run.m_strTitle);
    // Success closes the dialog. After an abort or a failure it stays open with its rows and
    // settings, ready for another try.
    if (ok) {
        EndDialog(IDOK);
        return;
    }
    ResumeStatus();
}
