/*
 * Builds the dialogs that ask for details an image cannot be loaded or converted without, and
 * plugs the loading ones into the reader through the handlers of FileIoUi. InstallFileIoDialogs
 * sets those handlers; one that asks something runs a modal dialog and returns 1 with the answer,
 * or 0 with the caller's value untouched. A radio choice travels as a position within its group,
 * and the button group hangs on a property of its group box, where ChoiceOf finds it. The byte
 * image dialog checks its input before it closes. The FITS conversion dialog is run by the write
 * handlers in SaveDialogs.cpp.
 */
#include "qorios/qt/LoadDialogs.h"

#include "qorios/ByteImageLayout.h"

#include "qorcst/MessageBoxModel.h"
#include "qorcst/qt/ZylCtrlInfo.h"
#include "qorpcd/PhotoCD.h"
#include "qorreg/Registry.h"

#include <QApplication>
#include <QButtonGroup>
#include <QDesktopServices>
#include <QDialogButtonBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QIcon>
#include <QStyle>
#include <QUrl>
#include <QVBoxLayout>

#include <filesystem>
#include <vector>
#include <system_error>

namespace lumivex {

namespace {

QString Q(const std::string& s) { return QString::fromStdString(s); }

// Keeps the last path component for display: "/cd/IMG0001.PCD" gives "IMG0001.PCD".
std::string FileNameOf(const std::string& path) { return std::filesystem::path(path).filename().string(); }

// Radio buttons of one choice, ids given, in a group box; the group's
// checked index is the choice.
using RadioItems = std::vector<std::pair<int, const char*>>;

// Each button carries two numbers: the control id, by which GetDlgItem finds it, and its position
// in the list, which is its id in the group. With {1037, 1038} a check on control 1038 makes
// checkedId() return 1, so reordering the items changes the meaning of stored choices. The group
// is a child of the box and is destroyed with it.
QButtonGroup* Radios(QWidget* box, const RadioItems& items, bool horizontal = true) {
    auto* group = new QButtonGroup(box);
    QBoxLayout* layout = horizontal ? static_cast<QBoxLayout*>(new QHBoxLayout(box)) : new QVBoxLayout(box);
    int index = 0;
    for (const auto& [id, text] : items) {
        auto* radio = WithControlId(new CQorRadioButton(QString::fromUtf8(text), box), id);
        group->addButton(radio, index++);
        layout->addWidget(radio);
    }
    return group;
}

// An index without a button, such as -1 for "nothing chosen", leaves the present selection as it
// is.
void Check(QButtonGroup* group, int index) {
    if (QAbstractButton* b = group->button(index)) b->setChecked(true);
}

}  // namespace

// Takes the text from the Photo CD reader itself, so the list in the dialog cannot drift from it;
// resolution 1 gives "Base/16 (192 x 128)".
std::string PhotoCdResolutionText(int resolution) { return CPhotoCD::GetResolutionString(resolution); }

// --- Photo CD ---

CDlgLoadPcd::CDlgLoadPcd(const std::string& path, int resolution, QWidget* parent)
    : CQorDialog(3010, parent), path_(path), resolution_(resolution) {
    setWindowTitle(QString::fromUtf8("フォトCD読み込み設定"));
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(WithControlId(new CQorStatic(Q(FileNameOf(path)), this), 1038));
    auto* row = new QHBoxLayout;
    row->addWidget(WithControlId(new CQorStatic(QString::fromUtf8("解像度(&R):"), this), 1036));
    combo_ = WithControlId(new CQorComboBox(this), 1037);
    // Resolutions count from 1 and rows from 0, so row r - 1 stands for resolution r.
    for (int r = 1; r <= 5; ++r) combo_->addItem(Q(PhotoCdResolutionText(r)));
    // A resolution outside 1..5 selects the nearest row: 4 selects row 3, 9 is clamped to 5 and
    // selects row 4. resolution_ itself keeps the value passed in until accept().
    combo_->setCurrentIndex(std::clamp(resolution, 1, 5) - 1);
    row->addWidget(combo_);
    layout->addLayout(row);
    layout->addWidget(CreateButtonBox(false));
}

// The section name passed in is ignored; the dialog always hands its own key to the base class,
// which keeps the window position there.
void CDlgLoadPcd::UpdateRegistry(int bSave, const char*) { CQorDialog::UpdateRegistry(bSave, "Dialog\\LoadPcd"); }

void CDlgLoadPcd::accept() {
    // Turns the row back into a resolution, row 1 into 2. This happens on OK only, so after a
    // cancel Resolution() still returns the constructor's value.
    resolution_ = combo_->currentIndex() + 1;
    CQorDialog::accept();
}

// --- Byte image ---

namespace {
// Control ids used both where the controls are created and where they are looked up again with
// GetDlgItem. They need to be distinct within this dialog only; the Photo CD dialog uses 1037 and
// 1038 for other controls.
constexpr int kWidth = 1032, kHeight = 1033, kHeader = 1039, kFileName = 1042, kFileSize = 1035;
}

// Creates the controls, then measures the file. The fields are filled later, in OnInitDialog or by
// SetForm, so Form() called before that returns empty texts.
CDlgLoadRaw::CDlgLoadRaw(const std::string& path, QWidget* parent) : CQorDialog(3009, parent), path_(path) {
    setWindowTitle(QString::fromUtf8("バイトイメージ読み込み設定"));
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(WithControlId(new CQorStatic(Q(FileNameOf(path)), this), kFileName));
    layout->addWidget(WithControlId(new CQorStatic(QString(), this), kFileSize));

    auto* size = WithControlId(new CQorGroupBox(QString::fromUtf8("サイズ"), this), 1093);
    auto* grid = new QGridLayout(size);
    auto* width = WithControlId(new CQorEdit(size), kWidth);
    width->setMaxLength(5);
    auto* height = WithControlId(new CQorEdit(size), kHeight);
    height->setMaxLength(5);
    grid->addWidget(new CQorStatic(QString::fromUtf8("幅"), size), 0, 0);
    grid->addWidget(width, 0, 1);
    grid->addWidget(new CQorStatic(QString::fromUtf8("高さ"), size), 1, 0);
    grid->addWidget(height, 1, 1);
    layout->addWidget(size);

    auto* planes = WithControlId(new CQorGroupBox(QString::fromUtf8("プレーン数"), this), 1094);
    // The group is stored as a plain QObject pointer because ChoiceOf reads the property back as
    // exactly that type before casting it.
    planes->setProperty("choice",
                        QVariant::fromValue<QObject*>(Radios(planes, {{1037, "1(モノクロ)"}, {1038, "3(カラー)"}})));
    layout->addWidget(planes);

    auto* header = WithControlId(new CQorGroupBox(QString::fromUtf8("ヘッダサイズ"), this), 1095);
    auto* headerEdit = WithControlId(new CQorEdit(header), kHeader);
    headerEdit->setMaxLength(10);
    (new QHBoxLayout(header))->addWidget(headerEdit);
    layout->addWidget(header);

    // The order of the radios fixes the numbers in ByteImageForm: "8", "16", "32" and "64" are
    // bits 0 to 3, and "なし" is sign 1.
    const std::pair<int, RadioItems> groups[] = {
        {1045, {{1026, "整数"}, {1027, "実数"}}},
        {1043, {{1040, "IBM"}, {1041, "MAC"}}},
        {1044, {{1034, "あり"}, {1036, "なし"}}},
        {1096, {{1028, "8"}, {1029, "16"}, {1030, "32"}, {1031, "64"}}},
    };
    // Runs parallel to groups by position, so a group added or moved there needs the same change
    // here.
    const char* titles[] = {"データ型", "バイトオーダー", "符号", "ビット数"};
    int t = 0;
    for (const auto& [id, items] : groups) {
        auto* box = WithControlId(new CQorGroupBox(QString::fromUtf8(titles[t++]), this), id);
        box->setProperty("choice", QVariant::fromValue<QObject*>(Radios(box, items)));
        layout->addWidget(box);
    }
    layout->addWidget(CreateButtonBox(false));

    std::error_code ec;
    // The error_code overload reports a missing file through ec instead of throwing out of the
    // constructor.
    const auto bytes = std::filesystem::file_size(path_, ec);
    // fileSize_ is set only for a regular file. Otherwise it keeps its initial value, and
    // OnInitDialog reports the file as not found.
    if (!ec && std::filesystem::is_regular_file(path_, ec)) fileSize_ = static_cast<std::int64_t>(bytes);
    // A negative size, meaning none was measured, is shown as 0, while the member stays negative
    // for the later checks.
    static_cast<QLabel*>(GetDlgItem(kFileSize))->setText(QString::number(fileSize_ < 0 ? 0 : fileSize_));
}

namespace {
// groupId must name a group box whose "choice" property was set in the dialog's constructor, since
// neither the control nor the property is checked here.
QButtonGroup* ChoiceOf(const CQorDialog* d, int groupId) {
    return qobject_cast<QButtonGroup*>(d->GetDlgItem(groupId)->property("choice").value<QObject*>());
}
}  // namespace

// Returns the texts exactly as typed, with no check of range or digits; accept() has
// CheckByteImageForm judge them. A group with nothing checked yields -1.
ByteImageForm CDlgLoadRaw::Form() const {
    ByteImageForm f;
    f.width = static_cast<QLineEdit*>(GetDlgItem(kWidth))->text().toStdString();
    f.height = static_cast<QLineEdit*>(GetDlgItem(kHeight))->text().toStdString();
    f.header = static_cast<QLineEdit*>(GetDlgItem(kHeader))->text().toStdString();
    f.plane = ChoiceOf(this, 1094)->checkedId();
    f.dataType = ChoiceOf(this, 1045)->checkedId();
    f.byteOrder = ChoiceOf(this, 1043)->checkedId();
    f.sign = ChoiceOf(this, 1044)->checkedId();
    f.bits = ChoiceOf(this, 1096)->checkedId();
    return f;
}

// Writes the texts and radio positions back to the controls. A position outside its group keeps
// the radio that was checked before, so a partly invalid form does not clear a choice.
void CDlgLoadRaw::SetForm(const ByteImageForm& f) {
    static_cast<QLineEdit*>(GetDlgItem(kWidth))->setText(Q(f.width));
    static_cast<QLineEdit*>(GetDlgItem(kHeight))->setText(Q(f.height));
    static_cast<QLineEdit*>(GetDlgItem(kHeader))->setText(Q(f.header));
    Check(ChoiceOf(this, 1094), f.plane);
    Check(ChoiceOf(this, 1045), f.dataType);
    Check(ChoiceOf(this, 1043), f.byteOrder);
    Check(ChoiceOf(this, 1044), f.sign);
    Check(ChoiceOf(this, 1096), f.bits);
}

void CDlgLoadRaw::UpdateRegistry(int bSave, const char*) { CQorDialog::UpdateRegistry(bSave, kByteImageSection); }

bool CDlgLoadRaw::OnInitDialog() {
    const bool focus = CQorDialog::OnInitDialog();
    // Starts from the remembered layout, whatever file is being opened.
    SetForm(LoadByteImageForm());
    if (!FileFound()) {
        (void)FileIoMessage("ファイルが見つかりません。\n" + path_, MB_OK | MB_ICONWARNING);
        // The rejection is queued so that it runs from the event loop, after this initialization
        // has returned and the dialog has finished opening. The caller then sees an ordinary
        // cancel.
        QMetaObject::invokeMethod(this, &QDialog::reject, Qt::QueuedConnection);
    }
    return focus;
}

// Closes only when the layout agrees with the file size or the user agrees to ignore the rest. For
// a file of 614400 bytes, 640 x 480 with one plane of 8 bits uses 307200, so the tail question is
// asked; 16 bits use all of it and the dialog closes at once.
void CDlgLoadRaw::accept() {
    const ByteImageForm form = Form();
    const ByteImageCheck check = CheckByteImageForm(form, fileSize_);
    if (check.outcome == ByteImageCheck::Outcome::Refuse) {
        (void)FileIoMessage(check.message, MB_OK | MB_ICONINFORMATION);
        return;
    }
    // The question is put only for AskTail, and any answer but OK returns to the open dialog with
    // the entries kept.
    if (check.outcome == ByteImageCheck::Outcome::AskTail &&
        FileIoMessage(check.message, MB_OKCANCEL | MB_ICONQUESTION) != IDOK) {
        return;
    }
    // The layout holds for this read even when it cannot be remembered.
    (void)SaveByteImageForm(form);
    CQorDialog::accept();
}

// --- FITS bit conversion ---

CDlgChangeBitsFits::CDlgChangeBitsFits(QWidget* parent) : CQorDialog(3011, parent) {
    setWindowTitle(QString::fromUtf8("FITS形式データ変換"));
    auto* layout = new QVBoxLayout(this);
    // Stays hidden until SetClipLosses has something to list, so the dialog takes no space for it
    // otherwise.
    auto* losses = WithControlId(new CQorStatic(QString(), this), 1050);
    losses->hide();
    layout->addWidget(losses);
    auto* box = WithControlId(new CQorGroupBox(QString::fromUtf8("変換方法(&P)："), this), 1097);
    // Position 0 clips and position 1 compresses; these are the values of m_nMethod. The buttons
    // are stacked because their texts are long.
    box->setProperty("choice", QVariant::fromValue<QObject*>(
                                   Radios(box,
                                          {{1048, "指定ビット数におさまらないデータを、最大値または最小値に切り詰め"},
                                           {1049, "指定ビット数におさまるように全ピクセルを圧縮"}},
                                          false)));
    layout->addWidget(box);
    layout->addWidget(CreateButtonBox(false));
}

// Builds the whole text anew, so a second call replaces the first list. An empty list hides the
// label again.
void CDlgChangeBitsFits::SetClipLosses(const std::vector<std::string>& losses) {
    auto* label = static_cast<QLabel*>(GetDlgItem(1050));
    std::string text = "切り詰めると、次の内容が失われます。";
    for (const std::string& loss : losses) text += "\n・" + loss;
    label->setText(Q(text));
    label->setVisible(!losses.empty());
}

bool CDlgChangeBitsFits::OnInitDialog() {
    const bool focus = CQorDialog::OnInitDialog();
    QButtonGroup* group = ChoiceOf(this, 1097);
    // An exclusive group refuses to uncheck its checked button, so exclusivity is lifted while
    // clearing. This lets an m_nMethod of -1 open the dialog with neither method chosen.
    group->setExclusive(false);
    for (QAbstractButton* b : group->buttons()) b->setChecked(false);
    group->setExclusive(true);
    Check(group, m_nMethod);
    return focus;
}

void CDlgChangeBitsFits::accept() {
    // Gives -1 when the user confirms without choosing a method; the caller has to expect that
    // value.
    m_nMethod = ChoiceOf(this, 1097)->checkedId();
    CQorDialog::accept();
}

// --- DNG message ---

CDlgDngMessage::CDlgDngMessage(const std::string& first, const std::string& second, QWidget* parent)
    : CQorDialog(3013, parent) {
    setWindowTitle(QString::fromUtf8("ルミベクス"));
    auto* layout = new QGridLayout(this);
    auto* icon = WithControlId(new CQorStatic(QString(), this), 3177);
    icon->setPixmap(style()->standardIcon(QStyle::SP_MessageBoxWarning).pixmap(32, 32));
    layout->addWidget(icon, 0, 0, 2, 1, Qt::AlignTop);
    layout->addWidget(WithControlId(new CQorStatic(Q(first), this), 3178), 0, 1);
    layout->addWidget(WithControlId(new CQorStatic(Q(second), this), 3179), 1, 1);
    auto* buttons = new QHBoxLayout;
    auto* open = WithControlId(new CQorButton(QString::fromUtf8("ダウンロードページを開く(&O)"), this), 3180);
    auto* ok = WithControlId(new CQorButton("OK", this), 3181);
    // Enter dismisses the message instead of opening the browser.
    ok->setDefault(true);
    buttons->addWidget(open);
    buttons->addStretch();
    buttons->addWidget(ok);
    layout->addLayout(buttons, 2, 0, 1, 2);
    std::string url;
    (void)CRegistry::Read("IO", "DngConverterDownloadUrl", "", url);
    // Without a configured address the button stays visible but disabled, so the slot below is not
    // reached with an empty URL.
    open->setEnabled(!url.empty());
    // The address is captured by value because the local string is gone once the constructor
    // returns.
    connect(open, &QPushButton::clicked, this, [url] { QDesktopServices::openUrl(QUrl(Q(url))); });
    connect(ok, &QPushButton::clicked, this, &QDialog::accept);
}

bool CDlgDngMessage::OnInitDialog() {
    const bool focus = CQorDialog::OnInitDialog();
    QApplication::beep();
    return focus;
}

void InstallFileIoDialogs() {
    // Starts from the handlers already installed and replaces three of them, so a message box
    // handler set earlier survives.
    FileIoUi ui = GetFileIoUi();
    ui.askPcdResolution = [](const std::string& path, int& resolution) {
        CDlgLoadPcd dialog(path, resolution, QApplication::activeWindow());
        if (dialog.exec() != QDialog::Accepted) return 0;
        resolution = dialog.Resolution();
        return 1;
    };
    // The incoming form is not used to fill the dialog, which loads the remembered one; the
    // parameter only carries the result out.
    ui.askByteImageLayout = [](const std::string& path, ByteImageForm& form) {
        CDlgLoadRaw dialog(path, QApplication::activeWindow());
        if (dialog.exec() != QDialog::Accepted) return 0;
        form = dialog.Form();
        return 1;
    };
    ui.showDngMessage = [](int code, const std::string& path) {
        CDlgDngMessage dialog(DngMessageFirstText(path), DngMessageSecondText(code), QApplication::activeWindow());
        (void)dialog.exec();  // an OK box: nothing to decide
    };
    SetFileIoUi(std::move(ui));
}

}  // namespace lumivex
