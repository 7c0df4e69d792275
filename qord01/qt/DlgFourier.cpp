/*
 * Puts up the options for a Fourier or log-polar transform and hands them to a model that does the
 * computing. A click on a radio button is exchanged into the model, and UpdateStatus then redraws
 * labels and enabled states from the model alone. The second image takes its own path, from the
 * combo box to SetSecondImage. The flag filling_ marks the times when the program itself changes
 * the controls, so that the click and selection handlers stay quiet. CheckValue reads the controls
 * once more before judging them, and ImageProc keeps the document that a run hands back.
 */
#include "qord01/qt/DlgFourier.h"

#include "qorcst/qt/QorControls.h"
#include "qordcm/LumivexDocInterface.h"
#include "qordcm/QorDoc.h"
#include "qorimg/ZylImage.h"
#include "qorthm_dialogs/qt/TargetControls.h"

#include <QButtonGroup>
#include <QDialogButtonBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QPlainTextEdit>
#include <QVBoxLayout>

namespace {

QString Q(const char* utf8) { return QString::fromUtf8(utf8); }

// Stores the id twice, as a property and as the object name, and gives back the same typed pointer
// so that a widget can be created, tagged and added in one expression.
template <class W>
W* WithId(W* widget, int id) {
    widget->setProperty(lumivex::kControlIdProperty, id);
    widget->setObjectName(QString::number(id));
    return widget;
}

}  // namespace

CDlgFourier::CDlgFourier(const std::shared_ptr<CVmManager>& manager, QWidget* parent)
    : CQorImageDialog(kTemplate, parent), manager_(manager) {
    setWindowTitle(Q("フーリエ変換"));
    auto* layout = new QVBoxLayout(this);
    auto* options = new QHBoxLayout;
    auto* left = new QVBoxLayout;

    auto* methodBox = WithId(new lumivex::CQorGroupBox(Q("変換(&C)："), this), kGroupMethod);
    auto* methodRow = new QHBoxLayout(methodBox);
    method_ = new QButtonGroup(this);
    const std::pair<const char*, int> methods[] = {
        {"フーリエ変換", kRadioForward}, {"逆フーリエ変換", kRadioInverse}, {"Log-Polar変換", kRadioLogPolar}};
    // The group id is the loop index and not the control id. DoDataExchange stores it as
    // model_.method, so the table order is the coding: forward 0, inverse 1, Log-Polar 2.
    for (int i = 0; i < 3; ++i) {
        auto* b = WithId(new lumivex::CQorRadioButton(Q(methods[i].first), methodBox), methods[i].second);
        method_->addButton(b, i);
        methodRow->addWidget(b);
    }
    left->addWidget(methodBox);

    componentBox_ = WithId(new lumivex::CQorGroupBox(Q("成分(&I)："), this), kGroupComponents);
    auto* componentRow = new QHBoxLayout(componentBox_);
    components_ = new QButtonGroup(this);
    const std::pair<const char*, int> parts[] = {{"実部＋虚部", kRadioReIm}, {"振幅＋位相", kRadioAmpPhase}};
    // Same coding as above for model_.components: real and imaginary part 0, amplitude and phase
    // 1.
    for (int i = 0; i < 2; ++i) {
        auto* b = WithId(new lumivex::CQorRadioButton(Q(parts[i].first), componentBox_), parts[i].second);
        components_->addButton(b, i);
        componentRow->addWidget(b);
    }
    sentence_ = WithId(new lumivex::CQorStatic(Q("を出力"), componentBox_), kStaticSentence);
    componentRow->addWidget(sentence_);
    left->addWidget(componentBox_);
    window_ = WithId(new lumivex::CQorCheckBox(Q("窓関数(&W)"), this), kCheckWindow);
    left->addWidget(window_);
    options->addLayout(left, 1);
    // The multi-line edit beside the options; the dialog neither fills nor reads it.
    auto* memo = WithId(new QPlainTextEdit(this), 2304);
    memo->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    memo->setMaximumWidth(160);
    options->addWidget(memo);
    layout->addLayout(options);

    auto* grid = new QGridLayout;
    first_ = WithId(new lumivex::CQorStatic(Q("第1成分画像(&1)："), this), kStaticFirst);
    grid->addWidget(first_, 0, 0);
    grid->addWidget(WithId(new lumivex::CQorStatic(Q("（アクティブ画像）"), this), kStaticActive), 0, 1);
    second_ = WithId(new lumivex::CQorStatic(Q("第2成分画像(&2)："), this), kStaticSecond);
    chooser_ = WithId(new CComboImage(manager_, this), kComboSecond);
    chooser_->setMinimumWidth(260);
    // The buddy sends the label's mnemonic to the combo box. UpdateStatus replaces this label's
    // text, so the shortcut is whatever the text from SecondLabel carries.
    second_->setBuddy(chooser_);
    grid->addWidget(second_, 1, 0);
    grid->addWidget(chooser_, 1, 1);
    layout->addLayout(grid);
    layout->addWidget(CreateButtonBox(true));

    connect(method_, &QButtonGroup::idClicked, this, [this](int) {
        if (!filling_) OnFouRdMethod();
    });
    connect(components_, &QButtonGroup::idClicked, this, [this](int) {
        if (!filling_) OnFouRdComponent();
    });
    // Unlike idClicked, this signal also fires when code changes the selection, so filling_ has to
    // be set while the list is built.
    connect(chooser_, &QComboBox::currentIndexChanged, this, [this](int) {
        if (!filling_) OnCbnSelchangeFouCmb2nd();
    });
}

CDlgFourier::~CDlgFourier() = default;

// The list is filled first, then the model is initialised, then its values go to the controls, and
// UpdateStatus comes last because it reads the finished model. Without a document factory the list
// is collected from no documents.
bool CDlgFourier::OnInitDialog() {
    const bool focus = CQorImageDialog::OnInitDialog();
    std::vector<CLumivexDocInterface*> documents;
    if (IQorDocFactory* factory = CQorDoc::GetDocumentFactory()) documents = factory->GetDocuments();
    filling_ = true;
    chooser_->CollectImage(documents, GetDoc());
    filling_ = false;
    model_.Init(*this);
    (void)UpdateData(0);
    UpdateStatus();
    return focus;
}

// Moves values between controls and model: into the model when save is true, out of it otherwise.
// A refusal by the base class leaves both sides untouched.
bool CDlgFourier::DoDataExchange(bool save) {
    if (!CQorImageDialog::DoDataExchange(save)) return false;
    if (save) {
        // checkedId() is -1 when no button is checked; max turns that into 0, the first choice.
        model_.method = std::max(0, method_->checkedId());
        model_.components = std::max(0, components_->checkedId());
        model_.window = window_->isChecked() ? 1 : 0;
    } else {
        filling_ = true;
        // button() gives null for an id outside the group, so an unknown method in the model
        // leaves the radio buttons as they are.
        if (auto* b = method_->button(model_.method)) b->setChecked(true);
        if (auto* b = components_->button(model_.components)) b->setChecked(true);
        window_->setChecked(model_.window != 0);
        filling_ = false;
    }
    return true;
}

// Reads nothing from the controls, so it has to follow an exchange into the model whenever the
// user has changed something.
void CDlgFourier::UpdateStatus() {
    second_->setEnabled(model_.SecondEnabled());
    chooser_->setEnabled(model_.SecondEnabled());
    sentence_->setText(Q(model_.SentenceEnd()));
    first_->setText(Q(model_.FirstLabel()));
    second_->setText(Q(model_.SecondLabel()));
    const bool components = model_.ComponentsEnabled();
    componentBox_->setEnabled(components);
    // A widget disabled by its own call stays disabled when its parent is enabled again, so the
    // buttons and the sentence get the same flag as their box each time.
    for (auto* b : components_->buttons()) b->setEnabled(components);
    sentence_->setEnabled(components);
}

void CDlgFourier::OnFouRdMethod() {
    (void)UpdateData(1);
    UpdateStatus();
}

void CDlgFourier::OnFouRdComponent() {
    (void)UpdateData(1);
    UpdateStatus();
    // Must come after the exchange, so that the titles are made from the newly chosen components.
    model_.MakeTitles(*this);
}

void CDlgFourier::OnCbnSelchangeFouCmb2nd() { model_.SetSecondImage(*this, chooser_->Model().GetImage()); }

// The section passed in is ignored; the base class gets the model's own section name.
void CDlgFourier::UpdateRegistry(int bSave, const char* /*section*/) {
    CQorDialog::UpdateRegistry(bSave, lumivex::dlg::FourierModel::kSection);
    model_.UpdateRegistry(bSave);
}

// Returns 0 when the exchange fails, otherwise the model's verdict on the values just read.
int CDlgFourier::CheckValue() {
    if (!UpdateData(1)) return 0;
    return model_.Check(*this);
}

int CDlgFourier::ImageProc(Context* /*context*/, int final) {
    CLumivexDocInterface* doc = nullptr;
    const int result = model_.Run(*this, manager_, &doc, final);
    // newDoc_ changes only when the run hands back a document, so a run without one keeps the
    // earlier pointer.
    if (doc) newDoc_ = doc;
    return result;
}

int CDlgFourier::ScriptProc(std::string& /*param*/) { return 1; }

// No script line: nothing is recorded into a workflow.
int CDlgFourier::SetCmd() {
    script_.clear();
    cmdText_.clear();
    return 1;
}
