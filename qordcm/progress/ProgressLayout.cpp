#include "qordcm/ProgressLayout.h"

#include "qordcm/RemainingTime.h"

namespace lumivex {

namespace {

void Move(Rect& r, int dx, int dy) {
    r.left += dx;
    r.right += dx;
    r.top += dy;
    r.bottom += dy;
}

}  // namespace

ProgressLayout::Result ProgressLayout::Template(int baseUnitX, int baseUnitY) {
    // Dialog units of the template, converted as the system maps them.
    const auto px = [&](int l, int t, int w, int h) {
        return Rect{MulDiv(l, baseUnitX, 4), MulDiv(t, baseUnitY, 8), MulDiv(l + w, baseUnitX, 4),
                    MulDiv(t + h, baseUnitY, 8)};
    };
    Result r;
    r.controls[kDrawArea] = px(7, 7, 60, 92);
    r.controls[kMessage] = px(74, 7, 190, 10);
    r.controls[kRestTime] = px(74, 20, 190, 10);
    r.controls[kTotalLabel] = px(74, 34, 190, 9);
    r.controls[kTotalBar] = px(74, 44, 190, 10);
    r.controls[kFileLabel] = px(74, 58, 190, 9);
    r.controls[kFileBar] = px(74, 68, 190, 10);
    r.controls[kFileName] = px(74, 82, 190, 10);
    r.controls[kCancel] = px(214, 96, 50, 14);
    r.client = Size{MulDiv(271, baseUnitX, 4), MulDiv(117, baseUnitY, 8)};
    return r;
}

ProgressLayout::Result ProgressLayout::Arrange(const Result& layout, unsigned style) {
    Result r = layout;
    auto& c = r.controls;
    if (style & kKeepLayout) {
        if (!(style & kShowFileName)) r.hidden.insert(kFileName);
        if (!(style & kShowTotal)) r.hidden.insert({kTotalLabel, kTotalBar});
        return r;
    }
    r.hidden.insert(kDrawArea);
    const int dx = c[kDrawArea].left - c[kMessage].left;
    for (int id : {kMessage, kRestTime, kTotalLabel, kTotalBar, kFileLabel, kFileBar, kFileName, kCancel})
        Move(c[id], dx, 0);
    r.client.cx += dx;
    if (!(style & kShowTotal)) {
        r.hidden.insert({kTotalLabel, kTotalBar});
        const int dy = c[kTotalLabel].top - c[kFileLabel].top;
        for (int id : {kFileLabel, kFileBar, kFileName, kCancel}) Move(c[id], 0, dy);
        r.client.cy += dy;
    }
    if (!(style & kShowFileName)) {
        r.hidden.insert(kFileName);
        const int dy = c[kFileLabel].top - c[kFileName].top;
        Move(c[kCancel], 0, dy);
        r.client.cy += dy;
    }
    return r;
}

}  // namespace lumivex
