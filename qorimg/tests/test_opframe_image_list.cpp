// Image lists: item equality, duplicate-free appends, kind filters and the
// id-based set operations.
#include "ZylTestSupport.h"
#include "qorimg/ImageList.h"
#include "qorimg/ZylImage.h"

#include "qorcim/ImageHistoryNodes.h"
#include "qorcim/ZylImageProcHistory.h"

#include <gtest/gtest.h>

#include <stdexcept>
#include <string>
#include <vector>

namespace {

using namespace lumivex;
using zyltest::MakeImage;
using zyltest::MakeManager;
using Policy = CVmManager::AllocationPolicy;
namespace fs = std::filesystem;

// The image gets a history whose head is a single step node, because the lists report the uuid of
// that node as an item's id. The release hands the image over to the shared pointer.
std::shared_ptr<CZylImage> WithHead(const std::shared_ptr<CVmManager>& m) {
    auto image = std::shared_ptr<CZylImage>(MakeImage(m, 2, 2, 1, 1).release());
    image->History() =
        ZylImageProcHistory::create(std::make_shared<UnaryProcessingNode>("step", nullptr, ImageParameters(), nullptr));
    return image;
}

std::vector<std::string> Ids(const ImageList& list) {
    std::vector<std::string> ids;
    for (const auto& item : list) ids.push_back(item.id());
    return ids;
}

TEST(ImageList, ItemsAppendsAndKinds) {
    auto m = MakeManager(Policy::WholeImage);
    auto a = WithHead(m);
    auto b = WithHead(m);
    ImageList list;
    // The literal spells a path with backslashes, two of them before the file name. It still
    // equals the forward-slash form appended next, so the size stays 1.
    list.append(fs::path("C:\\data\\\\m31.fits"));
    list.append(fs::path("C:/data/m31.fits"));  // the same path, other separators
    EXPECT_EQ(list.size(), 1u);
    list.append(a);
    // The repeated shared pointer is dropped as a duplicate, but the raw pointer to the same image
    // is an item of another kind and is kept.
    list.append(a);
    list.append(a.get());
    list.append(static_cast<CZylImage*>(nullptr));
    EXPECT_EQ(list.size(), 4u);  // path, shared, raw, and the null pointer's empty item
    EXPECT_FALSE(list.contains(static_cast<CZylImage*>(nullptr)));
    EXPECT_TRUE(list.at(3).is_empty());
    EXPECT_TRUE(list.is_path(0));
    EXPECT_TRUE(list.is_image(1) && list.is_onmemory(1));
    EXPECT_TRUE(list.is_raw(2) && list.is_onmemory(2));
    // Index 4 is one past the last item: the kind query answers false there, while at throws.
    EXPECT_FALSE(list.is_image(4));
    EXPECT_THROW((void)list.at(4), std::out_of_range);
    EXPECT_EQ(list.at(1).id(), a->HistoryNode()->uuid());
    EXPECT_EQ(list.at(2).id(), a->HistoryNode()->uuid());
    // Items of different kinds or objects are never equal, ids aside.
    EXPECT_NE(list.at(1), list.at(2));
    auto twin = WithHead(m);
    // With the uuid copied over, both images report one id, so the inequality below can only come
    // from their being two objects.
    twin->HistoryNode()->set_uuid(a->HistoryNode()->uuid());
    EXPECT_NE(ImageList::Item(a), ImageList::Item(twin));

    ImageList grown;
    grown.extend(std::vector<fs::path>{"x.fits", "x.fits"});  // not collapsed within the argument
    EXPECT_EQ(grown.size(), 2u);
    // Here x.fits is already in the list and is skipped, so only y.fits is added: 2 + 1 = 3.
    grown.extend(std::vector<fs::path>{"x.fits", "y.fits"});
    EXPECT_EQ(grown.size(), 3u);

    EXPECT_EQ(list.path_list().size(), 1u);
    EXPECT_EQ(list.image_list().size(), 1u);
    EXPECT_EQ(list.raw_list().size(), 1u);
    EXPECT_EQ(list.onmemory_list().size(), 2u);
    EXPECT_EQ(list.filter_by({""}).size(), 1u);  // the empty item's id is empty
    EXPECT_EQ(list.filter_by({a->HistoryNode()->uuid()}).size(), 2u);
    (void)b;
}

TEST(ImageList, SetOperationsMatchById) {
    auto m = MakeManager(Policy::WholeImage);
    auto x = WithHead(m);
    auto y = WithHead(m);
    auto z = WithHead(m);
    auto headless = std::shared_ptr<CZylImage>(MakeImage(m, 2, 2, 1, 2).release());
    // Without a history the image has no head node to take a uuid from, and its id is the empty
    // string.
    headless->History().reset();
    const std::string p = "a.fits";
    ImageList a;
    a.append(fs::path(p));
    a.append(x);
    a.append(y);
    a.append(headless);
    ImageList b;
    b.append(y.get());  // y by plain pointer: same id, other item
    b.append(z);
    b.append(fs::path(p));
    b.append(headless);
    const std::string X = x->HistoryNode()->uuid(), Y = y->HistoryNode()->uuid(), Z = z->HistoryNode()->uuid();
    struct Row {
        const char* what;
        ImageList result;
        std::vector<std::string> ids;
    };
    // By id, a holds p, X, Y, "" and b holds Y, Z, p, "". Results follow the order of the left
    // operand, so a & b is p, Y but b & a is Y, p. The headless image is in both lists, yet its
    // empty id appears in neither the intersections nor the differences, and once in the union.
    const std::vector<Row> rows = {
        {"a & b", a & b, {p, Y}}, {"a | b", a | b, {p, X, Y, "", Z}}, {"a - b", a - b, {X}},
        {"b - a", b - a, {Z}},    {"b & a", b & a, {Y, p}},
    };
    for (const Row& row : rows) EXPECT_EQ(Ids(row.result), row.ids) << row.what;
    // The item kept is a's own: the shared y, not b's plain pointer.
    EXPECT_TRUE((a & b).at(1).is_image());
}

}  // namespace
