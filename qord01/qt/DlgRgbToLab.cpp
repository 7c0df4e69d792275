/*
 * Converts one typed RGB triple to Lab on request, working on numbers alone without an image. The
 * calc button runs OnCalc, which reads the six edits into model_, lets it convert, and writes
 * model_ back to the edits. DoDataExchange serves both directions.
 */
#include "qord01/qt/DlgRgbToLab.h"

#include "qorcst/qt/QorControls.h"
#include "qorcst/qt/ZylCtrlInfo.h"
#include "qordcm/qt/DdxLineEdit.h"

#include <QDialogButtonBox>
#include <QGridLayout>
#include <QVBoxLayout>

namespace {

constexpr int kEditChars = 7;

}  // namespace

CDlgRgbToLab::CDlgRgbToLab(QWidget* parent) : CQorImageDialog(kTemplate, parent) {
    setWindowTitle(QStringLiteral("RGB > Lab"));
    // No image: the base's OK applies no mask.
    applyMask_ = 0;
    auto* layout = new QVBoxLayout(this);
    auto* grid = new QGridLayout;
    const struct {
        int id;
        const char* label;
    } rows[6] = {{kEditRed, "R:"}, {kEditGreen, "G:"}, {kEditBlue, "B:"},
                 {kEditL, "L:"},   {kEditA, "a:"},     {kEditB, "b:"}};
    // Fills two blocks of three rows: i = 4 goes to row 1, with its label in column 3 and its edit
    // in column 4. Column 2 is left for the button.
    for (int i = 0; i < 6; ++i) {
        edits_[i] = new lumivex::CQorEdit(this);
        edits_[i]->setProperty(lumivex::kControlIdProperty, rows[i].id);
        edits_[i]->setMaxLength(kEditChars);
        grid->addWidget(new lumivex::CQorStatic(QString::fromUtf8(rows[i].label), this), i % 3, i < 3 ? 0 : 3);
        grid->addWidget(edits_[i], i % 3, i < 3 ? 1 : 4);
    }
    auto* calc = new lumivex::CQorButton(QStringLiteral("RGB > Lab"), this);
    calc->setProperty(lumivex::kControlIdProperty, int(kButtonCalc));
    grid->addWidget(calc, 1, 2);
    layout->addLayout(grid);
    layout->addWidget(CreateButtonBox(false));
    connect(calc, &QPushButton::clicked, this, [this] { OnCalc(); });
}

CDlgRgbToLab::~CDlgRgbToLab() = default;

bool CDlgRgbToLab::OnInitDialog() {
    const bool focus = CQorImageDialog::OnInitDialog();
    // Each opening starts afresh; the reset comes before the exchange that shows it.
    model_ = {};
    (void)DoDataExchange(false);
    return focus;
}

bool CDlgRgbToLab::DoDataExchange(bool save) {
    // Same order as rows in the constructor, since edits_[i] and values[i] are paired by index
    // alone.
    int* values[6] = {&model_.red, &model_.green, &model_.blue, &model_.L, &model_.a, &model_.b};
    for (int i = 0; i < 6; ++i) {
        lumivex::DDX_Int(save, edits_[i], *values[i], i < 3 ? 0 : 1, kEditChars);
        // An empty edit reads as 0, so the exchange alone leaves a zero
        // unwritten.
        if (!save && edits_[i]->text().isEmpty()) edits_[i]->setText(QStringLiteral("0"));
    }
    return CQorImageDialog::DoDataExchange(save);
}

void CDlgRgbToLab::OnCalc() {
    (void)DoDataExchange(true);
    model_.Convert();
    (void)DoDataExchange(false);
}
