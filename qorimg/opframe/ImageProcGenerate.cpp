// Regenerating images from their processing history: each node is taken
// from the images the context already knows, else from its stored
// snapshot, else by running its operation again by name on its regenerated
// sources. The result takes over the node's identity so that it is known
// as the same step.
#include "qorimg/ImageProcExecuteContext.h"
#include "qorimg/ImageProcRegistry.h"
#include "qorimg/RefusedParameter.h"
#include "qorimg/ZylImage.h"

#include "qorcim/ImageHistoryNode.h"
#include "qorcim/ImageHistoryNodes.h"
#include "qorcim/ImageProcFlow.h"
#include "qorcim/ZylImageProcHistory.h"

#include <algorithm>
#include <cstdint>
#include <exception>
#include <memory>
#include <set>
#include <string>
#include <unordered_set>
#include <vector>

namespace lumivex {

namespace {

using R = ImageProcExecResult;
using NodePtr = std::shared_ptr<ImageHistoryNode>;
using ImagePtr = std::shared_ptr<CZylImage>;

// A context for one replay when the caller gives none.
struct LocalContext {
    LocalContext(const ImageProcFlow& flow, ImageProcExecuteContext* given) : used(given) {
        if (!used) {
            (void)local.setup(flow);
            used = &local;
        }
    }
    ImageProcExecuteContext local;
    ImageProcExecuteContext* used;
};

}  // namespace

ImageProcSpecificationManager::ImagePtr ImageProcSpecificationManager::generate(const ImageProcFlow& flow,
                                                                                ImageProcExecuteContext* context) {
    if (flow.is_empty()) return {};
    const NodePtr last = flow.get_last_node();
    if (!last) return {};
    LocalContext c(flow, context);
    ImagePtr result;
    if (!generate_internal(flow, last, result, c.used)) return {};
    return result;
}

ImageProcSpecificationManager::ImagePtr ImageProcSpecificationManager::generate(const ImageProcFlow& flow,
                                                                                const NodePtr& node,
                                                                                ImageProcExecuteContext* context) {
    if (!node) return {};
    LocalContext c(flow, context);
    c.used->initialize_progress();
    ImagePtr result;
    const bool ok = generate_internal(flow, node, result, c.used);
    c.used->finalize_progress();
    return ok ? result : nullptr;
}

ImageProcSpecificationManager::ImagePtr ImageProcSpecificationManager::generate(const ImageProcFlow& flow,
                                                                                std::size_t index,
                                                                                ImageProcExecuteContext* context) {
    if (index >= flow.size()) return {};
    const NodePtr node = flow.get_node_at(index);
    if (!node) return {};
    ImagePtr image = generate(flow, node, context);
    // A snapshot step shows the processing step, not the opening of the
    // stored file.
    if (image && index != 0 && flow.is_snapshot(index)) {
        const NodePtr previous = flow.get_node_at(index - 1);
        if (previous && previous->snapshot() && node->is_same(NodePtr(previous->snapshot())) && image->History())
            image->History()->reset(previous);
    }
    return image;
}

ImageProcSpecificationManager::ImagePtr ImageProcSpecificationManager::generate_root(const ImageProcFlow& flow,
                                                                                     ImageProcExecuteContext* context) {
    return generate(flow, std::size_t(0), context);
}

std::vector<ImageProcSpecificationManager::ImagePtr> ImageProcSpecificationManager::generate_depends(
    const ImageProcFlow& flow, std::size_t index, ImageProcExecuteContext* context) {
    if (index >= flow.size()) return {};
    const NodePtr node = flow.get_node_at(index);
    if (!node) return {};
    std::vector<ImagePtr> images;
    for (std::size_t i = 0; i < node->depends().size(); ++i) {
        const NodePtr source = node->get_depend(i);
        if (!source) {
            images.emplace_back();
            continue;
        }
        const auto sourceFlow = ImageProcFlow::from_image_history_node(source);
        if (!sourceFlow) {
            images.emplace_back();
            continue;
        }
        const auto derived = context ? context->migrate(sourceFlow) : nullptr;
        LocalContext c(*sourceFlow, derived.get());
        // A source replayed in a context of its own still tells the caller
        // which step stopped it.
        if (!derived && context) c.local.share_failed_step(*context);
        images.push_back(generate(*sourceFlow, c.used));
    }
    return images;
}

std::vector<NodePtr> ImageProcSpecificationManager::changed_sources(const NodePtr& node,
                                                                    const ImageProcExecuteContext& context) const {
    std::vector<NodePtr> changed;
    std::unordered_set<const ImageHistoryNode*> seen;
    std::vector<NodePtr> pending{node};
    while (!pending.empty()) {
        NodePtr step = std::move(pending.back());
        pending.pop_back();
        if (!step || !seen.insert(step.get()).second) continue;
        // generate_internal's choices: a known image, then a stored file
        // that stands for the step, else the step's own run.
        if (context.get(step)) continue;
        if (const auto snapshot = step->snapshot();
            snapshot && !context.is_exclude_snapshot(snapshot->uuid()) && snapshot->is_reproductable(false))
            continue;
        if (const auto open = step->asOpenImageNode()) {
            if (open->exists() && open->has_digest() && !open->is_reproductable(false)) changed.push_back(step);
            continue;
        }
        if (const auto processing = step->context(); processing && processing->mask())
            pending.push_back(processing->mask());
        for (auto it = step->depends().rbegin(); it != step->depends().rend(); ++it) pending.push_back(*it);
    }
    return changed;
}

std::vector<ImageProcSpecificationManager::ImagePtr> ImageProcSpecificationManager::resolve_depends(
    const ImageProcFlow& flow, const NodePtr& node, ImageProcExecuteContext* context) {
    std::vector<ImagePtr> images = context->get_depend_images(node);
    images.resize(node->depends().size());
    for (std::size_t i = 0; i < images.size(); ++i) {
        if (images[i]) continue;
        const NodePtr source = node->get_depend(i);
        if (!source) continue;
        ImagePtr image;
        if (generate_internal(flow, source, image, context)) images[i] = image;
    }
    return images;
}

namespace {

// What history text cannot carry, typed again by the operation's
// definitions: an empty list reads back as int32, a real as float64. The
// first parameter set (of an overloaded operation: the first overload) that
// takes the retyped parameters decides; parameters no set takes stay as
// read, and the run refuses them.
ImageParameters RetypedForReplay(const std::shared_ptr<ImageProcExecutor>& executor, const ImageParameters& read) {
    if (!executor) return read;
    using T = ImageParameterValue::Type;
    const ImageProcParameterSet& set = executor->record().parameters();
    std::vector<const ImageProcParameterSet*> sets;
    if (set.has_overload()) {
        for (std::uint64_t i = 0; i < set.overload_count(); ++i) sets.push_back(&set.get_overload(i));
    } else {
        sets.push_back(&set);
    }
    for (const ImageProcParameterSet* candidate : sets) {
        ImageParameters typed = read;
        bool changed = false;
        for (const std::string& key : read.keys()) {
            const ImageParameterValue v = read.get(key);
            const T declared = candidate->get_type(key);
            if (v.is_int32_array() && v.get_int32_array().empty() && declared != T::Int32Array) {
                changed = true;
                switch (declared) {
                    case T::BoolArray: typed.set(key, std::vector<bool>{}); break;
                    case T::Int64Array: typed.set(key, std::vector<std::int64_t>{}); break;
                    case T::UInt32Array: typed.set(key, std::vector<std::uint32_t>{}); break;
                    case T::UInt64Array: typed.set(key, std::vector<std::uint64_t>{}); break;
                    case T::Float32Array: typed.set(key, std::vector<float>{}); break;
                    case T::Float64Array: typed.set(key, std::vector<double>{}); break;
                    case T::StringArray: typed.set(key, std::vector<std::u16string>{}); break;
                    case T::NodeArray: typed.set(key, ImageParameterValue(ImageParameterValue::NodeVector{})); break;
                    default: changed = false; break;
                }
            } else if (v.is_float64() && declared == T::Float32) {
                typed.set(key, static_cast<float>(v.get_float64()));
                changed = true;
            } else if (v.is_float64_array() && declared == T::Float32Array) {
                const auto values = v.get_float64_array();
                typed.set(key, std::vector<float>(values.begin(), values.end()));
                changed = true;
            }
        }
        if (!changed) continue;
        if (candidate->validate(typed, nullptr).empty()) return typed;
    }
    return read;
}

// The first parameter the operation's definitions refuse, as a run checks
// them (missing, None where it is not taken, of another type, not defined);
// empty when they name none.
std::string RefusedByDefinitions(const std::shared_ptr<ImageProcExecutor>& executor, const ImageParameters& params,
                                 const ImageProcExecuteContext* context) {
    if (!executor) return {};
    for (const auto& error : executor->validate(params, context))
        if (!error.name.empty()) return error.name;
    // Values that no overload takes are refused as a whole, by no name: the
    // parameter is the first one refused by an overload the step's names
    // choose (a radius of text where the one-value form takes a number), so
    // that the failure names it as it names a refused number.
    const ImageProcParameterSet& set = executor->record().parameters();
    using E = ImageProcParameterValidationError;
    const std::set<std::string> keys = params.keys();
    for (std::uint64_t i = 0; i < set.overload_count(); ++i) {
        const ImageProcParameterSet& overload = set.get_overload(i);
        if (overload.names().empty()) continue;
        const auto required = overload.required_names();
        if (!std::includes(keys.begin(), keys.end(), required.begin(), required.end())) continue;
        for (const auto& error : overload.validate_run(params, context))
            if (error.code != E::Undefined && !error.name.empty()) return error.name;
    }
    return {};
}

// Whether some form of the operation takes `key` as a parameter of its own.
bool Declares(const std::shared_ptr<ImageProcExecutor>& executor, const std::string& key) {
    if (!executor) return false;
    const ImageProcParameterSet& set = executor->record().parameters();
    if (!set.has_overload()) return set.names().count(key) > 0;
    for (std::uint64_t i = 0; i < set.overload_count(); ++i)
        if (set.get_overload(i).names().count(key) > 0) return true;
    return false;
}

// A mask or selection keyword that the history reader left among the step's
// parameters, because one of its values is no mask, flag, shape, rectangle
// or blur: the operation would ignore it and run on the whole image, so the
// step is refused by that name (a wrong flag or blur first, whose value the
// refusal shows).
std::string LeftContextKeyword(const std::shared_ptr<ImageProcExecutor>& executor, const ImageParameters& params) {
    static const char* const kKeys[] = {
        "mask_reversed", "selection_mask_reversed", "selection_reversed", "selection_blur",
        "mask",          "selection_mask",          "selection",          "selection_rect"};
    for (const char* key : kKeys)
        if (params.contains(key) && !Declares(executor, key)) return key;
    return {};
}

}  // namespace

bool ImageProcSpecificationManager::generate_internal(const ImageProcFlow& flow, const NodePtr& node, ImagePtr& result,
                                                      ImageProcExecuteContext* context) {
    if (!node || !context) return false;
    context->increment_progress_total();

    if (const ImagePtr known = context->get(node)) {
        result = ImagePtr(known->Clone());
        return result != nullptr;
    }

    if (const auto snapshot = node->snapshot()) {
        // A stored file that cannot stand for the step is no failure of the
        // replay: the step runs again below.
        const ImageProcFailedStep failedBefore = context->failure();
        if (!context->is_exclude_snapshot(snapshot->uuid()) && snapshot->is_reproductable(false) &&
            generate_internal(flow, snapshot, result, context)) {
            // The file stands for the step: the image is the step's result,
            // known by the step's id, so that the steps after it find their
            // source (and the shape of their results) among the replay's
            // images. Known only by the file's id, which no step reads, it
            // would be missing to the step after it (a replay from the end
            // to a step after a stacking step, which only its file stands
            // for, could not start).
            if (result->History()) {
                result->History()->reset(node);
                context->registry_push(result);
            }
            return true;
        }
        context->set_failure(failedBefore);
    }

    // A step that throws has failed as one that reports its failure does: a
    // history edited by hand or written by another program can name sizes
    // the operation cannot make (a radius above the largest kernel, more
    // memory than there is), and the replay must end as a refused step, with
    // its sources as they were, never by ending the program.
    try {
        const std::string name = node->name();
        const ImageParameters params = RetypedForReplay(get(name), node->params());
        if (const std::string left = LeftContextKeyword(get(name), params); !left.empty()) {
            context->set_refused_parameter(node, left);
            return false;
        }
        ImageProcExecuteContext step;
        step.set_serialized_version(node->serialized_version());
        step.inherit(context);

        if (const auto processing = node->context()) {
            if (const NodePtr maskNode = processing->mask()) {
                const auto mask = generate(flow, maskNode, context);
                step.set_mask(mask, processing->is_mask_reversed());
            } else if (processing->selection_type() != SelectionType::NONE) {
                const CRect rect = processing->selection_rect();
                step.set_selection(processing->selection_type(), rect, processing->is_selection_reversed(),
                                   processing->selection_blur());
                // A reversed selection keeps what lies outside its rectangle, so
                // only an unreversed sharp one narrows the run to it.
                if (!(processing->selection_blur() > 0) && !processing->is_selection_reversed())
                    step.set_partial(rect.left, rect.top, rect.right, rect.bottom);
            }
        }

        R run = R::NotImplemented;
        if (node->isOpenImageNode()) {
            const auto open = node->asOpenImageNode();
            if (!open) return false;
            result = std::make_shared<CZylImage>();
            context->update_progress();
            run = execute_open_image(name, result.get(), open->input_file(), params, &step);
        } else if (node->isGenerateImageNode()) {
            result = context->create_image();
            context->update_progress();
            run = execute_generate_image(name, result.get(), params, &step);
        } else if (node->isUnaryProcessingNode() || node->isBinaryProcessingNode() || node->isTernaryProcessingNode()) {
            const std::size_t needed = node->isUnaryProcessingNode() ? 1 : node->isBinaryProcessingNode() ? 2 : 3;
            const auto sources = resolve_depends(flow, node, context);
            if (sources.size() < needed) return false;
            for (const auto& s : sources)
                if (!s) return false;
            result = context->create_image();
            if (!result) return false;
            context->update_progress();
            // The unselected area of a blended step keeps its source.
            if (step.is_blending_required()) result->CopyImage(*sources[0], {}, nullptr);
            if (needed == 1)
                run = execute_unary(name, result.get(), sources[0].get(), params, &step);
            else if (needed == 2)
                run = execute_binary(name, result.get(), sources[0].get(), sources[1].get(), params, &step);
            else
                run = execute_ternary(name, result.get(), sources[0].get(), sources[1].get(), sources[2].get(), params,
                                      &step);
        } else {
            return false;
        }
        if (run != R::Success) {
            if (run == R::InvalidParameters || run == R::MissingParameter)
                context->set_refused_parameter(node, RefusedByDefinitions(get(name), params, &step));
            else
                context->set_failed_step(node);
            return false;
        }

        if (const NodePtr head = result ? result->HistoryNode() : nullptr) {
            head->migrate(node);
            context->registry_push(result);
        }
        context->increment_progress_done();
        return true;
    } catch (const ParameterRefusal& e) {
        context->set_refused_parameter(node, e.parameter());
        result.reset();
        return false;
    } catch (const std::exception&) {
        context->set_failed_step(node);
        result.reset();
        return false;
    }
}

// --- The registry's replays as free functions ---

std::shared_ptr<CZylImage> generate(const ImageProcFlow& flow, ImageProcExecuteContext* context) {
    return ImageProcSpecificationManager::Instance().generate(flow, context);
}

std::shared_ptr<CZylImage> generate(const ImageProcFlow& flow, std::size_t index, ImageProcExecuteContext* context) {
    return ImageProcSpecificationManager::Instance().generate(flow, index, context);
}

std::shared_ptr<CZylImage> generate(const ImageProcFlow& flow, const std::shared_ptr<ImageHistoryNode>& node,
                                    ImageProcExecuteContext* context) {
    return ImageProcSpecificationManager::Instance().generate(flow, node, context);
}

std::shared_ptr<CZylImage> generate(const std::shared_ptr<ImageHistoryNode>& node, ImageProcExecuteContext* context) {
    const auto flow = ImageProcFlow::from_image_history_node(node);
    if (!flow) return {};
    return ImageProcSpecificationManager::Instance().generate(*flow, context);
}

std::shared_ptr<CZylImage> generate_root(const ImageProcFlow& flow, ImageProcExecuteContext* context) {
    return ImageProcSpecificationManager::Instance().generate_root(flow, context);
}

std::vector<std::shared_ptr<CZylImage>> generate_depends(const ImageProcFlow& flow, std::size_t index,
                                                         ImageProcExecuteContext* context) {
    return ImageProcSpecificationManager::Instance().generate_depends(flow, index, context);
}

}  // namespace lumivex
