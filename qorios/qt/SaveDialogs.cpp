/*
 * Asks for the format settings before an image is written, one dialog per format, and plugs them
 * into the writer through the handlers of FileWriteUi. The path is the same for each format: the
 * handler copies the caller's choice into the dialog's members, OnInitDialog moves them to the
 * controls, accept() reads and checks the controls, and the handler copies the members back.
 * Members must therefore be set between construction and exec(). Cancel discards the dialog and
 * leaves the caller's choice unchanged.
 */
#include "qorios/qt/SaveDialogs.h"

#include "qorios/FileIoUi.h"
#include "qorios/ImageWriters.h"
#include "qorios/qt/LoadDialogs.h"

#include "qorcim/Image.h"
#include "qorcst/MessageBoxModel.h"
#include "qorcst/qt/ZylCtrlInfo.h"

#include <QApplication>
#include <QButtonGroup>
#include <QImage>
#include <QDialogButtonBox>
#include <QHBoxLayout>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>
#include <vector>

namespace lumivex {

namespace {

QString U(const char* s) { return QString::fromUtf8(s); }

using RadioItems = std::vector<std::pair<int, const char*>>;

// Radio buttons of one choice in a group box; the checked index is the
// choice.
QButtonGroup* Radios(QWidget* box, const RadioItems& items, bool horizontal = false) {
    // Position in the list, not the control id, becomes the button's id in the group, so the order
    // of items defines the values the dialogs store.
    auto* group = new QButtonGroup(box);
    QBoxLayout* layout = horizontal ? static_cast<QBoxLayout*>(new QHBoxLayout(box)) : new QVBoxLayout(box);
    int index = 0;
    for (const auto& [id, text] : items) {
        auto* radio = WithControlId(new CQorRadioButton(U(text), box), id);
        group->addButton(radio, index++);
        layout->addWidget(radio);
    }
    return group;
}

// Does nothing for a position the group does not have, such as -1.
void Check(QButtonGroup* group, int index) {
    if (QAbstractButton* b = group->button(index)) b->setChecked(true);
}

// Returns -1 while no button is checked; callers that need a valid position have to map that
// themselves.
int Checked(QButtonGroup* group) { return group->checkedId(); }

// The edit-and-slider pair: each follows the other while a value of 1..10
// is shown; `updating` stops the echo.
void LinkEditAndSlider(CQorDialog* dialog, CQorEdit* edit, CQorSlider* slider, int* value, int* updating) {
    // The lambdas copy the pointers, not the numbers, so value and updating must be members living
    // as long as the dialog. With the dialog as context object, the connections end when it is
    // destroyed.
    QObject::connect(edit, &QLineEdit::textChanged, dialog, [=](const QString& text) {
        if (*updating) return;
        *updating = 1;
        // Text that gives no slider value, for instance a half-typed entry, leaves both the slider
        // and *value at the last usable number. That is why accept() reads the edit again.
        if (auto v = SliderValueOfEdit(text.toStdString())) {
            *value = *v;
            // Typing 7 stores 7 and moves the slider. Its valueChanged arrives while *updating is
            // still 1 and is dropped, so the edit is not rewritten under the cursor.
            slider->setValue(*v);
        }
        *updating = 0;
    });
    QObject::connect(slider, &QSlider::valueChanged, dialog, [=](int position) {
        if (*updating) return;
        *updating = 1;
        // Matches the range set in TenStepSlider; a slider with another range would need this
        // condition changed too.
        if (position >= 1 && position <= 10) {
            *value = position;
            edit->setText(QString::number(position));
        }
        *updating = 0;
    });
}

// Sets the range before the slider is linked to an edit. setRange can move the position and emit
// valueChanged, which would overwrite the linked value if the link already existed.
CQorSlider* TenStepSlider(QWidget* parent, int id) {
    auto* slider = WithControlId(new CQorSlider(Qt::Horizontal, parent), id);
    slider->setRange(1, 10);
    slider->setTickInterval(1);
    slider->setTickPosition(QSlider::TicksAbove);
    return slider;
}

}  // namespace

// --- FITS ---

CDlgSaveFits::CDlgSaveFits(QWidget* parent) : CQorDialog(3002, parent) {
    setWindowTitle(U("FITS保存設定"));
    auto* layout = new QVBoxLayout(this);
    auto* kindBox = WithControlId(new CQorGroupBox(U("データ形式(&D)："), this), 1090);
    // Position 0 is integer and 1 is real, the values of m_nDataKind.
    kind_ = Radios(kindBox, {{1013, "整数"}, {1014, "実数"}}, true);
    auto* bitsBox = WithControlId(new CQorGroupBox(U("ビット数(&B)："), this), 1091);
    // Positions 0 to 3 stand for 8, 16, 32 and 64 bits; the array of enabled flags in FitsSaveForm
    // follows the same order.
    bits_ = Radios(bitsBox, {{1010, "8 ビット"}, {1011, "16 ビット"}, {1012, "32 ビット"}, {1015, "64 ビット"}}, true);
    layout->addWidget(kindBox);
    layout->addWidget(bitsBox);
    layout->addWidget(CreateButtonBox(true));
    // idClicked comes from clicks only, not from setChecked, so the correction made inside
    // ApplyEnabling does not call it again.
    connect(bits_, &QButtonGroup::idClicked, this, [this](int) { ApplyEnabling(); });
    connect(kind_, &QButtonGroup::idClicked, this, [this](int) { ApplyEnabling(); });
}

void CDlgSaveFits::UpdateRegistry(int bSave, const char*) { CQorDialog::UpdateRegistry(bSave, "Dialog\\SaveFits"); }

bool CDlgSaveFits::OnInitDialog() {
    const bool focus = CQorDialog::OnInitDialog();
    // Converts the pixel type the caller set into the two radio positions, passing the current
    // positions along.
    FitsSaveForm form = FitsFormOf(m_nBitsPixel, FitsSaveForm{m_nBitsIndex, m_nDataKind, {true, true, true, true}});
    m_nBitsIndex = form.bitsIndex;
    m_nDataKind = form.dataKind;
    Check(bits_, m_nBitsIndex);
    Check(kind_, m_nDataKind);
    // Comes after both Check calls because it reads the radios, not the members.
    ApplyEnabling();
    return focus;
}

// Works on a copy of the form taken from the radios: ApplyFitsEnabling adjusts the flags and
// possibly the bit position, and the result goes back to the buttons. The members stay unchanged
// until accept().
void CDlgSaveFits::ApplyEnabling() {
    FitsSaveForm form{Checked(bits_), Checked(kind_), {true, true, true, true}};
    ApplyFitsEnabling(form);
    // Moves the selection only if the rules changed it, and leaves a group with nothing checked as
    // it is.
    if (form.bitsIndex != Checked(bits_) && Checked(bits_) >= 0) Check(bits_, form.bitsIndex);
    for (int i = 0; i < 4; ++i) bits_->button(i)->setEnabled(form.enabled[i]);
}

void CDlgSaveFits::accept() {
    const int b = Checked(bits_);
    // Reduces missing selections to position 0: with no radio checked, -1 becomes 8 bits and
    // integer. Only 1..3 and kind 1 pass through as they are.
    const FitsSaveForm form{b >= 1 && b <= 3 ? b : 0, Checked(kind_) == 1 ? 1 : 0, {true, true, true, true}};
    const auto bitsPixel = FitsBitsPixelOf(form);
    // A combination without a pixel type is refused before any member is written, so the dialog
    // stays open with its old state.
    if (!bitsPixel) {
        (void)FileIoMessage(FitsFormRefusal(), MB_OK);
        return;
    }
    m_nBitsIndex = form.bitsIndex;
    m_nDataKind = form.dataKind;
    m_nBitsPixel = *bitsPixel;
    CQorDialog::accept();
}

// --- BMP ---

CDlgSaveBmp::CDlgSaveBmp(QWidget* parent) : CQorDialog(3005, parent) {
    setWindowTitle(U("BMP/DIB保存設定"));
    auto* layout = new QVBoxLayout(this);
    auto* box = WithControlId(new CQorGroupBox(U("ビット数(&B)："), this), 1092);
    bits_ = Radios(box, {{1017, "8 ビット"}, {1018, "24 ビット"}});
    layout->addWidget(box);
    layout->addWidget(CreateButtonBox(true));
}

void CDlgSaveBmp::UpdateRegistry(int bSave, const char*) { CQorDialog::UpdateRegistry(bSave, "Dialog\\SaveBmp"); }

bool CDlgSaveBmp::OnInitDialog() {
    const bool focus = CQorDialog::OnInitDialog();
    // Every depth other than 8 opens as 24 bits, so 16 or 32 from the caller becomes 24 once OK is
    // pressed.
    Check(bits_, m_nBitsPixel == 8 ? 0 : 1);
    return focus;
}

void CDlgSaveBmp::accept() {
    // Position 0 is 8 bits; anything else, including no selection, gives 24.
    m_nBitsPixel = Checked(bits_) == 0 ? 8 : 24;
    CQorDialog::accept();
}

// --- GIF ---

CDlgSaveGif::CDlgSaveGif(QWidget* parent) : CQorDialog(3004, parent) {
    setWindowTitle(U("GIF保存設定"));
    auto* layout = new QVBoxLayout(this);
    auto* row = new QHBoxLayout;
    row->addWidget(new CQorStatic(U("形式(&T)："), this));
    combo_ = WithControlId(new CQorComboBox(this), 1016);
    row->addWidget(combo_);
    layout->addLayout(row);
    auto* note = new QHBoxLayout;
    note->addWidget(new CQorStatic(U("※"), this));
    note->addWidget(new CQorStatic(U("画像をGIF形式で保存した場合、256色に減色します。"), this));
    layout->addLayout(note);
    layout->addWidget(CreateButtonBox(true));
}

void CDlgSaveGif::UpdateRegistry(int bSave, const char*) { CQorDialog::UpdateRegistry(bSave, "Dialog\\SaveGif"); }

bool CDlgSaveGif::OnInitDialog() {
    const bool focus = CQorDialog::OnInitDialog();
    // This runs when the dialog opens, so clearing first keeps a second opening from listing the
    // entries twice.
    combo_->clear();
    for (int i = 0; i < 4; ++i) combo_->addItem(U(GifListText(i)));
    // The row in the list and the stored type are separate numberings. GifItemOfType translates on
    // opening and GifTypeOfItem on OK, so m_nType never holds a bare row.
    combo_->setCurrentIndex(GifItemOfType(m_nType));
    return focus;
}

void CDlgSaveGif::accept() {
    m_nType = GifTypeOfItem(combo_->currentIndex());
    CQorDialog::accept();
}

// --- JPEG ---

CDlgSaveJpeg::CDlgSaveJpeg(QWidget* parent) : CQorDialog(3000, parent) {
    setWindowTitle(U("JPEG保存設定"));
    auto* layout = new QVBoxLayout(this);
    auto* row = new QHBoxLayout;
    row->addWidget(new CQorStatic(U("画質(&Q)："), this));
    edit_ = WithControlId(new CQorEdit(this), 1004);
    row->addWidget(edit_);
    layout->addLayout(row);
    slider_ = TenStepSlider(this, 1001);
    layout->addWidget(slider_);
    check_ = WithControlId(new CQorCheckBox(U("プログレッシブJPEG形式で保存(&P)"), this), 1003);
    layout->addWidget(check_);
    layout->addWidget(CreateButtonBox(true));
    // Linked last, when both controls exist and the slider has its range.
    LinkEditAndSlider(this, edit_, slider_, &m_nQuality, &m_bUpdating);
}

void CDlgSaveJpeg::UpdateRegistry(int bSave, const char*) { CQorDialog::UpdateRegistry(bSave, "Dialog\\SaveJpeg"); }

// Fills the controls with the echo blocked. With m_nQuality at 12, the slider stops at 10; an
// active link would store that 10 in m_nQuality, and the edit below would then show 10 instead of
// 12.
bool CDlgSaveJpeg::OnInitDialog() {
    const bool focus = CQorDialog::OnInitDialog();
    m_bUpdating = 1;
    slider_->setValue(m_nQuality);
    // Limits the length before the text is set; two characters are enough for 10.
    edit_->setMaxLength(2);
    edit_->setText(QString::number(static_cast<unsigned>(m_nQuality)));
    check_->setChecked(m_bProgressive != 0);
    m_bUpdating = 0;
    return focus;
}

void CDlgSaveJpeg::accept() {
    std::string refusal;
    // The text decides, not m_nQuality, since the link skips entries it cannot use and would leave
    // an older number there. On failure, refusal carries the message to show.
    const auto quality = JpegQualityOf(edit_->text().toStdString(), refusal);
    if (!quality) {
        (void)FileIoMessage(refusal, MB_ICONINFORMATION);
        return;
    }
    m_nQuality = *quality;
    m_bProgressive = check_->isChecked() ? 1 : 0;
    CQorDialog::accept();
}

// --- PNG ---

CDlgSavePng::CDlgSavePng(QWidget* parent) : CQorDialog(3012, parent) {
    setWindowTitle(U("PNG保存設定"));
    auto* layout = new QVBoxLayout(this);
    auto* row = new QHBoxLayout;
    row->addWidget(new CQorStatic(U("圧縮率(&C)："), this));
    edit_ = WithControlId(new CQorEdit(this), 1051);
    row->addWidget(edit_);
    layout->addLayout(row);
    slider_ = TenStepSlider(this, 1052);
    layout->addWidget(slider_);
    auto* box = WithControlId(new CQorGroupBox(U("ビット数(&B)："), this), 1098);
    // Position 0 is 8 bits and 1 is 16; the handler below translates the flag bits16 to and from
    // these positions.
    bits_ = Radios(box, {{1053, "8 ビット"}, {1054, "16 ビット"}}, true);
    layout->addWidget(box);
    check_ = WithControlId(new CQorCheckBox(U("インターレースで保存(&I)"), this), 1055);
    layout->addWidget(check_);
    layout->addWidget(CreateButtonBox(true));
    LinkEditAndSlider(this, edit_, slider_, &m_nCompression, &m_bUpdating);
}

void CDlgSavePng::UpdateRegistry(int bSave, const char*) { CQorDialog::UpdateRegistry(bSave, "Dialog\\SavePng"); }

bool CDlgSavePng::OnInitDialog() {
    const bool focus = CQorDialog::OnInitDialog();
    // Blocks the link while filling, so that moving the slider cannot change m_nCompression before
    // the edit shows it.
    m_bUpdating = 1;
    slider_->setValue(m_nCompression);
    edit_->setMaxLength(2);
    edit_->setText(QString::number(m_nCompression));
    check_->setChecked(m_bInterlace != 0);
    // Exclusivity has to be off for the checked button to be cleared. After that only m_nBitsIndex
    // decides which one is set.
    bits_->setExclusive(false);
    for (QAbstractButton* b : bits_->buttons()) b->setChecked(false);
    bits_->setExclusive(true);
    Check(bits_, m_nBitsIndex);
    m_bUpdating = 0;
    return focus;
}

void CDlgSavePng::accept() {
    // Judges the text at OK time. Unlike the JPEG check it yields no message of its own, so the
    // general refusal for integers is shown.
    const auto compression = PngCompressionOf(edit_->text().toStdString());
    if (!compression) {
        (void)FileIoMessage(IntegerExchangeRefusal(), MB_ICONWARNING);
        return;
    }
    m_nCompression = *compression;
    m_bInterlace = check_->isChecked() ? 1 : 0;
    // May store -1 if neither depth is checked; the handler reads everything but 1 as 8 bits.
    m_nBitsIndex = Checked(bits_);
    CQorDialog::accept();
}

// --- SBIG ---

CDlgSSbig::CDlgSSbig(QWidget* parent) : CQorDialog(3006, parent) {
    setWindowTitle(U("SBIG保存設定"));
    auto* layout = new QVBoxLayout(this);
    auto* row = new QHBoxLayout;
    row->addWidget(new CQorStatic(U("種類："), this));
    // The text is a placeholder until OnInitDialog puts in the type given by the caller.
    type_ = WithControlId(new CQorStatic(U("ST-?"), this), 1023);
    type_->setAlignment(Qt::AlignCenter);
    type_->setFrameStyle(QFrame::Panel | QFrame::Sunken);
    row->addWidget(type_);
    layout->addLayout(row);
    check_ = WithControlId(new CQorCheckBox(U("圧縮(&C)"), this), 1022);
    layout->addWidget(check_);
    layout->addWidget(CreateButtonBox(true));
}

// The SBIG dialog opens where the FITS dialog was last.
void CDlgSSbig::UpdateRegistry(int bSave, const char*) { CQorDialog::UpdateRegistry(bSave, "Dialog\\SaveFits"); }

bool CDlgSSbig::OnInitDialog() {
    const bool focus = CQorDialog::OnInitDialog();
    // The type is display only: the user cannot edit it and accept() does not read it back.
    type_->setText(QString::fromStdString(m_strType));
    check_->setChecked(m_bCompression != 0);
    return focus;
}

void CDlgSSbig::accept() {
    m_bCompression = check_->isChecked() ? 1 : 0;
    CQorDialog::accept();
}

// --- TIFF ---

CDlgSaveTiff::CDlgSaveTiff(QWidget* parent) : CQorDialog(3001, parent) {
    setWindowTitle(U("TIFF保存設定"));
    auto* layout = new QVBoxLayout(this);
    auto* bitsBox = WithControlId(new CQorGroupBox(U("ビット数(&B)："), this), 1088);
    bits_ = Radios(bitsBox, {{1008, "8 ビット"}, {1009, "16 ビット"}}, true);
    auto* orderBox = WithControlId(new CQorGroupBox(U("バイト並び(&O)："), this), 1089);
    order_ = Radios(orderBox, {{1006, "IBM PC形式"}, {1007, "Macintosh形式"}}, true);
    layout->addWidget(bitsBox);
    layout->addWidget(orderBox);
    auto* row = new QHBoxLayout;
    row->addWidget(new CQorStatic(U("圧縮形式(&C)："), this));
    combo_ = WithControlId(new CQorComboBox(this), 1005);
    // The row number is the compression index that TiffIndexesOf and TiffValuesOf work with, so
    // the order of these texts matters.
    for (int i = 0; i < 3; ++i) combo_->addItem(U(TiffCompressionText(i)));
    row->addWidget(combo_);
    layout->addLayout(row);
    layout->addWidget(CreateButtonBox(true));
}

void CDlgSaveTiff::UpdateRegistry(int bSave, const char*) { CQorDialog::UpdateRegistry(bSave, "Dialog\\SaveTiff"); }

bool CDlgSaveTiff::OnInitDialog() {
    const bool focus = CQorDialog::OnInitDialog();
    // The members exist in two forms: values, which the caller exchanges, and indexes, which the
    // controls show. Opening derives the indexes from the values, and OK goes the other way.
    const TiffSaveIndexes i = TiffIndexesOf(m_nBitsPixel, m_nCompress, m_nByteOrder);
    m_nCompressIndex = i.compress, m_nByteOrderIndex = i.byteOrder, m_nBitsIndex = i.bits;
    combo_->setCurrentIndex(m_nCompressIndex);
    Check(order_, m_nByteOrderIndex);
    Check(bits_, m_nBitsIndex);
    return focus;
}

void CDlgSaveTiff::accept() {
    m_nCompressIndex = combo_->currentIndex();
    m_nByteOrderIndex = Checked(order_);
    m_nBitsIndex = Checked(bits_);
    // Mind the order: the braces list compression, byte order, bits, while the output arguments
    // run bits, compression, byte order.
    TiffValuesOf({m_nCompressIndex, m_nByteOrderIndex, m_nBitsIndex}, m_nBitsPixel, m_nCompress, m_nByteOrder);
    CQorDialog::accept();
}

// --- The front's handlers ---

void InstallFileWriteDialogs() {
    // Begins with an empty set, not with the handlers in force, so installing replaces the whole
    // FileWriteUi.
    FileWriteUi ui;
    ui.askChangeBits = [](int& choice, const std::vector<std::string>& clipLosses) {
        CDlgChangeBitsFits d(QApplication::activeWindow());
        d.m_nMethod = choice;
        // Has to come before exec(), since the losses are there to help choose between clipping
        // and compressing.
        d.SetClipLosses(clipLosses);
        if (d.exec() != QDialog::Accepted) return 0;
        // Confirming without a selection gives -1, which counts as 0, clipping; only position 1
        // means compressing.
        choice = d.m_nMethod > 0 ? 1 : 0;
        return 1;
    };
    // The image is passed in but plays no part; the dialog opens from the pixel type in c alone.
    ui.askSaveFits = [](const CImage&, SaveFitsChoice& c) {
        CDlgSaveFits d(QApplication::activeWindow());
        d.m_nBitsPixel = c.bitsPixel;
        if (d.exec() != QDialog::Accepted) return 0;
        // The dialog holds the pixel type in a differently typed member, so the way back needs an
        // explicit cast.
        c.bitsPixel = static_cast<ImageDataType>(d.m_nBitsPixel);
        return 1;
    };
    ui.askSaveTiff = [](SaveTiffChoice& c) {
        CDlgSaveTiff d(QApplication::activeWindow());
        d.m_nBitsPixel = c.bitsPixel, d.m_nCompress = c.compress, d.m_nByteOrder = c.byteOrder;
        if (d.exec() != QDialog::Accepted) return 0;
        c.bitsPixel = d.m_nBitsPixel, c.compress = d.m_nCompress, c.byteOrder = d.m_nByteOrder;
        return 1;
    };
    ui.askSaveJpeg = [](SaveJpegChoice& c) {
        CDlgSaveJpeg d(QApplication::activeWindow());
        d.m_nQuality = c.quality, d.m_bProgressive = c.progressive;
        if (d.exec() != QDialog::Accepted) return 0;
        c.quality = d.m_nQuality, c.progressive = d.m_bProgressive;
        return 1;
    };
    ui.askSaveBmp = [](int& bits) {
        CDlgSaveBmp d(QApplication::activeWindow());
        d.m_nBitsPixel = bits;
        if (d.exec() != QDialog::Accepted) return 0;
        bits = d.m_nBitsPixel;
        return 1;
    };
    ui.askSavePng = [](SavePngChoice& c) {
        CDlgSavePng d(QApplication::activeWindow());
        d.m_nCompression = c.compression, d.m_bInterlace = c.interlace, d.m_nBitsIndex = c.bits16 ? 1 : 0;
        if (d.exec() != QDialog::Accepted) return 0;
        // Compares with 1 so that a position of -1 also comes out as 8 bits.
        c.compression = d.m_nCompression, c.interlace = d.m_bInterlace, c.bits16 = d.m_nBitsIndex == 1 ? 1 : 0;
        return 1;
    };
    ui.askSaveGif = [](int& kind) {
        CDlgSaveGif d(QApplication::activeWindow());
        d.m_nType = kind;
        if (d.exec() != QDialog::Accepted) return 0;
        kind = d.m_nType;
        return 1;
    };
    ui.askSaveSbig = [](SaveSbigChoice& c) {
        CDlgSSbig d(QApplication::activeWindow());
        d.m_strType = c.subtypeText, d.m_bCompression = c.compress;
        if (d.exec() != QDialog::Accepted) return 0;
        // Only the compression flag goes back; subtypeText is input for the label.
        c.compress = d.m_bCompression;
        return 1;
    };
    SetFileWriteUi(std::move(ui));
}

}  // namespace lumivex
