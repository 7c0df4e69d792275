// The read through the raw-read helper, kept apart from the reader's
// header: the front's read options name their raw type with an
// enumeration of the same name as the reader's.
#include "Handover.h"

#include "qorimg/ZylImage.h"
#include "qorios/ZylImageIO.h"

int ReadThroughHelper(const std::shared_ptr<CVmManager>& manager, CImage* image, const std::string& path) {
    return CZylImageIO::ReadImageByHelper(17, manager, image, path, 0, 2, 0, nullptr, {}, nullptr);
}
