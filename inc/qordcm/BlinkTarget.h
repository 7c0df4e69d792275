// The list the blink comparator steps through: images (or image windows)
// in showing order, each with its display shift, and a current position
// that wraps around.
//
// Entries name images and windows they do not own: the caller keeps them
// alive while they are listed. Indices outside [0, count) give FALSE, or
// are taken back to 0 where the list is stepped. A whole-pixel and a
// fractional shift are kept apart: setting one leaves the other.
// User-interface thread only.
#pragma once

#include "qordcm_core/Export.h"

#include <vector>

class CZylImage;
class CZylImgWnd;

class QORDCM_CORE_EXPORT CBlinkItem {
public:
    CBlinkItem() = default;
    CBlinkItem(const CBlinkItem&) = default;
    CBlinkItem& operator=(const CBlinkItem&) = default;
    virtual ~CBlinkItem();

    void SetImage(CZylImgWnd* window) noexcept { m_pWnd = window; }
    void SetImage(CZylImage* image) noexcept { m_pImage = image; }
    CZylImage* GetImage() const noexcept { return m_pImage; }
    CZylImgWnd* GetWindow() const noexcept { return m_pWnd; }

    void SetShiftXY(int x, int y) noexcept { m_nShiftX = x, m_nShiftY = y; }
    void SetShiftXY(double x, double y) noexcept { m_dShiftX = x, m_dShiftY = y; }
    void GetShiftXY(int* x, int* y) const noexcept;
    void GetShiftXY(double* x, double* y) const noexcept;
    void SetShiftX(int x) noexcept { m_nShiftX = x; }
    void SetShiftX(double x) noexcept { m_dShiftX = x; }
    void SetShiftY(int y) noexcept { m_nShiftY = y; }
    void SetShiftY(double y) noexcept { m_dShiftY = y; }

private:
    CZylImgWnd* m_pWnd = nullptr;
    CZylImage* m_pImage = nullptr;
    int m_nShiftX = 0, m_nShiftY = 0;
    double m_dShiftX = 0.0, m_dShiftY = 0.0;
};

class QORDCM_CORE_EXPORT CBlinkTarget {
public:
    CBlinkTarget() = default;
    CBlinkTarget(const CBlinkTarget&) = default;
    CBlinkTarget& operator=(const CBlinkTarget&) = default;
    virtual ~CBlinkTarget();

    // An entry with no window (no image) and both shifts (0, 0).
    void Add(CZylImage* image);
    void Add(CZylImgWnd* window);
    // No entries, current 0.
    void Clear();
    // Later entries move down; the current index stays as it is.
    int RemoveAt(int i);
    int GetCount() const noexcept { return static_cast<int>(m_Items.size()); }
    int GetCurrentNo() const noexcept { return m_nCurrent; }
    // Stored unchecked.
    void SetCurrentNo(int i) noexcept { m_nCurrent = i; }
    // Null for an empty list; a current index outside the list becomes 0
    // first. Valid until the list changes.
    CBlinkItem* GetBlinkItem();
    void Next();
    int GetShift(int i, int* x, int* y) const;
    int GetShift(int i, double* x, double* y) const;
    int SetShift(int i, int x, int y);
    int SetShift(int i, double x, double y);

private:
    bool InRange(int i) const noexcept { return i >= 0 && i < GetCount(); }

    std::vector<CBlinkItem> m_Items;
    int m_nCurrent = 0;
};
