// The history that turns, flips and rolls leave, with Simplify on and off,
// run directly and inside an outer record on the destination.
#include "GeomopTestSupport.h"
#include "qorcim/HistoryScriptLines.h"
#include "qorcim/ImageHistoryCommitter.h"
#include "qorcim/ImageHistoryNode.h"
#include "qorreg/Registry.h"

#include <iostream>

using namespace geomtest;

TEST(GeomopHistory, Probe) {
    RegisterGeometryEnums();
    auto src = zyltest::MakeImage(Manager(kStores[1]), 8, 6, 1, 1);
    CImgRotate a;
    static_cast<CZylImage&>(a) = *src;
    a.Do90(1, src.get(), 0);
    CImgRotate b;
    static_cast<CZylImage&>(b) = a;
    b.Do90(1, &a, 0);
    for (const auto& l : lumivex::history_script_lines(src->HistoryNode())) std::cout << "S " << l << "\n";
    for (const auto& l : lumivex::history_script_lines(a.HistoryNode())) std::cout << "A " << l << "\n";
    for (const auto& l : lumivex::history_script_lines(b.HistoryNode())) std::cout << "B " << l << "\n";
}
