/*
 * Shows pixel statistics for three colour channels in tool windows that hold no figures of their
 * own. Each window pulls its caption, layout, texts and colours from a CPixelInfoWindow model, and
 * the model reports changes through a handler as a set of bits. A press on a statistic button goes
 * back to the model first and then to the menu handler. The tool builds one window for each model,
 * places them from the registry and writes their positions back on request. The models must
 * outlive the windows, since a window still calls its model while it is destroyed.
 */
#include "lumivex/qt/DlgPixelInfo.h"

#include "lumivex/DocumentServices.h"
#include "qorcst/Theme.h"
#include "qorcst/qt/QorStyle.h"
#include "qordcm/qt/DlgQorColor.h"
#include "qorreg/Registry.h"

#include <QCloseEvent>
#include <QFontMetrics>
#include <QGuiApplication>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScreen>
#include <QStyle>

#include <algorithm>
#include <cstdio>
#include <cstdlib>

namespace lumivex {

namespace {

constexpr const char* kSection = "PixelInfo";
const char* const kHeadings[6] = {"総計", "最大", "最小", "平均", "中央", "標準偏差"};
const char* const kRows[3] = {"R", "G", "B"};

QString Q(const std::string& s) { return QString::fromStdString(s); }

// The value a button sets: 0 maximum, 1 minimum, 2 mean, 3 median.
int ModeOfColumn(int column) {
    // The default case serves the median; the constructor connects just the columns from
    // kInfoMaximum to kInfoMedian, so the total and the deviation do not get here.
    switch (column) {
        case kInfoMaximum: return 0;
        case kInfoMinimum: return 1;
        case kInfoMean: return 2;
        default: return 3;
    }
}

}  // namespace

// --- One window ---

CDlgPixelInfo::CDlgPixelInfo(CPixelInfoWindow& model, QWidget* parent) : QDialog(parent, Qt::Tool), model_(model) {
    setWindowTitle(Q(model.Caption()));
    status_ = new QLabel(this);
    heading_[kInfoTotal] = new QLabel(Q(kHeadings[kInfoTotal]), this);
    heading_[kInfoDeviation] = new QLabel(Q(kHeadings[kInfoDeviation]), this);
    // These four headings are push buttons, while the total and the deviation are plain labels.
    // Button() relies on this split for its cast.
    for (int c = kInfoMaximum; c <= kInfoMedian; ++c) {
        auto* b = new QPushButton(Q(kHeadings[c]), this);
        b->setObjectName(QString("statistic%1").arg(c));
        connect(b, &QPushButton::clicked, this, [this, c] { Press(c, ModeOfColumn(c)); });
        heading_[c] = b;
    }
    for (int r = 0; r < 3; ++r) {
        labels_[r] = new QLabel(Q(kRows[r]), this);
        for (int c = 0; c < 6; ++c) {
            auto* e = new QLineEdit(this);
            e->setReadOnly(true);
            e->setMaxLength(10);
            e->setFocusPolicy(Qt::NoFocus);
            // The template's fields hold seven characters with no room to
            // spare: no inner padding.
            e->setTextMargins(0, 0, 0, 0);
            e->setStyleSheet(QStringLiteral("QLineEdit { padding: 0px; }"));
            fields_[c][r] = e;
        }
    }
    model_.SetChangeHandler([this](int change) { OnChange(change); });
    // The program's colour scheme, as the themed dialogs have it; its font
    // first, as the layout's units follow it.
    lumivex::ApplyScheme(this, lumivex::theme::ReadColorScheme());
    // The first layout and fill are done directly, without waiting for the model to report a
    // change.
    ApplyLayout();
    ApplyValues();
}

// The handler captured this dialog; clearing it keeps the model from calling into a destroyed
// window.
CDlgPixelInfo::~CDlgPixelInfo() { model_.SetChangeHandler({}); }

// The range test does two jobs: it keeps the index inside the array and it makes the cast valid,
// as the headings outside the range are labels. Those columns give null.
QPushButton* CDlgPixelInfo::Button(int column) const {
    return column >= kInfoMaximum && column <= kInfoMedian ? static_cast<QPushButton*>(heading_[column]) : nullptr;
}

// Turns dialog units into pixels: a quarter of the character width across, an eighth of the line
// height down. With bx 8 and by 16, the rectangle 4, 8, 44, 20 has its edges at 8, 16, 88, 40 and
// so becomes 80 by 24 pixels at (8, 16). Edges are rounded rather than sizes, so two fields that
// share an edge in units also share it in pixels.
QRect CDlgPixelInfo::Map(const Rect& r) const {
    const QFontMetrics fm(font());
    // The horizontal unit follows the digits when they are wider than the
    // average character, so that a field holds its seven-digit values.
    const int bx = std::max(fm.averageCharWidth(), fm.horizontalAdvance(QLatin1Char('0'))), by = fm.height();
    const int l = r.left * bx / 4, t = r.top * by / 8, rr = r.right * bx / 4, b = r.bottom * by / 8;
    return QRect(l, t, rr - l, b - t);
}

// The order matters: layout and values are brought up to date before the window is shown, so it
// does not appear with old contents. The values are refreshed whatever the bits say.
void CDlgPixelInfo::OnChange(int change) {
    if (change & CPixelInfoWindow::kLayout) ApplyLayout();
    ApplyValues();
    if (change & CPixelInfoWindow::kShow) show();
    if (change & CPixelInfoWindow::kHide) hide();
}

void CDlgPixelInfo::ApplyLayout() {
    const PixelInfoLayout& l = model_.Layout();
    auto place = [this](QWidget* w, const Rect& r) {
        // An empty rectangle in the layout means that the control is hidden; its old geometry is
        // then left alone.
        const bool on = r.right > r.left && r.bottom > r.top;
        w->setVisible(on);
        if (on) w->setGeometry(Map(r));
    };
    place(status_, l.status);
    for (int c = 0; c < 6; ++c) {
        place(heading_[c], l.heading[c]);
        for (int r = 0; r < 3; ++r) place(fields_[c][r], l.field[c][r]);
    }
    for (int r = 0; r < 3; ++r) place(labels_[r], l.label[r]);
    // The top-left corner stays; the size follows the columns and rows.
    const QRect all = Map({0, 0, l.width, l.height});
    setFixedSize(all.width(), all.height());
}

void CDlgPixelInfo::ApplyValues() {
    setWindowTitle(Q(model_.Caption()));
    status_->setText(Q(model_.StatusText()));
    // Taken from the dialog and not from the field, whose own palette may still carry a special
    // colour from the last refresh.
    const QColor normal = palette().color(QPalette::Text);
    for (int c = 0; c < 6; ++c)
        for (int r = 0; r < 3; ++r) {
            QLineEdit* e = fields_[c][r];
            e->setText(Q(model_.FieldText(c, r)));
            // Setting the text puts the cursor at its end; moving it back keeps the first digits
            // in view when the text is too wide.
            e->setCursorPosition(0);
            Colour colour = 0;
            QPalette p = e->palette();
            p.setColor(QPalette::Text, model_.FieldColour(c, r, &colour) ? CDlgQorColor::ToQColor(colour) : normal);
            e->setPalette(p);
        }
}

void CDlgPixelInfo::Press(int column, int mode) {
    model_.PressStatistic(mode);
    QWidget* b = heading_[column];
    if (menu_) menu_(1105, b->mapToGlobal(QPoint(0, 0)));
}

void CDlgPixelInfo::closeEvent(QCloseEvent* e) {
    // Closed by its caption: the window lets go of its document.
    model_.Close();
    // Closing hides the dialog and does not delete it, as Qt::WA_DeleteOnClose is not set here, so
    // a later kShow can bring the same window back.
    QDialog::closeEvent(e);
}

// --- The tool ---

PixelInfoWindowTool::PixelInfoWindowTool() = default;

PixelInfoWindowTool::~PixelInfoWindowTool() {
    // The windows paint the tool's models: they go with the tool, also
    // when their parent lives on.
    for (auto& d : dialogs_)
        if (d != nullptr) delete d.data();
}

void PixelInfoWindowTool::Create(QWidget* parent) {
    if (dialogs_[0] != nullptr) return;
    // Comes before the dialogs are built, because their constructors already read the models.
    LoadSettings();
    QScreen* screen = QGuiApplication::primaryScreen();
    const QRect area = screen != nullptr ? screen->availableGeometry() : QRect(0, 0, 1024, 768);
    for (int i = 0; i < kWindows; ++i) {
        auto* d = new CDlgPixelInfo(Window(i), parent);
        d->SetMenuHandler(menu_);
        dialogs_[i] = d;
        char name[16];
        std::snprintf(name, sizeof name, "Dialog%02d", i);
        std::string saved;
        (void)CRegistry::Read(kSection, name, std::string(), saved);
        // The window has no frame before it is first shown, so the caption height is asked from
        // the style and added to the client height.
        const int caption = d->style()->pixelMetric(QStyle::PM_TitleBarHeight, nullptr, d);
        // QRect::right() and bottom() name the last pixel inside; adding 1 gives the edge just
        // past it. An area 1024 wide starting at 0 has right() 1023 and is passed as 1024.
        const Point p = PlacePixelInfoWindow(saved, i, {area.left(), area.top(), area.right() + 1, area.bottom() + 1},
                                             {d->width(), d->height() + caption}, caption);
        d->move(p.x, p.y);
    }
}

void PixelInfoWindowTool::SaveAll() const {
    SaveSettings();
    for (int i = 0; i < kWindows; ++i) {
        // A window that does not exist keeps the position stored for it earlier.
        if (dialogs_[i] == nullptr) continue;
        char name[16], value[32];
        std::snprintf(name, sizeof name, "Dialog%02d", i);
        // x() and y() include the window frame, as move() does, so the position can be restored
        // without drift.
        std::snprintf(value, sizeof value, "%d,%d", dialogs_[i]->x(), dialogs_[i]->y());
        (void)CRegistry::Write(kSection, name, std::string(value));
    }
}

void PixelInfoWindowTool::SetMenuHandler(std::function<void(int, QPoint)> handler) {
    // Kept as well as passed on, so the handler may be set before or after Create.
    menu_ = std::move(handler);
    for (auto& d : dialogs_)
        if (d != nullptr) d->SetMenuHandler(menu_);
}

}  // namespace lumivex
