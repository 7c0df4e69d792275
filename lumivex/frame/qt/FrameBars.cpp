/*
 * Builds the Qt widgets around the image area: status bar, tool bars, edit palette, side bar and
 * child frames. Tool-bar images start as a strip of 16 by 15 cells in which two marker colours
 * stand for transparency and for the fill of a swatch; later steps replace these by exact
 * comparison, before scaling. The colour scheme is read when a widget is built, so a widget keeps
 * the look it started with. The side bar holds its folders in parallel lists of names, pages and
 * headers, and stores the chosen folder and its width for the next run.
 */
#include "lumivex/qt/FrameBars.h"

#include "qorcst/qt/QorStyle.h"
#include "qorcst/ResScale.h"
#include "qorcst/Theme.h"
#include "qorreg/Registry.h"

#include <QEvent>
#include <QFontMetrics>
#include <QGridLayout>
#include <QLabel>
#include <QMenu>
#include <QApplication>
#include <QPainter>
#include <QPointer>
#include <QParallelAnimationGroup>
#include <QProgressBar>
#include <QPropertyAnimation>
#include <QProxyStyle>
#include <QStyleOptionTitleBar>
#include <QPushButton>
#include <QStackedWidget>
#include <QToolButton>
#include <QVBoxLayout>

namespace lumivex {

namespace {

constexpr int kCellWidth = 16;
constexpr int kCellHeight = 15;
// The two marker values are compared exactly, so nothing else painted into a strip may use them: a
// red pixel would vanish in ToolBarCell, and a green one would take the swatch's colour in
// RecolourSwatch.
const QRgb kTransparentRed = qRgb(255, 0, 0);
const QRgb kSwatchGreen = qRgb(0, 255, 0);

QString Hex(Colour c) { return ToQColor(c).name(); }

}  // namespace

// --- Status bar ---

CQorStatusBar::CQorStatusBar(QWidget* parent) : QStatusBar(parent), scheme_(theme::ReadColorScheme()) {
    setObjectName("CQorStatusBar");
    panes_[0] = new QLabel(this);
    panes_[0]->setObjectName("pane0");
    panes_[1] = new QLabel(this);
    panes_[1]->setObjectName("pane1");
    panes_[1]->setMinimumWidth(kDefaultPaneWidth + kPane1Extra);
    addWidget(panes_[0], 1);
    addPermanentWidget(panes_[1]);
    panes_[0]->installEventFilter(this);
    // The progress bar is a child of the status bar but is not added to its layout; PlaceProgress
    // lays it over a pane by hand.
    progress_ = new QProgressBar(this);
    progress_->setObjectName("progress");
    progress_->setTextVisible(false);
    progress_->setGeometry(0, 0, 10, 10);
    progress_->hide();
    SetProgressRange();
    // A new QProgressBar holds -1, one below its minimum, until a value is set. Starting at 0 lets
    // the first SetProgressPos return a real position, since -1 there means that there is no bar.
    progress_->setValue(0);
    if (theme::IsDark(scheme_)) {
        // The four border colours run top, right, bottom, left, so the dark edge lies at the top
        // and left and the light one at the right and bottom, which makes pane 1 look sunken.
        setStyleSheet(QString("QStatusBar { background: %1; } QStatusBar::item { border: 0px; }"
                              "QLabel { color: %2; background: %1; }"
                              "QLabel#pane1 { border-style: solid; border-width: 1px;"
                              " border-color: %3 %4 %4 %3; padding-left: 2px; }"
                              "QProgressBar { background: %1; border: 0px; }"
                              "QProgressBar::chunk { background: %5; }")
                          .arg(Hex(theme::kBackground), Hex(theme::kText), Hex(theme::kDarkEdge),
                               Hex(theme::kLightInner), Hex(kSliderSelection)));
    }
}

void CQorStatusBar::SetPaneText(int pane, const QString& text) {
    if (QLabel* l = Pane(pane)) {
        l->setText(text);
        // Repainting at once shows the text even while the caller is busy and does not return to
        // the event loop.
        l->repaint();
    }
}

QString CQorStatusBar::PaneText(int pane) const {
    const QLabel* l = Pane(pane);
    return l ? l->text() : QString();
}

// Gives null for an index other than 0 or 1, on which SetPaneText does nothing and PaneText
// returns an empty string.
QLabel* CQorStatusBar::Pane(int pane) const { return pane == 0 || pane == 1 ? panes_[pane] : nullptr; }

void CQorStatusBar::PlaceProgress() {
    if (progressPane_ < 0 || !progress_) return;
    // The pane and the progress bar have the same parent, so the geometry can be taken over
    // without mapping coordinates.
    progress_->setGeometry(panes_[progressPane_]->geometry());
}

void CQorStatusBar::ShowProgress(bool show) {
    if (show == progressShown_ || !progress_) return;
    // The place is set first so that the bar does not appear where it was last; raise() then puts
    // it above the pane's label, which covers the same area.
    PlaceProgress();
    progress_->setVisible(show);
    if (show) progress_->raise();
    progressShown_ = show;
}

void CQorStatusBar::SetProgressRange() {
    if (progress_) progress_->setRange(0, 100);
}

// QProgressBar ignores a value outside its range, so a call with 150 leaves the position
// unchanged. The result is the position before the call.
int CQorStatusBar::SetProgressPos(int pos) {
    if (!progress_) return -1;
    const int previous = progress_->value();
    progress_->setValue(pos);
    return previous;
}

// The status bar's layout can move or resize the pane at a time when nobody calls ShowProgress, so
// the progress bar has to follow here. The event is passed on, not consumed.
bool CQorStatusBar::eventFilter(QObject* watched, QEvent* e) {
    if (watched == panes_[0] && (e->type() == QEvent::Resize || e->type() == QEvent::Move)) PlaceProgress();
    return QStatusBar::eventFilter(watched, e);
}

// --- Tool-bar images ---

QImage MakeToolBarStrip(const ToolBarDef& def, bool hot) {
    int cells = 0;
    for (const ToolButtonDef& b : def.buttons)
        if (b.id != 0) ++cells;
    // Separators have id 0 and take no cell: buttons with the ids 5, 0, 7 give a strip 32 pixels
    // wide. At least one cell is kept, as an image of zero width would be null and could not be
    // painted on.
    QImage strip(kCellWidth * std::max(cells, 1), kCellHeight, QImage::Format_RGB32);
    strip.fill(kTransparentRed);
    QPainter p(&strip);
    QFont f = p.font();
    f.setPixelSize(10);
    p.setFont(f);
    int cell = 0;
    for (const ToolButtonDef& b : def.buttons) {
        if (b.id == 0) continue;
        const QRect r(cell * kCellWidth, 0, kCellWidth, kCellHeight);
        // The definition is recognised by its address, so the caller must pass the table's own
        // entry; a copy with the same content would get ordinary tiles in place of the swatches.
        const bool swatch =
            &def == &ToolBarTable()[kEditBarIndex] && (cell == kDrawColorImage || cell == kBackColorImage);
        if (swatch) {
            // This leaves a dark frame of one pixel around a green field of 11 by 10. Only the
            // green is replaced later, so the frame stays whatever colour is chosen.
            p.fillRect(r.adjusted(1, 1, -2, -2), QColor(0x10, 0x10, 0x10));
            p.fillRect(r.adjusted(2, 2, -3, -3), QColor::fromRgb(kSwatchGreen));
        } else {
            // A tile in a hue of its own per command (never pure red or
            // green, which the bars treat as transparent or as swatch), with
            // the first character of its short name.
            const int hue = (b.id * 47) % 360;
            QColor tile = QColor::fromHsv(hue, 150, hot ? 230 : 170);
            p.setPen(QColor(0x10, 0x10, 0x10));
            p.setBrush(tile);
            p.drawRoundedRect(r.adjusted(1, 1, -2, -2), 2, 2);
            const QString name = QString::fromUtf8(b.shortName);
            p.setPen(Qt::white);
            p.drawText(r.adjusted(1, 1, -2, -2), Qt::AlignCenter, name.left(1));
        }
        ++cell;
    }
    p.end();
    return strip;
}

// Starts from the UI-scaled size of a 16 by 15 cell and lets ToolbarIconSize combine it with the
// stored size. Without a widget no DPI is passed to the scaling.
QSize ToolBarIconSize(const QWidget* widget) {
    CResScale scale(kCellWidth, kCellHeight, 0);
    scale.SetUISizeEnable(CResScale::UISIZE_TOOLBAR);
    const Size base = scale.GetImageSize(widget ? LogicalDpiOf(widget) : std::nullopt, 0);
    int x = 16, y = 15;
    CRegistry::Read("General", "ToolbarImageSizeX", 16, &x, CRegistry::TYPE_INT);
    CRegistry::Read("General", "ToolbarImageSizeY", 15, &y, CRegistry::TYPE_INT);
    const Size s = ToolbarIconSize(base, x, y);
    return QSize(s.cx, s.cy);
}

QImage ToolBarCell(const QImage& strip, int cell, QSize size) {
    // Cell 3, for example, starts at x = 48. The copy becomes ARGB32 because the strip's RGB32
    // format has no alpha channel to hold the transparency.
    QImage img = strip.copy(cell * kCellWidth, 0, kCellWidth, kCellHeight).convertToFormat(QImage::Format_ARGB32);
    for (int y = 0; y < img.height(); ++y) {
        auto* line = reinterpret_cast<QRgb*>(img.scanLine(y));
        for (int x = 0; x < img.width(); ++x)
            if ((line[x] & 0xFFFFFF) == (kTransparentRed & 0xFFFFFF)) line[x] = qRgba(0, 0, 0, 0);
    }
    // Scaling comes after the markers are replaced and takes the nearest pixels. A smooth scale
    // before that step would blend red into the edges, and the blended pixels would no longer
    // match the marker.
    if (size != img.size() && size.isValid()) img = img.scaled(size, Qt::IgnoreAspectRatio, Qt::FastTransformation);
    return img;
}

// Unlike ToolBarCell, this fills the transparent marker with a solid face colour, so the result is
// opaque.
QImage RecolourSwatch(const QImage& cell, QColor colour, QColor face) {
    QImage img = cell.convertToFormat(QImage::Format_RGB32);
    for (int y = 0; y < img.height(); ++y) {
        auto* line = reinterpret_cast<QRgb*>(img.scanLine(y));
        for (int x = 0; x < img.width(); ++x) {
            // The tests use the pixel as it was read, so a chosen colour of pure red stays red and
            // is not turned into the face colour.
            const QRgb v = line[x] & 0xFFFFFF;
            if (v == (kSwatchGreen & 0xFFFFFF))
                line[x] = colour.rgb();
            else if (v == (kTransparentRed & 0xFFFFFF))
                line[x] = face.rgb();
        }
    }
    return img;
}

// --- Tool bars ---

CQorToolBar::CQorToolBar(const ToolBarDef& def, const std::function<QAction*(int)>& action, QWidget* parent)
    : QToolBar(QString::fromUtf8(def.caption), parent), def_(def), scheme_(theme::ReadColorScheme()) {
    setObjectName(def.className);
    // An id for which the callback gives no action is left out, so the bar may hold fewer buttons
    // than its definition.
    for (const ToolButtonDef& b : def.buttons) {
        if (b.id == 0)
            addSeparator();
        else if (QAction* a = action(b.id))
            addAction(a);
    }
    setIconSize(ToolBarIconSize(this));
    setAllowedAreas(def.docking == BarDocking::TopAndBottom ? Qt::TopToolBarArea | Qt::BottomToolBarArea
                                                            : Qt::AllToolBarAreas);
    if (theme::IsDark(scheme_))
        setStyleSheet(QString("QToolBar { background: %1; border: 0px; }").arg(Hex(theme::kBackground)));
}

// Relies on the actions carrying their command id in data(). A separator is reported as 0, the
// same value that marks one in the definition.
std::vector<int> CQorToolBar::ButtonIds() const {
    std::vector<int> ids;
    for (const QAction* a : actions()) ids.push_back(a->isSeparator() ? 0 : a->data().toInt());
    return ids;
}

// --- Edit palette ---

CBarEdit::CBarEdit(const ToolBarDef& def, const std::function<QAction*(int)>& action, QWidget* parent)
    : QDockWidget(QString::fromUtf8(def.caption), parent),
      def_(def),
      strip_(MakeToolBarStrip(def, false)),
      scheme_(theme::ReadColorScheme()) {
    setObjectName(def.className);
    // With no allowed area the user cannot dock the palette at an edge of the main window.
    setAllowedAreas(Qt::NoDockWidgetArea);
    setFeatures(QDockWidget::DockWidgetClosable | QDockWidget::DockWidgetMovable | QDockWidget::DockWidgetFloatable);
    auto* body = new QWidget(this);
    auto* grid = new QGridLayout(body);
    grid->setContentsMargins(2, 2, 2, 2);
    grid->setSpacing(0);
    const QSize icon = ToolBarIconSize(this);
    // Ten rows asked: the buttons run down the rows, then into the next column.
    constexpr int kRows = 10;
    int k = 0;
    for (const ToolButtonDef& b : def.buttons) {
        if (b.id == 0) continue;
        QAction* a = action(b.id);
        if (!a) continue;
        auto* button = new QToolButton(body);
        button->setDefaultAction(a);
        button->setIconSize(icon);
        button->setAutoRaise(true);
        // k counts only the buttons placed, so a separator or a missing action leaves no hole. The
        // thirteenth button has k = 12 and goes to row 2 of column 1, both counted from zero.
        grid->addWidget(button, k % kRows, k / kRows);
        buttons_.push_back(a);
        ++k;
    }
    setWidget(body);
    if (theme::IsDark(scheme_)) body->setStyleSheet(QString("background: %1;").arg(Hex(theme::kBackground)));
}

std::vector<int> CBarEdit::ButtonIds() const {
    std::vector<int> ids;
    for (const QAction* a : buttons_) ids.push_back(a->data().toInt());
    return ids;
}

// Redraws the icons of the two colour commands from strip_, which is never changed here and still
// holds the green marker, so the call can be repeated after a change of colour. A disabled or
// absent action is skipped and keeps its icon. The result is true if at least one icon was set.
bool CBarEdit::DrawColorSwatches() {
    const QColor face = theme::IsDark(scheme_) ? ToQColor(theme::kBackground) : palette().color(QPalette::Button);
    const QSize icon = ToolBarIconSize(this);
    bool drawn = false;
    const struct {
        int command, image;
        Colour colour;
    } swatches[] = {{kDrawColorCommand, kDrawColorImage, drawColour_},
                    {kBackColorCommand, kBackColorImage, backColour_}};
    for (const auto& s : swatches) {
        QAction* a = nullptr;
        for (QAction* b : buttons_)
            if (b->data().toInt() == s.command) a = b;
        if (!a || !a->isEnabled()) continue;
        QImage cell = strip_.copy(s.image * kCellWidth, 0, kCellWidth, kCellHeight);
        QImage img = RecolourSwatch(cell, ToQColor(s.colour), face);
        if (icon != img.size()) img = img.scaled(icon, Qt::IgnoreAspectRatio, Qt::FastTransformation);
        // The icon is set on the action and not on the tool button, so other widgets that show the
        // action's icon change with it.
        a->setIcon(QIcon(QPixmap::fromImage(img)));
        drawn = true;
    }
    return drawn;
}

// --- Side bar ---

CSideBar::CSideBar(QWidget* parent) : QDockWidget(QString::fromUtf8("クイックアクセスバー"), parent) {
    setObjectName("CSideBar");
    setAllowedAreas(Qt::LeftDockWidgetArea | Qt::RightDockWidgetArea);
    pane_ = new QWidget(this);
    pane_->setObjectName("NavigationPane");
    auto* column = new QVBoxLayout(pane_);
    column->setContentsMargins(1, 0, 1, 1);
    column->setSpacing(1);
    title_ = new QLabel(pane_);
    title_->setObjectName("title");
    QFont tf = title_->font();
    tf.setWeight(QFont::DemiBold);
    title_->setFont(tf);
    title_->setContentsMargins(8, 3, 0, 2);
    pages_ = new QStackedWidget(pane_);
    headerBox_ = new QWidget(pane_);
    headerBox_->setObjectName("SideBarHeaders");
    auto* headers = new QVBoxLayout(headerBox_);
    headers->setContentsMargins(0, 0, 0, 0);
    headers->setSpacing(1);
    column->addWidget(title_);
    // The stretch factor gives the spare height to the pages, which keeps the headers together at
    // the bottom.
    column->addWidget(pages_, 1);
    column->addWidget(headerBox_);
    setWidget(pane_);
    if (theme::IsDark(theme::ReadColorScheme())) {
        // The buttons of the pages share the folder headers' face; only the
        // headers leave room for an icon at their left, which would cut the
        // pages' captions.
        pane_->setStyleSheet(
            QString("QWidget#NavigationPane, QStackedWidget { background: %1; }"
                    "QLabel#title { background: %1; color: %2; border-top: 1px solid #5D6674; }"
                    "QPushButton { color: %2; border: 1px solid #101010; border-bottom-color: #5C5C5C;"
                    " background: qlineargradient(x1:0, y1:0, x2:1, y2:0, stop:0 #374C81,"
                    " stop:0.5 #374C81, stop:1 #1C2842); padding: 3px; }"
                    "QPushButton:checked { background: qlineargradient(x1:0, y1:0, x2:1,"
                    " y2:0, stop:0 #141414, stop:0.5 #141414, stop:1 #040404); }"
                    "QWidget#SideBarHeaders QPushButton { text-align: left; padding: 3px 3px 3px 24px; }")
                .arg(Hex(theme::kBackground), Hex(theme::kText)));
    }
}

void CSideBar::FillPages() {
    // Clearing first makes a second call rebuild the list instead of doubling it. The three page
    // widgets are made once and reused, as ClearFolders takes them out of the stack without
    // deleting them.
    ClearFolders();
    // The pages of the channel palette, the history panel and the guide;
    // their panels come with the panel library and are empty until then.
    if (!channel_) {
        channel_ = new QWidget(pages_);
        channel_->setObjectName("ChannelPaletteContainer");
        history_ = new QWidget(pages_);
        history_->setObjectName("HistoryContainer");
        guide_ = new QWidget(pages_);
        guide_->setObjectName("OperationGuide");
    }
    AppendFolder(QString::fromUtf8("チャンネルパレット"), channel_);
    AppendFolder(QString::fromUtf8("ヒストリー"), history_);
    AppendFolder(QString::fromUtf8("操作ガイド"), guide_);
    std::string stored;
    CRegistry::Read(kSection, "InitialFolder", std::string(), stored);
    std::vector<std::string> names;
    for (const QString& n : names_) names.push_back(n.toStdString());
    // AppendFolder has already selected folder 0, so this call changes something only when the
    // stored name leads to another valid index.
    SelectFolder(RestoreSidebarFolder(names, stored), false);
}

// Names, pages and headers grow together, so one index serves all three. The click handler
// captures that index, so a single folder cannot be removed or moved without reconnecting the
// headers. A null page is replaced by a blank one to keep the lists in step.
int CSideBar::AppendFolder(const QString& name, QWidget* page) {
    const int index = static_cast<int>(names_.size());
    names_.push_back(name);
    pages_->addWidget(page ? page : new QWidget(pages_));
    auto* header = new QPushButton(name, headerBox_);
    header->setCheckable(true);
    header->setFlat(true);
    headerBox_->layout()->addWidget(header);
    connect(header, &QPushButton::clicked, this, [this, index] {
        SelectFolder(index, true);
        // A checkable button unchecks itself when it is clicked while checked, and SelectFolder
        // returns early for the folder already shown. Checking it again keeps the open folder's
        // header pressed.
        headers_[static_cast<std::size_t>(index)]->setChecked(true);
    });
    headers_.push_back(header);
    // The first folder opens by itself. This has to come after the lists are filled, because
    // SelectFolder checks the index against them, reads the name and sets the headers.
    if (selected_ < 0) SelectFolder(0, false);
    return index;
}

// Deletes the headers at once, so it must not run from inside a header's own click. Setting
// selected_ back to -1 lets the next AppendFolder open folder 0 again.
void CSideBar::ClearFolders() {
    while (pages_->count() > 0) pages_->removeWidget(pages_->widget(0));
    for (QPushButton* h : headers_) delete h;
    headers_.clear();
    names_.clear();
    selected_ = -1;
    title_->clear();
}

void CSideBar::SelectFolder(int index, bool animate) {
    // A repeated choice of the open folder ends here, so its page does not slide in again.
    if (index < 0 || index >= FolderCount() || index == selected_) return;
    selected_ = index;
    pages_->setCurrentIndex(index);
    title_->setText(names_[static_cast<std::size_t>(index)]);
    for (std::size_t i = 0; i < headers_.size(); ++i) headers_[i]->setChecked(static_cast<int>(i) == index);
    // A bar that is hidden or at most 4 pixels wide switches without the slide.
    if (animate && width() > 4 && pages_->isVisible()) {
        QWidget* page = pages_->currentWidget();
        auto* slide = new QPropertyAnimation(page, "pos", page);
        slide->setDuration(200);
        // The page starts just below the visible area and rises to the top. The animation is a
        // child of the page and deletes itself at the end, so a page destroyed halfway takes it
        // along.
        slide->setStartValue(QPoint(0, pages_->height()));
        slide->setEndValue(QPoint(0, 0));
        slide->start(QAbstractAnimation::DeleteWhenStopped);
    }
}

int CSideBar::FolderCount() const { return static_cast<int>(names_.size()); }

QString CSideBar::FolderName(int index) const {
    return index >= 0 && index < FolderCount() ? names_[static_cast<std::size_t>(index)] : QString();
}

QString CSideBar::Title() const { return title_->text(); }

QWidget* CSideBar::Page(int index) const {
    return index >= 0 && index < FolderCount() ? pages_->widget(index) : nullptr;
}

QPushButton* CSideBar::Header(int index) const {
    return index >= 0 && index < FolderCount() ? headers_[static_cast<std::size_t>(index)] : nullptr;
}

// This is 30.5 average characters. The multiplication comes first to keep the half: a character
// width of 6 gives 732 / 4 = 183, while dividing 122 by 4 first would give 180.
int CSideBar::DefaultWidth() const { return QFontMetrics(font()).averageCharWidth() * 122 / 4; }

// A missing setting leaves the default width, which then goes through RestoreSidebarWidth just as
// a stored one does.
int CSideBar::StoredWidth(int parentWidth) const {
    int w = DefaultWidth();
    CRegistry::Read(kSection, "SidebarWidth", DefaultWidth(), &w, CRegistry::TYPE_INT);
    return RestoreSidebarWidth(w, parentWidth, DefaultWidth());
}

// The folder is stored by name and not by index, so that FillPages can look it up in its list of
// names. With no folder selected the stored name is left as it was.
void CSideBar::SaveSettings() const {
    // A failed write keeps the stored values of the last run; nothing to tell.
    if (selected_ >= 0) (void)CRegistry::Write(kSection, "InitialFolder", FolderName(selected_).toStdString());
    (void)CRegistry::Write(kSection, "SidebarWidth", width(), CRegistry::TYPE_INT);
}

// --- Child frame ---

namespace {

// The dark child frames' caption and border: 0x4E4E4E with green text while
// the frame is active, 0x343434 with grey text otherwise, the window framed
// in black; the buttons are the style's own glyphs.
class ChildFrameStyle : public QProxyStyle {
public:
    static constexpr Colour kActive = 0x4E4E4E;
    static constexpr Colour kInactive = 0x343434;
    static constexpr Colour kActiveText = 0x70D870;
    static constexpr Colour kInactiveText = 0x8A8A8A;

    // Takes over title bars alone; other controls go to the base style. The positions come from
    // subControlRect, so the base style still decides the layout and only the painting differs.
    void drawComplexControl(ComplexControl cc, const QStyleOptionComplex* opt, QPainter* p,
                            const QWidget* w) const override {
        const auto* tb = qstyleoption_cast<const QStyleOptionTitleBar*>(opt);
        if (cc != CC_TitleBar || !tb) {
            QProxyStyle::drawComplexControl(cc, opt, p, w);
            return;
        }
        const bool active = (tb->titleBarState & Qt::WindowActive) || (tb->state & State_Active);
        p->fillRect(tb->rect, ToQColor(active ? kActive : kInactive));
        QRect label = subControlRect(cc, tb, SC_TitleBarLabel, w);
        // The text starts a quarter of an icon's width after the icon.
        const QRect icon = subControlRect(cc, tb, SC_TitleBarSysMenu, w);
        // QRect::right() is the last pixel inside, hence the + 1. An icon 16 wide at x = 4 ends at
        // 19, so the text starts at 20 + 4 = 24, unless the label already began further right.
        if (icon.isValid()) label.setLeft(std::max(label.left(), icon.right() + 1 + icon.width() / 4));
        const QFontMetrics fm(p->font());
        // FitCaption measures text through this callback with the painter's font, which also draws
        // the result below, so measured and drawn widths agree.
        const std::string text = FitCaption(tb->text.toStdString(), label.width(), [&](const std::string& t) {
            return fm.horizontalAdvance(QString::fromStdString(t));
        });
        p->setPen(ToQColor(active ? kActiveText : kInactiveText));
        p->drawText(label, Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine, QString::fromStdString(text));
        const struct {
            SubControl sc;
            StandardPixmap glyph;
        } buttons[] = {{SC_TitleBarCloseButton, SP_TitleBarCloseButton},
                       {SC_TitleBarMaxButton, SP_TitleBarMaxButton},
                       {SC_TitleBarMinButton, SP_TitleBarMinButton},
                       {SC_TitleBarNormalButton, SP_TitleBarNormalButton}};
        for (const auto& b : buttons) {
            // Only the buttons named in the option are drawn, so the restore button can stand in
            // for the maximize button.
            if (!(tb->subControls & b.sc)) continue;
            const QRect r = subControlRect(cc, tb, b.sc, w);
            if (r.isValid()) standardIcon(b.glyph, tb, w).paint(p, r.adjusted(1, 1, -1, -1));
        }
        if (tb->subControls & SC_TitleBarSysMenu) {
            const QRect r = subControlRect(cc, tb, SC_TitleBarSysMenu, w);
            if (r.isValid() && !tb->icon.isNull()) tb->icon.paint(p, r);
        }
    }

    void drawPrimitive(PrimitiveElement pe, const QStyleOption* opt, QPainter* p, const QWidget* w) const override {
        if (pe != PE_FrameWindow) {
            QProxyStyle::drawPrimitive(pe, opt, p, w);
            return;
        }
        const bool active = opt->state & State_Active;
        p->fillRect(opt->rect, ToQColor(active ? kActive : kInactive));
        p->setPen(Qt::black);
        // With a one-pixel pen drawRect reaches one pixel past the rectangle's width and height;
        // shrinking it by one keeps the right and bottom lines inside.
        p->drawRect(opt->rect.adjusted(0, 0, -1, -1));
    }
};

// One style object serves the dark child frames, because QWidget::setStyle does not take
// ownership. The application owns it, and the QPointer turns null when it is destroyed, so a later
// call makes a new one and does not return a dangling pointer.
QStyle* SharedChildFrameStyle() {
    static QPointer<QStyle> style;
    if (!style) {
        style = new ChildFrameStyle;
        style->setParent(qApp);
    }
    return style;
}

}  // namespace

QIcon ProgramIcon() {
    // The program's own small icon (its resource images are not available):
    // a ringed planet on the dark background.
    QImage img(16, 16, QImage::Format_ARGB32);
    img.fill(Qt::transparent);
    QPainter p(&img);
    p.setRenderHint(QPainter::Antialiasing);
    p.setBrush(ToQColor(theme::kBackground));
    p.setPen(Qt::black);
    // The offset of half a pixel centres the one-pixel outline on whole pixels, so it stays sharp
    // under antialiasing.
    p.drawRoundedRect(QRectF(0.5, 0.5, 15, 15), 3, 3);
    p.setBrush(ToQColor(0x70D870));
    p.setPen(Qt::NoPen);
    p.drawEllipse(QPointF(8, 8), 3.5, 3.5);
    p.setPen(QPen(ToQColor(theme::kText), 1.2));
    p.setBrush(Qt::NoBrush);
    p.drawEllipse(QPointF(8, 8), 6.5, 2.2);
    p.end();
    return QIcon(QPixmap::fromImage(img));
}

CChildFrame::CChildFrame(QWidget* parent) : QMdiSubWindow(parent), scheme_(theme::ReadColorScheme()) {
    // Closing the frame deletes it, so code that keeps a pointer to it must expect it to go away.
    setAttribute(Qt::WA_DeleteOnClose);
    setWindowIcon(ProgramIcon());
    if (theme::IsDark(scheme_)) setStyle(SharedChildFrameStyle());
    if (QMenu* menu = systemMenu()) {
        // Only the File menu's Ctrl+W goes: the window's own Ctrl+F4, which
        // no menu of the main window holds, still closes the image window.
        const QList<QKeySequence> close = QKeySequence::keyBindings(QKeySequence::Close);
        const QKeySequence fileClose(Qt::CTRL | Qt::Key_W);
        for (QAction* a : menu->actions()) {
            QList<QKeySequence> kept;
            for (const QKeySequence& k : a->shortcuts()) {
                // The mark is set before Ctrl+W is filtered out, so the close action can still be
                // recognised after losing that key. An action with Ctrl+W and Ctrl+F4 keeps only
                // Ctrl+F4.
                if (close.contains(k)) a->setProperty(kSystemCloseProperty, true);
                if (k != fileClose) kept.push_back(k);
            }
            a->setShortcuts(kept);
        }
    }
}

// Null leaves the title as it is, and so does information that yields the same caption, so
// repeated calls cause no title change.
void CChildFrame::UpdateFrameTitle(const ChildCaptionInfo* info) {
    if (!info) return;
    const QString caption = QString::fromStdString(BuildChildCaption(*info));
    if (caption != windowTitle()) setWindowTitle(caption);
}

}  // namespace lumivex
