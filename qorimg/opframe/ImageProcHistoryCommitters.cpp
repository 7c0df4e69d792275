/*
 * Builds a history committer for an operation with two or three sources, handing it the target,
 * the operation's name, the sources in call order, the parameters and the processing context held
 * by the run's execute context.
 */
#include "qorimg/ImageProcHistoryCommitters.h"

#include "qorimg/ImageProcExecuteContext.h"

namespace lumivex {

namespace {

// Both makers fetch the processing context through here, so a caller may pass a null execute
// context: the committer then gets a null processing context.
ImageHistoryCommitter::ContextPtr ProcessingContextOf(const ImageProcExecuteContext* context) {
    return context ? context->processing_context() : nullptr;
}

}  // namespace

ImageHistoryCommitter make_binary_history_committer(CImage* target, const std::string& name, CImage* source1,
                                                    CImage* source2, const ImageParameters& parameters,
                                                    ImageProcExecuteContext* context) {
    return ImageHistoryCommitter(target, ImageHistoryCommitter::Type::BinaryProcessing, name, source1, source2,
                                 parameters, ProcessingContextOf(context));
}

ImageHistoryCommitter make_ternary_history_committer(CImage* target, const std::string& name, CImage* source1,
                                                     CImage* source2, CImage* source3,
                                                     const ImageParameters& parameters,
                                                     ImageProcExecuteContext* context) {
    return ImageHistoryCommitter(target, ImageHistoryCommitter::Type::TernaryProcessing, name, source1, source2,
                                 source3, parameters, ProcessingContextOf(context));
}

}  // namespace lumivex
