/*
 * Edits the palette's level buttons, one group of controls for each. Changes take effect in the
 * settings at once, through the model for titles, CDlgAutoLevel for the levels, and the palette or
 * the model for a reset. ShowRows then reads the rows back from the model. OnInitDialog must call
 * the model's Begin before the first edit, since reject relies on the model to put the earlier
 * settings back.
 */
#include "LevelButtonDialog.h"

#include "qorcst/qt/QorControls.h"
#include "qorcst/qt/ZylCtrlInfo.h"
#include "qord01/qt/DlgAutoLevel.h"

#include <QDialogButtonBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSignalBlocker>
#include <QVBoxLayout>

namespace lumivex {

namespace {

QString U(const char* s) { return QString::fromUtf8(s); }
QString Q(const std::string& s) { return QString::fromStdString(s); }

void SetId(QWidget* w, int id) { w->setProperty(kControlIdProperty, id); }

// The rows' push buttons in the dialogs' colours.
CQorButton* Themed(CQorButton* b) {
    b->SetColours(0, 0xC4C4C4, 0x6B6B6B, 0xC4C4C4, 1);
    return b;
}

}  // namespace

// The widget is only the Qt parent; the reset message goes to the separate target, which Setup can
// replace later.
CDlgCPLevelBtnSetting::CDlgCPLevelBtnSetting(QWidget* palette, msg::WindowHandle paletteTarget)
    : CQtDocumentDialog(kTemplate, palette), palette_(paletteTarget) {
    setWindowTitle(U("レベルボタン設定"));
    setWindowFlag(Qt::WindowContextHelpButtonHint, false);
    runner_ = [](CDlgAutoLevel& dialog) { (void)dialog.exec(); };
    auto* layout = new QVBoxLayout(this);
    auto* grid = new QGridLayout;
    // Indexed like a row's texts. The null entries, 2 and 4, are the shadow and highlight units,
    // which stand beside their values without a caption.
    static const char* const kCaptions[] = {"方法：", "シャドウ：",   nullptr,   "ハイライト：",
                                            nullptr,  "カラー画像：", "色調整："};
    for (int i = 0; i < kLevelButtonCount; ++i) {
        Row& row = rows_[static_cast<std::size_t>(i)];
        // Spaces the control ids of the rows: the title edit of row 2 is 11874 + 20 = 11894.
        const int step = 10 * i;
        // The number appears twice, the second time as the mnemonic, so Alt+1 belongs to the first
        // group.
        auto* group = new QGroupBox(QString::fromUtf8("レベルボタン%1(&%1)：").arg(i + 1), this);
        SetId(group, kGroup + step);
        auto* g = new QGridLayout(group);
        g->addWidget(new QLabel(U("ボタン名："), group), 0, 0);
        row.title = new QLineEdit(group);
        SetId(row.title, kTitleEdit + step);
        g->addWidget(row.title, 0, 1, 1, 3);
        row.settings = Themed(new CQorButton(U("設定(&S)..."), group));
        SetId(row.settings, kSettings + step);
        g->addWidget(row.settings, 0, 4);
        for (int t = 0; t < 7; ++t) {
            row.texts[static_cast<std::size_t>(t)] = new QLabel(group);
            // Counts on the ids from kMethod to kCorrection being consecutive and in the order of
            // texts. Row 1, text 3 gets 11875 + 3 + 10 = 11888, which is kHighlight of that row.
            SetId(row.texts[static_cast<std::size_t>(t)], kMethod + t + step);
        }
        // One line each: method, shadow and highlight with their units,
        // colour mode, colour correction.
        int line = 1;
        const auto pair = [&](const char* caption, QLabel* value, QLabel* unit) {
            g->addWidget(new QLabel(U(caption), group), line, 0);
            auto* box = new QHBoxLayout;
            box->addWidget(value);
            if (unit) box->addWidget(unit);
            box->addStretch(1);
            g->addLayout(box, line, 1, 1, 4);
            ++line;
        };
        pair(kCaptions[0], row.texts[0], nullptr);
        pair(kCaptions[1], row.texts[1], row.texts[2]);
        pair(kCaptions[3], row.texts[3], row.texts[4]);
        pair(kCaptions[5], row.texts[5], nullptr);
        pair(kCaptions[6], row.texts[6], nullptr);
        g->setColumnStretch(1, 1);
        grid->addWidget(group, i / 2, i % 2);
        connect(row.title, &QLineEdit::textChanged, this, [this, i](const QString& text) {
            // The guard keeps ShowRows from writing back, as renames, the titles it has just read
            // from the model.
            if (!showing_) model_.Rename(i, text.toStdString());
        });
        connect(row.settings, &QPushButton::clicked, this, [this, i] { EditSettings(i); });
    }
    layout->addLayout(grid);
    auto* buttons = CreateButtonBox(true);
    reset_ = Themed(new CQorButton(U("リセット(&R)"), this));
    buttons->addButton(reset_, QDialogButtonBox::ResetRole);
    SetId(reset_, kReset);
    connect(reset_, &QPushButton::clicked, this, [this] { ResetAll(); });
    layout->addWidget(buttons);
    // Room for captions drawn wider than the font's metrics tell.
    setMinimumWidth(sizeHint().width() * 6 / 5);
}

CDlgCPLevelBtnSetting::~CDlgCPLevelBtnSetting() = default;

// Neither index is checked: row must be below kLevelButtonCount and column from 0 to 6.
QLabel* CDlgCPLevelBtnSetting::Summary(int row, int column) const {
    return rows_[static_cast<std::size_t>(row)].texts[static_cast<std::size_t>(column)];
}

// Uses the dialog's own section whatever section is passed in.
void CDlgCPLevelBtnSetting::UpdateRegistry(int bSave, const char* /*section*/) {
    CQorDialog::UpdateRegistry(bSave, kSection);
}

bool CDlgCPLevelBtnSetting::OnInitDialog() {
    const bool focus = CQorDialog::OnInitDialog();
    AttachControls();
    model_.Begin();
    ShowRows();
    return focus;
}

// Refreshes every row from the model. showing_ must be true around the setText calls, because they
// emit textChanged just as typing does.
void CDlgCPLevelBtnSetting::ShowRows() {
    const auto rows = model_.Rows();
    showing_ = true;
    for (int i = 0; i < kLevelButtonCount; ++i) {
        const LevelButtonSummary& s = rows[static_cast<std::size_t>(i)];
        Row& row = rows_[static_cast<std::size_t>(i)];
        // A title that already matches is left alone, since setText would move the cursor and drop
        // the edit's undo history.
        if (row.title->text() != Q(s.title)) row.title->setText(Q(s.title));
        const std::string texts[7] = {s.method,        s.shadow, s.shadowUnit, s.highlight,
                                      s.highlightUnit, s.colour, s.correction};
        for (int t = 0; t < 7; ++t) row.texts[static_cast<std::size_t>(t)]->setText(Q(texts[t]));
    }
    showing_ = false;
}

// Points the automatic-level dialog at the row's own section and runs it through runner_. The rows
// are shown again however it ended, as its result is not passed back here.
void CDlgCPLevelBtnSetting::EditSettings(int row) {
    CDlgAutoLevel dialog(this);
    dialog.SetUseChannelPalette(LevelButtonSection(row));
    dialog.SetTitle(LevelButtonSettingsModel::AutoLevelTitle(row));
    if (runner_) runner_(dialog);
    ShowRows();
}

void CDlgCPLevelBtnSetting::ResetAll() {
    // With a palette the reset is left to its message handler; without one the model does it.
    // Either way the rows are read again afterwards, so the new titles and summaries appear.
    if (palette_)
        (void)msg::send_message(palette_, WM_RESET_LEVEL_BUTTONS, 0, 0);
    else
        model_.Reset();
    ShowRows();
}

void CDlgCPLevelBtnSetting::reject() {
    // Renames, the settings dialogs and the reset went to the settings at
    // once; Cancel writes back what the dialog found.
    model_.Cancel();
    CQorDialog::reject();
}

}  // namespace lumivex
