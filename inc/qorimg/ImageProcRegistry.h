// The one registry of named image operations of the processing library.
//
// Every operation of the program (filters, calibrations, colour and geometry
// operations, composites, readers and writers, the snapshot store) is
// registered once under a unique name with its parameter set, what it
// expects of its images and its function(s); dialogs, batch runs, scripts
// and the history replay reach operations only through it. Names are byte
// strings compared byte-wise, one name space for all kinds; a second
// registration of a name throws std::runtime_error(name + " is already
// implemented.") and changes nothing. The registry itself registers the
// generator "Image" when it is created.
//
// Filled at start-up on one thread before any operation runs and only read
// afterwards; no member takes a lock.
#pragma once

#include "qorimg/Export.h"

#include "qorimg/ImageProcExecutor.h"
#include "qorimg/ImageProcParameterSet.h"
#include "qorimg/ImageProcOperationRecord.h"

#include "qorcim/ImageParameters.h"

#include <array>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

class CZylImage;
class CVmManager;

namespace lumivex {

class ImageProcExecuteContext;
class ImageProcFlow;
class ImageHistoryNode;

class QORIMG_EXPORT ImageProcSpecificationManager {
public:
    using ExpectResponse = ImageProcSpecification::ExpectResponse;
    using ExpectPlanes = ImageProcSpecification::ExpectPlanes;
    using ExecutorPtr = std::shared_ptr<ImageProcExecutor>;
    using ImagePtr = std::shared_ptr<CZylImage>;

    // Whether the flow editor may re-run a step at once (Instant) or offers
    // its parameters for editing afterwards (Editable); other values join
    // neither set.
    enum class EditMode : std::int32_t { Instant = 0, Editable = 1 };

    // The run functions the walks hand out. Each runs the operation by name
    // out of place: the open form into a new image, the others into an
    // image shaped like the first source. Empty for a failed run and for an
    // empty first source.
    using OpenImageRun = std::function<ImagePtr(const std::filesystem::path&, const ImageParameters&)>;
    using UnaryRun = std::function<ImagePtr(const ImagePtr&, const ImageParameters&, ImageProcExecuteContext*)>;
    using BinaryRun =
        std::function<ImagePtr(const ImagePtr&, const ImagePtr&, const ImageParameters&, ImageProcExecuteContext*)>;
    using TernaryRun = std::function<ImagePtr(const ImagePtr&, const ImagePtr&, const ImagePtr&, const ImageParameters&,
                                              ImageProcExecuteContext*)>;
    template <class Run>
    using Visitor = std::function<void(const std::string&, const ImageProcParameterSet&, const Run&)>;

    ImageProcSpecificationManager(const ImageProcSpecificationManager&) = delete;
    ImageProcSpecificationManager& operator=(const ImageProcSpecificationManager&) = delete;
    ~ImageProcSpecificationManager();

    // The registry, made with "Image" on the first call.
    static ImageProcSpecificationManager& Instance();
    // The manager that gives pixel memory to images the framework makes
    // itself (the generator "Image", destinations of sources without one).
    static void SetVmManager(const std::shared_ptr<CVmManager>& manager);
    static std::shared_ptr<CVmManager> GetVmManager();

    // --- Registration (each returns the registry) ---

    ImageProcSpecificationManager& add_open_image(const std::string& name, ExpectResponse response,
                                                  const ImageProcParameterSet& params,
                                                  const OpenImageFunction& function);
    ImageProcSpecificationManager& add_open_image(const std::string& name, const ImageProcParameterSet& params,
                                                  const OpenImageFunction& function);
    ImageProcSpecificationManager& add_save_image(const std::string& name, const SaveImageFunction& function);
    ImageProcSpecificationManager& add_generate_image(const std::string& name, ExpectResponse response,
                                                      const ImageProcParameterSet& params,
                                                      const GenerateImageFunction& function);
    ImageProcSpecificationManager& add_generate_image(const std::string& name, const ImageProcParameterSet& params,
                                                      const GenerateImageFunction& function);

    ImageProcSpecificationManager& add_inplace(const std::string& name, ExpectResponse response,
                                               const std::array<ExpectPlanes, 1>& planes,
                                               const ImageProcParameterSet& params, const InplaceFunction& function,
                                               EditMode mode);
    ImageProcSpecificationManager& add_inplace(const std::string& name, const ImageProcParameterSet& params,
                                               const InplaceFunction& function, EditMode mode);

    ImageProcSpecificationManager& add_unary(const std::string& name, ExpectResponse response,
                                             const std::array<ExpectPlanes, 1>& planes,
                                             const ImageProcParameterSet& params, const InplaceFunction& inplace,
                                             EditMode mode);
    ImageProcSpecificationManager& add_unary(const std::string& name, ExpectResponse response,
                                             const std::array<ExpectPlanes, 1>& planes,
                                             const ImageProcParameterSet& params, const UnaryFunction& function,
                                             EditMode mode);
    ImageProcSpecificationManager& add_unary(const std::string& name, ExpectResponse response,
                                             const std::array<ExpectPlanes, 1>& planes,
                                             const ImageProcParameterSet& params, const InplaceFunction& inplace,
                                             const UnaryFunction& function, EditMode mode);
    ImageProcSpecificationManager& add_unary(const std::string& name, ExpectResponse response,
                                             const std::array<ExpectPlanes, 1>& planes,
                                             const ImageProcParameterSet& params, const UnaryFunction& function,
                                             const InplaceFunction& inplace, EditMode mode);
    ImageProcSpecificationManager& add_unary(const std::string& name, const ImageProcParameterSet& params,
                                             const InplaceFunction& inplace, EditMode mode);
    ImageProcSpecificationManager& add_unary(const std::string& name, const ImageProcParameterSet& params,
                                             const UnaryFunction& function, EditMode mode);
    ImageProcSpecificationManager& add_unary(const std::string& name, const ImageProcParameterSet& params,
                                             const InplaceFunction& inplace, const UnaryFunction& function,
                                             EditMode mode);
    ImageProcSpecificationManager& add_unary(const std::string& name, const ImageProcParameterSet& params,
                                             const UnaryFunction& function, const InplaceFunction& inplace,
                                             EditMode mode);

    ImageProcSpecificationManager& add_binary(const std::string& name, ExpectResponse response,
                                              const std::array<ExpectPlanes, 2>& planes,
                                              const ImageProcParameterSet& params, const BinaryInplaceFunction& inplace,
                                              EditMode mode);
    ImageProcSpecificationManager& add_binary(const std::string& name, ExpectResponse response,
                                              const std::array<ExpectPlanes, 2>& planes,
                                              const ImageProcParameterSet& params, const BinaryFunction& function,
                                              EditMode mode);
    ImageProcSpecificationManager& add_binary(const std::string& name, ExpectResponse response,
                                              const std::array<ExpectPlanes, 2>& planes,
                                              const ImageProcParameterSet& params, const BinaryInplaceFunction& inplace,
                                              const BinaryFunction& function, EditMode mode);
    ImageProcSpecificationManager& add_binary(const std::string& name, ExpectResponse response,
                                              const std::array<ExpectPlanes, 2>& planes,
                                              const ImageProcParameterSet& params, const BinaryFunction& function,
                                              const BinaryInplaceFunction& inplace, EditMode mode);
    ImageProcSpecificationManager& add_binary(const std::string& name, const ImageProcParameterSet& params,
                                              const BinaryInplaceFunction& inplace, EditMode mode);
    ImageProcSpecificationManager& add_binary(const std::string& name, const ImageProcParameterSet& params,
                                              const BinaryFunction& function, EditMode mode);
    ImageProcSpecificationManager& add_binary(const std::string& name, const ImageProcParameterSet& params,
                                              const BinaryInplaceFunction& inplace, const BinaryFunction& function,
                                              EditMode mode);
    ImageProcSpecificationManager& add_binary(const std::string& name, const ImageProcParameterSet& params,
                                              const BinaryFunction& function, const BinaryInplaceFunction& inplace,
                                              EditMode mode);

    ImageProcSpecificationManager& add_ternary(const std::string& name, ExpectResponse response,
                                               const std::array<ExpectPlanes, 3>& planes,
                                               const ImageProcParameterSet& params, const TernaryFunction& function,
                                               EditMode mode);
    ImageProcSpecificationManager& add_ternary(const std::string& name, const ImageProcParameterSet& params,
                                               const TernaryFunction& function, EditMode mode);

    // Marks the name, registered or not: its runs by name record no history.
    ImageProcSpecificationManager& discard_history_commit(const std::string& name);

    // --- Look-ups (never throw) ---

    ExecutorPtr get(const std::string& name) const;
    bool is_defined(const std::string& name) const;
    bool is_open_image(const std::string& name) const;
    bool is_generate_image(const std::string& name) const;
    bool is_unary(const std::string& name) const;
    bool is_binary(const std::string& name) const;
    bool is_ternary(const std::string& name) const;
    bool has_unary_inplace(const std::string& name) const;
    bool has_binary_inplace(const std::string& name) const;
    bool is_discard_history_commit(const std::string& name) const;
    bool is_instant_processing(const std::string& name) const;
    bool is_editable_processing(const std::string& name) const;

    // --- Enumeration, in ascending byte-wise name order ---

    void walk_open_image(const Visitor<OpenImageRun>& visitor) const;
    void walk_unary(const Visitor<UnaryRun>& visitor) const;
    void walk_binary(const Visitor<BinaryRun>& visitor) const;
    void walk_ternary(const Visitor<TernaryRun>& visitor) const;

    // --- Running by name ---
    // Look the name up (NotImplemented for an unknown name or another
    // kind), run its executor, and record the history step on success
    // unless the name is marked by discard_history_commit.

    [[nodiscard]] ImageProcExecResult execute_open_image(const std::string& name, CZylImage* destination,
                                                         const std::filesystem::path& path,
                                                         const ImageParameters& params,
                                                         ImageProcExecuteContext* context);
    [[nodiscard]] ImageProcExecResult execute_save_image(const std::string& name, CZylImage* image,
                                                         const std::filesystem::path& path);
    [[nodiscard]] ImageProcExecResult execute_generate_image(const std::string& name, CZylImage* destination,
                                                             const ImageParameters& params,
                                                             ImageProcExecuteContext* context);
    [[nodiscard]] ImageProcExecResult execute_inplace(const std::string& name, CZylImage* image,
                                                      const ImageParameters& params, ImageProcExecuteContext* context);
    [[nodiscard]] ImageProcExecResult execute_unary(const std::string& name, CZylImage* image,
                                                    const ImageParameters& params, ImageProcExecuteContext* context);
    [[nodiscard]] ImageProcExecResult execute_unary(const std::string& name, CZylImage* destination, CZylImage* source,
                                                    const ImageParameters& params, ImageProcExecuteContext* context);
    [[nodiscard]] ImageProcExecResult execute_binary(const std::string& name, CZylImage* image, CZylImage* second,
                                                     const ImageParameters& params, ImageProcExecuteContext* context);
    [[nodiscard]] ImageProcExecResult execute_binary(const std::string& name, CZylImage* destination, CZylImage* first,
                                                     CZylImage* second, const ImageParameters& params,
                                                     ImageProcExecuteContext* context);
    [[nodiscard]] ImageProcExecResult execute_ternary(const std::string& name, CZylImage* destination, CZylImage* first,
                                                      CZylImage* second, CZylImage* third,
                                                      const ImageParameters& params, ImageProcExecuteContext* context);

    // --- Regenerating images from their history ---
    // Each node is taken from the context's known images, else from its
    // snapshot, else by running its operation again on its regenerated
    // sources; the result carries the node's identity. Empty when nothing
    // could be regenerated. A null context means a local one for the flow.

    ImagePtr generate(const ImageProcFlow& flow, ImageProcExecuteContext* context);
    ImagePtr generate(const ImageProcFlow& flow, std::size_t index, ImageProcExecuteContext* context);
    ImagePtr generate(const ImageProcFlow& flow, const std::shared_ptr<ImageHistoryNode>& node,
                      ImageProcExecuteContext* context);
    ImagePtr generate_root(const ImageProcFlow& flow, ImageProcExecuteContext* context);
    // One image per source of the step, in source order (empty entries for
    // sources that could not be regenerated).
    std::vector<ImagePtr> generate_depends(const ImageProcFlow& flow, std::size_t index,
                                           ImageProcExecuteContext* context);
    // The opened files that generate(flow, node, context) would read whose
    // content is no longer the one the history recorded (their digests
    // differ), each step once: the walk takes the images the context knows
    // and the stored files that can stand for their steps, as the replay
    // does, and runs nothing. A file that is gone is left to the
    // replay, which fails there.
    std::vector<std::shared_ptr<ImageHistoryNode>> changed_sources(const std::shared_ptr<ImageHistoryNode>& node,
                                                                   const ImageProcExecuteContext& context) const;

    // --- Validation ---

    // Empty when valid or when the name is not registered.
    ImageProcParameterSet::Errors validate(const std::string& name, const ImageParameters& params,
                                           const ImageProcExecuteContext* context) const;
    // The errors of one step; an item that is no step gives one finding
    // InvalidFlowItem. An index at or beyond the flow's size throws
    // std::out_of_range.
    ImageProcParameterSet::Errors validate(const ImageProcFlow& flow, std::size_t index,
                                           const ImageProcExecuteContext* context) const;
    // The indices of the steps with errors, ascending.
    std::vector<std::size_t> validate(const ImageProcFlow& flow, const ImageProcExecuteContext* context) const;

protected:
    void set_mode(const std::string& name, EditMode mode);
    // Blends the result with the source through the context's mask or
    // selection. True without blending when nothing is to be blended or
    // there is no source; false, touching nothing, when the result or the
    // source holds no pixels or the source is smaller than the result.
    bool apply_post_process(CZylImage* result, CZylImage* source, ImageProcExecuteContext* context);
    bool generate_internal(const ImageProcFlow& flow, const std::shared_ptr<ImageHistoryNode>& node, ImagePtr& result,
                           ImageProcExecuteContext* context);
    std::vector<ImagePtr> resolve_depends(const ImageProcFlow& flow, const std::shared_ptr<ImageHistoryNode>& node,
                                          ImageProcExecuteContext* context);

private:
    friend struct ImageProcSpecificationManagerTestAccess;

    ImageProcSpecificationManager();
    // Drops the registry; the next Instance() makes a fresh one with only
    // "Image".
    static void ResetInstance();

    template <class Executor, class... Functions>
    ImageProcSpecificationManager& add(const std::string& name, ImageProcExecutor::Kind kind, ExpectResponse response,
                                       std::vector<ExpectPlanes> planes, const ImageProcParameterSet& params,
                                       EditMode mode, const Functions&... functions);
    std::shared_ptr<ImageProcExecutor> find(const std::string& name, ImageProcExecutor::Kind kind) const;

    std::map<std::string, ExecutorPtr> executors_;
    std::set<std::string> discarded_;
    std::set<std::string> instant_;
    std::set<std::string> editable_;
};

// Instance()'s answers.
QORIMG_EXPORT bool is_instant_processing(const std::string& name);
QORIMG_EXPORT bool is_editable_processing(const std::string& name);

// Instance()'s replays; the node form builds the flow of the node first.
QORIMG_EXPORT std::shared_ptr<CZylImage> generate(const ImageProcFlow& flow, ImageProcExecuteContext* context);
QORIMG_EXPORT std::shared_ptr<CZylImage> generate(const ImageProcFlow& flow, std::size_t index,
                                                  ImageProcExecuteContext* context);
QORIMG_EXPORT std::shared_ptr<CZylImage> generate(const ImageProcFlow& flow,
                                                  const std::shared_ptr<ImageHistoryNode>& node,
                                                  ImageProcExecuteContext* context);
QORIMG_EXPORT std::shared_ptr<CZylImage> generate(const std::shared_ptr<ImageHistoryNode>& node,
                                                  ImageProcExecuteContext* context);
QORIMG_EXPORT std::shared_ptr<CZylImage> generate_root(const ImageProcFlow& flow, ImageProcExecuteContext* context);
QORIMG_EXPORT std::vector<std::shared_ptr<CZylImage>> generate_depends(const ImageProcFlow& flow, std::size_t index,
                                                                       ImageProcExecuteContext* context);

// Instance()'s runs by name.
QORIMG_EXPORT ImageProcExecResult execute_open_image(const std::string& name, CZylImage* destination,
                                                     const std::filesystem::path& path, const ImageParameters& params,
                                                     ImageProcExecuteContext* context);
QORIMG_EXPORT ImageProcExecResult execute_save_image(const std::string& name, CZylImage* image,
                                                     const std::filesystem::path& path);
QORIMG_EXPORT ImageProcExecResult execute_generate_image(const std::string& name, CZylImage* destination,
                                                         const ImageParameters& params,
                                                         ImageProcExecuteContext* context);
QORIMG_EXPORT ImageProcExecResult execute_unary(const std::string& name, CZylImage* image,
                                                const ImageParameters& params, ImageProcExecuteContext* context);
QORIMG_EXPORT ImageProcExecResult execute_unary(const std::string& name, CZylImage* destination, CZylImage* source,
                                                const ImageParameters& params, ImageProcExecuteContext* context);
QORIMG_EXPORT ImageProcExecResult execute_binary(const std::string& name, CZylImage* image, CZylImage* second,
                                                 const ImageParameters& params, ImageProcExecuteContext* context);
QORIMG_EXPORT ImageProcExecResult execute_binary(const std::string& name, CZylImage* destination, CZylImage* first,
                                                 CZylImage* second, const ImageParameters& params,
                                                 ImageProcExecuteContext* context);
QORIMG_EXPORT ImageProcExecResult execute_ternary(const std::string& name, CZylImage* destination, CZylImage* first,
                                                  CZylImage* second, CZylImage* third, const ImageParameters& params,
                                                  ImageProcExecuteContext* context);

}  // namespace lumivex
