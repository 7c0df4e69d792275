/*
 * Records image operations as nodes in the histories of the images. A committer opens a
 * transaction on its target when it is built, which raises the history's depth while it lives, so
 * that work nested inside can find the limit reached. commit() then builds the node and resets the
 * target's history to it or pushes it on top, while abort() gives the record up. Steps with
 * several result images take their transactions from a shared group, and each member receives a
 * selection of one common step. Images are held as plain pointers and must outlive the objects
 * here that use them.
 */
#include "qorcim/ImageHistoryCommitter.h"

#include "qorcim/Image.h"

#include <utility>

namespace lumivex {

namespace {

// The image's history object, or null for a null image or an empty slot.
ZylImageProcHistory* history_of(CImage* image) noexcept { return image ? image->History().get() : nullptr; }

// A null target gives a null transaction, which is_allow() reads as not allowed.
std::shared_ptr<ImageHistoryTransaction> open_on(CImage* target) {
    return target ? ImageHistoryTransaction::open(*target) : nullptr;
}

}  // namespace

// --- ImageHistoryTransaction ---

ImageHistoryTransaction::ImageHistoryTransaction(HistoryPtr& slot) : slot_(&slot), history_(slot) {
    if (history_) {
        // The depth found before raising it decides. With a limit of 1, the outer transaction
        // finds 0, is allowed and leaves 1; one opened while it lives finds 1 and is refused, but
        // still raises the depth to 2 and lowers it again at its end.
        const std::int32_t depth = history_->current_depth();
        history_->set_current_depth(depth + 1);
        allowed_ = depth < history_->depth_limit();
    }
}

// Shared ownership lets several holders keep one transaction open: the depth was raised once and
// is lowered once, when the last holder lets go. The transaction keeps the address of the slot, so
// the slot must stay in place until then.
std::shared_ptr<ImageHistoryTransaction> ImageHistoryTransaction::open(HistoryPtr& slot) {
    return std::shared_ptr<ImageHistoryTransaction>(new ImageHistoryTransaction(slot));
}

std::shared_ptr<ImageHistoryTransaction> ImageHistoryTransaction::open(CImage& image) { return open(image.History()); }

ImageHistoryTransaction::~ImageHistoryTransaction() {
    // A history that replaced the captured one was never raised by us; the
    // captured one, if it lives on elsewhere, is no longer this image's.
    if (history_ && slot_->get() == history_.get()) history_->set_current_depth(history_->current_depth() - 1);
}

// --- ImageHistoryCommitter ---

ImageHistoryCommitter::ImageHistoryCommitter(CImage* target, Type type, const std::string& name,
                                             const std::filesystem::path& path, const ImageParameters& params,
                                             const ContextPtr& context)
    : type_(type),
      name_(name),
      params_(params),
      context_(context),
      path_(SingleSourceNode::recorded_path(path)),
      target_(target),
      transaction_(open_on(target)) {}

// For records with neither a file nor a source image. As with the other constructors, the
// transaction opens here and not in commit(), so it covers the work done between the two.
ImageHistoryCommitter::ImageHistoryCommitter(CImage* target, Type type, const std::string& name,
                                             const ImageParameters& params, const ContextPtr& context)
    : type_(type), name_(name), params_(params), context_(context), target_(target), transaction_(open_on(target)) {}

// The source is only remembered here. Its head is read in commit(), so the image must still exist
// then, and steps recorded on it in the meantime count as part of the source.
ImageHistoryCommitter::ImageHistoryCommitter(CImage* target, Type type, const std::string& name, CImage* src1,
                                             const ImageParameters& params, const ContextPtr& context)
    : type_(type),
      name_(name),
      params_(params),
      context_(context),
      src1_(src1),
      target_(target),
      transaction_(open_on(target)) {}

ImageHistoryCommitter::ImageHistoryCommitter(CImage* target, Type type, const std::string& name, CImage* src1,
                                             CImage* src2, const ImageParameters& params, const ContextPtr& context)
    : type_(type),
      name_(name),
      params_(params),
      context_(context),
      src1_(src1),
      src2_(src2),
      target_(target),
      transaction_(open_on(target)) {}

ImageHistoryCommitter::ImageHistoryCommitter(CImage* target, Type type, const std::string& name, CImage* src1,
                                             CImage* src2, CImage* src3, const ImageParameters& params,
                                             const ContextPtr& context)
    : type_(type),
      name_(name),
      params_(params),
      context_(context),
      src1_(src1),
      src2_(src2),
      src3_(src3),
      target_(target),
      transaction_(open_on(target)) {}

// The transaction moves along without touching the depth. The moved-from object is left with none,
// so its commit() records nothing and its end does not lower the depth a second time.
ImageHistoryCommitter::ImageHistoryCommitter(ImageHistoryCommitter&& other) noexcept
    : aborted_(other.aborted_),
      type_(other.type_),
      name_(std::move(other.name_)),
      params_(std::move(other.params_)),
      context_(std::move(other.context_)),
      path_(std::move(other.path_)),
      src1_(other.src1_),
      src2_(other.src2_),
      src3_(other.src3_),
      target_(other.target_),
      transaction_(std::move(other.transaction_)),
      defer_open_digest_(other.defer_open_digest_) {}

ImageHistoryCommitter::~ImageHistoryCommitter() = default;

bool ImageHistoryCommitter::is_allow() const { return transaction_ && transaction_->is_allow(); }

// Fetches the heads of as many sources as the type needs and leaves the other pointers alone. A
// needed source that is null or has no history object makes it return false, and the callers then
// record nothing; heads already filled in by then are not used. Types without sources also give
// false.
bool ImageHistoryCommitter::source_heads(ImageHistoryNode::Ptr& h1, ImageHistoryNode::Ptr& h2,
                                         ImageHistoryNode::Ptr& h3) const {
    int needed = 0;
    switch (type_) {
        case Type::InplaceProcessing:
        case Type::UnaryProcessing: needed = 1; break;
        case Type::BinaryProcessing: needed = 2; break;
        case Type::TernaryProcessing: needed = 3; break;
        default: return false;
    }
    CImage* const sources[3] = {src1_, src2_, src3_};
    ImageHistoryNode::Ptr* const heads[3] = {&h1, &h2, &h3};
    for (int i = 0; i < needed; ++i) {
        const ZylImageProcHistory* history = history_of(sources[i]);
        // Only a missing history object fails. A history that has no node yet passes a null head
        // on and still counts as found.
        if (!history) return false;
        *heads[i] = history->node();
    }
    return true;
}

// What the open does depends on the target's head. No head: the open becomes the history. A head
// that is not a root: the step stays and gets the file as its snapshot. A root named "Image": the
// open replaces it. Any other root: the history does not change.
void ImageHistoryCommitter::record_open(ZylImageProcHistory& history, const ImageHistoryNode::Ptr& head) {
    auto opened = std::make_shared<OpenImageNode>(name_, path_, params_, context_);
    // The digest is wanted whatever becomes of the node (it also fills the
    // file-digest cache); taking it first leaves the history untouched if
    // anything here fails. A file that cannot be read keeps an empty digest:
    // the open step is recorded all the same, it only cannot be verified.
    // A reader of a small part of a large file leaves it to the first
    // request instead.
    if (defer_open_digest_)
        opened->defer_digest();
    else if (opened->digest().empty())
        (void)opened->compute_digest();
    if (!head) {
        history.reset(opened);
    } else if (!head->is_root()) {
        // A processed image was saved and reopened: the file becomes the
        // step's snapshot, the step stays the head.
        head->set_snapshot(opened);
    } else if (head->name() == "Image") {
        history.reset(opened);
    }
    // Any other root (an earlier open, say) is kept as it is.
}

// Opens, generated images and in-memory data start a new history with reset(), while processing
// steps are pushed on top of the present one. Nothing marks the record as done, so call this once
// per step: a second call on a processing step would push another node.
ImageHistoryCommitter& ImageHistoryCommitter::commit() {
    // The qualified call tests this object's own transaction, whatever a derived class makes of
    // is_allow().
    if (aborted_ || !ImageHistoryCommitter::is_allow()) return *this;
    ZylImageProcHistory* history = history_of(target_);
    if (!history) return *this;
    const ImageHistoryNode::Ptr head = history->node();

    ImageHistoryNode::Ptr h1, h2, h3;
    switch (type_) {
        case Type::OpenImage: record_open(*history, head); break;
        case Type::GenerateImage: history->reset(std::make_shared<GenerateImageNode>(name_, params_, context_)); break;
        case Type::OnMemoryData: history->reset(std::make_shared<OnMemoryDataNode>(name_, params_, context_)); break;
        case Type::InplaceProcessing:
            // The source head is read before the push. When source and target are the same image,
            // the new node therefore depends on the step that was the head until now, not on
            // itself.
            if (source_heads(h1, h2, h3))
                history->push(std::make_shared<InplaceProcessingNode>(name_, h1, params_, context_));
            break;
        case Type::UnaryProcessing:
            if (source_heads(h1, h2, h3))
                history->push(std::make_shared<UnaryProcessingNode>(name_, h1, params_, context_));
            break;
        case Type::BinaryProcessing:
            if (source_heads(h1, h2, h3))
                history->push(std::make_shared<BinaryProcessingNode>(name_, h1, h2, params_, context_));
            break;
        case Type::TernaryProcessing:
            if (source_heads(h1, h2, h3))
                history->push(std::make_shared<TernaryProcessingNode>(name_, h1, h2, h3, params_, context_));
            break;
        default: break;
    }
    return *this;
}

// Releases the transaction at once instead of at the end of the object's life. With a limit of 1
// the depth falls from 1 back to 0, so another committer on the same image can be allowed while
// this one still exists. Repeated calls do nothing more.
ImageHistoryCommitter& ImageHistoryCommitter::abort() {
    if (!aborted_) {
        aborted_ = true;
        transaction_.reset();
    }
    return *this;
}

// --- StackHistoryCommitter ---

StackHistoryCommitter::StackHistoryCommitter(CImage* target, const std::string& name, const ImageParameters& params,
                                             const ContextPtr& context)
    : name_(name), params_(params), context_(context), target_(target), transaction_(open_on(target)) {}

// A copy shares the transaction and does not raise the depth again; the depth falls when the last
// copy is gone. The entries are separate, so sources added to one copy do not appear in the other.
StackHistoryCommitter::StackHistoryCommitter(const StackHistoryCommitter& other) = default;
StackHistoryCommitter& StackHistoryCommitter::operator=(const StackHistoryCommitter& other) = default;

StackHistoryCommitter::StackHistoryCommitter(StackHistoryCommitter&& other) noexcept
    : name_(std::move(other.name_)),
      params_(std::move(other.params_)),
      context_(std::move(other.context_)),
      style_(other.style_),
      target_(other.target_),
      transaction_(std::move(other.transaction_)),
      entries_(std::move(other.entries_)) {
    // An empty entry list makes commit() return early, so the moved-from object cannot record the
    // stack a second time.
    other.entries_.clear();
}

StackHistoryCommitter& StackHistoryCommitter::operator=(StackHistoryCommitter&& other) noexcept {
    // Without this test, assigning an object to itself would end in clearing its own entries.
    if (this != &other) {
        name_ = std::move(other.name_);
        params_ = std::move(other.params_);
        context_ = std::move(other.context_);
        style_ = other.style_;
        target_ = other.target_;
        // The transaction held until now is released here, which lowers the depth of the former
        // target if no copy still shares it.
        transaction_ = std::move(other.transaction_);
        entries_ = std::move(other.entries_);
        other.entries_.clear();
    }
    return *this;
}

StackHistoryCommitter::~StackHistoryCommitter() = default;

// The file enters the stack as an open node of its own, without parameters or context. In the
// script it gets no statement: the stack's statement writes its path in place.
StackHistoryCommitter& StackHistoryCommitter::add(const std::filesystem::path& path, const ImageParameters& params) {
    entries_.push_back(StackEntry{
        params, std::make_shared<OpenImageNode>(SingleSourceNode::recorded_path(path), ImageParameters{}, nullptr),
        "add"});
    return *this;
}

// The image's head is taken now, unlike the sources of a single step, so what is done to the image
// afterwards does not enter the stack. A null image or one without a history object is left out
// without notice.
StackHistoryCommitter& StackHistoryCommitter::add(CImage* image, const ImageParameters& params) {
    if (const ZylImageProcHistory* history = history_of(image))
        entries_.push_back(StackEntry{params, history->node(), "add"});
    return *this;
}

// An entry without a source. The script writes the text as a chained method name, so "scale"
// becomes ".scale(...)": in the order of the entries for a method chain, or behind the list of
// sources in the other style.
StackHistoryCommitter& StackHistoryCommitter::custom(const std::string& text, const ImageParameters& params) {
    entries_.push_back(StackEntry{params, nullptr, text});
    return *this;
}

StackHistoryCommitter& StackHistoryCommitter::set_style(RepresentStyle style) noexcept {
    style_ = style;
    return *this;
}

// The stack replaces the target's history instead of extending it; the histories of its sources
// stay reachable through the entries. The style is read here, so it has to be set before this
// call. Without entries nothing is recorded.
StackHistoryCommitter& StackHistoryCommitter::commit() {
    if (entries_.empty()) return *this;
    ZylImageProcHistory* history = history_of(target_);
    if (!history) return *this;
    history->reset(std::make_shared<StackProcessingNode>(name_, entries_, params_, context_, style_));
    return *this;
}

// --- ImageHistoryTupledGroup ---

ImageHistoryTupledGroup::ImageHistoryTupledGroup(const std::vector<CImage*>& members) : members_(members) {
    transactions_.reserve(members_.size());
    // A null member still takes a place, with a null transaction, so that transaction i belongs to
    // member i.
    for (CImage* member : members_) transactions_.push_back(open_on(member));
}

// The scope methods call shared_from_this(), which throws std::bad_weak_ptr unless a shared_ptr
// owns the group. Groups are therefore made here and not as plain objects.
std::shared_ptr<ImageHistoryTupledGroup> ImageHistoryTupledGroup::create(const std::vector<CImage*>& members) {
    return std::shared_ptr<ImageHistoryTupledGroup>(new ImageHistoryTupledGroup(members));
}

// The self-reference is not copied: a copy belongs to whoever made it.
ImageHistoryTupledGroup::ImageHistoryTupledGroup(const ImageHistoryTupledGroup& other)
    : std::enable_shared_from_this<ImageHistoryTupledGroup>(),
      members_(other.members_),
      transactions_(other.transactions_) {}

// Only members and transactions are taken over. The transactions held before are released, and
// this group keeps its own owners.
ImageHistoryTupledGroup& ImageHistoryTupledGroup::operator=(const ImageHistoryTupledGroup& other) {
    members_ = other.members_;
    transactions_ = other.transactions_;
    return *this;
}

ImageHistoryTupledGroup::~ImageHistoryTupledGroup() = default;

// An index past the last member throws std::out_of_range.
CImage* ImageHistoryTupledGroup::at(std::uint64_t index) const { return members_.at(index); }

// The committer shares ownership of the group, so the members' transactions stay open while it
// lives, even if the caller drops its own pointer.
ImageHistoryTupledCommitter ImageHistoryTupledGroup::OpenImageScope(const std::string& name,
                                                                    const std::filesystem::path& path,
                                                                    const ImageParameters& params) {
    return ImageHistoryTupledCommitter(shared_from_this(), ImageHistoryCommitter::Type::OpenImage, name, path, params);
}

ImageHistoryTupledCommitter ImageHistoryTupledGroup::GenerateImageScope(const std::string& name,
                                                                        const ImageParameters& params) {
    return ImageHistoryTupledCommitter(shared_from_this(), ImageHistoryCommitter::Type::GenerateImage, name, params);
}

ImageHistoryTupledCommitter ImageHistoryTupledGroup::UnaryProcessingScope(const std::string& name, CImage* src,
                                                                          const ImageParameters& params) {
    return ImageHistoryTupledCommitter(shared_from_this(), ImageHistoryCommitter::Type::UnaryProcessing, name, src,
                                       params);
}

ImageHistoryTupledCommitter ImageHistoryTupledGroup::BinaryProcessingScope(const std::string& name, CImage* src1,
                                                                           CImage* src2,
                                                                           const ImageParameters& params) {
    return ImageHistoryTupledCommitter(shared_from_this(), ImageHistoryCommitter::Type::BinaryProcessing, name, src1,
                                       src2, params);
}

ImageHistoryTupledCommitter ImageHistoryTupledGroup::TernaryProcessingScope(const std::string& name, CImage* src1,
                                                                            CImage* src2, CImage* src3,
                                                                            const ImageParameters& params) {
    return ImageHistoryTupledCommitter(shared_from_this(), ImageHistoryCommitter::Type::TernaryProcessing, name, src1,
                                       src2, src3, params);
}

// --- ImageHistoryTupledCommitter ---

ImageHistoryTupledCommitter::ImageHistoryTupledCommitter(GroupPtr group, Type type, const std::string& name,
                                                         const std::filesystem::path& path,
                                                         const ImageParameters& params)
    : ImageHistoryCommitter(nullptr, type, name, path, params, nullptr), group_(std::move(group)) {}

// The base class gets a null target and so has no transaction of its own; targets and permission
// come from the group instead.
ImageHistoryTupledCommitter::ImageHistoryTupledCommitter(GroupPtr group, Type type, const std::string& name,
                                                         const ImageParameters& params)
    : ImageHistoryCommitter(nullptr, type, name, params, nullptr), group_(std::move(group)) {}

ImageHistoryTupledCommitter::ImageHistoryTupledCommitter(GroupPtr group, Type type, const std::string& name,
                                                         CImage* src1, const ImageParameters& params)
    : ImageHistoryCommitter(nullptr, type, name, src1, params, nullptr), group_(std::move(group)) {}

ImageHistoryTupledCommitter::ImageHistoryTupledCommitter(GroupPtr group, Type type, const std::string& name,
                                                         CImage* src1, CImage* src2, const ImageParameters& params)
    : ImageHistoryCommitter(nullptr, type, name, src1, src2, params, nullptr), group_(std::move(group)) {}

ImageHistoryTupledCommitter::ImageHistoryTupledCommitter(GroupPtr group, Type type, const std::string& name,
                                                         CImage* src1, CImage* src2, CImage* src3,
                                                         const ImageParameters& params)
    : ImageHistoryCommitter(nullptr, type, name, src1, src2, src3, params, nullptr), group_(std::move(group)) {}

// Moving the base first is sound, as that takes only the base part and leaves other.group_ to be
// moved after it. Without a group the moved-from object is not allowed and commits nothing.
ImageHistoryTupledCommitter::ImageHistoryTupledCommitter(ImageHistoryTupledCommitter&& other) noexcept
    : ImageHistoryCommitter(std::move(other)), group_(std::move(other.group_)) {}

ImageHistoryTupledCommitter::~ImageHistoryTupledCommitter() = default;

// One allowed member is enough. With three members of which two are already inside another
// transaction at their limit, the answer is still true.
bool ImageHistoryTupledCommitter::is_allow() const {
    if (!group_) return false;
    for (std::uint64_t i = 0; i < group_->size(); ++i) {
        const auto& transaction = group_->transaction(i);
        if (transaction && transaction->is_allow()) return true;
    }
    return false;
}

ImageHistoryTupledCommitter& ImageHistoryTupledCommitter::commit() {
    if (aborted_ || !group_) return *this;

    // The shared step; the results carry their own contexts, if any.
    ImageHistoryNode::Ptr step;
    // A source without a history leaves the step null, and the method then returns before any
    // member is touched.
    ImageHistoryNode::Ptr h1, h2, h3;
    switch (type_) {
        case Type::OpenImage: step = std::make_shared<OpenImageNode>(name_, path_, params_, nullptr); break;
        case Type::GenerateImage: step = std::make_shared<GenerateImageNode>(name_, params_, nullptr); break;
        case Type::UnaryProcessing:
            if (source_heads(h1, h2, h3)) step = std::make_shared<UnaryProcessingNode>(name_, h1, params_, nullptr);
            break;
        case Type::BinaryProcessing:
            if (source_heads(h1, h2, h3))
                step = std::make_shared<BinaryProcessingNode>(name_, h1, h2, params_, nullptr);
            break;
        case Type::TernaryProcessing:
            if (source_heads(h1, h2, h3))
                step = std::make_shared<TernaryProcessingNode>(name_, h1, h2, h3, params_, nullptr);
            break;
        default: break;  // in-memory and in-place records need a single target
    }
    if (!step) return *this;

    const std::uint64_t count = group_->size();
    // The selections must refer to the node returned here, so this comes before they are made. The
    // count includes null members, which keeps each member's index within the tuple.
    step = step->as_tupled(count);
    // Every selection is made before any head moves, so a failure leaves all
    // members' histories as they were.
    std::vector<std::pair<ZylImageProcHistory*, ImageHistoryNode::Ptr>> heads;
    for (std::uint64_t i = 0; i < count; ++i) {
        // The index is the place in the group, also when members before it are skipped. For the
        // members A, null, C the selections are 0 and 2; if the step's variables are img4, img5
        // and img6, C is written as img6.
        if (ZylImageProcHistory* history = history_of(group_->at(i)))
            heads.emplace_back(history, std::make_shared<TupleSelectionNode>(step, i));
    }
    for (auto& [history, selection] : heads) history->push(selection);
    return *this;
}

// Gives up only this committer's share of the group. The members' depths fall once nobody else
// holds the group or its transactions, so other committers of the same group can still record.
ImageHistoryTupledCommitter& ImageHistoryTupledCommitter::abort() {
    ImageHistoryCommitter::abort();
    group_.reset();
    return *this;
}

}  // namespace lumivex
