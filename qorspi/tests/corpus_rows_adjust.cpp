#include "ReplayCorpus.h"

namespace spitest {

std::vector<CorpusRow> AdjustCorpusRows() { return {}; }

}  // namespace spitest
