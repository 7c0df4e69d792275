/*
 * Registers the clone operation, which copies the source image into the destination, takes no
 * parameters and reports a failed copy as a memory error.
 */
#include "catalogue/Registrars.h"

#include "qorspi/Conventions.h"

#include "qorimg/ZylImage.h"

namespace lumivex::spi {

namespace {

Result execute_clone(CZylImage* destination, CZylImage* source, const ImageParameters& params,
                     ImageProcExecuteContext*) {
    if (!destination || !source) return Result::MemoryError;
    if (params.size() != 0) return Result::InvalidParameters;
    return destination->CopyImage(*source, CZylImage::ProgressTarget{}, nullptr) ? Result::Success
                                                                                 : Result::MemoryError;
}

}  // namespace

void register_clone_spec() {
    (void)EnumManager::Instance();
    register_image_enum_types();
    registry().add_unary("clone", ImageProcParameterSet{}, UnaryFunction(execute_clone), Edit::Editable);
    // The operation is named by its string, so it is added before its history commit is discarded.
    registry().discard_history_commit("clone");
}

}  // namespace lumivex::spi
