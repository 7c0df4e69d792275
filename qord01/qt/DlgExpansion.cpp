/*
 * Draws a planet map from a source image and lets the user set it up through number fields, spins,
 * a direction pad and a thumbnail that can be dragged. These controls feed model_, which holds the
 * settings, and a change to it leads to a preview when there is an image. Spin handlers read the
 * fields into the model before stepping it and write the result back afterwards. filling_ marks
 * the times when code, not the user, is writing the controls. The first preview is held back until
 * the window has been painted once.
 */
#include "qord01/qt/DlgExpansion.h"

#include "qord01/qt/CtrlThumbnail.h"
#include "qorcst/qt/QorControls.h"
#include "qorcst/qt/QorCustomControls.h"
#include "qorcst/qt/ZylCtrlInfo.h"
#include "qordcm/qt/DdxLineEdit.h"
#include "qordcm/qt/DlgHelperSettings.h"
#include "qorimg/ZylImage.h"

#include <QDialogButtonBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QVBoxLayout>

#include <cmath>

using lumivex::dlg::ExpansionModel;

namespace {

using lumivex::WithControlId;

constexpr int kEditChars = 7;

QString Q(const char* utf8) { return QString::fromUtf8(utf8); }

lumivex::CQorStatic* Caption(const char* text, QWidget* parent) { return new lumivex::CQorStatic(Q(text), parent); }

}  // namespace

CDlgExpansion::CDlgExpansion(QWidget* parent) : CQorPreviewDialog(kTemplate, parent) {
    setWindowTitle(Q("惑星展開図"));
    otherWindow_ = 1;
    paletteLevel_ = 0;
    auto* layout = new QHBoxLayout(this);
    thumbnail_ = WithControlId(new CCtrlExpThumbnail(this), 1311);
    thumbnail_->setFixedSize(200, 200);
    layout->addWidget(thumbnail_);
    auto* right = new QVBoxLayout;
    auto* g = new QGridLayout;
    auto* pad = WithControlId(new lumivex::CDirectionButton(this), 1446);
    x_ = WithControlId(new lumivex::CQorEdit(this), 1312);
    y_ = WithControlId(new lumivex::CQorEdit(this), 1314);
    latitude_ = WithControlId(new lumivex::CQorEdit(this), 1319);
    roll_ = WithControlId(new lumivex::CQorEdit(this), 1316);
    radius_ = WithControlId(new lumivex::CQorEdit(this), 1323);
    auto* latitudeSpin = WithControlId(new lumivex::CDeltaSpin(this), 1320);
    auto* rollSpin = WithControlId(new lumivex::CDeltaSpin(this), 1317);
    auto* radiusSpin = WithControlId(new lumivex::CDeltaSpin(this), 1324);
    object_ = WithControlId(new lumivex::CQorComboBox(this), 1322);
    grid_ = WithControlId(new lumivex::CQorCheckBox(Q("グリッド描画(&G)"), this), 1310);
    // An id of 0 means that the caption gets no control id, as in the second and third table rows.
    // The buddy link is what makes the & letter in the text move the focus to the paired control.
    auto label = [&](const char* text, QWidget* buddy, int id = 0) {
        auto* c = Caption(text, this);
        if (id) WithControlId(c, id);
        c->setBuddy(buddy);
        return c;
    };
    g->addWidget(Caption("中心：", this), 0, 0);
    g->addWidget(pad, 0, 1, 2, 1);
    g->addWidget(label("X(&X)：", x_), 0, 2);
    g->addWidget(x_, 0, 3);
    g->addWidget(label("Y(&Y)：", y_), 1, 2);
    g->addWidget(y_, 1, 3);
    const struct {
        const char* text;
        QLineEdit* edit;
        QWidget* spin;
        int id;
    } rows[] = {{"中央緯度(&L)：", latitude_, latitudeSpin, 1318},
                {"回転(&R)：", roll_, rollSpin, 0},
                {"半径(&A)：", radius_, radiusSpin, 0}};
    // Rows 0 and 1 hold the centre fields, so the three table rows take 2, 3 and 4, and r is 5
    // when the object list is placed after the loop.
    int r = 2;
    for (const auto& row : rows) {
        g->addWidget(label(row.text, row.edit, row.id), r, 0, 1, 2);
        auto* h = new QHBoxLayout;
        h->addWidget(row.edit);
        h->addWidget(row.spin);
        g->addLayout(h, r, 2, 1, 2);
        ++r;
    }
    g->addWidget(label("扁平率(&O)：", object_), r, 0, 1, 2);
    g->addWidget(object_, r, 2, 1, 2);
    right->addLayout(g);
    right->addWidget(grid_);
    right->addWidget(PreviewCheckBox());
    right->addWidget(CreateButtonBox(true));
    layout->addLayout(right);

    for (QLineEdit* e : {x_, y_, latitude_, roll_, radius_}) {
        e->setMaxLength(kEditChars);
        // textEdited is sent for typing but not for setText, so values written by DoDataExchange
        // do not come back through OnChange.
        connect(e, &QLineEdit::textEdited, this, [this] { OnChange(); });
    }
    // clicked is not sent by setChecked, so filling the box from the model starts no preview.
    connect(grid_, &QAbstractButton::clicked, this, [this] { OnChange(); });
    // Unlike the signals above, this one also fires when code changes the list or its index, hence
    // the test of filling_.
    connect(object_, &QComboBox::currentIndexChanged, this, [this](int) {
        if (!filling_) OnChange();
    });
    // Only the low 16 bits of value form the direction code: 0x00010002 gives 2.
    connect(pad, &lumivex::CDirectionButton::Notify, this,
            [this](unsigned, int, int value, int) { OnDirection(value & 0xFFFF, Modifiers()); });
    connect(radiusSpin, &lumivex::CDeltaSpin::deltaPos, this,
            [this](int delta, bool) { OnSpinRadius(delta, Modifiers()); });
    connect(latitudeSpin, &lumivex::CDeltaSpin::deltaPos, this,
            [this](int delta, bool) { OnSpinLatitude(delta, Modifiers()); });
    connect(rollSpin, &lumivex::CDeltaSpin::deltaPos, this,
            [this](int delta, bool) { OnSpinRoll(delta, Modifiers()); });
    connect(thumbnail_, &CCtrlThumbnail::handleMoved, this, [this] { OnThumbnailMoved(); });
}

CDlgExpansion::~CDlgExpansion() = default;

// Translates the dialog's key bits into the model's own flags. Shift and Ctrl held together set
// both flags, and neither gives 0.
int CDlgExpansion::Modifiers() const {
    const unsigned bits = KeyModifiers();
    int m = 0;
    if (bits & kModShift) m |= ExpansionModel::kShiftKey;
    if (bits & kModCtrl) m |= ExpansionModel::kControlKey;
    return m;
}

void CDlgExpansion::UpdateRegistry(int bSave, const char* /*section*/) {
    // The section name passed by the caller is ignored in favour of the model's own, for loading
    // and saving alike.
    CQorPreviewDialog::UpdateRegistry(bSave, ExpansionModel::kSection);
}

void CDlgExpansion::SetImageParameters(const lumivex::ImageParameters* params) { model_.SetImageParameters(params); }

bool CDlgExpansion::OnInitDialog() {
    const bool focus = CQorPreviewDialog::OnInitDialog();
    // The source comes in the second image's place. The map is a new image:
    // no undo copy is made, and a partial preview starts again from the
    // map's own blank pixels rather than from the source.
    if (!source_) source_ = GetUndoImage();
    EnableUndo(0);
    if (GetImage()) {
        try {
            // If there is no memory for the copy, undo_ is left empty and the dialog still opens.
            undo_ = ImagePtr(GetImage()->Clone());
        } catch (const std::bad_alloc&) {
            undo_.reset();
        }
    }
    if (source_) model_.Init(source_->GetWidth(), source_->GetHeight());
    // Given parameters are applied after Init, so Init cannot overwrite them.
    if (hasParams_) SetImageParameters(&params_);
    const int selected = model_.object;
    // The first item added to an empty combo box becomes current and sends currentIndexChanged.
    // Without filling_, OnChange would then read fields that are not filled yet into the model.
    filling_ = true;
    object_->clear();
    for (int i = 0; i < ExpansionModel::kObjects; ++i)
        object_->addItem(Q(ExpansionModel::ObjectText(i)), ExpansionModel::ObjectData(i));
    filling_ = false;
    model_.SelectObject(selected);
    (void)DoDataExchange(false);
    if (source_) thumbnail_->SetImage(source_, 1.0);
    // UpdateStatus takes the object from the combo box, so it must follow DoDataExchange, which
    // sets the index. No preview is asked for here, since paintEvent starts the first one.
    UpdateStatus(false);
    return focus;
}

// One list serves both directions: with save true the controls are read into the model, with save
// false the model is shown in the controls.
bool CDlgExpansion::DoDataExchange(bool save) {
    ExpansionModel& m = model_;
    // Raised only while showing, because setCurrentIndex below would otherwise set off OnChange
    // halfway through the exchange.
    filling_ = !save;
    lumivex::DDX_Double(save, x_, m.centreX, 1, kEditChars);
    lumivex::DDX_Double(save, y_, m.centreY, 1, kEditChars);
    lumivex::DDX_Double(save, latitude_, m.centralLatitude, 1, kEditChars);
    lumivex::DDX_Double(save, roll_, m.roll, 1, kEditChars);
    lumivex::DDX_Double(save, radius_, m.radius, 1, kEditChars);
    if (save) {
        m.grid = grid_->isChecked() ? 1 : 0;
        // currentIndex is -1 when nothing is selected, and max turns that into item 0.
        m.SelectObject(std::max(object_->currentIndex(), 0));
    } else {
        grid_->setChecked(m.grid != 0);
        object_->setCurrentIndex(m.object);
    }
    filling_ = false;
    return CQorPreviewDialog::DoDataExchange(save);
}

void CDlgExpansion::paintEvent(QPaintEvent* e) {
    CQorPreviewDialog::paintEvent(e);
    // The first preview waits for the window to be drawn, and starts after
    // this paint: the preview pumps events, which must not repaint the
    // window from inside its own paint.
    if (firstPaint_) {
        // Cleared here and not in the queued call, so that another paint arriving before that call
        // runs cannot queue a second one.
        firstPaint_ = false;
        QMetaObject::invokeMethod(
            this, [this] { UpdateStatus(true); }, Qt::QueuedConnection);
    }
}

void CDlgExpansion::UpdateStatus(bool preview) {
    model_.SelectObject(std::max(object_->currentIndex(), 0));
    // The thumbnail takes a whole-number centre, cut toward zero: 120.7 is passed as 120, while
    // the model keeps 120.7.
    thumbnail_->SetParam(lumivex::Point{int(model_.centreX), int(model_.centreY)}, model_.radius, model_.roll,
                         model_.axisRatio);
    thumbnail_->update();
    if (preview && GetImage()) StartPreView();
}

void CDlgExpansion::OnChange() {
    if (filling_) return;
    (void)UpdateData(1);
    UpdateStatus(true);
}

// Reads from source_ and draws into the dialog's image. compute_ is dereferenced here, so it must
// be set before a preview or final run.
int CDlgExpansion::ImageProc(Context* context, int final) {
    return model_.Process(GetImage().get(), source_.get(), context, final, *compute_);
}

// Codes outside 0 to 3 are dropped. Typed text needs no reading here because OnChange has already
// stored it in the model.
void CDlgExpansion::OnDirection(int code, int modifiers) {
    if (code < 0 || code > 3) return;
    model_.Pad(code, modifiers);
    (void)DoDataExchange(false);
    UpdateStatus(true);
}

// The order is read, step, show, preview. Stepping before the read would lose the step, as the old
// text would overwrite it. The latitude and roll handlers work the same way.
void CDlgExpansion::OnSpinRadius(int delta, int modifiers) {
    (void)UpdateData(1);
    model_.StepRadius(delta, modifiers);
    (void)DoDataExchange(false);
    UpdateStatus(true);
}

void CDlgExpansion::OnSpinLatitude(int delta, int modifiers) {
    (void)UpdateData(1);
    model_.StepLatitude(delta, modifiers);
    (void)DoDataExchange(false);
    UpdateStatus(true);
}

void CDlgExpansion::OnSpinRoll(int delta, int modifiers) {
    (void)UpdateData(1);
    model_.StepRoll(delta, modifiers);
    (void)DoDataExchange(false);
    UpdateStatus(true);
}

// Here the thumbnail leads: its centre, radius and angle replace the model's values and then go to
// the fields. The preview is started directly, because UpdateStatus would push the same values
// back into the thumbnail.
void CDlgExpansion::OnThumbnailMoved() {
    lumivex::Point centre{};
    double radius = 0, angle = 0;
    thumbnail_->GetParam(centre, radius, angle);
    model_.centreX = centre.x;
    model_.centreY = centre.y;
    model_.radius = radius;
    model_.roll = angle;
    (void)DoDataExchange(false);
    if (GetImage()) StartPreView();
}
