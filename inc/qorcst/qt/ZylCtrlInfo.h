// CZylCtrlInfo: the rectangles of a window's child widgets, captured once,
// changed by the owner and applied all at once.
//
// Layouts place the controls of most dialogs; this store serves the dialogs
// laid out by absolute positions. A child's control id is its "qorId"
// property (-1 without one). Rectangles are in the parent's client
// coordinates.
#pragma once

#include "qorcst/Export.h"
#include "platform/WinTypes.h"

#include <QPointer>
#include <QWidget>

#include <vector>

namespace lumivex {

// The property that carries a child widget's control id.
inline constexpr const char* kControlIdProperty = "qorId";
QORCST_EXPORT int ControlIdOf(const QWidget* w);
// The widget tagged with its control id, so that a dialog names each
// control where it makes it.
template <class W>
W* WithControlId(W* widget, int id) {
    widget->setProperty(kControlIdProperty, id);
    return widget;
}

class QORCST_EXPORT CZylCtrlPosInfo {
public:
    CZylCtrlPosInfo() = default;
    CZylCtrlPosInfo(const CZylCtrlPosInfo&) = default;
    CZylCtrlPosInfo& operator=(const CZylCtrlPosInfo&) = default;
    virtual ~CZylCtrlPosInfo() = default;
    void Init() { *this = CZylCtrlPosInfo(); }

    int m_nID = -1;
    QPointer<QWidget> m_hWnd;
    Rect m_rcOriginal;
    Rect m_rcTarget;
};

class QORCST_EXPORT CZylCtrlInfo {
public:
    CZylCtrlInfo() = default;
    virtual ~CZylCtrlInfo() = default;

    void SetParentWnd(QWidget* parent) { m_parent = parent; }
    void Init();
    // Captures the parent's child widgets, top of the stacking order first;
    // the number of records, 0 without a parent.
    qsizetype GetOriginalPos();
    // Every record's target back to its captured rectangle.
    void StorePos();
    // Moves every live recorded child to its target, then repaints the parent once.
    void MoveCtrl();
    CZylCtrlPosInfo* GetZylCtrlPosInfoPtr(int id);
    CZylCtrlPosInfo* GetZylCtrlPosInfoPtr(const QWidget* child);

    const std::vector<CZylCtrlPosInfo>& Records() const noexcept { return m_records; }
    Rect ParentClientRect() const noexcept { return m_rcParentClient; }
    Rect ParentWindowRect() const noexcept { return m_rcParentWindow; }

private:
    QPointer<QWidget> m_parent;
    std::vector<CZylCtrlPosInfo> m_records;
    Rect m_rcParentClient;
    Rect m_rcParentWindow;
};

}  // namespace lumivex
