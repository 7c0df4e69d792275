// The control bar base and the image-file list's view.
#include <sys/stat.h>

#include <QContextMenuEvent>
#include <QDir>
#include <QFileInfo>
#include <QMenu>
#include <QPainter>
#include <QPushButton>
#include <QTextBrowser>
#include <algorithm>

#include "qorimg/ImgGeometry.h"
#include "qorimg/ZylImage.h"
#include "qorios/ReadParam.h"
#include "qorios/ZylImageIO.h"
#include "qorpnl/qt/Panels.h"

namespace lumivex::pnl {

namespace {

QColor FromColorRef(std::uint32_t c) { return QColor(int(c & 0xFF), int((c >> 8) & 0xFF), int((c >> 16) & 0xFF)); }

QImage ToQImage(CBaseDIB* dib) {
    if (!dib || dib->IsEmpty()) return {};
    CMemoryDIB mem;
    if (auto* vm = dynamic_cast<CVmDIB*>(dib))
        mem.CopyImage(vm, nullptr);
    else if (auto* m = dynamic_cast<CMemoryDIB*>(dib))
        mem.CopyImage(m, nullptr);
    if (mem.IsEmpty() || mem.GetBitCount() != 32) return {};
    QImage out(mem.GetWidth(), mem.GetHeight(), QImage::Format_RGB32);
    for (int y = 0; y < mem.GetHeight(); ++y)
        std::memcpy(out.scanLine(y), mem.GetRow(y), std::size_t(mem.GetWidth()) * 4);
    return out;
}

}  // namespace

// --- Control bar ---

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
    browser_->setOpenLinks(false);
    browser_->hide();
    resize(300, 400);
    connect(guideButton_, &QPushButton::toggled, this, [this](bool on) { SetGuide(on ? 1 : 0); });
    connect(close_, &QPushButton::clicked, this, &CDlgPanelCtrlBase::closeRequested);
    connect(help_, &QPushButton::clicked, this, &CDlgPanelCtrlBase::helpRequested);
    connect(browser_, &QTextBrowser::anchorClicked, this, &CDlgPanelCtrlBase::guideLinkActivated);
}

void CDlgPanelCtrlBase::SetGuideFolder(const QString& folder) {
    folder_ = folder;
    if (guide_) SetGuide(1);
}

void CDlgPanelCtrlBase::SetGuide(int flag) {
    guide_ = flag ? 1 : 0;
    {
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

QRect CDlgPanelCtrlBase::PictureRect() const {
    if (picture_.isNull()) return {};
    const int w = std::min(width() - 8, picture_.width());
    const QSize s = picture_.size().scaled(w, height() / 4, Qt::KeepAspectRatio);
    return QRect(width() - s.width() - 4, height() - s.height() - 4, s.width(), s.height());
}

bool CDlgPanelCtrlBase::Proc20(void* first, void* second) {
    if (first) *static_cast<bool*>(first) = false;
    if (second) *static_cast<double*>(second) = 0.0;
    return true;
}

void CDlgPanelCtrlBase::Place() {
    const int m = 6, h = 28, w = width() - 2 * m;
    guideButton_->setGeometry(m, m, w, h);
    close_->setGeometry(m, m + h + 4, w / 2 - 2, h);
    help_->setGeometry(m + w / 2 + 2, m + h + 4, w - w / 2 - 2, h);
    const int top = m + 2 * (h + 4);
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
    return parent.isValid() ? 0 : model_.GetCount();
}

QVariant ImageFileListItemModel::data(const QModelIndex& index, int role) const {
    if (!index.isValid() || index.row() >= model_.GetCount()) return {};
    const auto& item = model_.Item(index.row());
    if (role == Qt::DisplayRole) return QString::fromStdString(item.text);
    if (role == Qt::CheckStateRole) return item.checked ? Qt::Checked : Qt::Unchecked;
    if (role == Qt::ToolTipRole) return QString::fromStdString(item.path);
    return {};
}

bool ImageFileListItemModel::setData(const QModelIndex& index, const QVariant& value, int role) {
    if (!index.isValid() || role != Qt::CheckStateRole) return false;
    model_.Item(index.row()).checked = value.toInt() == Qt::Checked;
    emit dataChanged(index, index, {role});
    return true;
}

Qt::ItemFlags ImageFileListItemModel::flags(const QModelIndex& index) const {
    return QAbstractListModel::flags(index) | Qt::ItemIsUserCheckable;
}

void ImageFileListItemModel::Reset() {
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
    const int left = item.left() + lineHeight * 15 / 100;
    return QRect(left, item.top(), item.height(), item.height());
}

QRect ImageFileListDelegate::MarkRect(const QRect& item, int lineHeight) {
    const QRect t = ThumbRect(item, lineHeight);
    return QRect(t.right() + 1 - lineHeight, t.bottom() + 1 - lineHeight, lineHeight, lineHeight);
}

QRect ImageFileListDelegate::BadgeRect(const QRect& item, int lineHeight) {
    const QRect t = ThumbRect(item, lineHeight);
    const int side = std::max(1, item.height() - 2);
    const int left = t.left() + side + 1 + lineHeight / 4;
    return QRect(left, item.top(), 2 * lineHeight, item.height() / 3);
}

QSize ImageFileListDelegate::sizeHint(const QStyleOptionViewItem& option, const QModelIndex&) const {
    const int line = option.fontMetrics.height() + option.fontMetrics.leading();
    return QSize(option.rect.width(), ItemHeight(line));
}

void ImageFileListDelegate::paint(QPainter* p, const QStyleOptionViewItem& option, const QModelIndex& index) const {
    const auto* items = qobject_cast<const ImageFileListItemModel*>(index.model());
    if (!items) return;
    const ImageFileListModel& model = items->Model();
    const int row = index.row();
    const FileListItem& item = model.Item(row);
    const int line = option.fontMetrics.height() + option.fontMetrics.leading();
    const QRect r = option.rect;
    const bool enabled = option.state & QStyle::State_Enabled;
    const bool selected = (option.state & QStyle::State_Selected) && enabled;
    const QColor back = selected ? option.palette.highlight().color() : FromColorRef(ImageFileListModel::kBack);
    const QColor text = !enabled   ? FromColorRef(ImageFileListModel::kDisabledText)
                        : selected ? option.palette.highlightedText().color()
                                   : FromColorRef(ImageFileListModel::kText);
    p->save();
    p->fillRect(r, back);
    // Thumbnail.
    const QRect thumb = ThumbRect(r, line);
    const int side = std::max(1, r.height() - 2);
    if (item.HasBitmap()) {
        const QImage picture = ToQImage(item.record.get());
        if (!picture.isNull()) {
            const QSize s = picture.size().scaled(side, side, Qt::KeepAspectRatio);
            const QRect to(thumb.left() + 1 + (side - s.width()) / 2, thumb.top() + 1 + (side - s.height()) / 2,
                           s.width(), s.height());
            p->setRenderHint(QPainter::SmoothPixmapTransform);
            p->drawImage(to, picture);
        }
    }
    // State mark.
    const ProcessedRecord* done = processed ? processed(item.path) : nullptr;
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
        p->setPen(FromColorRef(enabled ? ImageFileListModel::kThumbFrame : ImageFileListModel::kThumbFrameDisabled));
        p->drawRect(thumb.adjusted(0, 0, -1, -1));
    }
    p->restore();
}

// --- The list ---

CImageFileListBox::CImageFileListBox(int type, std::shared_ptr<CVmManager> manager, QWidget* parent)
    : QListView(parent), manager_(manager), model_(type, manager), items_(model_), delegate_() {
    setObjectName("ImageFileList");
    setModel(&items_);
    setItemDelegate(&delegate_);
    setSelectionMode(QAbstractItemView::ExtendedSelection);
    setUniformItemSizes(true);
    QPalette pal = palette();
    pal.setColor(QPalette::Base, QColor(40, 40, 40));
    setPalette(pal);
    reader = [this](const std::string& path, CZylImage& out) {
        CReadParam param;
        param.SetFileTypeDefaulted(path);
        int autoLevel = 0;
        return CZylImageIO::ReadViewImage(manager_, &out, path, &param, DataTypeReal32, &autoLevel, 0, 1, 0) == 1 &&
               !out.IsEmpty();
    };
}

int CImageFileListBox::LineHeight() const { return fontMetrics().height() + fontMetrics().leading(); }

std::int64_t CImageFileListBox::FileTime(const std::string& path) {
    struct stat st {};
    if (::stat(path.c_str(), &st) != 0) return 0;
    return std::int64_t(st.st_mtim.tv_sec) * 1000000000 + st.st_mtim.tv_nsec;
}

int CImageFileListBox::AddImageFile(const std::string& path, bool checked) {
    const int before = model_.GetCount();
    const int at = model_.AddImageFile(path, checked);
    if (at >= 0 && model_.GetCount() != before) items_.Reset();
    return at;
}

bool CImageFileListBox::LoadThumbnail(int index) {
    if (index < 0 || index >= model_.GetCount()) return false;
    FileListItem& item = model_.Item(index);
    if (item.readFailed) return false;
    try {
        CImgResolution image;
        if (!reader || !reader(item.path, image)) {
            item.readFailed = true;
            items_.Changed(index);
            return false;
        }
        auto& record = *item.record;
        while (record.GetCount() > 0) record.DeleteAt(record.GetCount() - 1);
        // Information and brightness from the image read, before it is
        // reduced in place to the thumbnail.
        record.SetImageInfo(&image);
        record.strOrgFileName = item.path;
        std::vector<double> means;
        for (int p = 0; p < std::min(3, image.GetPlanes()); ++p) means.push_back(image.GetAvrGrayRaw(p));
        if (image.GetPlanes() == 2) means.resize(1);
        record.dBrightness = ImageFileListModel::Brightness(means);
        if (CZylImageIO::GetFileType(item.path) == 3) {
            item.fullImage = true;
            item.guideTime = item.cacheTime = FileTime(item.path);
        }
        const int bound = 2 * ImageFileListDelegate::ItemHeight(LineHeight());
        int w = 0, h = 0;
        ImageFileListModel::ThumbnailSize(image.GetWidth(), image.GetHeight(), bound, &w, &h);
        if (w != image.GetWidth() || h != image.GetHeight()) {
            CZylImage copy(image);
            if (image.Do(&copy, w, h, 0) != 1) return false;
        }
        if (!record.CreateBits(manager_, image.GetWidth(), image.GetHeight(), 32)) return false;
        image.ToDIB(&record, nullptr);
    } catch (const std::bad_alloc&) {
        return false;
    }
    items_.Changed(index);
    return true;
}

QMenu* CImageFileListBox::BuildMenu(int clickedItem, bool allListsEmpty, QWidget* parent) {
    auto* menu = new QMenu(parent);
    for (const MenuEntry& e : model_.ContextMenu(clickedItem, allListsEmpty)) {
        if (e.id == 0) {
            menu->addSeparator();
            continue;
        }
        QAction* a = menu->addAction(QString::fromStdString(e.text));
        a->setData(e.id);
        a->setEnabled(e.enabled);
        a->setCheckable(e.checked);
        a->setChecked(e.checked);
    }
    return menu;
}

void CImageFileListBox::contextMenuEvent(QContextMenuEvent* event) {
    const QModelIndex at = indexAt(event->pos());
    std::unique_ptr<QMenu> menu(BuildMenu(at.isValid() ? at.row() : -1, model_.GetCount() == 0, this));
    QAction* chosen = menu->exec(event->globalPos());
    if (!chosen) return;
    const int id = chosen->data().toInt();
    if (model_.ApplySortCommand(id)) {
        items_.Reset();
    } else if (id == ImageFileListModel::kCheckAllOn || id == ImageFileListModel::kCheckAllOff) {
        for (int i = 0; i < model_.GetCount(); ++i) model_.Item(i).checked = id == ImageFileListModel::kCheckAllOn;
        items_.Reset();
    }
}

}  // namespace lumivex::pnl
