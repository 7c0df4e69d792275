/*
 * Stretches a colour image using three filter factors, a crop, an offset and a background
 * rectangle, with a preview. Each control handler stores its value in model_ and calls
 * UpdateControls, which brings edits and sliders into line and can restart the preview. The
 * background rectangle is kept in model_, in the labels and in the image, and messages exchanged
 * with the view and the main window keep these in step. For processing, CheckValues decides
 * whether to go on, PreImageProc adjusts the levels and ImageProc applies the result, each
 * preferring the undo copy as source.
 */
#include "qord01/qt/DlgAutoStretch.h"

#include "qord01/ScriptText.h"
#include "qord01/qt/DlgAutoStretchFilter.h"

#include "qorcst/MessageBoxModel.h"
#include "qorcst/ResScale.h"
#include "qorcst/Services.h"
#include "qorcst/qt/QorControls.h"
#include "qorcst/qt/QorStyle.h"
#include "qordcm/DialogMessages.h"
#include "qordcm/qt/DdxLineEdit.h"
#include "qordcm/qt/DlgHelperSettings.h"
#include "qorimg/ImageMask.h"
#include "qorimg/ImgSkySelect.h"
#include "qorimg/ZylImage.h"
#include "qorreg/Registry.h"

#include <QDialogButtonBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QLabel>
#include <QPainter>
#include <QVBoxLayout>

using lumivex::dlg::AutoStretchModel;

namespace {

using lumivex::WithControlId;

// Limits the typed length and is also the width given to the number exchange, so a written number
// and a typed one share one limit.
constexpr int kEditChars = 7;

QString Q(const char* utf8) { return QString::fromUtf8(utf8); }

QSlider* Slider(QWidget* parent, int id, int max) {
    auto* s = WithControlId(new lumivex::CQorSlider(Qt::Horizontal, parent), id);
    s->setRange(0, max);
    // An interval as long as the range leaves ticks at the two ends only: with max 140, at 0 and
    // 140.
    s->setTickInterval(max);
    s->setTickPosition(QSlider::TicksBelow);
    s->setMinimumWidth(160);
    return s;
}

// The background tool's picture (image 8409): a patch of dark sky with a
// star, under the dashed rectangle the tool draws on the image.
QIcon BackgroundToolIcon() {
    QPixmap pixmap(32, 32);
    pixmap.fill(Qt::transparent);
    QPainter p(&pixmap);
    p.fillRect(QRect(2, 4, 28, 24), QColor(0x20, 0x28, 0x40));
    p.fillRect(QRect(21, 9, 3, 3), Qt::white);
    p.fillRect(QRect(7, 18, 2, 2), QColor(0xC0, 0xC0, 0xC0));
    p.setPen(QPen(QColor(0xFF, 0xD0, 0x40), 2, Qt::DashLine));
    p.drawRect(QRect(6, 8, 20, 16));
    return QIcon(pixmap);
}

// The wait cursor while the search runs, taken back before any message.
struct WaitCursor {
    WaitCursor() { lumivex::UiNotifier::BeginWaitCursor(); }
    ~WaitCursor() { lumivex::UiNotifier::EndWaitCursor(); }
    // A copy would call EndWaitCursor a second time for a single BeginWaitCursor.
    WaitCursor(const WaitCursor&) = delete;
    WaitCursor& operator=(const WaitCursor&) = delete;
};

}  // namespace

// model_ is initialised from host_, so host_ has to be constructed before it.
CDlgAutoStretch::CDlgAutoStretch(QWidget* parent) : CQorPreviewDialog(kTemplate, parent), model_(host_.Model()) {
    setWindowTitle(Q("オートストレッチ"));
    auto* layout = new QVBoxLayout(this);

    auto* filters = new QGroupBox(Q("フィルタ係数(&F)："), this);
    auto* fg = new QGridLayout(filters);
    const char* labels[] = {"赤(&R)：", "緑(&G)：", "青(&B)："};
    for (int c = 0; c < 3; ++c) {
        const auto i = static_cast<std::size_t>(c);
        edits_[i] = WithControlId(new lumivex::CQorEdit(this), kEdit[i]);
        edits_[i]->setMaxLength(kEditChars);
        spins_[i] = WithControlId(new lumivex::CDeltaSpin(this), kSpin[i]);
        // The sliders reach 1.4, the fields and spins 2.8.
        sliders_[i] = Slider(this, kSlider[i], 140);
        fg->addWidget(new lumivex::CQorStatic(Q(labels[c]), this), c, 0);
        fg->addWidget(edits_[i], c, 1);
        fg->addWidget(spins_[i], c, 2);
        fg->addWidget(sliders_[i], c, 3);
        QLineEdit* e = edits_[i];
        connect(e, &QLineEdit::textEdited, this, [this, e, c] {
            double v = 0.0;
            lumivex::DDX_Double(true, e, v, 0, kEditChars);
            onFilterEdit(c, v);
        });
        connect(spins_[i], &lumivex::CDeltaSpin::deltaPos, this, [this, c](int d, bool) { onFilterSpin(c, d); });
        // UpdateControls moves the sliders too. filling_ separates those moves from the user's,
        // which alone may change the filter.
        connect(sliders_[i], &QSlider::valueChanged, this, [this, c](int pos) {
            if (!filling_) onFilterSlider(c, pos);
        });
    }
    auto* library = WithControlId(new lumivex::CQorButton(Q("ライブラリ(&L)..."), this), kLibrary);
    fg->addWidget(library, 3, 3, Qt::AlignRight);
    connect(library, &QPushButton::clicked, this, [this] { onLibrary(); });
    layout->addWidget(filters);

    auto* bkgBox = new QGroupBox(Q("バッググラウンド(&K)："), this);
    auto* bg = new QGridLayout(bkgBox);
    auto* tool = WithControlId(new lumivex::CQorButton(QString(), this), kBgTool);
    tool->setIcon(BackgroundToolIcon());
    // 16 pixels at a ratio of 1, cut to whole pixels: a ratio of 1.5 gives 24.
    const int side = static_cast<int>(16 * lumivex::CResScale().GetRatio(lumivex::LogicalDpiOf(this)));
    tool->setIconSize(QSize(side, side));
    tool->setToolTip(Q("バックグラウンド指定ツール"));
    connect(tool, &QPushButton::clicked, this, [this] { (void)SendMessageToView(kMsgBkgTool, 0, 0); });
    bg->addWidget(tool, 0, 0);
    bg->addWidget(new lumivex::CQorStatic(Q("バックグラウンド指定ツールで画像の\n背景部分を指定してください。"), this),
                  0, 1, 1, 4);
    auto* range = new QGroupBox(Q("範囲(&N)："), this);
    auto* rg = new QGridLayout(range);
    const char* corner[] = {"左上：", "右下："};
    for (int row = 0; row < 2; ++row) {
        rg->addWidget(new lumivex::CQorStatic(Q(corner[row]), this), row, 0);
        rg->addWidget(new lumivex::CQorStatic(Q("X："), this), row, 1);
        rg->addWidget(new lumivex::CQorStatic(Q("Y："), this), row, 3);
        for (int k = 0; k < 2; ++k) {
            // Numbers the labels in the order of the model's rectangle: left, top, right, bottom.
            // Row 1 with k 0 gives index 2, the right edge, and puts it in column 2; k 1 goes to
            // column 4, past the Y caption.
            const auto i = static_cast<std::size_t>(row * 2 + k);
            bkg_[i] = WithControlId(new QLabel(QStringLiteral("0"), this), kBkgStatic[i]);
            bkg_[i]->setMinimumWidth(40);
            rg->addWidget(bkg_[i], row, 2 + 2 * k);
        }
    }
    bg->addWidget(range, 1, 0, 1, 5);
    clear_ = WithControlId(new lumivex::CQorButton(Q("クリア(&E)"), this), kClearBkg);
    auto* autoSel = WithControlId(new lumivex::CQorButton(Q("自動選択(&A)"), this), kAutoBkg);
    connect(clear_, &QPushButton::clicked, this, [this] { onClearBkg(); });
    connect(autoSel, &QPushButton::clicked, this, [this] { onAutoBkg(); });
    bg->addWidget(clear_, 2, 3);
    bg->addWidget(autoSel, 2, 4);
    layout->addWidget(bkgBox);

    auto* rest = new QGridLayout;
    crop_ = WithControlId(new lumivex::CQorEdit(this), kCropEdit);
    crop_->setMaxLength(kEditChars);
    cropSpin_ = WithControlId(new lumivex::CDeltaSpin(this), kCropSpin);
    cropSlider_ = Slider(this, kCropSlider, 200);
    offset_ = WithControlId(new lumivex::CQorEdit(this), kOffsetEdit);
    offset_->setMaxLength(kEditChars);
    offsetSpin_ = WithControlId(new lumivex::CDeltaSpin(this), kOffsetSpin);
    offsetSlider_ = Slider(this, kOffsetSlider, 100);
    rest->addWidget(new lumivex::CQorStatic(Q("クロップ(&C)："), this), 0, 0);
    rest->addWidget(crop_, 0, 1);
    rest->addWidget(cropSpin_, 0, 2);
    rest->addWidget(new lumivex::CQorStatic(Q("ピクセル"), this), 0, 3);
    rest->addWidget(cropSlider_, 0, 4);
    rest->addWidget(new lumivex::CQorStatic(Q("オフセット(&O)："), this), 1, 0);
    rest->addWidget(offset_, 1, 1);
    rest->addWidget(offsetSpin_, 1, 2);
    rest->addWidget(new lumivex::CQorStatic(Q("%"), this), 1, 3);
    rest->addWidget(offsetSlider_, 1, 4);
    connect(crop_, &QLineEdit::textEdited, this, [this] {
        int v = 0;
        lumivex::DDX_Int(true, crop_, v, 0, kEditChars);
        onCrop(v);
    });
    // The step is subtracted, so a negative delta raises the value: from a crop of 10, a delta of
    // -1 gives 11. The offset spin below works the same way.
    connect(cropSpin_, &lumivex::CDeltaSpin::deltaPos, this, [this](int d, bool) { onCrop(model_.Crop() - d); });
    connect(cropSlider_, &QSlider::valueChanged, this, [this](int pos) {
        if (!filling_) onCrop(pos);
    });
    connect(offset_, &QLineEdit::textEdited, this, [this] {
        double v = 0.0;
        lumivex::DDX_Double(true, offset_, v, 0, kEditChars);
        onOffset(v);
    });
    connect(offsetSpin_, &lumivex::CDeltaSpin::deltaPos, this, [this](int d, bool) { onOffset(model_.Offset() - d); });
    connect(offsetSlider_, &QSlider::valueChanged, this, [this](int pos) {
        if (!filling_) onOffset(pos);
    });
    layout->addLayout(rest);
    layout->addWidget(PreviewCheckBox());
    layout->addWidget(CreateButtonBox(true));
}

CDlgAutoStretch::~CDlgAutoStretch() = default;

// The undo copy once it holds pixels. A document made by a composite keeps
// an undo image that has the composite's size and planes but no pixels until
// the first processing fills it: measured, it is no image at all, and the
// automatic background found nothing on it.
CZylImage* CDlgAutoStretch::Source() const {
    // Null here makes the callers fall back on the image itself.
    const auto& undo = GetUndoImage();
    return undo && !undo->IsEmpty() && undo->GetPlanes() > 0 ? undo.get() : nullptr;
}

bool CDlgAutoStretch::OnInitDialog() {
    const bool focus = CQorPreviewDialog::OnInitDialog();
    CZylImage* image = GetImage().get();
    // The image's own rectangle wins over the one held in model_. That one is used only if it lies
    // within this image, and is then given to the image as well. Right and bottom are inclusive:
    // for a width of 1000, a right edge of 999 passes and 1000 does not.
    if (image && image->IsValidBkgRect(0)) {
        const CRect r = image->GetBkgRect(0);
        ShowBkArea(r.left, r.top, r.right, r.bottom);
    } else {
        const auto r = model_.Background();
        if (image && r[0] >= 0 && r[2] < image->GetWidth() && r[1] >= 0 && r[3] < image->GetHeight()) {
            ShowBkArea(r[0], r[1], r[2], r[3]);
            image->SetBkgRect(0, CRect{r[0], r[1], r[2], r[3]});
        } else {
            ShowBkArea(0, 0, 0, 0);
        }
    }
    (void)SendMessageToView(kMsgBkgTool, 0, 0);
    if (HasParameters()) model_.SetImageParameters(GetParameters());
    // Fills the controls without starting a preview, since the preview band is set only
    // afterwards.
    UpdateControls(false);
    // Having no image leads to the second setting, the same as a FixedSize image.
    if (image && image->GetAllocationPolicy() != CVmManager::AllocationPolicy::FixedSize)
        Preview().SetBand(512, 1);
    else
        Preview().SetBand(40, 0);
    return focus;
}

void CDlgAutoStretch::OnDestroy() {
    CQorPreviewDialog::OnDestroy();
    (void)SendMessageToView(kMsgClearViewBkg, 0, 0);
    (void)SendMessageToView(kMsgSelectTool, 0, 0);
}

void CDlgAutoStretch::ShowBkArea(int left, int top, int right, int bottom) {
    // The labels show what model_ holds after the call and not the arguments, so the two cannot
    // differ.
    model_.SetBackground(left, top, right, bottom);
    const auto r = model_.Background();
    // Equal edges count as a rectangle one pixel wide or high. Only a right edge left of the left
    // one, or a bottom above the top, greys the numbers: 10 to 9 does, 10 to 10 does not.
    const bool enabled = !(r[2] < r[0] || r[3] < r[1]);
    for (std::size_t i = 0; i < 4; ++i) {
        bkg_[i]->setText(QString::number(r[i]));
        bkg_[i]->setEnabled(enabled);
    }
    // Clearing is offered as soon as one coordinate is 1 or more, so 0, 0, 0, 0 disables the
    // button.
    clear_->setEnabled(!(r[0] < 1 && r[1] < 1 && r[2] < 1 && r[3] < 1));
}

// Brings all controls into line with model_. filling_ must cover the whole run, because a slider
// is coarser or shorter than the value it shows. Without it, a filter of 2.0 would push its slider
// to the end at 1.4 and valueChanged would write 1.4 back, and a fractional offset would come back
// as a whole number.
void CDlgAutoStretch::UpdateControls(bool preview) {
    filling_ = true;
    for (std::size_t i = 0; i < 3; ++i) {
        double v = model_.Filter(static_cast<int>(i)), shown = -1.0;
        if (!edits_[i]->text().isEmpty()) lumivex::DDX_Double(true, edits_[i], shown, 0, kEditChars);
        // An edit is rewritten only if its number differs from the model's. Text that already
        // means the same number stays as typed, and the cursor is not disturbed while the user is
        // typing.
        if (shown != v) lumivex::DDX_Double(false, edits_[i], v, 0, kEditChars);
        sliders_[i]->setValue(AutoStretchModel::FilterSliderPos(v));
    }
    int c = model_.Crop(), shownCrop = -1;
    if (!crop_->text().isEmpty()) lumivex::DDX_Int(true, crop_, shownCrop, 0, kEditChars);
    // An emptied edit gets the model's crop as text directly, without the exchange, for the same
    // reason as the offset below.
    if (crop_->text().isEmpty())
        crop_->setText(QString::number(c));
    else if (shownCrop != c)
        lumivex::DDX_Int(false, crop_, c, 0, kEditChars);
    cropSlider_->setValue(c);
    double o = model_.Offset(), shownOffset = -1.0;
    if (!offset_->text().isEmpty()) lumivex::DDX_Double(true, offset_, shownOffset, 0, kEditChars);
    // An empty edit reads as 0, so the exchange alone would leave a zero
    // unwritten.
    if (offset_->text().isEmpty())
        offset_->setText(QString::fromStdString(lumivex::dlg::EditText("%f", o)));
    else if (shownOffset != o)
        lumivex::DDX_Double(false, offset_, o, 0, kEditChars);
    offsetSlider_->setValue(AutoStretchModel::OffsetSliderPos(o));
    filling_ = false;
    // Started last, when the controls and model_ agree and filling_ is down again.
    if (preview && GetImage()) StartPreView();
}

void CDlgAutoStretch::onFilterEdit(int colour, double value) {
    if (filling_) return;
    model_.SetFilter(colour, value);
    UpdateControls(true);
}

void CDlgAutoStretch::onFilterSpin(int colour, int delta) {
    model_.OnFilterSpin(colour, delta);
    UpdateControls(true);
}

void CDlgAutoStretch::onFilterSlider(int colour, int pos) {
    // The slider counts hundredths: position 135 is a factor of 1.35.
    model_.SetFilter(colour, pos / 100.0);
    UpdateControls(true);
}

// Shared by the edit, the spin and the slider, so each of them also updates the other two. The
// value shown afterwards is the one model_ kept.
void CDlgAutoStretch::onCrop(int value) {
    if (filling_) return;
    model_.SetCrop(value);
    UpdateControls(true);
}

void CDlgAutoStretch::onOffset(double value) {
    if (filling_) return;
    model_.SetOffset(value);
    UpdateControls(true);
}

// Clears the rectangle in the labels, in model_ and in the image, since OnInitDialog and
// OnViewMessage would otherwise bring it back from the image. The preview is restarted only if it
// is switched on.
void CDlgAutoStretch::onClearBkg() {
    ShowBkArea(0, 0, 0, 0);
    if (GetImage()) GetImage()->SetBkgRect(0, CRect{});
    model_.Invalidate();
    UpdateControls(Preview().IsPreView() != 0);
}

void CDlgAutoStretch::onAutoBkg() {
    // The image may already carry the result of a preview, so the search prefers the undo copy.
    CZylImage* image = Source() ? Source() : GetImage().get();
    if (!image) return;
    // The address of this local goes out with the message below, so a receiver may use it only
    // during that call.
    CRect sky{};
    int found = 0;
    {
        WaitCursor wait;
        // Keeps input away from the controls while the search runs. They are enabled again before
        // the result is looked at, so a failed search leaves the dialog usable.
        setEnabled(false);
        found = CImgSkySelect::AutoSelect(*image, &sky, 0);
        setEnabled(true);
    }
    // Nothing has been changed at this point, so a failed search keeps the previous rectangle.
    if (!found) {
        (void)lumivex::ShowMessage(AutoStretchModel::kNoAutoBackground, lumivex::MB_OK);
        return;
    }
    // The main window shows the rectangle: it centres the view of this
    // dialog's image on it (not the active one's: another image window may
    // have been activated meanwhile) and makes it the image's background
    // rectangle. A dialog run without one (or on an image no view shows)
    // sets the rectangle itself.
    (void)lumivex::dcm::SendToMain(kMsgBkgRectChosen, reinterpret_cast<lumivex::msg::WPARAM>(GetImage().get()),
                                   reinterpret_cast<lumivex::msg::LPARAM>(&sky));
    // Skipped when the receiver has already given the image this very rectangle.
    if (GetImage() && !(GetImage()->IsValidBkgRect(0) && GetImage()->GetBkgRect(0) == sky))
        GetImage()->SetBkgRect(0, sky);
    ShowBkArea(sky.left, sky.top, sky.right, sky.bottom);
    UpdateControls(Preview().IsPreView() != 0);
}

void CDlgAutoStretch::onLibrary() {
    // Without a data path the library is not opened, and the click does nothing.
    if (appDataPath_.empty()) return;
    CDlgAutoStretchFilter dlg(this);
    dlg.SetAppDataPath(appDataPath_);
    dlg.SetFilter({model_.Filter(0), model_.Filter(1), model_.Filter(2)});
    // The callback runs while the library window is still open, so a set that is read shows at
    // once in the controls behind it. It holds this dialog's pointer, which stays valid because
    // dlg is local to this method.
    dlg.Library().filterValuesChosen = [this](double r, double g, double b) { onFilterValueSet(r, g, b); };
    (void)dlg.DoModal();
}

// Stores all three factors before the one update, so the preview starts once with the full set and
// not with a mix of old and new factors.
void CDlgAutoStretch::onFilterValueSet(double r, double g, double b) {
    model_.SetFilter(0, r);
    model_.SetFilter(1, g);
    model_.SetFilter(2, b);
    UpdateControls(true);
}

lumivex::msg::LRESULT CDlgAutoStretch::OnViewMessage(std::uint32_t message, lumivex::msg::WPARAM wParam,
                                                     lumivex::msg::LPARAM lParam) {
    // The message only says that the rectangle changed. Its coordinates are read from the image,
    // and without a valid rectangle there the display falls to zeros.
    if (message == kMsgSetBkgRect) {
        const CZylImage* image = GetImage().get();
        const CRect r = image && image->IsValidBkgRect(0) ? image->GetBkgRect(0) : CRect{};
        ShowBkArea(r.left, r.top, r.right, r.bottom);
        UpdateControls(Preview().IsPreView() != 0);
        return 0;
    }
    // Unlike onClearBkg this leaves the image's rectangle alone and resets only the dialog's side.
    if (message == kMsgClearBkgRect) {
        ShowBkArea(0, 0, 0, 0);
        model_.Invalidate();
        UpdateControls(Preview().IsPreView() != 0);
        return 0;
    }
    return CQorPreviewDialog::OnViewMessage(message, wParam, lParam);
}

// Saves or loads the values under the model's own section, whatever section the caller names. A
// filter that cannot be read stays at 1.0.
void CDlgAutoStretch::UpdateRegistry(int bSave, const char* /*section*/) {
    CQorPreviewDialog::UpdateRegistry(bSave, AutoStretchModel::kSection);
    const char* s = AutoStretchModel::kSection;
    const char* filters[] = {"FilterR", "FilterG", "FilterB"};
    auto b = model_.Background();
    if (bSave) {
        for (int c = 0; c < 3; ++c) (void)lumivex::CRegistry::Write(s, filters[c], model_.Filter(c));
        (void)lumivex::CRegistry::Write(s, "Crop", model_.Crop(), 0);
        (void)lumivex::CRegistry::Write(s, "Offset", model_.Offset());
        // Same order as b: left, top, right, bottom.
        const char* names[] = {"BkgSx", "BkgSy", "BkgEx", "BkgEy"};
        for (std::size_t i = 0; i < 4; ++i) (void)lumivex::CRegistry::Write(s, names[i], b[i], 0);
        return;
    }
    for (int c = 0; c < 3; ++c) {
        double v = 1.0;
        (void)lumivex::CRegistry::Read(s, filters[c], 1.0, &v);  // default kept on failure
        model_.SetFilter(c, v);
    }
    int crop = 0;
    double offset = 0.0;
    (void)lumivex::CRegistry::Read(s, "Crop", 0, &crop, 0);
    (void)lumivex::CRegistry::Read(s, "Offset", 0.0, &offset);
    model_.SetCrop(crop);
    model_.SetOffset(offset);
    (void)lumivex::CRegistry::Read(s, "BkgSx", 0, &b[0], 0);
    (void)lumivex::CRegistry::Read(s, "BkgEx", 0, &b[2], 0);
    (void)lumivex::CRegistry::Read(s, "BkgSy", 0, &b[1], 0);
    (void)lumivex::CRegistry::Read(s, "BkgEy", 0, &b[3], 0);
    // Set in one call after all four reads, so model_ is not given a rectangle made of old and new
    // edges. The reads take both X values first, hence the indices 0, 2, 1, 3.
    model_.SetBackground(b[0], b[1], b[2], b[3]);
}

// Returns 1 to go on and 0 to stop. A missing image stops without a message, the other refusals
// except NoSky tell the user why.
int CDlgAutoStretch::CheckValues(int forPreview) {
    if (!GetImage()) return 0;
    const AutoStretchModel::Check check = model_.CheckValues(*GetImage(), Source(), forPreview != 0);
    switch (check) {
        case AutoStretchModel::Check::Ok: return 1;
        case AutoStretchModel::Check::NotColour:
            (void)lumivex::ShowMessage(AutoStretchModel::kNotColour, lumivex::MB_OK);
            return 0;
        case AutoStretchModel::Check::NoBackground:
            (void)lumivex::ShowMessage(AutoStretchModel::kNoBackground, lumivex::MB_OK);
            return 0;
        case AutoStretchModel::Check::CropTooLarge:
            (void)lumivex::ShowMessage(AutoStretchModel::kCropTooLarge, lumivex::MB_OK);
            return 0;
        // Gives no message. During a preview it ends the preview instead.
        case AutoStretchModel::Check::NoSky:
            if (forPreview) EndPreView();
            return 0;
    }
    return 0;
}

int CDlgAutoStretch::PreImageProc(Context* context, int final) {
    (void)context;
    (void) final;
    // Taking the undo copy first keeps the levels from being worked out on pixels that a preview
    // has already stretched.
    CZylImage* source = Source() ? Source() : GetImage().get();
    if (GetImage() && source) model_.AdjustLevel(*GetImage(), *source);
    // Returns 1 even if there was no image to adjust. ImageProc makes its own test and returns 0
    // then.
    return 1;
}

int CDlgAutoStretch::ImageProc(Context* context, int final) {
    (void) final;
    CZylImage* target = GetImage().get();
    // Apply needs the measured levels, so nothing is written to the image until model_ reports
    // them.
    if (!target || !model_.Measured()) return 0;
    // Without an undo copy, source and target are the same image.
    CZylImage* source = Source() ? Source() : target;
    model_.Apply(*target, *source, context);
    return 1;
}

void CDlgAutoStretch::ScriptToCmd(std::string& script, std::string& display) {
    display = AutoStretchModel::ScriptToCmd(script);
}

// Refreshes the script line and its display text together, the second derived from the first, so
// the order matters. Call it again after a value changes.
int CDlgAutoStretch::SetCmd() {
    script_ = model_.ScriptLine();
    ScriptToCmd(script_, cmdText_);
    return 1;
}
