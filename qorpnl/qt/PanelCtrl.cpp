// The control bar base and the image-file list's view.
#include <sys/stat.h>

#include <QApplication>
#include <QContextMenuEvent>
#include <QDesktopServices>
#include <QDir>
#include <QEventLoop>
#include <QFileInfo>
#include <QKeyEvent>
#include <QLabel>
#include <QMenu>
#include <QMessageBox>
#include <QPainter>
#include <QPushButton>
#include <QCheckBox>
#include <QSlider>
#include <QStyle>
#include <QStyleOptionButton>
#include <QTextBrowser>
#include <QTimer>
#include <algorithm>
#include <optional>
#include <vector>

#include "qorcst/ResScale.h"
#include "qordcm/Environment.h"
#include "qorimg/ImgGeometry.h"
#include "qorimg/ZylImage.h"
#include "qorios/ReadParam.h"
#include "qorios/ZylImageIO.h"
#include "qorpnl/qt/Panels.h"
#include "qorreg/Registry.h"

namespace lumivex::pnl {

namespace {

// Red sits in the lowest byte: 0x112233 gives red 0x33, green 0x22 and blue 0x11.
QColor FromColorRef(std::uint32_t c) { return QColor(int(c & 0xFF), int((c >> 8) & 0xFF), int((c >> 16) & 0xFF)); }

// Copies either kind of DIB into memory first, so the rows can be read in one way. A null, empty
// or other kind of DIB, or one that isn't 32 bits deep, gives a null image, which callers must
// test for.
QImage ToQImage(CBaseDIB* dib) {
    if (!dib || dib->IsEmpty()) return {};
    CMemoryDIB mem;
    if (auto* vm = dynamic_cast<CVmDIB*>(dib))
        mem.CopyImage(vm, nullptr);
    else if (auto* m = dynamic_cast<CMemoryDIB*>(dib))
        mem.CopyImage(m, nullptr);
    if (mem.IsEmpty() || mem.GetBitCount() != 32) return {};
    QImage out(mem.GetWidth(), mem.GetHeight(), QImage::Format_RGB32);
    // Copies row by row, so the result doesn't depend on how the DIB lays its rows out in memory.
    // Format_RGB32 takes four bytes a pixel, hence width times 4.
    for (int y = 0; y < mem.GetHeight(); ++y)
        std::memcpy(out.scanLine(y), mem.GetRow(y), std::size_t(mem.GetWidth()) * 4);
    return out;
}

}  // namespace

// Keeps the user interface alive while work goes on elsewhere: a nested event loop runs and a 10
// ms timer polls busy. It returns false if the wait was cancelled. Since events are served,
// callers must expect their own objects to be changed or called during the wait.
bool WaitServingEvents(const std::function<bool()>& busy, const std::function<void()>& stop, const bool* cancel) {
    bool stopped = false;
    QEventLoop loop;
    QTimer turn;
    turn.setInterval(10);
    QObject::connect(&turn, &QTimer::timeout, &loop, [&] {
        // A cancel calls stop once and then goes on waiting. The loop ends when busy reports
        // false, so the work has really finished by the time the function returns.
        if (cancel && *cancel && !stopped) {
            stopped = true;
            if (stop) stop();
        }
        if (!busy || !busy()) loop.quit();
    });
    // With nothing running the loop isn't entered and the result is true, even if *cancel is
    // already set.
    if (busy && busy()) {
        turn.start();
        loop.exec(QEventLoop::AllEvents);
    }
    return !stopped;
}

// --- Control bar ---

QLabel* CDlgPanelCtrlBase::MakeBand(QWidget* parent, const char* text) {
    auto* l = new QLabel(QString::fromUtf8(text), parent);
    // A QLabel doesn't paint its Window colour by itself; without this the dark band would not
    // appear.
    l->setAutoFillBackground(true);
    QPalette pal = l->palette();
    pal.setColor(QPalette::Window, QColor(70, 70, 70));
    pal.setColor(QPalette::WindowText, QColor(0xC4, 0xC4, 0xC4));
    l->setPalette(pal);
    l->setIndent(4);
    return l;
}

void CDlgPanelCtrlBase::ThemeText(QWidget* w, const QColor& text) {
    QPalette pal = w->palette();
    // The colour groups are set one by one because disabled text keeps a fixed grey whatever
    // colour the caller passes.
    for (auto role : {QPalette::Text, QPalette::WindowText, QPalette::ButtonText}) {
        pal.setColor(QPalette::Active, role, text);
        pal.setColor(QPalette::Inactive, role, text);
        pal.setColor(QPalette::Disabled, role, QColor(0x6B, 0x6B, 0x6B));
    }
    w->setPalette(pal);
}

namespace {

// Gives the caption as it is drawn, without mnemonic marks. A doubled ampersand is parked as \x01
// while the single ones are removed, so "A&&B(&S)" becomes "A&B(S)"; without the parking both
// would vanish.
QString WithoutMark(QString text) {
    text.replace(QStringLiteral("&&"), QStringLiteral("\x01")).remove(QLatin1Char('&'));
    return text.replace(QLatin1Char('\x01'), QLatin1Char('&'));
}

int WidestLine(const QFontMetrics& fm, const QString& text) {
    int w = 0;
    for (const QString& line : WithoutMark(text).split(QLatin1Char('\n'))) w = std::max(w, fm.horizontalAdvance(line));
    return w;
}

// The room a caption has inside its control, and the text's own extent.
struct CaptionRoom {
    int roomW = 0;
    int roomH = 0;
    int needW = 0;
    int needH = 0;
};

// Measures the caption against the space its control leaves after frame, icon or indicator. There
// is no result for an empty caption, for a control that is neither button nor label, or for a
// label that wraps or is set to rich text, and callers leave those alone.
std::optional<CaptionRoom> RoomOf(QWidget* w) {
    QString text;
    CaptionRoom r{w->width(), w->height(), 0, 0};
    // QPushButton must be tested first: it is a QAbstractButton too and would otherwise be
    // measured as if it had an indicator.
    if (auto* b = qobject_cast<QPushButton*>(w)) {
        text = b->text();
        const int frame = b->style()->pixelMetric(QStyle::PM_DefaultFrameWidth, nullptr, b);
        r.roomW -= 2 * frame + 2;
        r.roomH -= 2 * frame;
        if (!b->icon().isNull()) r.roomW -= b->iconSize().width() + 4;
    } else if (auto* c = qobject_cast<QAbstractButton*>(w)) {
        text = c->text();
        // A button that is no check box is measured with the radio button's metrics.
        const bool check = qobject_cast<QCheckBox*>(w) != nullptr;
        r.roomW -= c->style()->pixelMetric(check ? QStyle::PM_IndicatorWidth : QStyle::PM_ExclusiveIndicatorWidth,
                                           nullptr, c) +
                   c->style()->pixelMetric(check ? QStyle::PM_CheckBoxLabelSpacing : QStyle::PM_RadioButtonLabelSpacing,
                                           nullptr, c);
    } else if (auto* l = qobject_cast<QLabel*>(w); l && !l->wordWrap() && l->textFormat() != Qt::RichText) {
        text = l->text();
        const int inset = l->frameWidth() + l->margin();
        // QLabel uses a negative indent for "automatic"; max keeps that from adding room.
        r.roomW -= 2 * inset + std::max(0, l->indent());
        r.roomH -= 2 * inset;
    }
    if (text.isEmpty()) return std::nullopt;
    const QFontMetrics fm(w->font());
    r.needW = WidestLine(fm, text);
    const int lines = static_cast<int>(text.count(QLatin1Char('\n'))) + 1;
    // Line spacing includes the gap to the next line, which a single line doesn't need.
    r.needH = lines == 1 ? fm.height() : lines * fm.lineSpacing();
    return r;
}

// The caption in two lines, broken where the longer line is shortest.
QString TwoLines(const QString& text, const QFontMetrics& fm) {
    // Starts from the unbroken text, so a caption that no break makes narrower comes back
    // unchanged. Among equal breaks the first wins: six characters of equal width split three and
    // three.
    QString best = text;
    int bestW = fm.horizontalAdvance(WithoutMark(text));
    for (int k = 1; k < text.size(); ++k) {
        const QString a = text.left(k), b = text.mid(k);
        // A break here would part the mark from the letter it underlines.
        if (a.endsWith(QLatin1Char('&'))) continue;
        const int w = std::max(fm.horizontalAdvance(WithoutMark(a)), fm.horizontalAdvance(WithoutMark(b)));
        if (w < bestW) bestW = w, best = a + QLatin1Char('\n') + b;
    }
    return best;
}

// The ranges exclude their ends, so controls that merely touch don't overlap: 0 to 10 and 10 to 20
// give false.
bool Overlap(int a0, int a1, int b0, int b1) { return a0 < b1 && b0 < a1; }

}  // namespace

// Makes room for captions that are wider or taller than their controls, working on the direct
// children of content. Push buttons are changed inside their own frame; other captions may push
// their neighbours. The result is the sum of the widths by which neighbours were moved right, and
// is 0 when sliders or free space gave all the room.
int CDlgPanelCtrlBase::FitCaptions(QWidget* content) {
    std::vector<QWidget*> all;
    for (QObject* o : content->children())
        if (auto* w = qobject_cast<QWidget*>(o); w && !w->isWindow()) all.push_back(w);
    // Buttons: two lines where they are two lines high, then a smaller face.
    for (QWidget* w : all) {
        auto* b = qobject_cast<QPushButton*>(w);
        std::optional<CaptionRoom> r = b ? RoomOf(b) : std::nullopt;
        if (!r || r->needW <= r->roomW) continue;
        const QFontMetrics fm(b->font());
        if (!b->text().contains(QLatin1Char('\n')) && r->roomH >= 2 * fm.lineSpacing()) {
            b->setText(TwoLines(b->text(), fm));
            r = RoomOf(b);
        }
        const qreal start = b->font().pointSizeF();
        // Each step is taken from the starting size, not from the last one, so 10 points go 9.5,
        // 9.0 and so on. After ten steps the face is at half size and the loop gives up, fitting
        // or not.
        for (int step = 1; r && (r->needW > r->roomW || r->needH > r->roomH) && step <= 10; ++step) {
            QFont f = b->font();
            f.setPointSizeF(start * (1.0 - 0.05 * step));
            b->setFont(f);
            r = RoomOf(b);
        }
    }
    // Labels, check boxes and radio buttons: as tall as their text, and
    // as wide.
    int grown = 0;
    // Hidden controls don't count towards the right edge, but they are still fitted and moved with
    // the rest below.
    int extent = 0;
    for (QWidget* w : all)
        if (!w->isHidden()) extent = std::max(extent, w->x() + w->width());
    // Each round settles the caption that lacks most and then measures afresh, because the shift
    // often gives the others in that column enough room too. The limit of one round per control
    // makes sure the loop ends.
    for (std::size_t round = 0; round < all.size(); ++round) {
        QWidget* worst = nullptr;
        int worstLack = 0, worstBoundary = 0;
        for (QWidget* w : all) {
            if (qobject_cast<QPushButton*>(w)) continue;
            const std::optional<CaptionRoom> r = RoomOf(w);
            if (!r) continue;
            if (r->needH > r->roomH) {
                const int d = r->needH - r->roomH;
                // Grows around the vertical middle, so the text stays level with its row: 5
                // missing pixels move the top up by 2 and add 5 to the height.
                w->setGeometry(w->x(), w->y() - d / 2, w->width(), w->height() + d);
            }
            if (r->needW <= r->roomW) continue;
            // The room ends at the first control right of it on its row,
            // or at the content's right edge.
            int boundary = std::max(extent, w->x() + w->width());
            for (QWidget* s : all)
                if (s != w && s->x() > w->x() && Overlap(s->y(), s->y() + s->height(), w->y(), w->y() + w->height()))
                    boundary = std::min(boundary, s->x());
            // The insets are whatever the control needs besides text. With x 10, insets 4, a text
            // of 100 and a boundary at 90, the lack is 100 - (90 - 10 - 4) = 24.
            const int insets = w->width() - r->roomW;
            const int lack = r->needW - (boundary - w->x() - insets);
            // Free room up to the next control: it only widens.
            if (lack <= 0) {
                w->resize(insets + r->needW, w->height());
                continue;
            }
            if (lack > worstLack) worst = w, worstLack = lack, worstBoundary = boundary;
        }
        if (!worst) break;
        // In the example above the new width is 90 + 24 - 10 = 104, the text plus its insets. The
        // max keeps a control that is already wider from shrinking.
        worst->resize(std::max(worst->width(), worstBoundary + worstLack - worst->x()), worst->height());
        // A slider right of it gives the room, with every slider of its
        // column, so the column stays even.
        QSlider* giver = nullptr;
        for (QWidget* s : all)
            if (auto* slider = qobject_cast<QSlider*>(s);
                slider && s->x() == worstBoundary &&
                Overlap(s->y(), s->y() + s->height(), worst->y(), worst->y() + worst->height()))
                giver = slider;
        // The slider must stay at least three times as long as it is high. When it can give the
        // room, nothing else moves and grown stays as it is.
        if (giver && giver->width() - worstLack >= 3 * giver->height()) {
            for (QWidget* s : all)
                if (qobject_cast<QSlider*>(s) && s->x() == worstBoundary)
                    s->setGeometry(s->x() + worstLack, s->y(), s->width() - worstLack, s->height());
            continue;
        }
        // Otherwise everything from the boundary on moves right by the lack, and controls that
        // start before the boundary and reach it are widened, so group frames and bands go on
        // enclosing their contents.
        for (QWidget* s : all) {
            if (s == worst) continue;
            if (s->x() >= worstBoundary)
                s->move(s->x() + worstLack, s->y());
            else if (s->x() + s->width() >= worstBoundary)
                s->resize(s->width() + worstLack, s->height());
        }
        grown += worstLack;
    }
    return grown;
}

CDlgPanelCtrlBase::CDlgPanelCtrlBase(const QString& guidePage, QWidget* parent) : QWidget(parent), page_(guidePage) {
    setObjectName("PanelCtrl");
    setAutoFillBackground(true);
    QPalette pal = palette();
    pal.setColor(QPalette::Window, QColor(40, 40, 40));
    setPalette(pal);
    guideButton_ = new QPushButton(QString::fromUtf8("操作ガイド"), this);
    guideButton_->setObjectName("PanelGuideToggle");
    guideButton_->setCheckable(true);
    close_ = new QPushButton(QString::fromUtf8("閉じる"), this);
    close_->setObjectName("PanelClose");
    help_ = new QPushButton(QString::fromUtf8("ヘルプ"), this);
    help_->setObjectName("PanelHelp");
    browser_ = new QTextBrowser(this);
    browser_->setObjectName("PanelGuide");
    // The browser must not follow links on its own; OnLink decides for each click whether it is a
    // command, a page or something for the owner.
    browser_->setOpenLinks(false);
    browser_->hide();
    resize(300, 400);
    connect(guideButton_, &QPushButton::toggled, this, [this](bool on) { SetGuide(on ? 1 : 0); });
    connect(close_, &QPushButton::clicked, this, [this] {
        // The run point is reset on this button's path only, and only if a registry section has
        // been set. The panel doesn't hide itself; whoever receives closeRequested does what
        // follows.
        if (!runPointSection_.empty()) (void)CRegistry::Write(runPointSection_, "RunPoint", -1, CRegistry::TYPE_INT);
        emit closeRequested();
    });
    connect(help_, &QPushButton::clicked, this, &CDlgPanelCtrlBase::helpRequested);
    connect(browser_, &QTextBrowser::anchorClicked, this, &CDlgPanelCtrlBase::OnLink);
}

// Returns the command a link names, or an empty string if the link has another scheme or the page
// now shown isn't a file below the Guide folder. It judges the page in the browser, so it must be
// asked before the source changes.
QString CDlgPanelCtrlBase::CommandOfLink(const QUrl& link) const {
    if (link.scheme() != QLatin1String(kCommandScheme) || folder_.isEmpty()) return {};
    // Only the installed pages may run commands.
    const QUrl page = browser_->source();
    if (!page.isLocalFile()) return {};
    // Canonical paths have links and ".." resolved, so the comparison is between real locations. A
    // folder that doesn't exist gives an empty path, which is refused below.
    const QString root = QDir(QDir(folder_).filePath("Guide")).canonicalPath();
    const QString shown = QFileInfo(page.toLocalFile()).canonicalFilePath();
    // The added slash keeps out a sibling whose name merely begins the same, such as "Guide2".
    if (root.isEmpty() || !shown.startsWith(root + '/')) return {};
    return link.path();
}

void CDlgPanelCtrlBase::OnLink(const QUrl& link) {
    if (link.scheme() == QLatin1String(kCommandScheme)) {
        const QString command = CommandOfLink(link);
        if (!command.isEmpty()) emit commandRequested(command);
        // A command link that was refused ends here too, so it isn't opened as a page or passed
        // on.
        return;
    }
    // Relative links count from the page shown: "b.html" on /g/a.html becomes /g/b.html. Local
    // files open in the browser, the rest go out by signal.
    const QUrl url = browser_->source().resolved(link);
    if (url.isLocalFile()) {
        browser_->setSource(url);
        return;
    }
    emit guideLinkActivated(url);
}

void CDlgPanelCtrlBase::SetGuideFolder(const QString& folder) {
    folder_ = folder;
    // A guide that is already open is loaded again from the new folder.
    if (guide_) SetGuide(1);
}

// Shows or hides the guide and keeps the toggle button in step, whether the call came from the
// button or from code. Each switch to visible loads the index page again, so the reader's earlier
// place is not kept.
void CDlgPanelCtrlBase::SetGuide(int flag) {
    guide_ = flag ? 1 : 0;
    {
        // setChecked would emit toggled, which is connected to this very method.
        const QSignalBlocker block(guideButton_);
        guideButton_->setChecked(guide_ != 0);
    }
    if (guide_) {
        const QString index = QDir(folder_).filePath(page_ + "/index.html");
        if (!folder_.isEmpty() && QFileInfo::exists(index))
            browser_->setSource(QUrl::fromLocalFile(index));
        else
            browser_->setHtml(QString::fromUtf8("<p>操作ガイドがありません。</p>"));
    }
    browser_->setVisible(guide_ != 0);
    Place();
}

void CDlgPanelCtrlBase::SetPicture(const QPixmap& picture) {
    picture_ = picture;
    update();
}

// Places the picture in the lower right corner with a margin of 4, at most a quarter of the panel
// high and not enlarged. In a panel of 300 by 400, a 600 by 300 picture is fitted into 292 by 100,
// becomes 200 by 100 and lands at (96, 296).
QRect CDlgPanelCtrlBase::PictureRect() const {
    if (picture_.isNull()) return {};
    const int w = std::min(width() - 8, picture_.width());
    const QSize s = picture_.size().scaled(w, height() / 4, Qt::KeepAspectRatio);
    return QRect(width() - s.width() - 4, height() - s.height() - 4, s.width(), s.height());
}

bool CDlgPanelCtrlBase::Proc20(void* first, void* second) {
    // The pointers carry no type, so the caller must pass a bool and a double in this order;
    // either may be null. This base version just reports false and 0.0.
    if (first) *static_cast<bool*>(first) = false;
    if (second) *static_cast<double*>(second) = 0.0;
    return true;
}

void CDlgPanelCtrlBase::Place() {
    // For a width of 300, w is 288: the close button spans 6 to 148 and the help button starts at
    // 152, each 142 wide with a gap of 4. Giving the help button the remainder absorbs the odd
    // pixel.
    const int m = 6, h = 28, w = width() - 2 * m;
    guideButton_->setGeometry(m, m, w, h);
    close_->setGeometry(m, m + h + 4, w / 2 - 2, h);
    help_->setGeometry(m + w / 2 + 2, m + h + 4, w - w / 2 - 2, h);
    const int top = m + 2 * (h + 4);
    // The browser ends at three quarters of the panel's height; max stops a very low panel from
    // giving it a negative height.
    browser_->setGeometry(m, top, w, std::max(0, height() * 3 / 4 - top));
}

void CDlgPanelCtrlBase::resizeEvent(QResizeEvent*) { Place(); }

void CDlgPanelCtrlBase::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.fillRect(rect(), QColor(40, 40, 40));
    const QRect r = PictureRect();
    if (!r.isEmpty()) p.drawPixmap(r, picture_);
}

// --- The list's item model ---

ImageFileListItemModel::ImageFileListItemModel(ImageFileListModel& model, QObject* parent)
    : QAbstractListModel(parent), model_(model) {}

int ImageFileListItemModel::rowCount(const QModelIndex& parent) const {
    // A list has no children, so a valid parent must report no rows.
    return parent.isValid() ? 0 : model_.GetCount();
}

QVariant ImageFileListItemModel::data(const QModelIndex& index, int role) const {
    // The underlying list changes before Reset tells the view, so an index may briefly point past
    // the end.
    if (!index.isValid() || index.row() >= model_.GetCount()) return {};
    const auto& item = model_.Item(index.row());
    if (role == Qt::DisplayRole) return QString::fromStdString(item.text);
    if (role == Qt::CheckStateRole) return item.checked ? Qt::Checked : Qt::Unchecked;
    if (role == Qt::ToolTipRole) return QString::fromStdString(item.path);
    return {};
}

bool ImageFileListItemModel::setData(const QModelIndex& index, const QVariant& value, int role) {
    if (!index.isValid() || role != Qt::CheckStateRole) return false;
    // Only a full check counts; a partial state is stored as unchecked.
    model_.Item(index.row()).checked = value.toInt() == Qt::Checked;
    emit dataChanged(index, index, {role});
    return true;
}

Qt::ItemFlags ImageFileListItemModel::flags(const QModelIndex& index) const {
    return QAbstractListModel::flags(index) | Qt::ItemIsUserCheckable;
}

void ImageFileListItemModel::Reset() {
    // The data has already changed when this runs. A reset makes the view drop its selection and
    // current item, so callers follow it with RestoreSelection.
    beginResetModel();
    endResetModel();
}

void ImageFileListItemModel::Changed(int row) {
    const QModelIndex i = index(row);
    emit dataChanged(i, i);
}

// --- Delegate ---

int ImageFileListDelegate::ItemHeight(int lineHeight, double ratio) {
    return ImageFileListModel::ItemHeight(lineHeight, 0, ratio);
}

QRect ImageFileListDelegate::ThumbRect(const QRect& item, int lineHeight) {
    // The thumbnail's square is as high as the item and set in by 15 per cent of a line: 3 pixels
    // for a line of 20.
    const int left = item.left() + lineHeight * 15 / 100;
    return QRect(left, item.top(), item.height(), item.height());
}

QRect ImageFileListDelegate::MarkRect(const QRect& item, int lineHeight) {
    const QRect t = ThumbRect(item, lineHeight);
    // QRect::right() is the last pixel inside, hence the + 1. For a thumbnail 60 wide starting at
    // 3, right() is 62, so with a line of 20 the mark covers 43 to 62.
    return QRect(t.right() + 1 - lineHeight, t.bottom() + 1 - lineHeight, lineHeight, lineHeight);
}

QRect ImageFileListDelegate::BadgeRect(const QRect& item, int lineHeight) {
    const QRect t = ThumbRect(item, lineHeight);
    const int side = std::max(1, item.height() - 2);
    const int left = t.left() + side + 1 + lineHeight / 4;
    return QRect(left, item.top(), 2 * lineHeight, item.height() / 3);
}

QSize ImageFileListDelegate::sizeHint(const QStyleOptionViewItem& option, const QModelIndex&) const {
    // This must be the same sum as in CImageFileListBox::LineHeight, or the list and its delegate
    // would disagree about the layout.
    const int line = option.fontMetrics.height() + option.fontMetrics.leading();
    return QSize(option.rect.width(), ItemHeight(line, ratio));
}

void ImageFileListDelegate::paint(QPainter* p, const QStyleOptionViewItem& option, const QModelIndex& index) const {
    const auto* items = qobject_cast<const ImageFileListItemModel*>(index.model());
    // The row is read straight from ImageFileListItemModel; with a proxy model in between the cast
    // fails and nothing is drawn.
    if (!items) return;
    const ImageFileListModel& model = items->Model();
    const int row = index.row();
    const FileListItem& item = model.Item(row);
    const int line = option.fontMetrics.height() + option.fontMetrics.leading();
    const QRect r = ContentRect(option.rect, checkColumn);
    const bool enabled = option.state & QStyle::State_Enabled;
    // A disabled list shows no highlight, though its rows stay selected.
    const bool selected = (option.state & QStyle::State_Selected) && enabled;
    const QColor back = selected ? option.palette.highlight().color() : FromColorRef(ImageFileListModel::kBack);
    const QColor text = !enabled   ? FromColorRef(ImageFileListModel::kDisabledText)
                        : selected ? option.palette.highlightedText().color()
                                   : FromColorRef(ImageFileListModel::kText);
    p->save();
    // The check column: the panel's background behind a check box scaled
    // by the UI-size ratio.
    if (checkColumn > 0) {
        const QRect column(option.rect.left(), option.rect.top(), checkColumn, option.rect.height());
        p->fillRect(column, FromColorRef(ImageFileListModel::kBack));
        QStyleOptionButton box;
        box.rect = QRect(column.left() + 2, column.top() + (column.height() - checkBox) / 2, checkBox, checkBox);
        box.state = (item.checked ? QStyle::State_On : QStyle::State_Off) |
                    (enabled ? QStyle::State_Enabled : QStyle::State_None);
        box.palette = option.palette;
        const QWidget* widget = option.widget;
        QStyle* style = widget ? widget->style() : QApplication::style();
        style->drawPrimitive(QStyle::PE_IndicatorCheckBox, &box, p, widget);
    }
    p->fillRect(r, back);
    // Thumbnail.
    const QRect thumb = ThumbRect(r, line);
    const int side = std::max(1, r.height() - 2);
    if (item.HasBitmap()) {
        const QImage picture = ToQImage(item.record.get());
        if (!picture.isNull()) {
            // The picture keeps its proportions and is centred: 300 by 200 in a square of 58
            // becomes 58 by 38, with 10 pixels free above it.
            const QSize s = picture.size().scaled(side, side, Qt::KeepAspectRatio);
            const QRect to(thumb.left() + 1 + (side - s.width()) / 2, thumb.top() + 1 + (side - s.height()) / 2,
                           s.width(), s.height());
            p->setRenderHint(QPainter::SmoothPixmapTransform);
            p->drawImage(to, picture);
        }
    }
    // State mark.
    const ProcessedRecord* done = processed ? processed(item.path) : nullptr;
    // Both hooks may be unset; then the row is drawn as unprocessed, with a default guide limit.
    // The same record feeds the third text row below.
    const StateMark mark = model.Mark(row, done, limit ? limit() : GuideLimit{});
    if (mark != StateMark::None) {
        const MarkStyle style = ImageFileListModel::Style(mark);
        const QRect m = MarkRect(r, line);
        p->fillRect(m, FromColorRef(style.backColour));
        p->setPen(FromColorRef(style.textColour));
        p->drawText(m, Qt::AlignCenter, QString::fromUtf8(style.text));
    }
    // Text area.
    const int third = r.height() / 3;
    // The name starts where the badge would be and moves right only if there is one. The two lower
    // rows use rowsLeft, since the badge covers just the top third.
    int textLeft = thumb.left() + side + 1 + line / 4;
    const std::string ext = model.BadgeText(row);
    if (!ext.empty()) {
        const QRect b = BadgeRect(r, line);
        const bool raw = CZylImageIO::IsRawFile(item.path) != 0;
        p->fillRect(b, FromColorRef(model.BadgeColour(row, raw, !enabled)));
        p->setPen(QColor(255, 255, 255));
        p->drawText(b, Qt::AlignCenter, QString::fromStdString(ext));
        textLeft = b.right() + 1 + line / 4;
    }
    p->setPen(text);
    p->drawText(QRect(textLeft, r.top(), r.right() - textLeft, third), Qt::AlignLeft | Qt::AlignVCenter,
                QString::fromStdString(item.text));
    const int rowsLeft = thumb.left() + side + 1 + line / 4;
    p->drawText(QRect(rowsLeft, r.top() + third, r.right() - rowsLeft, third), Qt::AlignLeft | Qt::AlignVCenter,
                QString::fromStdString(model.Row2(row)));
    p->drawText(QRect(rowsLeft, r.top() + 2 * third, r.right() - rowsLeft, third), Qt::AlignLeft | Qt::AlignVCenter,
                QString::fromStdString(model.Row3(row, done)));
    if (item.record) {
        // The frame comes last so that neither picture nor mark covers it. drawRect with a
        // one-pixel pen reaches one pixel beyond the rectangle, which the adjustment takes back.
        p->setPen(FromColorRef(enabled ? ImageFileListModel::kThumbFrame : ImageFileListModel::kThumbFrameDisabled));
        p->drawRect(thumb.adjusted(0, 0, -1, -1));
    }
    p->restore();
}

// --- The list ---

// What a list on its own does for the panel's calls: it removes and loads
// its own items, and nothing else is there to select or refresh.
class CImageFileListBox::LocalOwner final : public IFileListOwner {
public:
    explicit LocalOwner(CImageFileListBox& list) : list_(list) {}
    void SelectFile(int) override {}
    void MovePane(int, int) override {}
    void RemoveSelectedFiles(int) override {
        // The rows are copied first and removed from the back, so a removal doesn't shift the
        // indexes still to come.
        const std::vector<int> rows = list_.Model().SelectedIndexes();
        for (auto it = rows.rbegin(); it != rows.rend(); ++it) list_.RemoveItem(*it);
    }
    void RemoveAllFiles(int) override {
        while (list_.Model().GetCount() > 0) list_.RemoveItem(list_.Model().GetCount() - 1);
    }
    void RefreshFiles(bool) override {}
    bool LoadQueuedFile(int, const std::string& path) override {
        // There is no queue here, so the thumbnail is made at once.
        return list_.LoadThumbnail(list_.Model().IndexOfPath(path));
    }
    bool AllListsEmpty() const override { return list_.Model().GetCount() == 0; }
    const ProcessedRecord* Processed(const std::string&) override { return nullptr; }
    GuideLimit Limit() override { return {}; }
    void CheckChanged(int) override {}

private:
    CImageFileListBox& list_;
};

CImageFileListBox::CImageFileListBox(int type, std::shared_ptr<CVmManager> manager, QWidget* parent)
    : QListView(parent),
      manager_(manager),
      model_(type, manager),
      items_(model_),
      delegate_(),
      cache_(manager),
      local_(std::make_unique<LocalOwner>(*this)) {
    setObjectName("ImageFileList");
    setModel(&items_);
    setItemDelegate(&delegate_);
    setSelectionMode(QAbstractItemView::ExtendedSelection);
    setUniformItemSizes(true);
    QPalette pal = palette();
    pal.setColor(QPalette::Base, QColor(40, 40, 40));
    setPalette(pal);
    // owner_ must point somewhere before the selection handler or the delegate uses it, so the
    // local owner goes in first.
    SetOwner(nullptr);
    // The two readers differ in what they fetch: this one asks for a view image, fullReader for
    // the complete file. Both count an empty image as a failure, and both can be replaced.
    reader = [this](const std::string& path, CZylImage& out) {
        CReadParam param;
        param.SetFileTypeDefaulted(path);
        int autoLevel = 0;
        return CZylImageIO::ReadViewImage(manager_, &out, path, &param, DataTypeReal32, &autoLevel, 0, 1, 0) == 1 &&
               !out.IsEmpty();
    };
    fullReader = [this](const std::string& path, CZylImage& out) {
        CReadParam param;
        param.SetFileTypeDefaulted(path);
        int autoLevel = 0;
        return CZylImageIO::ReadFile(manager_, &out, path, &param, DataTypeReal32, &autoLevel, 0, 0) == 1 &&
               !out.IsEmpty();
    };
    // Picks the reader at the time of the call, so a replaced hook also serves the cache. The flag
    // view decides between the reduced and the full read.
    cache_.SetReader([this](const std::string& path, bool view, CZylImage& out) {
        const auto& read = view ? reader : fullReader;
        return read && read(path, out);
    });
    (void)cache_.Create(4);
    confirm = [this](const QString& question) {
        return QMessageBox::information(this, QString(), question, QMessageBox::Ok | QMessageBox::Cancel) ==
               QMessageBox::Ok;
    };
    openFolder = [](const std::string& folder) {
        if (!folder.empty()) QDesktopServices::openUrl(QUrl::fromLocalFile(QString::fromStdString(folder)));
    };
    CResScale scale;
    scale.SetUISizeEnable(CResScale::UISIZE_PANEL);
    SetUiRatio(scale.GetUISizeUsing());
    connect(selectionModel(), &QItemSelectionModel::selectionChanged, this, [this] {
        // While RestoreSelection runs, the model's flags are the source; copying the half-restored
        // view selection back would lose them.
        if (restoring_) return;
        SyncSelection();
        owner_->SelectFile(GetType());
    });
}

// Defined here because destroying the unique_ptr needs LocalOwner to be a complete type.
CImageFileListBox::~CImageFileListBox() = default;

void CImageFileListBox::SetOwner(IFileListOwner* owner) {
    // A null owner means the list looks after itself, so owner_ can be used without a test. The
    // list doesn't own a foreign owner; that one must take itself out before it dies, as
    // CFileListGroup does in its destructor.
    owner_ = owner ? owner : local_.get();
    // The hooks read owner_ when they are called and so follow a later change of owner.
    delegate_.processed = [this](const std::string& path) { return owner_->Processed(path); };
    delegate_.limit = [this] { return owner_->Limit(); };
}

void CImageFileListBox::SetCacheCapacity(std::int64_t capacity) { (void)cache_.Create(capacity); }

int CImageFileListBox::LineHeight() const { return fontMetrics().height() + fontMetrics().leading(); }

void CImageFileListBox::SetUiRatio(double ratio) {
    // A ratio of zero or less counts as 1.0, so sizes can't collapse.
    delegate_.ratio = ratio > 0 ? ratio : 1.0;
    UpdateItemHeight();
}

void CImageFileListBox::UpdateItemHeight() {
    const int box = style()->pixelMetric(QStyle::PM_IndicatorWidth, nullptr, this);
    // Rounds to the nearest pixel: a box of 13 at ratio 1.5 gives 19.5, so 20, and a column of 26.
    delegate_.checkBox = std::max(1, int(box * delegate_.ratio + 0.5));
    delegate_.checkColumn = delegate_.checkBox + 6;
    // Uniform item sizes are measured once: a new height needs a new layout.
    scheduleDelayedItemsLayout();
    viewport()->update();
}

QRect CImageFileListBox::ContentRect(int row) const {
    return ImageFileListDelegate::ContentRect(visualRect(items_.index(row)), delegate_.checkColumn);
}

// Gives the modification time in nanoseconds, or 0 if the file can't be examined. Its callers
// compare it for equality with a remembered time to see whether a file was rewritten.
std::int64_t CImageFileListBox::FileTime(const std::string& path) {
    struct stat st {};
    if (::stat(path.c_str(), &st) != 0) return 0;
    return std::int64_t(st.st_mtim.tv_sec) * 1000000000 + st.st_mtim.tv_nsec;
}

int CImageFileListBox::AddImageFile(const std::string& path, bool checked) {
    const int before = model_.GetCount();
    const int at = model_.AddImageFile(path, checked);
    // An unchanged count means that no row was added, so the view needs no reset and just the
    // index is returned.
    if (at >= 0 && model_.GetCount() != before) {
        items_.Reset();
        RestoreSelection();
    }
    return at;
}

bool CImageFileListBox::RemoveItem(int index) {
    if (!model_.RemoveItem(index)) return false;
    items_.Reset();
    RestoreSelection();
    return true;
}

std::string CImageFileListBox::GetFilePath(int index) const {
    return index >= 0 && index < model_.GetCount() ? model_.Item(index).path : std::string();
}

// An index out of range and an item without a record both give 0.
int CImageFileListBox::GetSourceWidth(int index) const {
    return index >= 0 && index < model_.GetCount() && model_.Item(index).record ? model_.Item(index).record->nOrgWidth
                                                                                : 0;
}

int CImageFileListBox::GetUsableCheckCount() const { return model_.GetUsableCheckCount(owner_->Limit()); }

void CImageFileListBox::MeasureGuide(FileListItem& item, CZylImage& image) {
    CStarPosEx stars;
    int success = 0;
    // Star positions are collected only while guideDraw_ points to true. Otherwise the record
    // keeps the positions it had. The item must already have a record.
    const bool keepStars = guideDraw_ && *guideDraw_;
    item.record->dGuideValue = CImgEvaluateGuideError::Evaluate(&image, &success, keepStars ? &stars : nullptr);
    if (keepStars) item.record->starPos = stars;
}

// Reduces image in place and draws it into the item's record. Callers must have taken their
// measurements and cached the full picture before, because afterwards only the small one is left.
bool CImageFileListBox::MakeThumbnail(FileListItem& item, CImgResolution& image, int bound) {
    int w = 0, h = 0;
    ImageFileListModel::ThumbnailSize(image.GetWidth(), image.GetHeight(), bound, &w, &h);
    if (w != image.GetWidth() || h != image.GetHeight()) {
        // The result is written into image itself, so the resize has to read from a copy.
        CZylImage copy(image);
        if (image.Do(&copy, w, h, 0) != 1) return false;
    }
    // The delegate draws thumbnails of 32 bits only; see ToQImage.
    if (!item.record->CreateBits(manager_, image.GetWidth(), image.GetHeight(), 32)) return false;
    image.ToDIB(item.record.get(), nullptr);
    return true;
}

bool CImageFileListBox::LoadThumbnail(int index) {
    if (index < 0 || index >= model_.GetCount()) return false;
    FileListItem& item = model_.Item(index);
    // A file that couldn't be read isn't tried again, which keeps repeated selections from reading
    // it over and over. Running out of memory doesn't set the flag, so that can be retried.
    if (item.readFailed) return false;
    try {
        CImgResolution image;
        if (!reader || !reader(item.path, image)) {
            item.readFailed = true;
            items_.Changed(index);
            return false;
        }
        // Entries from an earlier load are cleared, or a reload would add to them.
        auto& record = *item.record;
        while (record.GetCount() > 0) record.DeleteAt(record.GetCount() - 1);
        // Information and brightness from the image read, before it is
        // reduced in place to the thumbnail.
        record.SetImageInfo(&image);
        record.strOrgFileName = item.path;
        std::vector<double> means;
        // Takes the mean of up to three planes; for an image of two planes only the first one
        // counts.
        for (int p = 0; p < std::min(3, image.GetPlanes()); ++p) means.push_back(image.GetAvrGrayRaw(p));
        if (image.GetPlanes() == 2) means.resize(1);
        record.dBrightness = ImageFileListModel::Brightness(means);
        if (CZylImageIO::GetFileType(item.path) == 3) {
            // For this file type the file counts as its own result: the guide value is measured
            // from it and its own time is noted for both checks in LoadProcessedImage.
            item.fullImage = true;
            item.guideTime = item.cacheTime = FileTime(item.path);
            MeasureGuide(item, image);
        }
        if (!MakeThumbnail(item, image, 2 * ItemHeight())) return false;
    } catch (const std::bad_alloc&) {
        return false;
    }
    items_.Changed(index);
    return true;
}

// Brings an item up to date with its processed output. With guideStateOnly it just measures the
// guide value; otherwise it also caches the full picture and makes a new thumbnail. It returns
// false when the file has no processed record or the output can't be read.
bool CImageFileListBox::LoadProcessedImage(int index, bool guideStateOnly) {
    if (index < 0 || index >= model_.GetCount()) return false;
    if (!model_.Item(index).HasBitmap() && !owner_->LoadQueuedFile(GetType(), model_.Item(index).path)) return false;
    // Loading through the owner may change the list, so the index is tested again, and the
    // reference to the item is taken only after that.
    if (index >= model_.GetCount()) return false;
    FileListItem& item = model_.Item(index);
    const ProcessedRecord* done = owner_->Processed(item.path);
    if (!done) return false;
    const std::string output = done->outputPath;
    const std::int64_t written = FileTime(output);
    // Nothing is read again while the output carries the time noted at the last measurement.
    if (guideStateOnly && item.Guide() >= 0 && written == item.guideTime) return true;
    if (item.fullImage && cache_.Find(item.path, false, false) && written == item.cacheTime) return true;
    try {
        CImgResolution image;
        if (!fullReader || !fullReader(output, image)) return false;
        MeasureGuide(item, image);
        item.guideTime = written;
        // cacheTime stays as it was here, so a later full request sees the difference and still
        // loads the picture.
        if (guideStateOnly) {
            items_.Changed(index);
            return true;
        }
        (void)cache_.Add(item.path, &image);
        // The full picture went into the cache just before, since this call shrinks it.
        const bool made = MakeThumbnail(item, image, ItemHeight());
        item.fullImage = true;
        item.cacheTime = item.guideTime;
        items_.Changed(index);
        return made;
    } catch (const std::bad_alloc&) {
        return false;
    }
}

// Returns the picture to show, or null if the index is wrong, the item has no record, its
// thumbnail can't be loaded or memory runs out. The text is emptied first and filled only along
// with a bitmap; stars are copied even if the cache then finds none.
MruBitmapCache::Bitmap CImageFileListBox::GetDisplayDIB(int index, std::string* text, CStarPosEx* stars) {
    if (text) text->clear();
    if (index < 0 || index >= model_.GetCount() || !model_.Item(index).record) return nullptr;
    if (!model_.Item(index).HasBitmap() && !owner_->LoadQueuedFile(GetType(), model_.Item(index).path)) return nullptr;
    if (index >= model_.GetCount()) return nullptr;
    const FileListItem& item = model_.Item(index);
    if (stars) *stars = item.record->starPos;
    MruBitmapCache::Bitmap bitmap;
    try {
        // Items whose fullImage is set are looked up with the last flag false, as in
        // LoadProcessedImage, so they meet the picture cached there.
        bitmap = cache_.Find(item.path, true, !item.fullImage);
    } catch (const std::bad_alloc&) {
        return nullptr;
    }
    if (bitmap && text) item.record->GetPhotoInfo(text, nullptr);
    return bitmap;
}

// Copies the view's selection into the items' own flags. Model code such as SelectedIndexes and
// Sort sees just these flags, so this runs before them whenever the user may have changed the
// selection.
void CImageFileListBox::SyncSelection() {
    const QModelIndexList chosen = selectionModel()->selectedIndexes();
    for (int i = 0; i < model_.GetCount(); ++i) model_.Item(i).selected = false;
    for (const QModelIndex& i : chosen)
        if (i.row() < model_.GetCount()) model_.Item(i.row()).selected = true;
}

void CImageFileListBox::RestoreSelection() {
    // The opposite direction to SyncSelection: the flags survive a reset and are put back into the
    // view. The guard silences the constructor's handler, so the owner isn't told of a new
    // selection.
    restoring_ = true;
    QItemSelection selection;
    for (const int row : model_.SelectedIndexes()) selection.select(items_.index(row), items_.index(row));
    selectionModel()->select(selection, QItemSelectionModel::ClearAndSelect);
    restoring_ = false;
}

void CImageFileListBox::Sort() {
    if (model_.GetCount() < 2) return;
    // The flags travel with the items when they are sorted, so they must be current first; Rebuild
    // then selects the same files at their new rows.
    SyncSelection();
    model_.Sort();
    Rebuild();
}

void CImageFileListBox::Rebuild() {
    // Painting is off between reset and restore, so the list doesn't flicker through an unselected
    // state.
    setUpdatesEnabled(false);
    items_.Reset();
    RestoreSelection();
    setUpdatesEnabled(true);
    viewport()->update();
    // RestoreSelection told nobody, so the owner is asked to show the selection here.
    if (!model_.SelectedIndexes().empty()) owner_->SelectFile(GetType());
}

void CImageFileListBox::ToggleAt(int row) {
    // The model decides from its selection flags which rows change with this one, so they are
    // brought up to date first.
    SyncSelection();
    for (const int r : model_.ToggleCheck(row)) items_.Changed(r);
    emit checkChanged(GetType());
    owner_->CheckChanged(GetType());
}

void CImageFileListBox::mousePressEvent(QMouseEvent* event) {
    const QModelIndex at = indexAt(event->pos());
    // The hit zone covers the box and the 2 pixels before it: for a box of 20 that is 0 to 21 from
    // the item's left edge.
    if (event->button() == Qt::LeftButton && at.isValid() && isEnabled() &&
        event->pos().x() < visualRect(at).left() + delegate_.checkBox + 2) {
        // A click on the check box leaves the selection as it is.
        ToggleAt(at.row());
        return;
    }
    QListView::mousePressEvent(event);
}

bool CImageFileListBox::event(QEvent* e) {
    // Tab moves between the panes, not out of the file pane.
    if (e->type() == QEvent::KeyPress) {
        const auto* key = static_cast<QKeyEvent*>(e);
        // Tab has to be caught here because QWidget::event uses it to move the focus before
        // keyPressEvent would see it. Shift+Tab can arrive as Backtab or as Tab with the modifier,
        // so both are tested.
        if (key->key() == Qt::Key_Tab && !(key->modifiers() & Qt::ShiftModifier)) {
            owner_->MovePane(GetType(), +1);
            return true;
        }
        if (key->key() == Qt::Key_Backtab || (key->key() == Qt::Key_Tab && (key->modifiers() & Qt::ShiftModifier))) {
            owner_->MovePane(GetType(), -1);
            return true;
        }
    }
    return QListView::event(e);
}

void CImageFileListBox::keyPressEvent(QKeyEvent* event) {
    switch (event->key()) {
        case Qt::Key_Right: owner_->MovePane(GetType(), +1); return;
        case Qt::Key_Left: owner_->MovePane(GetType(), -1); return;
        case Qt::Key_Delete:
            SyncSelection();
            owner_->RemoveSelectedFiles(GetType());
            return;
        case Qt::Key_Space:
            // Acts on the item with the keyboard focus, which need not be selected.
            if (currentIndex().isValid() && isEnabled()) ToggleAt(currentIndex().row());
            return;
        default: QListView::keyPressEvent(event);
    }
}

QMenu* CImageFileListBox::BuildMenu(int clickedItem, bool allListsEmpty, QWidget* parent) {
    auto* menu = new QMenu(parent);
    for (const MenuEntry& e : model_.ContextMenu(clickedItem, allListsEmpty)) {
        // An id of 0 stands for a separator. The other ids travel in the action's data, where
        // contextMenuEvent picks them up.
        if (e.id == 0) {
            menu->addSeparator();
            continue;
        }
        QAction* a = menu->addAction(QString::fromStdString(e.text));
        a->setData(e.id);
        a->setEnabled(e.enabled);
        // Only entries that are ticked become checkable; the others show no empty box.
        a->setCheckable(e.checked);
        a->setChecked(e.checked);
    }
    return menu;
}

void CImageFileListBox::RunMenuCommand(int id, const QString& text) {
    SyncSelection();
    // Sort commands are tried first; the model has already reordered its items when it returns
    // true, so the view must be rebuilt.
    if (model_.ApplySortCommand(id)) {
        Rebuild();
        return;
    }
    switch (id) {
        case ImageFileListModel::kClearSelected: owner_->RemoveSelectedFiles(GetType()); break;
        case ImageFileListModel::kClearAll:
        case ImageFileListModel::kClearAllLists: {
            const std::string menuText = text.toStdString();
            const QString question = QString::fromStdString(ImageFileListModel::ClearQuestion(menuText));
            // Without a confirm hook nothing is removed. A type of -1 tells the owner to clear all
            // its lists.
            if (confirm && confirm(question))
                owner_->RemoveAllFiles(id == ImageFileListModel::kClearAll ? GetType() : -1);
            break;
        }
        case ImageFileListModel::kOpenProcessedFolder:
            if (openFolder) openFolder(CEnvironment::GetCompositDir());
            break;
        case ImageFileListModel::kCheckAllOn:
        case ImageFileListModel::kCheckAllOff:
            model_.SetAllChecks(id == ImageFileListModel::kCheckAllOn);
            // One signal covers all rows; an empty list has no index to name.
            if (model_.GetCount() > 0) emit items_.dataChanged(items_.index(0), items_.index(model_.GetCount() - 1));
            owner_->RefreshFiles(true);
            break;
        default: break;
    }
}

void CImageFileListBox::contextMenuEvent(QContextMenuEvent* event) {
    const QModelIndex at = indexAt(event->pos());
    SyncSelection();
    const std::vector<int> chosen = model_.SelectedIndexes();
    // A click on an item other than the one selected selects it alone.
    if (chosen.size() <= 1 && at.isValid() && (chosen.empty() || chosen.front() != at.row())) {
        selectionModel()->select(at, QItemSelectionModel::ClearAndSelect);
        setCurrentIndex(at);
    }
    SyncSelection();
    // exec blocks until the menu closes, so the unique_ptr can delete it here instead of leaving
    // it with its parent for as long as the list lives.
    std::unique_ptr<QMenu> menu(BuildMenu(at.isValid() ? at.row() : -1, owner_->AllListsEmpty(), this));
    QAction* action = menu->exec(event->globalPos());
    if (action) RunMenuCommand(action->data().toInt(), action->text());
}

// --- The lists of one panel ---

CFileListGroup::CFileListGroup(QObject* parent) : QObject(parent), timer_(new QTimer(this)) {
    timer_->setInterval(50);
    connect(timer_, &QTimer::timeout, this, &CFileListGroup::ProcessQueue);
}

CFileListGroup::~CFileListGroup() {
    // The lists aren't owned and may live on, so each goes back to its local owner.
    for (CImageFileListBox* list : lists_)
        if (list) list->SetOwner(nullptr);
}

void CFileListGroup::AddList(CImageFileListBox* list) {
    if (!list) return;
    lists_.push_back(list);
    list->SetOwner(this);
    // When destroyed arrives, the list's own part is already gone. The pointer is therefore only
    // compared, never followed.
    connect(list, &QObject::destroyed, this,
            [this, list] { std::erase(lists_, static_cast<CImageFileListBox*>(static_cast<QObject*>(list))); });
}

CImageFileListBox* CFileListGroup::List(int type) const {
    for (CImageFileListBox* list : lists_)
        if (list->GetType() == type) return list;
    return nullptr;
}

bool CFileListGroup::TimerActive() const { return timer_->isActive(); }

int CFileListGroup::AddFile(int type, const std::string& path, bool checked) {
    CImageFileListBox* list = List(type);
    if (!list) return -1;
    const int at = list->AddImageFile(path, checked);
    if (at < 0) return at;
    // Queues the path as the list stores it, because the loader later finds the row by that path
    // and not by an index that may have moved.
    queue_.Push(type, list->GetFilePath(at));
    StartQueue();
    emit filesChanged();
    return at;
}

void CFileListGroup::StartQueue() {
    if (!queue_.Empty() && !timer_->isActive()) timer_->start();
}

// Loads one file already taken from the queue and then either restarts the timer for the next one
// or, after the last, finishes up. A file removed in the meantime is skipped.
bool CFileListGroup::Load(int type, const std::string& path) {
    CImageFileListBox* list = List(type);
    bool made = false;
    if (list) {
        const int index = list->Model().IndexOfPath(path);
        made = index >= 0 && list->LoadThumbnail(index);
    }
    if (queue_.Empty()) {
        // Sort order 4 or -4 waits until the queue is empty, so the list is sorted once and not
        // after every file.
        if (list && std::abs(list->Model().GetSortOrder()) == 4) list->Sort();
    } else if (!timer_->isActive()) {
        timer_->start();
    }
    return made;
}

void CFileListGroup::ProcessQueue() {
    // A thumbnail load may pump events: the tick never runs inside itself.
    if (inTick_) return;
    if (queue_.Empty()) {
        timer_->stop();
        return;
    }
    // The timer keeps running here, so the next tick tries again.
    if (busy && busy()) return;
    inTick_ = true;
    // The timer is off during the load; Load starts it again if files remain.
    timer_->stop();
    int type = -1;
    std::string path;
    if (queue_.TakeFirst(&type, &path))
        (void)Load(type, path);
    else if (!queue_.Empty())
        timer_->start();
    inTick_ = false;
}

// Brings a file forward that a list needs now. False means it wasn't waiting in the queue. Either
// way the timer runs again afterwards if other files still wait.
bool CFileListGroup::LoadQueuedFile(int type, const std::string& path) {
    timer_->stop();
    if (!queue_.Take(type, path)) {
        if (!queue_.Empty()) timer_->start();
        return false;
    }
    return Load(type, path);
}

void CFileListGroup::SelectFile(int type) {
    for (CImageFileListBox* list : lists_)
        if (list->GetType() != type && list->selectionModel()->hasSelection()) {
            // With signals on, clearing would run the other list's handler, which calls back into
            // this method. The blocked signals also keep the view from repainting and the flags
            // from being updated, so both are done by hand.
            const QSignalBlocker block(list->selectionModel());
            list->clearSelection();
            list->viewport()->update();
            for (int i = 0; i < list->Model().GetCount(); ++i) list->Model().Item(i).selected = false;
        }
    CImageFileListBox* list = List(type);
    const std::vector<int> chosen = list ? list->Model().SelectedIndexes() : std::vector<int>{};
    // An empty selection is announced too, with a null bitmap, so that the receiver can clear its
    // display.
    if (chosen.empty()) {
        emit fileSelected(type, nullptr, {});
        return;
    }
    (void)list->LoadProcessedImage(chosen.front(), false);
    std::string text;
    // The processed picture was loaded just above, so it is found if there is one; if not, the
    // file's own view is shown. With several files selected, the first one counts.
    MruBitmapCache::Bitmap bitmap = list->GetDisplayDIB(chosen.front(), &text, nullptr);
    emit fileSelected(type, bitmap, QString::fromStdString(text));
}

void CFileListGroup::MovePane(int type, int step) {
    std::vector<CImageFileListBox*> shown;
    // Only the first visible_ lists take part in the tour.
    for (CImageFileListBox* list : lists_)
        if (int(shown.size()) < visible_) shown.push_back(list);
    const auto it = std::find_if(shown.begin(), shown.end(), [type](auto* l) { return l->GetType() == type; });
    if (shown.empty() || it == shown.end()) return;
    const int count = int(shown.size());
    // Adding count before the remainder keeps it from going negative: from list 0 of 3, step -1
    // gives (0 - 1 + 3) % 3 = 2.
    CImageFileListBox* target = shown[std::size_t(((it - shown.begin()) + step + count) % count)];
    for (CImageFileListBox* list : lists_) {
        const QSignalBlocker block(list->selectionModel());
        list->clearSelection();
        for (int i = 0; i < list->Model().GetCount(); ++i) list->Model().Item(i).selected = false;
    }
    target->setFocus();
    QModelIndex caret = target->currentIndex();
    // A list that has had no current item starts at its first row; an empty one still gets the
    // focus, with nothing selected.
    if (!caret.isValid() && target->Model().GetCount() > 0) caret = target->ItemModel().index(0);
    if (caret.isValid()) {
        const QSignalBlocker block(target->selectionModel());
        target->selectionModel()->select(caret, QItemSelectionModel::ClearAndSelect);
        // The signal is blocked, so the flag that SelectFile reads below must be set by hand.
        target->Model().Item(caret.row()).selected = true;
        target->viewport()->update();
    }
    SelectFile(target->GetType());
}

void CFileListGroup::RemoveSelectedFiles(int type) {
    CImageFileListBox* list = List(type);
    if (!list) return;
    const std::vector<int> rows = list->Model().SelectedIndexes();
    for (auto it = rows.rbegin(); it != rows.rend(); ++it) {
        // The path must be read before the row goes, as the queue and the signal both need it.
        const std::string path = list->GetFilePath(*it);
        if (list->RemoveItem(*it)) {
            queue_.Drop(type, path);
            emit fileRemoved(type, path, true);
        }
    }
    if (!rows.empty()) {
        // Selection and change are reported once for the whole group of rows, after the last
        // removal.
        SelectFile(type);
        emit filesChanged();
    }
}

void CFileListGroup::RemoveAllFiles(int type) {
    for (CImageFileListBox* list : lists_) {
        // A negative type matches every list. The last argument of fileRemoved tells receivers
        // which case it was: true when one list was named.
        if (type >= 0 && list->GetType() != type) continue;
        const bool any = list->Model().GetCount() > 0;
        while (list->Model().GetCount() > 0) {
            const int last = list->Model().GetCount() - 1;
            const std::string path = list->GetFilePath(last);
            list->RemoveItem(last);
            emit fileRemoved(list->GetType(), path, type >= 0);
        }
        // Files still waiting for a thumbnail are dropped, or the timer would look for rows that
        // no longer exist.
        queue_.Drop(list->GetType());
        if (any) SelectFile(list->GetType());
    }
    emit filesChanged();
}

void CFileListGroup::RefreshFiles(bool guideStates) {
    for (CImageFileListBox* list : lists_) {
        // The count is read anew on each turn because loading an item can change the list.
        for (int i = 0; i < list->Model().GetCount(); ++i) {
            // A selected item is loaded in full and announced for display; the others have their
            // guide value measured at most, which spares caching pictures nobody looks at.
            if (list->Model().Item(i).selected) {
                (void)list->LoadProcessedImage(i, false);
                std::string text;
                MruBitmapCache::Bitmap bitmap = list->GetDisplayDIB(i, &text, nullptr);
                emit fileSelected(list->GetType(), bitmap, QString::fromStdString(text));
            } else if (guideStates) {
                (void)list->LoadProcessedImage(i, true);
            }
        }
        list->viewport()->update();
    }
    emit filesChanged();
}

bool CFileListGroup::AllListsEmpty() const {
    // Also true when no list has been added yet.
    return std::all_of(lists_.begin(), lists_.end(), [](auto* l) { return l->Model().GetCount() == 0; });
}

const ProcessedRecord* CFileListGroup::Processed(const std::string& path) {
    return processed ? processed(path) : nullptr;
}

GuideLimit CFileListGroup::Limit() { return limit ? limit() : GuideLimit{}; }

// A change in one list refreshes all of them, since the argument isn't used.
void CFileListGroup::CheckChanged(int) { RefreshFiles(true); }

}  // namespace lumivex::pnl
