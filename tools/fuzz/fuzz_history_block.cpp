// The history block of a FITS header on any bytes: as 80-byte header cards
// (only HISTORY cards count) and as card values split at line feeds; every
// stored block is rebuilt into its node.
#include "FuzzSupport.h"

#include "qorcim/FITSHistoryParser.h"
#include "qorcim/ImageHistoryNode.h"

#include <string>
#include <vector>

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    lumivex::fuzz::Initialize();
    return 0;
}

namespace {

void Exercise(lumivex::FITSHistoryParser& parser, const std::vector<std::string>& lines) {
    if (!parser.parse(lines)) return;
    for (const std::string& id : parser.history_ids()) {
        (void)parser.statements(id);
        (void)parser.node(id);
    }
    (void)parser.node();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string bytes(reinterpret_cast<const char*>(data), size);

    std::vector<std::string> cards;
    for (std::size_t at = 0; at < bytes.size(); at += 80) cards.push_back(bytes.substr(at, 80));
    lumivex::FITSHistoryParser byCard(lumivex::FITSHistoryParser::FITS_CARD);
    Exercise(byCard, cards);

    std::vector<std::string> values;
    std::size_t start = 0;
    for (std::size_t at = 0; at <= bytes.size(); ++at) {
        if (at == bytes.size() || bytes[at] == '\n') {
            values.push_back(bytes.substr(start, at - start));
            start = at + 1;
        }
    }
    lumivex::FITSHistoryParser byValue(lumivex::FITSHistoryParser::FITS_VALUE);
    Exercise(byValue, values);
    return 0;
}
