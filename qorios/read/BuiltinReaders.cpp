// The readers the front brings itself.
#include "qorios/ImageReaders.h"

#include <map>

namespace lumivex {

void RegisterBuiltinReaders(std::map<int, ImageFormatReader>& readers) { (void)readers; }

}  // namespace lumivex
