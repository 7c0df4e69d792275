/*
 * Shows an image's file and picture information in two lists and lets the user measure it, copy
 * the lists and edit the FITS header. The caller sets m_pImage and the title first; OnInitDialog
 * then fills the lists that the constructor laid out. The two measuring handlers append lines to
 * the image list, and the copy handler reads both lists as they stand, so measured lines are
 * copied too. Header edits are made on a copy and written back to the image after an accepted
 * change, which m_bHeaderChanged reports to the caller.
 */
#include "qord02/qt/DlgImageInfo.h"

#include "platform/CLocaleText.h"
#include "qorcim/Header.h"
#include "qorcim/Progress.h"
#include "qorcst/qt/QorControls.h"
#include "qord02/ImageInfoBuilder.h"
#include "qord02/qt/DlgEditHeader.h"
#include "qorimg/ImgEvaluateFocus.h"
#include "qorimg/ImgEvaluateGuideError.h"
#include "qorimg/ZylImage.h"

#include <QApplication>
#include <QClipboard>
#include <QDialogButtonBox>
#include <QFontDatabase>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QVBoxLayout>

using lumivex::dlg::ImageInfoBuilder;

namespace {

QString Q(const char* utf8) { return QString::fromUtf8(utf8); }

// Takes the system's fixed-pitch face at the size of the given font. Qt gives a point size of -1
// for a font sized in pixels; the fixed face then keeps its own size.
QFont FixedFont(const QFont& like) {
    QFont f = QFontDatabase::systemFont(QFontDatabase::FixedFont);
    f.setPointSizeF(like.pointSizeF() > 0 ? like.pointSizeF() : f.pointSizeF());
    return f;
}

// Wait cursor for the length of a measurement.
struct WaitCursor {
    // Qt stacks override cursors, so this push needs exactly one pop. The destructor does that on
    // each way out of the handler.
    WaitCursor() { QApplication::setOverrideCursor(Qt::WaitCursor); }
    ~WaitCursor() { QApplication::restoreOverrideCursor(); }
};

}  // namespace

CDlgImageInfo::CDlgImageInfo(QWidget* parent) : CQorDialog(kTemplate, parent) {
    setWindowTitle(Q("画像情報"));
    auto* layout = new QVBoxLayout(this);
    const QFont fixed = FixedFont(font());
    // The minimum width is 64 characters; as the pitch is fixed, the digit 0 stands for the other
    // half-width characters.
    const int width = QFontMetrics(fixed).horizontalAdvance(QString(64, QLatin1Char('0')));
    // Both lists come from this helper so that they share the face and width. The minimum height
    // is counted in text lines, 14 for the files and 10 for the image.
    auto list = [&](int id, int lines) {
        auto* l = WithControlId(new lumivex::CQorListBox(this), id);
        l->setSelectionMode(QAbstractItemView::NoSelection);
        l->setFont(fixed);
        l->setMinimumWidth(width);
        l->setMinimumHeight(QFontMetrics(fixed).height() * lines);
        return l;
    };
    layout->addWidget(new lumivex::CQorStatic(Q("ファイル/撮影情報："), this));
    files_ = list(kFileList, 14);
    files_->setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    layout->addWidget(files_);
    layout->addWidget(new lumivex::CQorStatic(Q("画像情報："), this));
    image_ = list(kImageList, 10);
    layout->addWidget(image_);
    auto* row = new QHBoxLayout;
    eval_ = WithControlId(new lumivex::CQorButton(Q("評価値表示(&E)"), this), kEval);
    pixel_ = WithControlId(new lumivex::CQorButton(Q("ピクセル情報表示(&P)"), this), kPixel);
    auto* copy = WithControlId(new lumivex::CQorButton(Q("コピー(&O)"), this), kCopy);
    auto* header = WithControlId(new lumivex::CQorButton(Q("FITSヘッダ(&F)..."), this), kHeader);
    // The element type is named so that pointers to derived buttons convert to their common
    // QPushButton base.
    for (QPushButton* b : std::initializer_list<QPushButton*>{eval_, pixel_, copy, header}) row->addWidget(b);
    row->addStretch(1);
    close_ = WithControlId(new lumivex::CQorButton(Q("閉じる(&C)"), this), IDOK);
    auto* help = WithControlId(new lumivex::CQorButton(Q("ヘルプ(&H)"), this), IDHELP);
    row->addWidget(close_);
    row->addWidget(help);
    layout->addLayout(row);
    connect(close_, &QPushButton::clicked, this, &QDialog::accept);
    connect(help, &QPushButton::clicked, this, [this] { ShowHelp(); });
    connect(pixel_, &QPushButton::clicked, this, [this] { OnInformationPixel(); });
    // The modifier keys are read at the moment of the click and handed over as an argument, so the
    // handler itself doesn't depend on the keyboard.
    connect(eval_, &QPushButton::clicked, this,
            [this] { OnInformationEval(QGuiApplication::queryKeyboardModifiers()); });
    connect(copy, &QPushButton::clicked, this, [this] { OnInformationCopy(); });
    connect(header, &QPushButton::clicked, this, [this] { OnInformationHeader(); });
}

CDlgImageInfo::~CDlgImageInfo() = default;

bool CDlgImageInfo::OnInitDialog() {
    (void)CQorDialog::OnInitDialog();
    UpdateRegistry(0, ImageInfoBuilder::kSection);
    // The image's title is appended to the caption from the constructor: "sample" gives a caption
    // ending in " [ sample ]".
    if (!m_strTitle.empty()) setWindowTitle(windowTitle() + Q(" [ ") + QString::fromStdString(m_strTitle) + Q(" ]"));
    files_->clear();
    image_->clear();
    // Without an image both lists stay empty, and the measuring and header handlers return at
    // once.
    if (m_pImage) {
        for (const std::string& l : ImageInfoBuilder::FileLines(*m_pImage)) files_->addItem(QString::fromStdString(l));
        for (const std::string& l : ImageInfoBuilder::ImageLines(*m_pImage)) image_->addItem(QString::fromStdString(l));
    }
    close_->setFocus();
    return false;
}

// Names the same section as the call with 0 in OnInitDialog, so both work on the same settings.
void CDlgImageInfo::OnDestroy() { UpdateRegistry(1, ImageInfoBuilder::kSection); }

// Measures the pixels while reporting to the progress window, if there is one, then appends the
// lines. The BEGIN and END messages enclose the measurement.
void CDlgImageInfo::OnInformationPixel() {
    if (!m_pImage) return;
    WaitCursor wait;
    const lumivex::msg::WindowHandle progress = m_hProgressWnd;
    static const char* const kCaption = "画像情報取得中...";
    if (progress)
        (void)lumivex::msg::send_message(progress, lumivex::WM_PROGRESS, lumivex::PROGRESS_BEGIN,
                                         reinterpret_cast<lumivex::msg::LPARAM>(kCaption));
    // The handle is captured by value, and the callback passes each percentage on as a
    // PROGRESS_POS message.
    const auto lines = ImageInfoBuilder::PixelLines(*m_pImage, [progress](int percent) {
        if (progress)
            (void)lumivex::msg::send_message(progress, lumivex::WM_PROGRESS, lumivex::PROGRESS_POS,
                                             lumivex::msg::LPARAM(percent));
    });
    for (const std::string& l : lines) image_->addItem(QString::fromStdString(l));
    if (progress) (void)lumivex::msg::send_message(progress, lumivex::WM_PROGRESS, lumivex::PROGRESS_END, 0);
    // A second run would append the same lines again, so the button goes off after the first. The
    // focus then moves on, as a disabled button can't hold it.
    pixel_->setEnabled(false);
    close_->setFocus();
}

// Shift chooses the guide error, with two decimals; a plain click gives the focus value, with
// five. Both ways end by disabling the button, so one opening of the window shows one of the two.
void CDlgImageInfo::OnInformationEval(Qt::KeyboardModifiers modifiers) {
    if (!m_pImage) return;
    WaitCursor wait;
    std::string line;
    if (modifiers & Qt::ShiftModifier) {
        CImgEvaluateGuideError guide;
        int success = 0;
        const double v = guide.Do(m_pImage, &success, nullptr);
        line = lumivex::text::format_c("ガイド状態     %.2f", v);
    } else {
        const double v = CImgEvaluateFocus::Do(*m_pImage, nullptr, 0);
        line = lumivex::text::format_c("評価値         %.5f", v);
    }
    image_->addItem(QString::fromStdString(line));
    eval_->setEnabled(false);
    close_->setFocus();
}

// Joins the file lines and then the image lines. Each row ends in CR LF, the last one included,
// and two empty lists give an empty text.
void CDlgImageInfo::OnInformationCopy() {
    QString text;
    for (QListWidget* l : {files_, image_})
        for (int i = 0; i < l->count(); ++i) text += l->item(i)->text() + QStringLiteral("\r\n");
    if (QClipboard* clipboard = QGuiApplication::clipboard()) clipboard->setText(text);
}

void CDlgImageInfo::OnInformationHeader() {
    if (!m_pImage || !m_pImage->GetHeader()) return;
    CDlgEditHeader dialog;
    // The dialog edits its own copy of the cards, so cancelling leaves the image's header as it
    // was.
    dialog.m_header.CopyData(m_pImage->GetHeader());
    dialog.m_pHistory = m_pImage->HistoryNode();
    dialog.m_strTitle = m_strTitle;
    // OK alone isn't enough: without a modification the header isn't rewritten and the flag keeps
    // its value.
    if (dialog.exec() == QDialog::Accepted && dialog.Modified()) {
        m_pImage->GetHeader()->CopyData(&dialog.m_header);
        m_bHeaderChanged = 1;
    }
}
