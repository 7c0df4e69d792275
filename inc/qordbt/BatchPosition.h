// The batch reference-point tracing: every open document in the target list
// gets the active image's reference points traced to it, forward through
// the rows after the active one and backward through the rows before it,
// each search starting at the point found in the previous row (the backward
// pass starts again from the active image's own points). Rows can be taken
// out into a pool and added back; the active image's row never leaves.
#pragma once

#include "qordbt_core/Export.h"

#include "qorimg/ZylColor.h"

#include <functional>
#include <string>
#include <vector>

class CLumivexDocInterface;
class CZylImage;

namespace lumivex::bt {

inline constexpr const char* kBatchPositionSection = "Dialog\\BatchPosition";
inline constexpr const char* kPositionFlowEditingText =
    "画像リストに履歴編集中の画像が存在します。\nリストから削除するか、画像に戻り履歴編集を完了させてください。";

class QORDBT_CORE_EXPORT BatchPositionModel {
public:
    struct Row {
        CLumivexDocInterface* doc = nullptr;
        std::string text;  // the title, with " 【履歴編集中】" under history editing
        double jd = 0;     // observation start, 0 when unknown (listed last)
    };
    struct Enabling {
        bool remove = false;
        bool add = false;
        bool ok = false;
    };

    // Every document (with an image) into the target list, sorted by date.
    void Collect(const std::vector<CLumivexDocInterface*>& docs, CLumivexDocInterface* active);
    const std::vector<Row>& Targets() const { return targets_; }
    const std::vector<Row>& Pool() const { return pool_; }
    CLumivexDocInterface* Active() const { return active_; }

    // The row moved to the pool (not the active one); the row to select
    // next (-1 none), or `row` itself when refused.
    int Remove(int row);
    // The pool's row back into the target list; false when out of range.
    bool Add(int poolRow);
    Enabling GetEnabling(int selected) const;
    bool HasFlowEditingDocument() const;

    // "RefPosRange" of the section, 10 by default.
    static int LoadRange();
    static int SaveRange(int range);
    // The spin's step: ±1, ±10 with SHIFT; up raises; in [0, 3000].
    static int StepRange(int range, int delta, bool shift);

    // Traces both ways. `abort` runs after every row (pumping events); true
    // stops the run with the points set so far. `traced` hears each row
    // traced. 1 both passes done; 0 aborted or the active image not listed.
    int Run(int searchRange, const std::function<bool()>& abort, const std::function<void(int row)>& traced = {});
    // Each point moved to the centroid within the search range around it,
    // and set as the image's reference point of the same number.
    static void TraceStdPt(CZylImage& image, int count, CfPoint* points, int searchRange);

private:
    void Sort(std::vector<Row>& rows) const;
    std::vector<Row> targets_, pool_;
    CLumivexDocInterface* active_ = nullptr;
};

}  // namespace lumivex::bt
