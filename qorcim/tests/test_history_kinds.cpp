// The concrete node kinds: opened files (file time, digests, path
// comparison), generated images, in-memory data, in-place chains, stacking
// and tuple selections.
#include "HistoryTestSupport.h"

#include "ChildProcess.h"
#include "TestSupport.h"

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

// Declared without a definition, which is enough for the shared and weak pointers used below.
class CImage;

namespace {

using namespace historytest;
using lumivex::OpenImageNode;
using lumivex::SingleSourceNode;
using lumivex::StackEntry;
using lumivex::StackProcessingNode;
namespace fs = std::filesystem;

// Binary mode keeps the bytes as given, and the stream is closed on return, so a caller can set
// the file time or take a digest straight afterwards.
void write_file(const fs::path& p, const std::string& content) {
    std::ofstream out(p, std::ios::binary | std::ios::trunc);
    out << content;
}

// The hexadecimal digest as coreutils computes it.
std::string coreutils_digest(const char* tool, const fs::path& p) {
    // The digest comes from an outside program, so the node's own hashing is checked against an
    // independent result. If the tool fails, the returned text cannot match a digest and the
    // comparison reports it.
    const auto r = lumivex::test::RunChild({std::string("/usr/bin/") + tool, p.string()});
    if (r.exit_code != 0) {
        std::string failed = tool;
        failed += " failed";
        return failed;
    }
    // The tool prints the digest, blanks and then the path; everything before the first blank is
    // the digest.
    return r.out.substr(0, r.out.find(' '));
}

// A run of slashes or backslashes counts as one separator, but one separator is not the same as
// none: a trailing or leading one matters, and so does the one after a drive. Letter case and
// trailing blanks count too.
TEST(HistoryPaths, SeparatorsAlikeOtherwiseExact) {
    struct Case {
        const char* a;
        const char* b;
        bool equal;
    };
    const Case cases[] = {
        {"C:\\data\\m31.fits", "C:/data//m31.fits", true},
        {"C:\\data\\m31.fits", "C:\\data\\M31.fits", false},
        {"C:\\data\\m31.fits", "c:\\data\\m31.fits", false},  // the drive is compared exactly
        {"/home/u/a.fits", "/home//u///a.fits", true},
        {"/home/u/a.fits", "\\home\\u\\a.fits", true},
        {"/home/u/a.fits", "home/u/a.fits", false},
        {"/home/u/", "/home/u", false},
        {"/home/u/", "/home/u//", true},
        {"a.fits", "a.fits ", false},
        {"", "", true},
        {"C:a.fits", "C:/a.fits", false},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(lumivex::history_paths_equal(c.a, c.b), c.equal) << c.a << " | " << c.b;
        // Repeated with the arguments swapped, since the comparison has to be symmetric.
        EXPECT_EQ(lumivex::history_paths_equal(c.b, c.a), c.equal) << c.b << " | " << c.a;
    }
}

class OpenFileNode : public ::testing::Test {
protected:
    // Runs before every test of the fixture, so a test may rewrite or touch the file without
    // affecting the next one.
    void SetUp() override {
        dir_ = lumivex::test::MakeTempDir("open-node");
        file_ = dir_ / "light.fits";
        write_file(file_, "SIMPLE  =                    T");
    }
    fs::path dir_;
    fs::path file_;
};

TEST_F(OpenFileNode, MissingFile) {
    // A node can be built for a path that does not exist: the recorded time is then 0, and a
    // failed digest computation leaves the digest empty.
    const auto n = std::make_shared<OpenImageNode>(dir_ / "missing.fits", ImageParameters{}, nullptr);
    EXPECT_EQ(n->name(), "open");
    EXPECT_EQ(n->input_file_time(), 0);
    EXPECT_FALSE(n->exists());
    EXPECT_FALSE(n->validate_path(false));
    EXPECT_FALSE(n->validate_path(true));
    EXPECT_FALSE(n->compute_digest());
    EXPECT_EQ(n->digest(), "");
    EXPECT_FALSE(n->is_reproductable(true));
}

TEST_F(OpenFileNode, DigestAndValidation) {
    // This constructor takes the step name explicitly; the one without it names the step "open".
    const auto n = std::make_shared<OpenImageNode>("open_fits", file_, ImageParameters{}, nullptr);
    // The time is recorded at construction as the raw tick count of the filesystem clock, so it
    // can be compared exactly with a later reading.
    EXPECT_EQ(n->input_file_time(), fs::last_write_time(file_).time_since_epoch().count());
    EXPECT_TRUE(n->exists());
    // The argument selects the test: false compares the recorded file time, true compares the
    // digest. The second cannot succeed until a digest has been computed or set.
    EXPECT_TRUE(n->validate_path(false));
    EXPECT_FALSE(n->validate_path(true));  // no digest yet
    EXPECT_FALSE(n->is_reproductable(false));

    ASSERT_TRUE(n->compute_digest());
    EXPECT_EQ(n->digest(), "sha1:" + coreutils_digest("sha1sum", file_));
    EXPECT_TRUE(n->has_digest());
    EXPECT_TRUE(n->validate_path(true));
    // The same call returned false before the digest was computed, with the file unchanged; the
    // digest made the difference.
    EXPECT_TRUE(n->is_reproductable(false));

    // Touched, same bytes: the time no longer matches, the digest still does.
    fs::last_write_time(file_, fs::last_write_time(file_) + std::chrono::seconds(10));
    EXPECT_FALSE(n->validate_path(false));
    EXPECT_TRUE(n->validate_path(true));
    EXPECT_EQ(n->input_file_time(), n->clone()->asOpenImageNode()->input_file_time());  // recorded, not re-read

    // Other bytes: the digest fails too.
    write_file(file_, "SIMPLE  =                    F");
    fs::last_write_time(file_, fs::last_write_time(file_) + std::chrono::seconds(20));
    EXPECT_FALSE(n->validate_path(true));

    // A SHA-256 tag is checked with SHA-256.
    n->set_digest("sha256:" + coreutils_digest("sha256sum", file_));
    EXPECT_TRUE(n->has_digest());
    EXPECT_TRUE(n->validate_path(true));
    // The digits are the correct SHA-256 ones, so it is the unknown tag alone that makes the check
    // fail.
    n->set_digest("md5:" + coreutils_digest("sha256sum", file_));
    EXPECT_FALSE(n->validate_path(true));
}

// set_digest() stores any text; has_digest() judges its shape, which is a lower-case tag followed
// by 40 characters for sha1 or 64 for sha256.
TEST_F(OpenFileNode, DigestShape) {
    const auto n = std::make_shared<OpenImageNode>(file_, ImageParameters{}, nullptr);
    const std::string hex40(40, 'a');
    const std::string hex64(64, '0');
    struct Case {
        std::string digest;
        bool well_formed;
    };
    const Case cases[] = {
        {"", false},
        {"sha1:" + hex40, true},
        {"sha1:" + hex40.substr(1), false},
        {"sha1:" + std::string(40, 'z'), true},  // the digits are not examined
        {"sha256:" + hex64, true},
        {"sha256:" + hex40, false},
        {"SHA1:" + hex40, false},
        {"md5:" + hex40, false},
    };
    for (const auto& c : cases) {
        n->set_digest(c.digest);
        EXPECT_EQ(n->has_digest(), c.well_formed) << c.digest;
    }
    // A digest one digit short is compared as it stands, and fails.
    const std::string real = coreutils_digest("sha1sum", file_);
    // The 39 digits are a true prefix of the real digest, so a comparison that accepted prefixes
    // would wrongly pass here.
    n->set_digest("sha1:" + real.substr(0, 39));
    EXPECT_FALSE(n->validate_path(true));
}

// The paths need not exist for this comparison. Digests count when both nodes have one: a known
// digest against an unknown one leaves the nodes equal, and two different digests make them
// unequal despite equal paths.
TEST_F(OpenFileNode, EqualityComparesPathsWithSeparatorsAlike) {
    const auto a = std::make_shared<OpenImageNode>("C:\\data\\m31.fits", ImageParameters{}, nullptr);
    const auto b = std::make_shared<OpenImageNode>("C:/data//m31.fits", ImageParameters{}, nullptr);
    const auto c = std::make_shared<OpenImageNode>("C:\\data\\M31.fits", ImageParameters{}, nullptr);
    EXPECT_TRUE(a->is_equal(b));
    EXPECT_FALSE(a->is_equal(c));
    a->set_digest("sha1:" + std::string(40, '1'));
    EXPECT_TRUE(a->is_equal(b));  // one digest unknown
    b->set_digest("sha1:" + std::string(40, '2'));
    EXPECT_FALSE(a->is_equal(b));
    // Another kind with the same base fields is not an opened file.
    EXPECT_FALSE(a->is_equal(gen("open")));
}

TEST_F(OpenFileNode, CloneCopiesTheFileRecord) {
    const auto n = std::make_shared<OpenImageNode>(file_, ImageParameters{}, nullptr);
    ASSERT_TRUE(n->compute_digest());
    // The digest and the volatile flag are set before cloning, so a clone that merely reopened the
    // path would not carry them.
    n->set_volatile(true);
    const auto c = n->clone()->asOpenImageNode();
    ASSERT_TRUE(c);
    EXPECT_EQ(c->uuid(), n->uuid());
    EXPECT_EQ(c->input_file(), n->input_file());
    EXPECT_EQ(c->input_file_time(), n->input_file_time());
    EXPECT_EQ(c->digest(), n->digest());
    EXPECT_TRUE(c->is_volatile());
}

// A generated image is reproducible when it is named "Image" and has either no parameters or all
// of width, height and planes. The flag passed to is_reproductable() makes no difference for this
// kind.
TEST(HistoryKinds, GeneratedImages) {
    ImageParameters size;
    size.set("width", 4).set("height", 3).set("planes", 1);
    ImageParameters partial;
    partial.set("width", 4).set("height", 3);
    struct Case {
        const char* what;
        Ptr node;
        bool reproducible;
    };
    const Case cases[] = {
        {"Image without parameters", gen("Image"), true},
        {"Image with its size", gen("Image", size), true},
        {"Image without planes", gen("Image", partial), false},
        {"another name", gen("noise", size), false},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(c.node->is_reproductable(false), c.reproducible) << c.what;
        EXPECT_EQ(c.node->is_reproductable(true), c.reproducible) << c.what;
    }
    EXPECT_TRUE(gen("Image", size)->is_equal(gen("Image", size)));
    EXPECT_FALSE(gen("Image", size)->is_equal(gen("Image", partial)));
    EXPECT_FALSE(gen("noise")->is_equal(gen("noise")));
    const Ptr self = gen("noise");
    // Even the same object is unequal to itself when its content cannot be reproduced, so
    // is_equal() must not take a shortcut on identical pointers.
    EXPECT_FALSE(self->is_equal(self));
    EXPECT_FALSE(gen("Image")->is_equal(nullptr));
}

TEST(HistoryKinds, InMemoryDataIsNeverEqualAndReproducibleOnlyWhileBound) {
    const Ptr n = on_memory("paste");
    EXPECT_FALSE(n->is_equal(n));
    EXPECT_FALSE(n->is_reproductable(true));

    // The node holds the image weakly. The image type is not needed to test
    // that: any owner stands in for it (the pointer is never dereferenced).
    auto owner = std::make_shared<int>(0);
    // The aliasing constructor shares the reference count of owner while pointing to another type,
    // so the image stays alive as long as either pointer does.
    std::shared_ptr<CImage> image(owner, reinterpret_cast<CImage*>(owner.get()));
    const auto data = n->asOnMemoryDataNode();
    data->bind_image(image);
    EXPECT_EQ(data->image(), image);
    EXPECT_TRUE(n->is_reproductable(true));
    // A bound image counts when the argument is true; with false the node is not reproducible even
    // while the image is alive.
    EXPECT_FALSE(n->is_reproductable(false));
    const auto copy = n->clone()->asOnMemoryDataNode();
    EXPECT_EQ(copy->image(), image);
    EXPECT_FALSE(copy->is_equal(n));
    const std::weak_ptr<CImage> watch = image;
    // Released by everyone else: the node does not keep it.
    image.reset();
    // Both pointers must go, because they share one count. If the node or its clone held a strong
    // reference, the weak pointer below would not expire.
    owner.reset();
    EXPECT_TRUE(watch.expired());
    EXPECT_EQ(data->image(), nullptr);
    EXPECT_FALSE(n->is_reproductable(true));
}

// The root is found by following in-place steps back to the first source that is not one: I2 leads
// to I1 and then to U. A chain that ends without a source has a null root.
TEST(HistoryKinds, InPlaceChainsWriteToTheirRoot) {
    const Ptr u = unary("U", gen("Image"));
    const auto first = std::make_shared<lumivex::InplaceProcessingNode>("I1", u, ImageParameters{}, nullptr);
    const auto second = std::make_shared<lumivex::InplaceProcessingNode>("I2", first, ImageParameters{}, nullptr);
    EXPECT_EQ(second->inplace_root(), u);
    EXPECT_EQ(first->inplace_root(), u);
    const auto rootless = std::make_shared<lumivex::InplaceProcessingNode>(
        "I3", std::make_shared<lumivex::InplaceProcessingNode>("I0", nullptr, ImageParameters{}, nullptr),
        ImageParameters{}, nullptr);
    EXPECT_EQ(rootless->inplace_root(), nullptr);
    // The clone keeps the source list of the node it copies.
    const Ptr c = second->clone();
    // The clone points to the same source object, so cloning a step does not copy the history
    // behind it.
    EXPECT_EQ(c->get_depend(0), first);
    EXPECT_EQ(c->depend_count(), 1u);
}

TEST(HistoryKinds, StackingCloneUsesTheMethodChainStyle) {
    const Ptr image = unary("U", gen("Image"));
    ImageParameters per_input;
    per_input.set("weight", 2.0);
    // The three entries cover the three forms: an opened file with its own parameters, the result
    // of another step, and a method without an image.
    const std::vector<StackEntry> entries{
        {per_input, open_file("/nonexistent/a.fits"), "add"},
        {ImageParameters{}, image, "add"},
        {ImageParameters{}, nullptr, "sigma_clip"},
    };
    const auto stack = std::make_shared<StackProcessingNode>("stack", entries, ImageParameters{}, mask_context(image),
                                                             StackProcessingNode::RepresentStyle::SourceList);
    EXPECT_EQ(stack->type(), ImageHistoryNode::Type::StackProcessing);
    // The step counts as a root although an entry and the mask refer to another node: stacked
    // images live in the entries, not among the ordinary sources.
    EXPECT_TRUE(stack->is_root());
    EXPECT_FALSE(stack->is_simplex_history());
    EXPECT_FALSE(stack->is_reproductable(true));  // no sources, no snapshot
    // The opened file and the entry without an image are left out, so one node of the three
    // entries remains.
    EXPECT_EQ(names(stack->entry_nodes()), (std::vector<std::string>{"U"}));

    const auto clone = std::dynamic_pointer_cast<StackProcessingNode>(stack->clone());
    ASSERT_TRUE(clone);
    // The style is the one property that the clone does not take over: the original was built with
    // SourceList. The uuid, the context and the entries are kept.
    EXPECT_EQ(clone->style(), StackProcessingNode::RepresentStyle::MethodChain);
    EXPECT_EQ(clone->uuid(), stack->uuid());
    EXPECT_EQ(clone->context(), stack->context());
    ASSERT_EQ(clone->entries().size(), 3u);
    EXPECT_EQ(clone->entries()[0].params, per_input);
    // Compared as pointers, so the clone's entry refers to the original image node and not to a
    // copy.
    EXPECT_EQ(clone->entries()[1].source, image);
    EXPECT_EQ(clone->entries()[2].text, "sigma_clip");
}

TEST(HistoryKinds, TupleSelection) {
    const Ptr step = unary("split", gen("Image"));
    // The step is marked as having two results before one is selected, so index 1 means the second
    // of them.
    step->as_tupled(2);
    const auto sel = std::make_shared<lumivex::TupleSelectionNode>(step, 1);
    EXPECT_TRUE(sel->isTupleSelectionNode());
    EXPECT_EQ(sel->name(), "");
    EXPECT_EQ(sel->params().size(), 0u);
    EXPECT_EQ(sel->context(), nullptr);
    const auto c = sel->clone()->asTupleSelectionNode();
    ASSERT_TRUE(c);
    // The clone must keep the index as well as the source; the source alone would not tell which
    // of the two results was chosen.
    EXPECT_EQ(c->tuple_index(), 1u);
    EXPECT_EQ(c->get_depend(0), step);
    EXPECT_EQ(c->uuid(), sel->uuid());
}

}  // namespace
