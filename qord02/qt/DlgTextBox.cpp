/*
 * Lets the user enter a text and choose its face, style, size and antialiasing, with a sample that
 * follows the choice. The constructor sets the controls from the caller's LOGFONTW, and Font()
 * reads them back over the stored font_, so fields without a control keep the caller's values.
 * UpdateSample draws from Font(), so sample and result come from the same reading. The members are
 * written back in accept(), and rejecting the dialog leaves them alone.
 */
#include "qord02/qt/DlgTextBox.h"

#include "qorcst/qt/QorControls.h"

#include <QDialogButtonBox>
#include <QComboBox>

#include <algorithm>
#include <cstdlib>
#include <QFontComboBox>
#include <QGridLayout>
#include <QVBoxLayout>

namespace {

using lumivex::WithControlId;

QString Q(const char* utf8) { return QString::fromUtf8(utf8); }

// The style list: the weight and slant of each entry.
struct Style {
    const char* name;
    int weight;
    bool italic;
};
// The order is a code: index 2 adds bold and index 1 adds italic. The constructor computes the
// index from it and Font() looks it up, so entries can't be reordered on their own.
constexpr Style kStyles[] = {{"標準", 400, false}, {"斜体", 400, true}, {"太字", 700, false}, {"太字 斜体", 700, true}};
constexpr int kSizes[] = {8, 9, 10, 11, 12, 14, 16, 18, 20, 22, 24, 26, 28, 36, 48, 72};

}  // namespace

CDlgTextBox::CDlgTextBox(const LOGFONTW* font, QWidget* parent) : CQorDialog(kTemplate, parent) {
    // A null font leaves font_ at its default values.
    if (font) font_ = *font;
    setWindowTitle(Q("テキスト指定"));
    auto* layout = new QVBoxLayout(this);
    auto* grid = new QGridLayout;
    grid->addWidget(new lumivex::CQorStatic(Q("テキスト(&T)："), this), 0, 0);
    text_ = WithControlId(new lumivex::CQorEdit(this), kText);
    grid->addWidget(text_, 0, 1, 1, 3);
    grid->addWidget(new lumivex::CQorStatic(Q("フォント名(&F)："), this), 1, 0);
    grid->addWidget(new lumivex::CQorStatic(Q("スタイル(&Y)："), this), 1, 2);
    grid->addWidget(new lumivex::CQorStatic(Q("サイズ(&S)："), this), 1, 3);
    face_ = WithControlId(new QFontComboBox(this), kFace);
    style_ = WithControlId(new QComboBox(this), kStyle);
    for (const Style& s : kStyles) style_->addItem(Q(s.name));
    size_ = WithControlId(new QComboBox(this), kSize);
    // Editable, so that sizes outside the list can be typed; Font() has to cope with text that
    // isn't a number.
    size_->setEditable(true);
    for (int s : kSizes) size_->addItem(QString::number(s));
    grid->addWidget(face_, 2, 0, 1, 2);
    grid->addWidget(style_, 2, 2);
    grid->addWidget(size_, 2, 3);
    layout->addLayout(grid);
    antialias_ = WithControlId(new lumivex::CQorCheckBox(Q("アンチエイリアス(&Z)"), this), kAntialias);
    layout->addWidget(antialias_);
    auto* sampleBox = WithControlId(new lumivex::CQorGroupBox(Q("サンプル："), this), 1073);
    auto* sampleLayout = new QVBoxLayout(sampleBox);
    sample_ = WithControlId(new lumivex::CQorStatic(Q("AaBbYyZz"), this), kSample);
    sample_->setAlignment(Qt::AlignCenter);
    sample_->setMinimumHeight(60);
    sampleLayout->addWidget(sample_);
    layout->addWidget(sampleBox);
    layout->addWidget(CreateButtonBox(true));
    // Connected once sample_ exists, because the settings made below can already fire these
    // signals.
    connect(face_, &QFontComboBox::currentFontChanged, this, [this] { UpdateSample(); });
    connect(style_, qOverload<int>(&QComboBox::currentIndexChanged), this, [this] { UpdateSample(); });
    connect(size_, &QComboBox::currentTextChanged, this, [this] { UpdateSample(); });

    if (!font_.lfFaceName.empty()) face_->setCurrentFont(QFont(QString::fromStdString(font_.lfFaceName)));
    // Weights from 600 count as bold. A weight of 500 shows as normal and comes back from Font()
    // as 400.
    const bool bold = font_.lfWeight >= 600;
    style_->setCurrentIndex((bold ? 2 : 0) + (font_.lfItalic ? 1 : 0));
    // The sign of lfHeight is dropped for display and a height of 0 shows as 12. A height of -24
    // appears as 24, and Font() turns it back into -24.
    const int size = font_.lfHeight != 0 ? std::abs(font_.lfHeight) : 12;
    size_->setCurrentText(QString::number(size));
}

CDlgTextBox::~CDlgTextBox() = default;

LOGFONTW CDlgTextBox::Font() const {
    LOGFONTW f = font_;
    f.lfFaceName = face_->currentFont().family().toStdString();
    // A combo box without a selection has index -1, which the clamp turns into the normal style.
    const Style& s = kStyles[std::clamp(style_->currentIndex(), 0, 3)];
    f.lfWeight = s.weight;
    f.lfItalic = s.italic ? 1 : 0;
    bool ok = false;
    const int size = size_->currentText().toInt(&ok);
    // Text that isn't a number, or a size of 0 or less, keeps the stored height.
    f.lfHeight = ok && size > 0 ? -size : f.lfHeight;
    return f;
}

void CDlgTextBox::UpdateSample() {
    const LOGFONTW f = Font();
    QFont q(QString::fromStdString(f.lfFaceName));
    // Limits the sample alone: a typed 200 is drawn at 72 pixels while Font() still returns -200.
    // The lower bound matters because Qt refuses a pixel size of 0.
    q.setPixelSize(std::clamp(std::abs(f.lfHeight), 1, 72));
    q.setBold(f.lfWeight >= 600);
    q.setItalic(f.lfItalic != 0);
    sample_->setFont(q);
}

bool CDlgTextBox::OnInitDialog() {
    const bool focus = CQorDialog::OnInitDialog();
    UpdateRegistry(0, kSection);
    text_->setText(QString::fromStdString(m_strText));
    antialias_->setChecked(m_bAntialias != 0);
    // Called outright because setting a control to the value it already has sends no signal.
    UpdateSample();
    return focus;
}

void CDlgTextBox::accept() {
    m_strText = text_->text().toStdString();
    m_bAntialias = antialias_->isChecked() ? 1 : 0;
    font_ = Font();
    CQorDialog::accept();
}

void CDlgTextBox::OnDestroy() { UpdateRegistry(1, kSection); }
