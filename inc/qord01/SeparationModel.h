// The RGB and CMY separation dialog without a toolkit: the three titles
// proposed from the document's title, the refusal of titles already open or
// repeated, and the three new one-plane documents each filled with one
// channel of the target image.
#pragma once

#include "qord01_core/Export.h"

#include <array>
#include <memory>
#include <string>

class CVmManager;
class CZylImage;

namespace lumivex::dlg {

class QORD01_CORE_EXPORT SeparationModel {
public:
    static constexpr std::size_t kMaxTitle = 128;

    int rgb = 1;  // 0: cyan, magenta and yellow
    std::array<std::string, 3> titles;

    const char* Section() const { return rgb ? "Dialog\\RgbSeparation" : "Dialog\\CmySeparation"; }
    // "_r", "_g", "_b" or "_c", "_m", "_y" after the title's base name, with
    // ".fts", numbered when a document is open under that title.
    void Propose(const std::string& documentTitle);
    // The titles already open (first, second, third), then the first of each
    // equal pair (first and second, second and third, first and third),
    // each followed by a line feed; empty when the three can be made.
    std::string Refused() const;
    // The text of the refusal's message.
    static std::string RefusalText(const std::string& list);
    // Three new documents of one 32-bit float plane of the target's size,
    // first to third, each filled with its channel and starting its history
    // there; the first in the target's memory manager, the others in the
    // given one. Stops at the first document that cannot be made (those
    // made stay open): false.
    bool Separate(CZylImage& target, const std::shared_ptr<CVmManager>& manager, int progress) const;
};

}  // namespace lumivex::dlg
