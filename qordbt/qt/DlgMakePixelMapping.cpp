/*
 * Two dialogs that find and review defective pixels over a series of images. The main one runs
 * analysis_ over the target list, giving one record per pixel, and plots the records as a scatter
 * graph. Dragging a rubber band over the graph opens the second dialog, where the picked pixels
 * can be inspected and ticked; on OK the ticks become the defect flags of the records and the
 * graph is redrawn. Analysing, saving and loading the analysis go through Busy, which locks the
 * window and turns the pressed button into an abort button, relying on analysis_ for the running
 * and abort flags.
 */
#include "qordbt/qt/DlgMakePixelMapping.h"

#include "qordbt/BatchFrame.h"
#include "qordbt/BatchText.h"
#include "qordbt/ScatterLayout.h"
#include "qordbt/qt/PixelMapGraphStatic.h"

#include "qorcim/Header.h"
#include "qorcst/MessageBoxModel.h"
#include "qorcst/Services.h"
#include "qorcst/qt/QorControls.h"
#include "qordcm/QorDoc.h"
#include "qorimg/ZylImage.h"
#include "qorios/ZylImageIO.h"
#include "qorthm_dialogs/qt/TargetControls.h"

#include <QApplication>
#include <QDialogButtonBox>
#include <QFileDialog>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QListWidget>
#include <QMouseEvent>
#include <QPainter>
#include <QTimer>
#include <QVBoxLayout>

#include <cmath>
#include <ctime>

namespace lumivex::bt {

namespace {

QString Q(const char* utf8) { return QString::fromUtf8(utf8); }
QString Q(const std::string& utf8) { return QString::fromStdString(utf8); }

// Without a document factory there are no open documents, and the list starts empty.
std::vector<CLumivexDocInterface*> OpenDocuments() {
    IQorDocFactory* factory = CQorDoc::GetDocumentFactory();
    return factory ? factory->GetDocuments() : std::vector<CLumivexDocInterface*>{};
}

// Lets all events through, user input included, so handlers of this window can run in the middle
// of an analysis. The IsProcessing and drawing_ tests exist for such nested calls.
void Pump() { QApplication::processEvents(QEventLoop::AllEvents); }

}  // namespace

// --- The pixel check dialog ---

// The time series of the selected row, painted from the row's values.
class CDlgMakePixelMappingPixel::SeriesView : public QWidget {
public:
    explicit SeriesView(QWidget* parent) : QWidget(parent) { setMinimumSize(260, 120); }
    // Borrowed from the dialog's model, not owned. The pointer aims into Rows(), so rows must not
    // be added or removed while it is set. Null paints the empty background.
    const PixelSeriesRow* row = nullptr;

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        p.fillRect(rect(), CPixelMapGraphStatic::Colour(0x101010));
        if (!row || row->series.empty()) return;
        SeriesLayout layout(*row, width(), height());
        const QString lo = QString::number(layout.Low(), 'f', 1), hi = QString::number(layout.High(), 'f', 1);
        const QFontMetrics fm(font());
        // The left margin fits the wider of the two labels plus 5 pixels, but is never below 10:
        // labels of 28 and 40 pixels give 45. The top margin leaves room for the upper half of the
        // top label.
        const int left = std::max(10, std::max(fm.horizontalAdvance(lo), fm.horizontalAdvance(hi)) + 5);
        const int top = std::max(10, fm.height() / 2);
        // Must come before any GetSeriesX or GetSeriesY call, so that labels, grid and curve share
        // one set of margins.
        layout.SetMargins(left, top, 10);
        p.setPen(Qt::white);
        for (const auto& [text, v] : {std::pair{lo, layout.Low()}, std::pair{hi, layout.High()}}) {
            const int y = layout.GetSeriesY(v);
            p.drawText(QRect(0, y - fm.height() / 2, left - 2, fm.height()), Qt::AlignRight | Qt::AlignVCenter, text);
        }
        const int n = int(row->series.size());
        // With a single sample both ends fall on the same x, so x1 is pushed at least one pixel
        // right to keep the horizontal lines visible.
        const int x0 = layout.GetSeriesX(0, n), x1 = std::max(layout.GetSeriesX(n - 1, n), x0 + 1);
        p.setPen(CPixelMapGraphStatic::Colour(0x404040));
        for (double g : layout.GridValues()) p.drawLine(x0, layout.GetSeriesY(g), x1, layout.GetSeriesY(g));
        // Drawn before the series, so that the curve stays on top of the minimum, maximum, mean
        // and median lines.
        const std::pair<double, std::uint32_t> lines[] = {
            {row->minimum, 0x808080}, {row->maximum, 0x808080}, {row->mean, 0x008080}, {row->median, 0x808000}};
        for (const auto& [v, c] : lines) {
            p.setPen(CPixelMapGraphStatic::Colour(c));
            p.drawLine(x0, layout.GetSeriesY(v), x1, layout.GetSeriesY(v));
        }
        p.setPen(CPixelMapGraphStatic::Colour(0x00FF00));
        QPolygon poly;
        for (int j = 0; j < n; ++j)
            poly << QPoint(layout.GetSeriesX(j, n), layout.GetSeriesY(row->series[std::size_t(j)]));
        // A polyline needs two points to show anything, so a lone sample is drawn as a dot.
        if (n == 1)
            p.drawPoint(poly[0]);
        else
            p.drawPolyline(poly);
    }
};

CDlgMakePixelMappingPixel::CDlgMakePixelMappingPixel(QWidget* parent) : CQorImageDialog(kTemplate, parent) {
    setWindowTitle(Q("ピクセルマッピング解析・ピクセルチェック"));
    auto* layout = new QGridLayout(this);
    layout->addWidget(new lumivex::CQorStatic(Q("選択ピクセル："), this), 0, 0);
    count_ = WithControlId(new lumivex::CQorStatic(QString(), this), kLblCount);
    layout->addWidget(count_, 0, 1);
    list_ = WithControlId(new lumivex::CQorCheckListBox(this), kLstPixel);
    layout->addWidget(list_, 1, 0, 3, 2);
    auto* all = WithControlId(new lumivex::CQorButton(Q("すべてチェックをオン(&N)"), this), kBtnCheckAll);
    auto* none = WithControlId(new lumivex::CQorButton(Q("すべてチェックをオフ(&F)"), this), kBtnUncheckAll);
    layout->addWidget(all, 4, 0);
    layout->addWidget(none, 4, 1);
    layout->addWidget(new lumivex::CQorStatic(Q("時系列グラフ："), this), 0, 2);
    series_ = new SeriesView(this);
    layout->addWidget(series_, 1, 2);
    stats_ = WithControlId(new lumivex::CQorStatic(QString(), this), kLblStats);
    layout->addWidget(stats_, 2, 2);
    auto* draw = WithControlId(new lumivex::CQorButton(Q("時系列解析(&T)"), this), kBtnSeries);
    layout->addWidget(draw, 3, 2);
    layout->addWidget(CreateButtonBox(true), 5, 0, 1, 3);
    connect(list_, &QListWidget::currentRowChanged, this, [this] { OnSelchangeLstPixel(); });
    connect(all, &QPushButton::clicked, this, [this] { OnBtnCheckAll(true); });
    connect(none, &QPushButton::clicked, this, [this] { OnBtnCheckAll(false); });
    connect(draw, &QPushButton::clicked, this, [this] { DrawTimeSeries(); });
}

CDlgMakePixelMappingPixel::~CDlgMakePixelMappingPixel() = default;

bool CDlgMakePixelMappingPixel::OnInitDialog() {
    const bool focus = CQorImageDialog::OnInitDialog();
    AttachControls();
    // Filling the list would emit currentRowChanged while it is only partly built. As the blocker
    // lasts until the end of the method, setCurrentRow is silent too and OnSelchangeLstPixel has
    // to be called by hand.
    const QSignalBlocker block(list_);
    list_->clear();
    auto* checks = static_cast<lumivex::CQorCheckListBox*>(list_);
    for (const auto& row : model_.Rows()) {
        // Rows are added in model order, and the other methods rely on list row i being model row
        // i.
        const int at = checks->AddString(Q(PixelSeriesModel::ItemText(row)));
        checks->SetCheck(at, row.check ? 1 : 0);
    }
    if (!model_.Rows().empty()) {
        list_->setCurrentRow(0);
        OnSelchangeLstPixel();
        UpdateCheckCount();
    }
    return focus;
}

void CDlgMakePixelMappingPixel::UpdateCheckCount() {
    auto* checks = static_cast<lumivex::CQorCheckListBox*>(list_);
    int checked = 0;
    // Counts the boxes in the list and not the model's flags, since ticks reach the model only in
    // OnOK.
    for (int i = 0; i < list_->count(); ++i) checked += checks->GetCheck(i) ? 1 : 0;
    count_->setText(Q(PixelSeriesModel::CountText(checked, int(model_.Rows().size()))));
}

void CDlgMakePixelMappingPixel::OnSelchangeLstPixel() {
    const int sel = list_->currentRow();
    // currentRow is -1 when nothing is selected.
    if (sel < 0 || sel >= int(model_.Rows().size())) return;
    const PixelSeriesRow& row = model_.Rows()[std::size_t(sel)];
    stats_->setText(Q(PixelSeriesModel::StatisticsText(row)));
    // A row whose series has not been read yet clears the graph, so the previous pixel's curve
    // does not stay beside the new statistics.
    series_->row = row.series.empty() ? nullptr : &row;
    series_->update();
    UpdateCheckCount();
}

void CDlgMakePixelMappingPixel::OnBtnCheckAll(bool on) {
    auto* checks = static_cast<lumivex::CQorCheckListBox*>(list_);
    for (int i = 0; i < list_->count(); ++i) checks->SetCheck(i, on ? 1 : 0);
    UpdateCheckCount();
}

void CDlgMakePixelMappingPixel::DrawTimeSeries() {
    const int sel = list_->currentRow();
    if (sel < 0 || sel >= int(model_.Rows().size())) return;
    PixelSeriesRow& row = model_.Rows()[std::size_t(sel)];
    // Reading one pixel means fetching every image of the target list, so it happens only on
    // request and once per row. The values stay in the row; a later press just repaints them.
    if (row.series.empty() && targets_) {
        const int n = targets_->GetCount();
        // Every sample starts as NaN, so a frame that is missing or too small to contain the pixel
        // keeps its place on the time axis without a value.
        row.series.assign(std::size_t(n), std::nanf(""));
        for (int i = 0; i < n; ++i) {
            auto image = targets_->GetImage(i, 0);
            // A frame that cannot be read keeps no value (the reader said why).
            if (image && row.x < image->GetWidth() && row.y < image->GetHeight())
                row.series[std::size_t(i)] = image->GetPixelGrayRaw(row.x, row.y, 0);
        }
    }
    series_->row = &row;
    series_->update();
}

void CDlgMakePixelMappingPixel::OnOK() {
    auto* checks = static_cast<lumivex::CQorCheckListBox*>(list_);
    // Ticks are copied to the model only here, so leaving the dialog by another way than OK does
    // not alter the flags the caller passed in.
    for (int i = 0; i < list_->count() && i < int(model_.Rows().size()); ++i)
        model_.Rows()[std::size_t(i)].check = checks->GetCheck(i) ? 1 : 0;
    CQorImageDialog::OnOK();
}

QString CDlgMakePixelMappingPixel::CountText() const { return count_->text(); }
QString CDlgMakePixelMappingPixel::StatisticsText() const { return stats_->text(); }

// --- The analysis dialog ---

CDlgMakePixelMapping::CDlgMakePixelMapping(std::shared_ptr<CVmManager> manager, QWidget* parent)
    : CQorImageDialog(kTemplate, parent), manager_(manager) {
    setWindowTitle(Q("ピクセルマッピング解析"));
    auto* layout = new QHBoxLayout(this);
    auto* left = new QVBoxLayout;
    auto* head = new QHBoxLayout;
    head->addWidget(new lumivex::CQorStatic(Q("対象ファイルリスト(&L)："), this));
    countLabel_ = WithControlId(new lumivex::CQorStatic(Q("[ 0枚 ]"), this), kLblCount);
    head->addWidget(countLabel_);
    left->addLayout(head);
    list_ = WithControlId(new CListTarget(manager, this), kLstTarget);
    list_->SetRegKey(kSection);
    list_->SetRegKeyFolderExpand("FolderExpand_AddFile");
    list_->setMinimumWidth(260);
    left->addWidget(list_);
    // This second list is hidden and holds the entries removed from the visible one. OnBtnDel
    // fills it, OnBtnAdd offers its contents for putting back, and UpdateStatus enables the add
    // button by its count.
    removed_ = new CListTarget(manager, this);
    removed_->hide();
    auto* buttons = new QHBoxLayout;
    del_ = WithControlId(new lumivex::CQorButton(Q("リストから削除(&D)"), this), kBtnDel);
    add_ = WithControlId(new lumivex::CQorButton(Q("リストに追加(&A)..."), this), kBtnAdd);
    addFile_ = WithControlId(new lumivex::CQorButton(Q("ファイルから追加(&F)..."), this), kBtnAddFile);
    for (auto* b : {del_, add_, addFile_}) buttons->addWidget(b);
    left->addLayout(buttons);
    auto* group = new lumivex::CQorGroupBox(Q("補正対象ピクセル："), this);
    auto* info = new QGridLayout(group);
    info->addWidget(new lumivex::CQorStatic(Q("カメラ："), group), 0, 0);
    camera_ = WithControlId(new lumivex::CQorStatic(QString(), group), kLblCamera);
    info->addWidget(camera_, 0, 1);
    info->addWidget(new lumivex::CQorStatic(Q("ピクセル数："), group), 1, 0);
    pixels_ = WithControlId(new lumivex::CQorStatic(QString(), group), kLblPixels);
    info->addWidget(pixels_, 1, 1);
    left->addWidget(group);
    analyse_ = WithControlId(new lumivex::CQorButton(Q("解析(&N)"), this), kBtnAnalyse);
    left->addWidget(analyse_);
    progress_ = WithControlId(new lumivex::CQorProgressCtrl(this), kPrgBar);
    progress_->setRange(0, 100);
    progress_->setValue(0);
    left->addWidget(progress_);
    auto* files = new QHBoxLayout;
    saveCsv_ = WithControlId(new lumivex::CQorButton(Q("解析データ\n保存(&Y)..."), this), kBtnSaveCsv);
    loadCsv_ = WithControlId(new lumivex::CQorButton(Q("解析データ\n読込(&R)..."), this), kBtnLoadCsv);
    saveMap_ = WithControlId(new lumivex::CQorButton(Q("ピクセルマッピング\nファイル保存(&M)..."), this), kBtnSaveMap);
    for (auto* b : {saveCsv_, loadCsv_, saveMap_}) files->addWidget(b);
    left->addLayout(files);
    layout->addLayout(left);

    auto* right = new QVBoxLayout;
    right->addWidget(new lumivex::CQorStatic(Q("解析グラフ："), this));
    graph_ = WithControlId(new CPixelMapGraphStatic(this), kGraph);
    graph_->setMinimumSize(480, 360);
    // Routes the graph's mouse events to eventFilter, which drives the rubber band.
    graph_->installEventFilter(this);
    right->addWidget(graph_, 1);
    auto* scale = new QHBoxLayout;
    log_ = WithControlId(new lumivex::CQorCheckBox(Q("横軸対数表示(&O)"), this), kChkLog);
    scale->addWidget(log_);
    scale->addWidget(new lumivex::CQorStatic(Q("横軸スケール(&X)："), this));
    scale_ = WithControlId(new lumivex::CQorSlider(Qt::Horizontal, this), kSldScale);
    // DrawGraph divides by this value, so the lower end must stay above zero.
    scale_->setRange(10, 100);
    scale_->setValue(100);
    scale->addWidget(scale_);
    right->addLayout(scale);
    auto* box = new QDialogButtonBox(this);
    close_ = WithControlId(new lumivex::CQorButton(Q("閉じる"), this), IDOK);
    box->addButton(close_, QDialogButtonBox::AcceptRole);
    auto* help = WithControlId(new lumivex::CQorButton(Q("ヘルプ(&H)"), this), IDHELP);
    box->addButton(help, QDialogButtonBox::HelpRole);
    // The box's accepted signal is not connected, so its role alone would close nothing; this
    // connection makes the button work.
    connect(close_, &QPushButton::clicked, this, [this] { OnOK(); });
    connect(help, &QPushButton::clicked, this, [this] { ShowHelp(); });
    right->addWidget(box);
    layout->addLayout(right, 1);

    // The graph is redrawn once, a second after the slider last moved.
    redraw_ = new QTimer(this);
    redraw_->setSingleShot(true);
    redraw_->setInterval(1000);
    connect(redraw_, &QTimer::timeout, this, [this] {
        analysis_.RequestAbort();
        DrawGraph();
    });
    connect(scale_, &QSlider::valueChanged, this, [this] { redraw_->start(); });
    connect(log_, &QCheckBox::toggled, this, [this] {
        analysis_.RequestAbort();
        DrawGraph();
    });
    connect(del_, &QPushButton::clicked, this, [this] { OnBtnDel(); });
    connect(add_, &QPushButton::clicked, this, [this] { OnBtnAdd(); });
    connect(addFile_, &QPushButton::clicked, this, [this] { OnBtnAddFile(); });
    connect(list_, &QListWidget::currentRowChanged, this, [this] { UpdateStatus(); });
    connect(analyse_, &QPushButton::clicked, this, [this] { OnMakePixelMapping(); });
    connect(saveCsv_, &QPushButton::clicked, this, [this] {
        const QString path = QFileDialog::getSaveFileName(
            this, QString(),
            Q(PixelMapAnalysis::DefaultName("PixelMapAnalysis", CameraText(), std::time(nullptr), "csv")),
            Q("CSV ファイル (*.csv)"));
        if (!path.isEmpty()) (void)SaveAnalysis(path.toStdString());
    });
    connect(loadCsv_, &QPushButton::clicked, this, [this] {
        const QString path =
            QFileDialog::getOpenFileName(this, QString(), Q("PixelMapAnalysis.csv"), Q("CSV ファイル (*.csv)"));
        if (!path.isEmpty()) (void)LoadAnalysis(path.toStdString());
    });
    connect(saveMap_, &QPushButton::clicked, this, [this] {
        const QString path = QFileDialog::getSaveFileName(
            this, QString(), Q(PixelMapAnalysis::DefaultName("PixelMap", CameraText(), std::time(nullptr), "fts")),
            Q("FITS ファイル (*.fts *.fit *.fits)"));
        if (!path.isEmpty()) (void)SaveMap(path.toStdString());
    });
    // Events have to be processed during the analysis, or the second press that asks for an abort
    // would wait until the work was over.
    analysis_.SetEventPump(Pump);
    analysis_.SetProgress([this](int position) { progress_->setValue(position); });
}

CDlgMakePixelMapping::~CDlgMakePixelMapping() = default;

bool CDlgMakePixelMapping::OnInitDialog() {
    const bool focus = CQorImageDialog::OnInitDialog();
    AttachControls();
    list_->CollectImage(OpenDocuments());
    UpdateCameraName();
    progress_->setValue(0);
    drawing_ = false;
    UpdateStatus();
    graph_->Init();
    // Queued, so the first drawing runs from the event loop after OnInitDialog has returned.
    QTimer::singleShot(0, this, [this] { DrawGraph(); });
    return focus;
}

// The section argument is ignored; this dialog stores its settings under kSection whatever the
// caller passes.
void CDlgMakePixelMapping::UpdateRegistry(int bSave, const char*) { CQorImageDialog::UpdateRegistry(bSave, kSection); }

void CDlgMakePixelMapping::UpdateStatus() {
    // While an operation runs, Busy decides which buttons are enabled. A row change during that
    // time would otherwise switch some of them back on.
    if (analysis_.IsProcessing()) return;
    const int rows = list_->Model().GetCount();
    del_->setEnabled(rows > 0);
    analyse_->setEnabled(rows > 0);
    add_->setEnabled(removed_->Model().GetCount() > 0);
    saveCsv_->setEnabled(analysis_.HasRecords());
    saveMap_->setEnabled(analysis_.HasRecords());
    std::string count = LoadString(IDS_TARGET_COUNT);
    // The text resource must contain "%d": if find returned npos, replace would throw
    // std::out_of_range.
    count.replace(count.find("%d"), 2, std::to_string(rows));
    countLabel_->setText(Q(count));
}

// The first row stands for the whole list. The result is empty when there is no row, no readable
// image or no header, and it goes into the suggested file names.
std::string CDlgMakePixelMapping::CameraText() {
    if (list_->Model().GetCount() == 0) return {};
    auto image = list_->Model().GetImage(0, 1);
    return image && image->GetHeader() ? PixelMapAnalysis::CameraText(image->GetHeader()->GetCameraModel())
                                       : std::string();
}

void CDlgMakePixelMapping::UpdateCameraName() {
    std::string model;
    if (list_->Model().GetCount() > 0)
        if (auto image = list_->Model().GetImage(0, 1); image && image->GetHeader())
            model = image->GetHeader()->GetCameraModel();
    camera_->setText(Q(model));
}

void CDlgMakePixelMapping::OnBtnAddFile() {
    if (list_->SelectFile(1) != 1) return;
    list_->SortByDateHeader();
    removed_->SortByDate();
    UpdateStatus();
    UpdateCameraName();
}

// A temporary BatchFrame is bound to the models of both lists and does the move between them. The
// list widgets are refreshed only if something was removed, while status and camera name are
// updated either way, as row 0 may have changed.
void CDlgMakePixelMapping::OnBtnDel() {
    BatchFrame lists(manager_);
    lists.BindLists(list_->Model(), removed_->Model());
    if (lists.RemoveSelected()) {
        list_->Refresh();
        removed_->Refresh();
    }
    UpdateStatus();
    UpdateCameraName();
}

void CDlgMakePixelMapping::OnBtnAdd() {
    CDlgAddList dialog(manager_, removed_);
    if (dialog.exec() != QDialog::Accepted) return;
    int index = -1;
    // The index refers to a row of the removed list, which is what AddBack expects.
    dialog.GetSelectedItem(&index, nullptr, nullptr);
    BatchFrame lists(manager_);
    lists.BindLists(list_->Model(), removed_->Model());
    if (lists.AddBack(index)) {
        list_->Refresh();
        removed_->Refresh();
    }
    UpdateStatus();
    UpdateCameraName();
}

// Runs an operation to its end with the window locked. All listed controls are disabled except the
// pressed button, which shows the abort caption meanwhile. A call arriving during the run does not
// start its own operation but only requests an abort, so the operation itself must look at the
// abort flag.
template <class F>
void CDlgMakePixelMapping::Busy(QPushButton* button, F&& operation) {
    if (analysis_.IsProcessing()) {
        analysis_.RequestAbort();  // the second press
        return;
    }
    analysis_.SetProcessing(true);
    QPushButton* all[] = {del_, add_, addFile_, analyse_, saveMap_, saveCsv_, loadCsv_, close_};
    for (auto* b : all) b->setEnabled(false);
    if (auto* help = GetDlgItem(IDHELP)) help->setEnabled(false);
    list_->setEnabled(false);
    // Must follow the loop above, which has disabled this button along with the others.
    button->setEnabled(true);
    const QString caption = button->text();
    button->setText(Q(LoadString(IDS_ABORT)));
    operation();
    progress_->setValue(0);
    // Has to be cleared before UpdateStatus below, which returns at once while processing is set.
    // Enabling everything first and then calling UpdateStatus leaves, for example, the save
    // buttons off when there are no records.
    analysis_.SetProcessing(false);
    analysis_.ClearAbort();
    for (auto* b : all) b->setEnabled(true);
    if (auto* help = GetDlgItem(IDHELP)) help->setEnabled(true);
    list_->setEnabled(true);
    button->setText(caption);
    UpdateStatus();
}

void CDlgMakePixelMapping::OnMakePixelMapping() {
    Busy(analyse_, [this] {
        // The frames' values are all the analysis reads: no levels for them.
        CListTargetModel& model = list_->Model();
        // Puts the level setting back when the lambda ends, by whatever route. It is declared
        // before the flag is cleared, so it captures the old value.
        struct Restore {
            CListTargetModel& model;
            int levels;
            ~Restore() { model.m_bAutoLevel = levels; }
        } restore{model, model.m_bAutoLevel};
        model.m_bAutoLevel = 0;
        const auto outcome = analysis_.Analyse(model.GetCount(), [&model](int row) { return model.GetImage(row, 1); });
        // The graph is drawn only for a completed analysis. This still happens inside Busy, so the
        // button keeps its abort caption while the points are placed.
        if (outcome == PixelMapAnalysis::Outcome::Done) DrawGraph();
    });
}

bool CDlgMakePixelMapping::SaveAnalysis(const std::string& path) {
    PixelMapAnalysis::Outcome outcome = PixelMapAnalysis::Outcome::CannotOpen;
    Busy(saveCsv_, [&] {
        std::vector<std::string> files;
        // The paths are written in list order, so that LoadAnalysis can rebuild the list from the
        // file.
        for (int i = 0; i < list_->Model().GetCount(); ++i) files.push_back(list_->Model().GetPathName(i));
        outcome = analysis_.WriteCsv(path, files);
    });
    // An abort is the user's own; a file that could not be written says why.
    if (outcome == PixelMapAnalysis::Outcome::CannotOpen)
        (void)lumivex::ShowMessage(WriteFailureText(path, {analysis_.LastWriteCode(), analysis_.LastWriteError()}),
                                   lumivex::MB_OK | lumivex::MB_ICONWARNING);  // only OK to answer
    return outcome == PixelMapAnalysis::Outcome::Done;
}

bool CDlgMakePixelMapping::LoadAnalysis(const std::string& path) {
    bool ok = false;
    Busy(loadCsv_, [&] {
        std::vector<std::string> files;
        // ReadCsv calls this to learn the image size from the first file named in the CSV. A
        // separate model opens that file, so the visible list stays untouched if it cannot be
        // read; returning false reports that failure.
        const auto outcome = analysis_.ReadCsv(path, files, [this](const std::string& row0, int& w, int& h) {
            CListTargetModel probe(manager_);
            probe.m_bShowErrors = list_->Model().m_bShowErrors;
            probe.AddFile(row0);
            auto image = probe.GetImage(0, 1);
            if (!image) return false;
            w = image->GetWidth();
            h = image->GetHeight();
            return true;
        });
        // Everything below replaces the current list, so it runs only after the CSV was read
        // completely.
        if (outcome != PixelMapAnalysis::Outcome::Done) return;
        // Row 0 is selected and taken off until none is left; the loop ends because each
        // DeleteFileW call lowers the count.
        while (list_->Model().GetCount() > 0) {
            list_->Model().SetCurSel(0);
            list_->Model().DeleteFileW();
        }
        // Files are added from last to first. Their order matters, as row 0 supplies the camera
        // name and the image that MakeMap starts from.
        for (auto it = files.rbegin(); it != files.rend(); ++it) list_->Model().AddFile(*it);
        list_->Refresh();
        ok = true;
    });
    // Runs after Busy has returned, so the controls are unlocked again before the new records are
    // drawn.
    if (ok) {
        UpdateCameraName();
        drawing_ = false;
        DrawGraph();
    }
    return ok;
}

// Writes the defect map as an image file. It returns false without records, rows or a readable
// first image, and true only if WriteImageFile returns 1. Unlike saving the analysis, it does not
// go through Busy.
bool CDlgMakePixelMapping::SaveMap(const std::string& path, int askOptions) {
    if (!analysis_.HasRecords() || list_->Model().GetCount() == 0) return false;
    auto row0 = list_->Model().GetImage(0, 1);
    if (!row0) return false;
    std::vector<PixelMapAnalysis::Source> sources;
    for (int i = 0; i < list_->Model().GetCount(); ++i) {
        std::string file;
        // Each source is given either as an image or as a path. An open document hands over its
        // image, while other rows pass a null image and their file name. Rows that yield neither
        // are left out.
        if (list_->Model().IsDocument(i)) {
            if (auto image = list_->Model().GetImage(i, 1)) sources.push_back({image.get(), {}});
        } else if (list_->Model().GetImageFile(i, file)) {
            sources.push_back({nullptr, file});
        }
    }
    row0 = list_->Model().GetImage(0, 1);  // the cached image may have moved on
    if (!row0) return false;
    auto map = analysis_.MakeMap(manager_, *row0, sources);
    return map && CZylImageIO::WriteImageFile(map.get(), path, askOptions) == 1;
}

// Clears the graph image, then draws axes, ticks, captions and one dot per record. With no records
// just the dark background remains. It can also run inside Busy, after an analysis.
void CDlgMakePixelMapping::DrawGraph() {
    // Turns away a nested call, such as one from the slider timer if events are processed while
    // points are being placed.
    if (drawing_) return;
    drawing_ = true;
    // The slider timer and the log check box request an abort just before calling this. Left
    // standing, that request would stop the new drawing at its first Abort() test.
    analysis_.ClearAbort();
    const int w = graph_->Image().width(), h = graph_->Image().height();
    graph_->FillRect(QRect(0, 0, w, h), 0x101010);
    // The slider value becomes a stretch factor: 100 gives 1.0, 50 gives 2.0 and 10 gives 10.0.
    const double scale = 100.0 / scale_->value();
    auto& records = analysis_.Records();
    if (!records.empty()) {
        ScatterLayout layout(w, h);
        // Measure takes the records and the log setting, so it precedes the ticks and PlaceAll,
        // which both work from the same layout.
        layout.Measure(records, log_->isChecked());
        graph_->SetFontSize(11, false, false);
        // The axes meet at x 45, y h - 35. In a 480 by 360 image the vertical one runs from y 30
        // to 325 and the horizontal one from x 45 to 475.
        graph_->Line(45, 30, 45, h - 35, 0x808080);
        graph_->Line(45, h - 35, w - 5, h - 35, 0x808080);
        for (const auto& t : layout.HorizontalTicks(scale)) {
            graph_->Line(t.at, h - 45, t.at, h - 35, 0x808080);
            graph_->DrawText(Q(t.label), QRect(t.at - 30, h - 30, 60, 25), Qt::AlignHCenter | Qt::AlignTop);
        }
        graph_->DrawText(Q("輝度中央値"), QRect(45, h - 15, w - 50, 15), Qt::AlignHCenter | Qt::AlignBottom);
        for (const auto& t : layout.VerticalTicks()) {
            graph_->Line(45, t.at, 55, t.at, 0x808080);
            graph_->DrawText(Q(t.label), QRect(0, t.at - 10, 43, 20), Qt::AlignRight | Qt::AlignVCenter);
        }
        // Middle of the vertical axis, used to centre the caption: a height of 360 gives (30 +
        // 325) / 2 = 177, so the text box starts at 137.
        const int m = (30 + h - 35) / 2;
        graph_->DrawText(Q("標\n準\n偏\n差"), QRect(10, m - 40, 15, 80), Qt::AlignVCenter);
        const int n = int(records.size());
        // Limits progress and abort checks to about twenty per drawing. For 1000 records the step
        // is 50, so the callback acts at 0, 50 and so on up to 950; below 20 records the division
        // gives 0 and max raises it to 1, which also keeps the modulo valid.
        const int step = std::max(1, n / 20);
        bool stopped = false;
        const int defects = layout.PlaceAll(records, scale, [&](int i) {
            if (i % step != 0) return false;
            if (analysis_.Abort()) return stopped = true;
            // Never shows less than 5, so the bar is visible from the start: of 1000 records,
            // record 0 gives 5 and record 500 gives 50.
            progress_->setValue(std::max(5, int(double(i) / n * 100)));
            return false;
        });
        graph_->BeginSetPixel();
        // Records still marked kNoPosition have no place in the graph and are skipped. The defect
        // flag picks the colour of the others.
        for (const auto& r : records)
            if (r.graphX != ScatterLayout::kNoPosition)
                graph_->SetPixel(r.graphX, r.graphY, r.defect ? 0x0040FF : 0x40FF40);
        graph_->EndSetPixel();
        (void)stopped;
        pixels_->setText(Q(PixelMapAnalysis::CountText(defects, n)));
    }
    progress_->setValue(0);
    graph_->update();
    drawing_ = false;
}

// Opens the pixel check dialog for the records inside the rubber band. A caller may pass run to
// handle the dialog in place of DoModal; its result is treated the same way.
void CDlgMakePixelMapping::PickUpPixel(const std::function<int(CDlgMakePixelMappingPixel&)>& run) {
    if (!analysis_.HasRecords()) return;
    RubberBand& band = graph_->Band();
    // Picking compares the band with the positions that DrawGraph stored in the records. The band
    // must be read before ClearSelection below.
    const auto picked =
        ScatterLayout::Pick(analysis_.Records(), band.StartX(), band.StartY(), band.EndX(), band.EndY());
    band.ClearSelection();
    graph_->update();
    if (picked.empty()) return;
    CDlgMakePixelMappingPixel dialog(this);
    const int w = analysis_.Width();
    for (int i : picked) {
        const auto& r = analysis_.Records()[std::size_t(i)];
        // Records are stored row by row, so the index yields the coordinates: with a width of 100,
        // record 250 is x 50, y 2. The index travels along so that the result can find its record
        // again.
        dialog.Model().AddPixel(i, i % w, i / w, r.minimum, r.maximum, r.mean, r.median, r.deviation, r.defect);
    }
    // The dialog reads the time series from this list on request, so the list must outlive it;
    // being modal and local, the dialog ends first.
    dialog.SetTargetList(&list_->Model());
    const int result = run ? run(dialog) : dialog.DoModal();
    // Only OK writes the ticks back as defect flags; any other result leaves the records as they
    // were.
    if (result == IDOK)
        for (const auto& row : dialog.Model().Rows()) analysis_.Records()[std::size_t(row.index)].defect = row.check;
    DrawGraph();
}

bool CDlgMakePixelMapping::eventFilter(QObject* watched, QEvent* e) {
    if (watched == graph_) {
        if (e->type() == QEvent::MouseButtonPress) {
            if (static_cast<QMouseEvent*>(e)->button() == Qt::LeftButton)
                graph_->Press(static_cast<QMouseEvent*>(e)->position().toPoint());
        } else if (e->type() == QEvent::MouseMove) {
            graph_->Move(static_cast<QMouseEvent*>(e)->position().toPoint());
        } else if (e->type() == QEvent::MouseButtonRelease) {
            graph_->Release();
            // Queued, so the modal dialog opens after the release event has been fully handled and
            // not from inside the filter.
            if (graph_->Band().HasSelection()) QTimer::singleShot(0, this, [this] { PickUpPixel(); });
        }
    }
    // Passes the base class's answer on, so the graph still receives the events seen here.
    return CQorImageDialog::eventFilter(watched, e);
}

void CDlgMakePixelMapping::OnOK() {
    // Refuses to close during an operation, even if the call does not come from the disabled
    // button, since that operation still uses this dialog's members.
    if (analysis_.IsProcessing()) return;
    CQorImageDialog::OnOK();
}

}  // namespace lumivex::bt
