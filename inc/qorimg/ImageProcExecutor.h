// The object the operation registry holds for one name: the operation's kind,
// definition and function(s), and the fixed sequence of checks every run
// goes through.
//
// Run order (all kinds but save): a usable function, parameters valid, the
// fallback copy of the table below, destination prepared by the expected
// response, source planes as expected, parameters resolved, the function
// called (lumivex::CVmMemoryAllocationError becomes MemoryError; any other
// exception passes), and after a normal return the default standard centre
// on a result image that has none. Nothing runs after the first failed
// check. A unary or binary executor with only one form serves the other
// request through a copy: an out-of-place request copies the source into the
// destination and runs in place; an in-place request runs out of place from
// a temporary copy of the image.
//
// Executors are always made by std::make_shared (the registry does): the
// typed accessors hand out shared pointers to themselves and throw
// std::bad_weak_ptr otherwise. Images are the caller's.
#pragma once

#include "qorimg/Export.h"

#include "qorimg/ImageProcOperationRecord.h"

#include "qorcim/ImageParameters.h"

#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>

class CZylImage;

namespace lumivex {

class ImageProcExecuteContext;
class OpenImageExecutor;
class SaveImageExecutor;
class GenerateImageExecutor;
class InplaceImageProcExecutor;
class UnaryImageProcExecutor;
class BinaryImageProcExecutor;
class TernaryImageProcExecutor;

// The function forms of the operations.
using OpenImageFunction = std::function<ImageProcExecResult(CZylImage*, const std::filesystem::path&,
                                                            const ImageParameters&, ImageProcExecuteContext*)>;
using SaveImageFunction = std::function<ImageProcExecResult(CZylImage*, const std::filesystem::path&)>;
using GenerateImageFunction =
    std::function<ImageProcExecResult(CZylImage*, const ImageParameters&, ImageProcExecuteContext*)>;
// In place: the image is source and destination.
using InplaceFunction =
    std::function<ImageProcExecResult(CZylImage*, const ImageParameters&, ImageProcExecuteContext*)>;
// Unary out of place (destination, source); binary in place (image, second).
using UnaryFunction =
    std::function<ImageProcExecResult(CZylImage*, CZylImage*, const ImageParameters&, ImageProcExecuteContext*)>;
using BinaryInplaceFunction = UnaryFunction;
using BinaryFunction = std::function<ImageProcExecResult(CZylImage*, CZylImage*, CZylImage*, const ImageParameters&,
                                                         ImageProcExecuteContext*)>;
using TernaryFunction = std::function<ImageProcExecResult(CZylImage*, CZylImage*, CZylImage*, CZylImage*,
                                                          const ImageParameters&, ImageProcExecuteContext*)>;

class QORIMG_EXPORT ImageProcExecutor {
public:
    enum class Kind : std::int32_t {
        OpenImage = 0,
        SaveImage = 1,
        GenerateImage = 2,
        Inplace = 3,
        Unary = 4,
        Binary = 5,
        Ternary = 6,
    };

    ImageProcExecutor(const ImageProcExecutor&) = delete;
    ImageProcExecutor& operator=(const ImageProcExecutor&) = delete;
    virtual ~ImageProcExecutor() = default;

    // Each kind answers its own accessor with itself; the others are empty.
    virtual std::shared_ptr<OpenImageExecutor> as_open_image() { return {}; }
    virtual std::shared_ptr<SaveImageExecutor> as_save_image() { return {}; }
    virtual std::shared_ptr<GenerateImageExecutor> as_generate_image() { return {}; }
    virtual std::shared_ptr<InplaceImageProcExecutor> as_inplace() { return {}; }
    virtual std::shared_ptr<UnaryImageProcExecutor> as_unary() { return {}; }
    virtual std::shared_ptr<BinaryImageProcExecutor> as_binary() { return {}; }
    virtual std::shared_ptr<TernaryImageProcExecutor> as_ternary() { return {}; }

    Kind kind() const noexcept { return kind_; }
    const ImageProcSpecification& record() const noexcept { return record_; }
    ImageProcParameterSet::Errors validate(const ImageParameters& params,
                                           const ImageProcExecuteContext* context) const {
        return record_.validate(params, context);
    }

protected:
    ImageProcExecutor(Kind kind, ImageProcSpecification definition) : kind_(kind), record_(std::move(definition)) {}

private:
    Kind kind_;
    ImageProcSpecification record_;
};

class QORIMG_EXPORT OpenImageExecutor : public ImageProcExecutor,
                                        public std::enable_shared_from_this<OpenImageExecutor> {
public:
    OpenImageExecutor(ImageProcSpecification definition, OpenImageFunction function);
    std::shared_ptr<OpenImageExecutor> as_open_image() override { return shared_from_this(); }
    [[nodiscard]] ImageProcExecResult execute(CZylImage* destination, const std::filesystem::path& path,
                                              const ImageParameters& params, ImageProcExecuteContext* context);

private:
    OpenImageFunction function_;
};

class QORIMG_EXPORT SaveImageExecutor : public ImageProcExecutor,
                                        public std::enable_shared_from_this<SaveImageExecutor> {
public:
    SaveImageExecutor(ImageProcSpecification definition, SaveImageFunction function);
    std::shared_ptr<SaveImageExecutor> as_save_image() override { return shared_from_this(); }
    // No checks: NotImplemented without a function, else its result
    // (MemoryError when it throws the block-memory error).
    [[nodiscard]] ImageProcExecResult execute(CZylImage* image, const std::filesystem::path& path);

private:
    SaveImageFunction function_;
};

class QORIMG_EXPORT GenerateImageExecutor : public ImageProcExecutor,
                                            public std::enable_shared_from_this<GenerateImageExecutor> {
public:
    GenerateImageExecutor(ImageProcSpecification definition, GenerateImageFunction function);
    std::shared_ptr<GenerateImageExecutor> as_generate_image() override { return shared_from_this(); }
    [[nodiscard]] ImageProcExecResult execute(CZylImage* destination, const ImageParameters& params,
                                              ImageProcExecuteContext* context);

private:
    GenerateImageFunction function_;
};

class QORIMG_EXPORT InplaceImageProcExecutor : public ImageProcExecutor,
                                               public std::enable_shared_from_this<InplaceImageProcExecutor> {
public:
    InplaceImageProcExecutor(ImageProcSpecification definition, InplaceFunction function);
    std::shared_ptr<InplaceImageProcExecutor> as_inplace() override { return shared_from_this(); }
    [[nodiscard]] ImageProcExecResult execute(CZylImage* image, const ImageParameters& params,
                                              ImageProcExecuteContext* context);

private:
    InplaceFunction function_;
};

class QORIMG_EXPORT UnaryImageProcExecutor : public ImageProcExecutor,
                                             public std::enable_shared_from_this<UnaryImageProcExecutor> {
public:
    UnaryImageProcExecutor(ImageProcSpecification definition, InplaceFunction inplace);
    UnaryImageProcExecutor(ImageProcSpecification definition, UnaryFunction function);
    UnaryImageProcExecutor(ImageProcSpecification definition, InplaceFunction inplace, UnaryFunction function);
    UnaryImageProcExecutor(ImageProcSpecification definition, UnaryFunction function, InplaceFunction inplace);
    std::shared_ptr<UnaryImageProcExecutor> as_unary() override { return shared_from_this(); }
    bool has_inplace() const noexcept { return static_cast<bool>(inplace_); }
    bool has_out_of_place() const noexcept { return static_cast<bool>(function_); }
    // Out-of-place request.
    [[nodiscard]] ImageProcExecResult execute(CZylImage* destination, CZylImage* source, const ImageParameters& params,
                                              ImageProcExecuteContext* context);
    // In-place request.
    [[nodiscard]] ImageProcExecResult execute(CZylImage* image, const ImageParameters& params,
                                              ImageProcExecuteContext* context);

private:
    InplaceFunction inplace_;
    UnaryFunction function_;
};

class QORIMG_EXPORT BinaryImageProcExecutor : public ImageProcExecutor,
                                              public std::enable_shared_from_this<BinaryImageProcExecutor> {
public:
    BinaryImageProcExecutor(ImageProcSpecification definition, BinaryInplaceFunction inplace);
    BinaryImageProcExecutor(ImageProcSpecification definition, BinaryFunction function);
    BinaryImageProcExecutor(ImageProcSpecification definition, BinaryInplaceFunction inplace, BinaryFunction function);
    BinaryImageProcExecutor(ImageProcSpecification definition, BinaryFunction function, BinaryInplaceFunction inplace);
    std::shared_ptr<BinaryImageProcExecutor> as_binary() override { return shared_from_this(); }
    bool has_inplace() const noexcept { return static_cast<bool>(inplace_); }
    bool has_out_of_place() const noexcept { return static_cast<bool>(function_); }
    // Out-of-place request.
    [[nodiscard]] ImageProcExecResult execute(CZylImage* destination, CZylImage* first, CZylImage* second,
                                              const ImageParameters& params, ImageProcExecuteContext* context);
    // In-place request: the image is the first source.
    [[nodiscard]] ImageProcExecResult execute(CZylImage* image, CZylImage* second, const ImageParameters& params,
                                              ImageProcExecuteContext* context);

private:
    BinaryInplaceFunction inplace_;
    BinaryFunction function_;
};

class QORIMG_EXPORT TernaryImageProcExecutor : public ImageProcExecutor,
                                               public std::enable_shared_from_this<TernaryImageProcExecutor> {
public:
    TernaryImageProcExecutor(ImageProcSpecification definition, TernaryFunction function);
    std::shared_ptr<TernaryImageProcExecutor> as_ternary() override { return shared_from_this(); }
    [[nodiscard]] ImageProcExecResult execute(CZylImage* destination, CZylImage* first, CZylImage* second,
                                              CZylImage* third, const ImageParameters& params,
                                              ImageProcExecuteContext* context);

private:
    TernaryFunction function_;
};

}  // namespace lumivex
