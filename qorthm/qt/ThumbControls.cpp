/*
 * Draws a tab bar by hand and sets up two combo boxes, one with its own folder edit and one
 * listing mounted drives. The tab bar reads the colour scheme once, in its constructor, and paints
 * background, page frame and tabs in that order, so that later parts cover earlier ones. In the
 * drive box, combo entry i must stay record i of records_, because the selected root is looked up
 * by index.
 */
#include "qorthm_dialogs/qt/ThumbControls.h"

#include "qorreg/Registry.h"

#include <QApplication>
#include <QFileIconProvider>
#include <QPainter>
#include <QStorageInfo>

using lumivex::CRegistry;

CQorThmTabCtrl::CQorThmTabCtrl(QWidget* parent) : QTabBar(parent) {
    int scheme = 0;
    (void)CRegistry::Read("General", "ColorScheme", 0, &scheme, CRegistry::TYPE_INT);
    scheme_ = scheme;
    setDrawBase(false);
    setExpanding(false);
}

QColor CQorThmTabCtrl::Background() const {
    return scheme_ == 0 ? QColor(40, 40, 40) : QApplication::palette().color(QPalette::Button);
}

CQorThmTabCtrl::Face CQorThmTabCtrl::FaceOf(int index) const {
    if (index == currentIndex()) return {QColor(196, 196, 196), true};
    return {QColor(107, 107, 107), false};
}

void CQorThmTabCtrl::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.fillRect(rect(), Background());
    if (!m_rcPageFrame.isEmpty()) {
        p.setPen(QColor(118, 118, 118));
        p.setBrush(Qt::NoBrush);
        p.drawRect(m_rcPageFrame.adjusted(0, 0, -1, -1));
    }
    p.setFont(parentWidget() ? parentWidget()->font() : font());
    // Last to first, so that a raised face lies over its neighbours.
    for (int i = count() - 1; i >= 0; --i) {
        // Tabs reach 2 pixels below their tabRect and the first one starts 2 pixels further right;
        // the intersection then clips them to the bar.
        QRect r = tabRect(i).adjusted(i == 0 ? 2 : 0, 0, 0, 2);
        r = r.intersected(rect());
        const Face face = FaceOf(i);
        p.fillRect(r, QColor(40, 40, 40));
        // drawRect with a one-pixel pen covers one pixel more than the rectangle's width and
        // height, so e is one smaller than r.
        const QRect e = r.adjusted(0, 0, -1, -1);
        if (face.raised) {
            p.setPen(RaisedLight());
            p.drawLine(e.topLeft(), e.topRight());
            p.drawLine(e.topLeft(), e.bottomLeft());
            p.setPen(RaisedShadow());
            p.drawLine(e.bottomLeft(), e.bottomRight());
            p.drawLine(e.topRight(), e.bottomRight());
        } else {
            p.setPen(FlatEdge());
            p.drawRect(e);
        }
        p.setPen(face.text);
        p.drawText(r, Qt::AlignCenter | Qt::TextSingleLine, tabText(i));
    }
}

CFolderComboBox::CFolderComboBox(QWidget* parent) : CQorComboBox(parent), edit_(new CFolderEdit(this)) {
    setEditable(true);
    setLineEdit(edit_);
    setInsertPolicy(QComboBox::NoInsert);
}

CDriveComboBox::CDriveComboBox(QWidget* parent) : QComboBox(parent) { (void)Init(); }

void CDriveComboBox::GetDriveInfo() {
    records_.clear();
    QFileIconProvider icons;
    for (const QStorageInfo& v : QStorageInfo::mountedVolumes()) {
        if (!v.isValid() || !v.isReady()) continue;
        DriveRecord r;
        r.root = v.rootPath();
        const QString label = v.displayName();
        // A volume labelled Data at D:/ shows as "Data (D:/)"; one whose label is just its root
        // shows the root alone.
        r.name = label == r.root ? r.root : QStringLiteral("%1 (%2)").arg(label, r.root);
        r.type = v.isReadOnly() ? 1 : 2;
        r.icon = icons.icon(QFileIconProvider::Drive);
        records_.push_back(std::move(r));
    }
    // A record with an empty root ends the list. Init skips it, and being last it does not shift
    // the indexes of the others.
    records_.push_back(DriveRecord{});
}

bool CDriveComboBox::Init() {
    clear();
    GetDriveInfo();
    for (const DriveRecord& r : records_)
        if (!r.root.isEmpty()) addItem(r.icon, r.name);
    setCurrentIndex(count() > 0 ? 0 : -1);
    return true;
}

QString CDriveComboBox::GetSelectedDrive() const {
    const int i = currentIndex();
    if (i < 0 || i >= static_cast<int>(records_.size())) return {};
    return records_[static_cast<std::size_t>(i)].root;
}
