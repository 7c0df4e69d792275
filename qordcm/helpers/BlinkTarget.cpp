/*
 * Keeps a list of images or image windows, each with its own shift, and steps through it in a
 * circle. The stored index is not corrected when items are removed; GetBlinkItem and Next bring it
 * back into range when they are called.
 */
#include "qordcm/BlinkTarget.h"

CBlinkItem::~CBlinkItem() = default;

void CBlinkItem::GetShiftXY(int* x, int* y) const noexcept {
    if (x) *x = m_nShiftX;
    if (y) *y = m_nShiftY;
}

void CBlinkItem::GetShiftXY(double* x, double* y) const noexcept {
    if (x) *x = m_dShiftX;
    if (y) *y = m_dShiftY;
}

CBlinkTarget::~CBlinkTarget() = default;

void CBlinkTarget::Add(CZylImage* image) {
    CBlinkItem item;
    item.SetImage(image);
    m_Items.push_back(item);
}

void CBlinkTarget::Add(CZylImgWnd* window) {
    CBlinkItem item;
    item.SetImage(window);
    m_Items.push_back(item);
}

void CBlinkTarget::Clear() {
    m_Items.clear();
    m_nCurrent = 0;
}

// With three items and index 2 current, removing any one leaves the index past the end, and the
// next GetBlinkItem starts again at item 0.
int CBlinkTarget::RemoveAt(int i) {
    if (!InRange(i)) return 0;
    m_Items.erase(m_Items.begin() + i);
    return 1;
}

// The pointer refers into the vector, so it holds only until the list is next changed by Add,
// RemoveAt or Clear.
CBlinkItem* CBlinkTarget::GetBlinkItem() {
    if (m_Items.empty()) return nullptr;
    if (!InRange(m_nCurrent)) m_nCurrent = 0;
    return &m_Items[static_cast<std::size_t>(m_nCurrent)];
}

void CBlinkTarget::Next() {
    // From a stored index far out of range the step wraps all the same.
    const long long next = static_cast<long long>(m_nCurrent) + 1;
    m_nCurrent = next >= 0 && next < GetCount() ? static_cast<int>(next) : 0;
}

// Returns 0 for an index out of range and leaves the outputs untouched.
int CBlinkTarget::GetShift(int i, int* x, int* y) const {
    if (!InRange(i)) return 0;
    m_Items[static_cast<std::size_t>(i)].GetShiftXY(x, y);
    return 1;
}

int CBlinkTarget::GetShift(int i, double* x, double* y) const {
    if (!InRange(i)) return 0;
    m_Items[static_cast<std::size_t>(i)].GetShiftXY(x, y);
    return 1;
}

int CBlinkTarget::SetShift(int i, int x, int y) {
    if (!InRange(i)) return 0;
    m_Items[static_cast<std::size_t>(i)].SetShiftXY(x, y);
    return 1;
}

int CBlinkTarget::SetShift(int i, double x, double y) {
    if (!InRange(i)) return 0;
    m_Items[static_cast<std::size_t>(i)].SetShiftXY(x, y);
    return 1;
}
