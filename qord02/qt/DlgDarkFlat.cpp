/*
 * Runs the dark and flat correction dialogs: a shared base builds the form, and two thin classes
 * choose between the protect boxes and the magnification row. Input goes from the controls into
 * model_, then Changed marks the built frames stale and, with the preview on, rebuilds them and
 * starts a pass. frames_ does the checks, the level adjustment and the correction, and is told
 * through PassEnded when a preview, an OK or a script run is over. While filling_ is set, the edit
 * and slider handlers ignore changes, so values written by code do not flow back into the model.
 */
#include "qord02/qt/DlgDarkFlat.h"

#include "qorcst/MessageBoxModel.h"
#include "qorcst/Services.h"
#include "qorcst/qt/QorControls.h"
#include "qordcm/QorDoc.h"
#include "qordcm/qt/DdxLineEdit.h"
#include "qordcm/qt/DlgHelperSettings.h"
#include "qorimg/ZylImage.h"
#include "qorthm_dialogs/qt/LibraryDialogs.h"
#include "qorthm_dialogs/qt/TargetControls.h"

#include <QDialogButtonBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>

using lumivex::dlg::DarkFlatModel;

namespace {

constexpr int kEditChars = 7;

QString Q(const char* utf8) { return QString::fromUtf8(utf8); }

}  // namespace

CDlgDarkFlatBase::CDlgDarkFlatBase(bool magnification, unsigned templateId, std::shared_ptr<CVmManager> manager,
                                   QWidget* parent)
    : CQorPreviewDialog(templateId, parent), manager_(manager), model_(magnification), frames_(model_, manager) {
    setWindowTitle(Q("ダーク/フラット補正"));
    Preview().SetPreView(0);
    auto* layout = new QVBoxLayout(this);

    auto check = [this](const char* text, int id) {
        return WithControlId(new lumivex::CQorCheckBox(Q(text), this), id);
    };
    auto button = [this](const char* text, int id) {
        return WithControlId(new lumivex::CQorButton(Q(text), this), id);
    };
    auto combo = [this, manager](int id) {
        auto* c = WithControlId(new CComboImage(manager, this), id);
        c->setMinimumWidth(260);
        return c;
    };
    // The camera, exposure and temperature lines of a chosen dark.
    auto infoRows = [this](QGridLayout* grid, int row, QLabel** values) {
        static const char* const kCaption[3] = {"カメラ：", "露出時間：", "冷却温度："};
        for (int i = 0; i < 3; ++i) {
            grid->addWidget(new lumivex::CQorStatic(Q(kCaption[i]), this), row + i, 0);
            values[i] = new lumivex::CQorStatic(QString(), this);
            grid->addWidget(values[i], row + i, 1, 1, 2);
        }
    };

    // Dark.
    auto* darkGroup = WithControlId(new lumivex::CQorGroupBox(QString(), this), 1012);
    auto* dg = new QGridLayout(darkGroup);
    chkDark_ = check("ダーク補正(&D)：", kChkDark);
    chkDarkLibrary_ = check("ダークライブラリを使用(&A)", kChkDarkLibrary);
    dg->addWidget(chkDark_, 0, 0);
    dg->addWidget(chkDarkLibrary_, 0, 1, 1, 2);
    cmbDark_ = combo(kCmbDark);
    btnDark_ = button("参照(&R)...", kBtnDark);
    dg->addWidget(new lumivex::CQorStatic(Q("ダーク画像："), this), 1, 0);
    dg->addWidget(cmbDark_, 1, 1);
    dg->addWidget(btnDark_, 1, 2);
    infoRows(dg, 2, darkInfo_);
    // Without magnification chkProtect_ exists and mag_ and btnMag_ do not; with it the reverse
    // holds, so later code tests these pointers for null before use.
    if (!magnification) {
        chkProtect_ = check("マイナス輝度値を保護", kChkProtect);
        dg->addWidget(chkProtect_, 5, 0, 1, 3);
    } else {
        auto* magRow = new QHBoxLayout;
        magRow->addWidget(WithControlId(new lumivex::CQorStatic(Q("倍率："), this), 1129));
        mag_ = WithControlId(new lumivex::CQorEdit(this), kEdtMag);
        mag_->setMaxLength(kEditChars);
        magRow->addWidget(mag_);
        magRow->addWidget(WithControlId(new lumivex::CDeltaSpin(this), kChkProtect));
        btnMag_ = button("倍率計算(&C)...", kBtnMagCalc);
        magRow->addWidget(btnMag_);
        dg->addLayout(magRow, 5, 0, 1, 3);
    }
    layout->addWidget(darkGroup);

    // Flat, its gamma and offset, and its own dark.
    auto* flatGroup = WithControlId(new lumivex::CQorGroupBox(QString(), this), 1013);
    auto* fg = new QGridLayout(flatGroup);
    chkFlat_ = check("フラット補正(&F)：", kChkFlat);
    fg->addWidget(chkFlat_, 0, 0, 1, 3);
    cmbFlat_ = combo(kCmbFlat);
    btnFlat_ = button("参照(&E)...", kBtnFlat);
    fg->addWidget(WithControlId(new lumivex::CQorStatic(Q("フラット画像："), this), 1112), 1, 0);
    fg->addWidget(cmbFlat_, 1, 1);
    fg->addWidget(btnFlat_, 1, 2);
    // edit and slider are references to the members, so gamma_ or offset_ is assigned by the time
    // a handler reads it. The slider range is set before its signal is connected and cannot reach
    // the model.
    auto valueRow = [&](int row, const char* caption, int staticId, int editId, int sliderId, int spinId,
                        QLineEdit*& edit, QSlider*& slider, int range, auto onEdit, auto onSpin, auto onSlide) {
        fg->addWidget(WithControlId(new lumivex::CQorStatic(Q(caption), this), staticId), row, 0);
        slider = WithControlId(new lumivex::CQorSlider(Qt::Horizontal, this), sliderId);
        slider->setRange(0, range);
        fg->addWidget(slider, row, 1);
        auto* box = new QHBoxLayout;
        edit = WithControlId(new lumivex::CQorEdit(this), editId);
        edit->setMaxLength(kEditChars);
        edit->setFixedWidth(edit->fontMetrics().horizontalAdvance(QStringLiteral("0000000")) + 12);
        auto* spin = WithControlId(new lumivex::CDeltaSpin(this), spinId);
        box->addWidget(edit);
        box->addWidget(spin);
        fg->addLayout(box, row, 2);
        // textEdited reports typing and not setText, whereas the slider's valueChanged also fires
        // on setValue; the latter is why filling_ must be set around code that moves a slider.
        connect(edit, &QLineEdit::textEdited, this, [this, onEdit] {
            if (!filling_) onEdit();
        });
        connect(spin, &lumivex::CDeltaSpin::deltaPos, this, [onSpin](int delta, bool) { onSpin(delta); });
        connect(slider, &QSlider::valueChanged, this, [this, onSlide](int pos) {
            if (!filling_) onSlide(pos);
        });
    };
    valueRow(
        2, "ガンマ：", 1015, kEdtGamma, kSldGamma, kSpnGamma, gamma_, sldGamma_, 100,
        [this] {
            // The field is read but not rewritten here, since ShowValues would replace the text
            // under the cursor while the user types. A negative gamma is stored as 0.
            double v = model_.dFlatGamma;
            lumivex::DDX_Double(true, gamma_, v, 0, kEditChars);
            model_.dFlatGamma = std::max(0.0, v);
            Changed(true);
        },
        [this](int delta) {
            // A delta of zero or less steps up and a positive one steps down: from 1.00, a delta
            // of -1 gives 1.01 before LimitGamma is applied.
            model_.dFlatGamma = DarkFlatModel::LimitGamma(model_.dFlatGamma + (delta <= 0 ? 0.01 : -0.01));
            Changed(true);
            ShowValues();
        },
        [this](int pos) {
            // Slider positions 0 to 100 stand for gamma 0.5 to 1.5, so position 70 gives 1.2.
            // ShowValues and UpdateStatus hold the inverse and must change together with this
            // line.
            model_.dFlatGamma = pos / 100.0 + 0.5;
            Changed(true);
            ShowValues();
        });
    valueRow(
        3, "オフセット(%)：", 1016, kEdtOffset, kSldOffset, kSpnOffset, offset_, sldOffset_, 200,
        [this] {
            double v = model_.dFlatOffset;
            lumivex::DDX_Double(true, offset_, v, 1, kEditChars);
            // Held where the spin holds it: the levels are divided by
            // 1 + offset / 100.
            model_.dFlatOffset = DarkFlatModel::LimitOffset(v);
            Changed(true);
        },
        [this](int delta) {
            model_.dFlatOffset = DarkFlatModel::LimitOffset(model_.dFlatOffset + (delta <= 0 ? 1 : -1));
            Changed(true);
            ShowValues();
        },
        [this](int pos) {
            // Positions 0 to 200 map to offsets -50 to 150, the range printed under the row;
            // position 50 is an offset of 0.
            model_.dFlatOffset = pos - 50;
            Changed(true);
            ShowValues();
        });
    fg->addWidget(WithControlId(new lumivex::CQorStatic(Q("(-50～150)"), this), 1017), 4, 2);
    chkDarkOfFlat_ = check("フラット画像のダーク補正(&P)：", kChkDarkOfFlat);
    chkDarkOfFlatLibrary_ = check("ダークライブラリを使用(&K)", kChkDarkOfFlatLibrary);
    fg->addWidget(chkDarkOfFlat_, 5, 0);
    fg->addWidget(chkDarkOfFlatLibrary_, 5, 1, 1, 2);
    cmbDarkOfFlat_ = combo(kCmbDarkOfFlat);
    btnDarkOfFlat_ = button("参照(&O)...", kBtnDarkOfFlat);
    fg->addWidget(WithControlId(new lumivex::CQorStatic(Q("ダーク画像："), this), 1123), 6, 0);
    fg->addWidget(cmbDarkOfFlat_, 6, 1);
    fg->addWidget(btnDarkOfFlat_, 6, 2);
    infoRows(fg, 7, darkOfFlatInfo_);
    if (!magnification) {
        chkProtectOfFlat_ = check("マイナス輝度値を保護", kChkProtectOfFlat);
        fg->addWidget(chkProtectOfFlat_, 10, 0, 1, 3);
    }
    layout->addWidget(flatGroup);

    // The check box has a row of its own so that its caption shows whole.
    chkShowLibName_ = check("実行時にダークライブラリのファイル名を表示(&M)", kChkShowLibName);
    layout->addWidget(chkShowLibName_);
    auto* bottom = new QHBoxLayout;
    btnLibrary_ = button("ダークライブラリ(&L)...", kBtnDarkLibrary);
    bottom->addStretch(1);
    bottom->addWidget(btnLibrary_);
    layout->addLayout(bottom);
    layout->addWidget(PreviewCheckBox());
    layout->addWidget(CreateButtonBox(true));

    // clicked comes from the user and not from setChecked, so loading the boxes in DoDataExchange
    // does not run these handlers. The null test passes over boxes that this form lacks.
    for (QCheckBox* c : {chkDark_, chkFlat_, chkDarkOfFlat_, chkProtect_, chkProtectOfFlat_, chkShowLibName_})
        if (c)
            connect(c, &QCheckBox::clicked, this, [this] {
                (void)DoDataExchange(true);
                UpdateStatus();
                Changed(true);
            });
    auto library = [this](QCheckBox* box, int& flag) {
        connect(box, &QCheckBox::clicked, this, [this, box, &flag] {
            (void)DoDataExchange(true);
            // With an empty library the tick is taken back in the model as well as in the box,
            // since changing just one would leave the two in disagreement. The early return skips
            // the preview restart.
            if (flag && frames_.Library().GetSize() == 0) {
                (void)lumivex::ShowMessage(lumivex::dlg::DarkFlatText(9160),
                                           lumivex::MB_OK | lumivex::MB_ICONINFORMATION);
                flag = 0;
                box->setChecked(false);
                return;
            }
            UpdateStatus();
            Changed(true);
        });
    };
    library(chkDarkLibrary_, model_.bDarkLibrary);
    library(chkDarkOfFlatLibrary_, model_.bDarkOfFlatLibrary);
    auto browse = [this](QPushButton* b, CComboImage* c, int kind, int id) {
        connect(b, &QPushButton::clicked, this, [this, c, kind, id] {
            if (c->SelectFile(kind)) OnSelchange(id);
        });
    };
    browse(btnDark_, cmbDark_, 1, kCmbDark);
    browse(btnFlat_, cmbFlat_, 2, kCmbFlat);
    browse(btnDarkOfFlat_, cmbDarkOfFlat_, 1, kCmbDarkOfFlat);
    for (CComboImage* c : {cmbDark_, cmbFlat_, cmbDarkOfFlat_}) {
        const int id = c->property(lumivex::kControlIdProperty).toInt();
        // activated is emitted for a user's choice and not when code sets the index, which is why
        // OnInitDialog calls OnSelchange itself.
        connect(c, qOverload<int>(&QComboBox::activated), this, [this, id](int) { OnSelchange(id); });
    }
    connect(btnLibrary_, &QPushButton::clicked, this, [this] {
        // The library dialog works directly on the library held by frames_; accepting it triggers
        // Write, and a failed write is reported to the user.
        CDlgDarkLibrary dialog(manager_, &frames_.Library());
        if (dialog.exec() == QDialog::Accepted && !frames_.Library().Write())
            (void)lumivex::ShowMessage(frames_.Library().WriteFailureText(), lumivex::MB_OK | lumivex::MB_ICONWARNING);
    });
    if (btnMag_)
        connect(btnMag_, &QPushButton::clicked, this, [this] {
            // The cast runs at click time, when the derived object is complete; during this
            // constructor it would yield null even for a CDlgDarkFlat3.
            if (auto* twin = dynamic_cast<CDlgDarkFlat3*>(this)) twin->OnBtnDarkMagCalc();
        });
    frames_.SetChoosers(&cmbDark_->Model(), &cmbFlat_->Model(), &cmbDarkOfFlat_->Model());
}

CDlgDarkFlatBase::~CDlgDarkFlatBase() = default;

// An id other than kCmbDark or kCmbFlat falls through to the chooser for the flat's own dark, so a
// wrong id is not reported.
CComboImage* CDlgDarkFlatBase::Combo(int id) const {
    return id == kCmbDark ? cmbDark_ : id == kCmbFlat ? cmbFlat_ : cmbDarkOfFlat_;
}

// With save set, the controls are read into model_; otherwise model_ is written to the controls
// with filling_ raised, because moving a slider would call its handler. The flag is cleared before
// the base class takes its turn.
bool CDlgDarkFlatBase::DoDataExchange(bool save) {
    filling_ = !save;
    auto flag = [save](QCheckBox* box, int& v) {
        if (!box) return;
        if (save)
            v = box->isChecked() ? 1 : 0;
        else
            box->setChecked(v != 0);
    };
    flag(chkDark_, model_.bDark);
    flag(chkDarkLibrary_, model_.bDarkLibrary);
    flag(chkProtect_, model_.bDarkProtectedMinusCount);
    flag(chkFlat_, model_.bFlat);
    flag(chkDarkOfFlat_, model_.bDarkOfFlat);
    flag(chkDarkOfFlatLibrary_, model_.bDarkOfFlatLibrary);
    flag(chkProtectOfFlat_, model_.bDarkOfFlatProtectedMinusCount);
    flag(chkShowLibName_, model_.bShowDarkLibFileName);
    if (save) {
        lumivex::DDX_Double(true, gamma_, model_.dFlatGamma, 0, kEditChars);
        model_.dFlatGamma = std::max(0.0, model_.dFlatGamma);
        lumivex::DDX_Double(true, offset_, model_.dFlatOffset, 1, kEditChars);
        model_.dFlatOffset = DarkFlatModel::LimitOffset(model_.dFlatOffset);
        if (mag_) lumivex::DDX_Double(true, mag_, model_.dDarkMag, 1, kEditChars);
    } else {
        ShowValues();
    }
    filling_ = false;
    return CQorPreviewDialog::DoDataExchange(save);
}

// The former state of filling_ is restored at the end instead of cleared, as DoDataExchange may
// already have raised it before calling here.
void CDlgDarkFlatBase::ShowValues() {
    const bool was = filling_;
    filling_ = true;
    // An empty field would read as no value: zero is shown as "0".
    auto show = [](QLineEdit* e, double v, int negatives) {
        if (v == 0.0)
            e->setText(QStringLiteral("0"));
        else
            lumivex::DDX_Double(false, e, v, negatives, kEditChars);
    };
    show(gamma_, model_.dFlatGamma, 0);
    show(offset_, model_.dFlatOffset, 1);
    if (mag_) show(mag_, model_.dDarkMag, 1);
    // The position is the truncated hundredfold gamma less 50: 1.234 gives 123 - 50 = 73. Without
    // filling_ that position would come back as 1.23, and a typed gamma beyond the slider's 1.5
    // could be cut to it.
    sldGamma_->setValue(int(model_.dFlatGamma * 100.0) - 50);
    sldOffset_->setValue(int(model_.dFlatOffset) + 50);
    filling_ = was;
}

// Reads model_ and not the check boxes, so the model must be up to date first. Nested options need
// their parents: the chooser for the flat's dark needs bFlat and bDarkOfFlat set and
// bDarkOfFlatLibrary clear.
void CDlgDarkFlatBase::UpdateStatus() {
    const bool darkGroup = model_.bDark && !model_.bDarkLibrary;
    chkDarkLibrary_->setEnabled(model_.bDark);
    cmbDark_->setEnabled(darkGroup);
    btnDark_->setEnabled(darkGroup);
    // The temperature line, index 2, stays disabled while its text is empty, so OnSelchange fills
    // the labels before it calls Changed.
    for (int i = 0; i < 3; ++i) darkInfo_[i]->setEnabled(darkGroup && (i < 2 || !darkInfo_[2]->text().isEmpty()));
    if (chkProtect_) chkProtect_->setEnabled(model_.bDark);
    for (QWidget* w : std::initializer_list<QWidget*>{cmbFlat_, btnFlat_, gamma_, offset_, sldGamma_, sldOffset_})
        w->setEnabled(model_.bFlat);
    chkDarkOfFlat_->setEnabled(model_.bFlat);
    chkDarkOfFlatLibrary_->setEnabled(model_.bFlat && model_.bDarkOfFlat);
    if (chkProtectOfFlat_) chkProtectOfFlat_->setEnabled(model_.bFlat && model_.bDarkOfFlat);
    const bool fdGroup = model_.bFlat && model_.bDarkOfFlat && !model_.bDarkOfFlatLibrary;
    cmbDarkOfFlat_->setEnabled(fdGroup);
    btnDarkOfFlat_->setEnabled(fdGroup);
    for (int i = 0; i < 3; ++i)
        darkOfFlatInfo_[i]->setEnabled(fdGroup && (i < 2 || !darkOfFlatInfo_[2]->text().isEmpty()));
    const bool library = model_.bDarkLibrary || model_.bDarkOfFlatLibrary;
    chkShowLibName_->setEnabled(library);
    btnLibrary_->setEnabled(library);
    const bool was = filling_;
    filling_ = true;
    sldGamma_->setValue(int(model_.dFlatGamma * 100.0) - 50);
    sldOffset_->setValue(int(model_.dFlatOffset) + 50);
    filling_ = was;
}

// bImagesReady is cleared even with the preview off, so new settings invalidate the frames either
// way. If CreateImages fails, no preview pass is started.
void CDlgDarkFlatBase::Changed(bool restartPreview) {
    UpdateStatus();
    frames_.bImagesReady = 0;
    if (restartPreview && IsPreView()) {
        if (frames_.CreateImages(0)) StartPreView();
    }
}

void CDlgDarkFlatBase::OnSelchange(int combo) {
    CComboImage* c = Combo(combo);
    std::string name, model, exposure, temperature;
    // The name is stored even when the details were not found. Those details fill the info lines
    // of the two dark choosers; the flat has no such lines, so it goes straight on to Changed.
    const int found = c->GetSelectedInfo(name, model, exposure, temperature);
    c->setToolTip(QString::fromStdString(name));
    if (combo == kCmbDark)
        model_.strDarkFile = name;
    else if (combo == kCmbFlat)
        model_.strFlatFile = name;
    else
        model_.strDarkOfFlatFile = name;
    if (combo != kCmbFlat) {
        if (!found) return;
        QLabel** info = combo == kCmbDark ? darkInfo_ : darkOfFlatInfo_;
        info[0]->setText(QString::fromStdString(model));
        info[1]->setText(QString::fromStdString(exposure));
        info[2]->setText(QString::fromStdString(temperature));
    }
    Changed(true);
}

bool CDlgDarkFlatBase::OnInitDialog() {
    const struct {
        CComboImage* combo;
        const char* folder;
    } combos[] = {
        {cmbDark_, "FolderExpand_Dark"}, {cmbFlat_, "FolderExpand_Flat"}, {cmbDarkOfFlat_, "FolderExpand_DarkOfFlat"}};
    for (const auto& c : combos) {
        c.combo->SetRegKey(DarkFlatModel::kComboSection);
        c.combo->SetRegKeyFolderExpand(c.folder);
    }
    const bool focus = CQorPreviewDialog::OnInitDialog();
    // The second argument is the undo image if there is one with planes, else the current image
    // itself. ImageProc and ScriptProc use the same rule.
    frames_.SetTarget(GetImage(), GetUndoImage() && GetUndoImage()->GetPlanes() > 0 ? GetUndoImage() : GetImage());
    std::vector<CLumivexDocInterface*> documents;
    if (IQorDocFactory* factory = CQorDoc::GetDocumentFactory()) documents = factory->GetDocuments();
    for (CComboImage* c : {cmbDark_, cmbFlat_, cmbDarkOfFlat_}) {
        c->CollectImage(documents, nullptr);
        c->SetMaxWidth();
    }
    (void)frames_.ReadLibrary(appDataPath_);
    UpdateStatus();
    Preview().SetBand(50, 0);
    // Levels are saved ahead of the OnSelchange calls, since these can end in Changed and start a
    // pass that adjusts them.
    frames_.SaveLevels();
    OnSelchange(kCmbDark);
    OnSelchange(kCmbDarkOfFlat);
    OnSelchange(kCmbFlat);
    return focus;
}

void CDlgDarkFlatBase::OnDestroy() {
    frames_.DeleteImages();
    CQorPreviewDialog::OnDestroy();
}

// The section argument is ignored in favour of kSection. bSave is 0 to load and 1 to store, for
// the position, the model and the chosen files alike.
void CDlgDarkFlatBase::UpdateRegistry(int bSave, const char* /*section*/) {
    // The window position only: the preview starts off and is not stored.
    CQorImageDialog::UpdateRegistry(bSave, DarkFlatModel::kSection);
    model_.UpdateRegistry(bSave);
    cmbDark_->UpdateReg("DarkFile", bSave);
    cmbFlat_->UpdateReg("FlatFile", bSave);
    cmbDarkOfFlat_->UpdateReg("DarkFileForFlat", bSave);
}

int CDlgDarkFlatBase::CheckValues(int /*forPreview*/) { return frames_.DoCheckValues(0); }

int CDlgDarkFlatBase::PreImageProc(Context*, int) {
    frames_.AdjustLevel();
    return 1;
}

int CDlgDarkFlatBase::ImageProc(Context* context, int final) {
    frames_.SetTarget(GetImage(), GetUndoImage() && GetUndoImage()->GetPlanes() > 0 ? GetUndoImage() : GetImage());
    return frames_.Apply(context, final);
}

void CDlgDarkFlatBase::OnPreViewEnd() { frames_.PassEnded(); }

void CDlgDarkFlatBase::SetScriptParam(std::string& param) { model_.SetScriptParam(param); }

// Replays the correction from a script parameter. The order matters: target and settings are in
// place before DoCheckValues, levels are adjusted before ReplayImageProc, and PassEnded precedes
// DeleteImages. Without an image or after a failed check it returns 0; both exits after the check
// release the frames.
int CDlgDarkFlatBase::ScriptProc(std::string& param) {
    (void)ImageDialogCore::ScriptProc(param);
    if (!GetImage()) return 0;
    frames_.SetTarget(GetImage(), GetUndoImage() && GetUndoImage()->GetPlanes() > 0 ? GetUndoImage() : GetImage());
    frames_.SetChoosers(nullptr, nullptr, nullptr);
    model_.SetScriptParam(param);
    (void)frames_.ReadLibrary(appDataPath_);
    if (!frames_.DoCheckValues(1)) {
        frames_.DeleteImages();
        return 0;
    }
    frames_.AdjustLevel();
    const int rc = ReplayImageProc(param);
    frames_.PassEnded();
    frames_.DeleteImages();
    return rc;
}

void CDlgDarkFlatBase::ScriptToCmd(std::string& script, std::string& display) { display = model_.ScriptToCmd(script); }

int CDlgDarkFlatBase::SetCmd() {
    DarkFlatModel::Names names;
    std::string a, b, c;
    (void)cmbDark_->GetSelectedInfo(names.dark, a, b, c);
    (void)cmbFlat_->GetSelectedInfo(names.flat, a, b, c);
    (void)cmbDarkOfFlat_->GetSelectedInfo(names.darkOfFlat, a, b, c);
    const std::string line =
        model_.ScriptLine(names, [this](const std::string& name) { return IsSavedForWorkFlow(name) != 0; });
    if (line.empty()) return 0;
    script_ = line;
    ScriptToCmd(script_, cmdText_);
    return 1;
}

// While recording, a failed SetCmd turns OK into a cancel. If the frames cannot be created, the
// handler returns before the base OnOK and the dialog stays open.
void CDlgDarkFlatBase::OnOK() {
    if (IsRecording() && !SetCmd()) {
        OnCancel();
        return;
    }
    if (!frames_.CreateImages(0)) return;
    CQorPreviewDialog::OnOK();
    frames_.PassEnded();
    // A frame that could not be obtained is a failure the caller reads.
    if (frames_.failed) error_ = 1;
}

CDlgDarkFlat2::CDlgDarkFlat2(std::shared_ptr<CVmManager> manager, QWidget* parent)
    : CDlgDarkFlatBase(false, kTemplate, std::move(manager), parent) {}

CDlgDarkFlat2::~CDlgDarkFlat2() = default;

CDlgDarkFlat3::CDlgDarkFlat3(std::shared_ptr<CVmManager> manager, QWidget* parent)
    : CDlgDarkFlatBase(true, kTemplate, std::move(manager), parent) {}

CDlgDarkFlat3::~CDlgDarkFlat3() = default;

// The exchange runs from model to controls, hence false; passing true would read the old text of
// mag_ back into the model.
void CDlgDarkFlat3::OnBtnDarkMagCalc() {
    Frames().CalcDarkMag();
    (void)DoDataExchange(false);
}
