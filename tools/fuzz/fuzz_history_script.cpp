// The history script reader on any text: the statements are read into
// nodes, with the installed migration rules, whatever they hold.
#include "FuzzSupport.h"

#include "qorcim/ImageHistoryNode.h"
#include "qorcim/ImageHistoryScriptParser.h"

#include <string>

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    lumivex::fuzz::Initialize();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string text(reinterpret_cast<const char*>(data), size);
    lumivex::ImageHistoryScriptParser parser;
    (void)parser.parse(text);
    (void)parser.remain();
    return 0;
}
