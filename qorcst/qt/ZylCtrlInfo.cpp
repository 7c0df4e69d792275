/*
 * Records the geometry of a parent's direct child widgets, lets callers edit a target rectangle
 * for each, and applies the targets. The order is GetOriginalPos to fill the records, StorePos to
 * set the targets to the original places, edits through the lookup methods, then MoveCtrl.
 * Controls left unedited after StorePos thus keep their recorded place.
 */
#include "qorcst/qt/ZylCtrlInfo.h"

#include <QVariant>

namespace lumivex {

namespace {
Rect ToRect(const QRect& r) { return {r.x(), r.y(), r.x() + r.width(), r.y() + r.height()}; }
}  // namespace

int ControlIdOf(const QWidget* w) {
    if (!w) return -1;
    bool ok = false;
    const int id = w->property(kControlIdProperty).toInt(&ok);
    return ok ? id : -1;
}

void CZylCtrlInfo::Init() {
    m_records.clear();
    m_rcParentClient = {};
    m_rcParentWindow = {};
}

qsizetype CZylCtrlInfo::GetOriginalPos() {
    if (!m_parent) return 0;
    Init();
    const QObjectList& kids = m_parent->children();
    // children() runs from the bottom of the stacking order to its top.
    for (auto it = kids.rbegin(); it != kids.rend(); ++it) {
        auto* w = qobject_cast<QWidget*>(*it);
        // Child dialogs and other top-level windows are left out; their geometry is not relative
        // to the parent.
        if (!w || w->isWindow()) continue;
        CZylCtrlPosInfo info;
        info.m_hWnd = w;
        info.m_nID = ControlIdOf(w);
        info.m_rcOriginal = ToRect(w->geometry());
        m_records.push_back(info);
    }
    m_rcParentClient = ToRect(m_parent->rect());
    m_rcParentWindow = ToRect(m_parent->frameGeometry());
    return static_cast<qsizetype>(m_records.size());
}

void CZylCtrlInfo::StorePos() {
    for (CZylCtrlPosInfo& r : m_records) r.m_rcTarget = r.m_rcOriginal;
}

void CZylCtrlInfo::MoveCtrl() {
    if (!m_parent) return;
    for (const CZylCtrlPosInfo& r : m_records)
        if (r.m_hWnd)
            r.m_hWnd->setGeometry(r.m_rcTarget.left, r.m_rcTarget.top, r.m_rcTarget.Width(), r.m_rcTarget.Height());
    m_parent->update();
}

// The first match wins, so -1 finds the topmost control without an id. The pointer goes stale once
// GetOriginalPos or Init clears the records.
CZylCtrlPosInfo* CZylCtrlInfo::GetZylCtrlPosInfoPtr(int id) {
    for (CZylCtrlPosInfo& r : m_records)
        if (r.m_nID == id) return &r;
    return nullptr;
}

CZylCtrlPosInfo* CZylCtrlInfo::GetZylCtrlPosInfoPtr(const QWidget* child) {
    if (!child) return nullptr;
    for (CZylCtrlPosInfo& r : m_records)
        if (r.m_hWnd == child) return &r;
    return nullptr;
}

}  // namespace lumivex
