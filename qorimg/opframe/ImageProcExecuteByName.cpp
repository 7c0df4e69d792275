// Running a registered operation by name: the executor of the name and kind,
// inside one history record on the target that is committed only on
// success and when the name's commits are not discarded.
//
// The blending through the context's mask or selection and the snapshot
// check of opened images are not part of these runs yet: the results are
// the executors' results, unblended.
#include "qorimg/ImageProcExecuteContext.h"
#include "qorimg/ImageProcSpecificationManager.h"
#include "qorimg/ZylImage.h"

#include "qorcim/ImageHistoryCommitter.h"

namespace lumivex {

namespace {

using R = ImageProcExecResult;
using CommitType = ImageHistoryCommitter::Type;

ImageHistoryCommitter::ContextPtr ProcessingContextOf(const ImageProcExecuteContext* context) {
    return context ? context->processing_context() : nullptr;
}

R Finish(const ImageProcSpecificationManager& registry, const std::string& name, ImageHistoryCommitter& record,
         R result) {
    if (result == R::Success && !registry.is_discard_history_commit(name)) record.commit();
    return result;
}

}  // namespace

ImageProcExecResult ImageProcSpecificationManager::execute_open_image(const std::string& name, CZylImage* destination,
                                                                      const std::filesystem::path& path,
                                                                      const ImageParameters& params,
                                                                      ImageProcExecuteContext* context) {
    const auto executor = find(name, ImageProcExecutor::Kind::OpenImage);
    const auto typed = executor ? executor->as_open_image() : nullptr;
    if (!typed) return R::NotImplemented;
    ImageHistoryCommitter record(destination, CommitType::OpenImage, name, path, params, ProcessingContextOf(context));
    return Finish(*this, name, record, typed->execute(destination, path, params, context));
}

ImageProcExecResult ImageProcSpecificationManager::execute_save_image(const std::string& name, CZylImage* image,
                                                                      const std::filesystem::path& path) {
    const auto executor = find(name, ImageProcExecutor::Kind::SaveImage);
    const auto typed = executor ? executor->as_save_image() : nullptr;
    if (!typed) return R::NotImplemented;
    return typed->execute(image, path);
}

ImageProcExecResult ImageProcSpecificationManager::execute_generate_image(const std::string& name,
                                                                          CZylImage* destination,
                                                                          const ImageParameters& params,
                                                                          ImageProcExecuteContext* context) {
    const auto executor = find(name, ImageProcExecutor::Kind::GenerateImage);
    const auto typed = executor ? executor->as_generate_image() : nullptr;
    if (!typed) return R::NotImplemented;
    ImageHistoryCommitter record(destination, CommitType::GenerateImage, name, params, ProcessingContextOf(context));
    return Finish(*this, name, record, typed->execute(destination, params, context));
}

ImageProcExecResult ImageProcSpecificationManager::execute_inplace(const std::string& name, CZylImage* image,
                                                                   const ImageParameters& params,
                                                                   ImageProcExecuteContext* context) {
    const auto executor = find(name, ImageProcExecutor::Kind::Inplace);
    const auto typed = executor ? executor->as_inplace() : nullptr;
    if (!typed) return R::NotImplemented;
    ImageHistoryCommitter record(image, CommitType::InplaceProcessing, name, image, params,
                                 ProcessingContextOf(context));
    return Finish(*this, name, record, typed->execute(image, params, context));
}

ImageProcExecResult ImageProcSpecificationManager::execute_unary(const std::string& name, CZylImage* image,
                                                                 const ImageParameters& params,
                                                                 ImageProcExecuteContext* context) {
    const auto executor = find(name, ImageProcExecutor::Kind::Unary);
    const auto typed = executor ? executor->as_unary() : nullptr;
    if (!typed) return R::NotImplemented;
    ImageHistoryCommitter record(image, CommitType::UnaryProcessing, name, image, params, ProcessingContextOf(context));
    return Finish(*this, name, record, typed->execute(image, params, context));
}

ImageProcExecResult ImageProcSpecificationManager::execute_unary(const std::string& name, CZylImage* destination,
                                                                 CZylImage* source, const ImageParameters& params,
                                                                 ImageProcExecuteContext* context) {
    const auto executor = find(name, ImageProcExecutor::Kind::Unary);
    const auto typed = executor ? executor->as_unary() : nullptr;
    if (!typed) return R::NotImplemented;
    ImageHistoryCommitter record(destination, CommitType::UnaryProcessing, name, source, params,
                                 ProcessingContextOf(context));
    return Finish(*this, name, record, typed->execute(destination, source, params, context));
}

ImageProcExecResult ImageProcSpecificationManager::execute_binary(const std::string& name, CZylImage* image,
                                                                  CZylImage* second, const ImageParameters& params,
                                                                  ImageProcExecuteContext* context) {
    const auto executor = find(name, ImageProcExecutor::Kind::Binary);
    const auto typed = executor ? executor->as_binary() : nullptr;
    if (!typed) return R::NotImplemented;
    ImageHistoryCommitter record(image, CommitType::BinaryProcessing, name, image, second, params,
                                 ProcessingContextOf(context));
    return Finish(*this, name, record, typed->execute(image, second, params, context));
}

ImageProcExecResult ImageProcSpecificationManager::execute_binary(const std::string& name, CZylImage* destination,
                                                                  CZylImage* first, CZylImage* second,
                                                                  const ImageParameters& params,
                                                                  ImageProcExecuteContext* context) {
    const auto executor = find(name, ImageProcExecutor::Kind::Binary);
    const auto typed = executor ? executor->as_binary() : nullptr;
    if (!typed) return R::NotImplemented;
    ImageHistoryCommitter record(destination, CommitType::BinaryProcessing, name, first, second, params,
                                 ProcessingContextOf(context));
    return Finish(*this, name, record, typed->execute(destination, first, second, params, context));
}

ImageProcExecResult ImageProcSpecificationManager::execute_ternary(const std::string& name, CZylImage* destination,
                                                                   CZylImage* first, CZylImage* second,
                                                                   CZylImage* third, const ImageParameters& params,
                                                                   ImageProcExecuteContext* context) {
    const auto executor = find(name, ImageProcExecutor::Kind::Ternary);
    const auto typed = executor ? executor->as_ternary() : nullptr;
    if (!typed) return R::NotImplemented;
    ImageHistoryCommitter record(destination, CommitType::TernaryProcessing, name, first, second, third, params,
                                 ProcessingContextOf(context));
    return Finish(*this, name, record, typed->execute(destination, first, second, third, params, context));
}

}  // namespace lumivex
