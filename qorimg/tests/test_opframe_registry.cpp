// The operation registry: the first instance, kinds, edit modes, discard
// marks, duplicate names, walks and their run functions, the generator
// "Image"; the binary and ternary history-record makers.
#include "ZylTestSupport.h"
#include "qorimg/ImageProcExecuteContext.h"
#include "qorimg/ImageProcHistoryCommitters.h"
#include "qorimg/ImageProcRegistry.h"

#include "qorcim/ImageHistoryNodes.h"

#include <gtest/gtest.h>

#include <stdexcept>
#include <string>
#include <vector>

namespace lumivex {

// Gives every test a fresh registry.
struct ImageProcSpecificationManagerTestAccess {
    static void Reset() { ImageProcSpecificationManager::ResetInstance(); }
};

}  // namespace lumivex

namespace {

using namespace lumivex;
using Manager = ImageProcSpecificationManager;
using Policy = CVmManager::AllocationPolicy;
using R = ImageProcExecResult;
using Response = ImageProcSpecification::ExpectResponse;
using Planes = ImageProcSpecification::ExpectPlanes;
using Mode = Manager::EditMode;
using Type = ImageParameterValue::Type;
using zyltest::MakeImage;
using zyltest::MakeManager;

// Fixture shared by the tests below. The makers hand out callables that capture this fixture and
// count their runs in calls, so a registry that holds them must be dropped before the fixture is
// destroyed.
class Registry : public ::testing::Test {
protected:
    // The reset comes first, so nothing registered elsewhere in the process is visible. m is a
    // member initializer and already exists here; the registry and the test images then use the
    // same memory manager.
    void SetUp() override {
        ImageProcSpecificationManagerTestAccess::Reset();
        Manager::SetVmManager(m);
    }
    // The registered lambdas hold a pointer to this fixture. Without the reset they would stay in
    // the process-wide registry and point to a destroyed object. Clearing the manager keeps m from
    // staying set for the next user of the registry.
    void TearDown() override {
        ImageProcSpecificationManagerTestAccess::Reset();
        Manager::SetVmManager(nullptr);
    }

    std::shared_ptr<CVmManager> m = MakeManager(Policy::WholeImage);
    // Incremented by the functions from the makers below, whichever operation they are registered
    // for. A value of 0 therefore shows that a run ended before it reached its function.
    int calls = 0;

    // Touches no pixels. The declared return type matches the in-place overload of add_unary and
    // the parameter of add_inplace, so the same maker serves both kinds.
    InplaceFunction Inplace() {
        return [this](CZylImage*, const ImageParameters&, ImageProcExecuteContext*) {
            ++calls;
            return R::Success;
        };
    }
    // The destination comes first and the source second. The visible effect is one pixel: a source
    // value of 41 at (0, 0) becomes 42 in the destination.
    UnaryFunction Unary() {
        return [this](CZylImage* d, CZylImage* s, const ImageParameters&, ImageProcExecuteContext*) {
            ++calls;
            // The getter takes x, y, plane, while the setter takes x, y, value, plane. The other
            // pixels are not written, so tests may compare only (0, 0) after a run.
            d->SetPixelGrayRaw(0, 0, s->GetPixelGrayRaw(0, 0, 0) + 1.f, 0);
            return R::Success;
        };
    }
    // The parameter list is the same as that of Unary(). The operation counts as binary because it
    // is registered through add_binary, not because of the shape of its function.
    BinaryInplaceFunction BinaryInplace() {
        return [this](CZylImage*, CZylImage*, const ImageParameters&, ImageProcExecuteContext*) {
            ++calls;
            return R::Success;
        };
    }
    // Three images: the destination and two sources. It leaves the destination as it was handed
    // over, so callers can check that a run gives an image but not what its pixels are.
    BinaryFunction Binary() {
        return [this](CZylImage*, CZylImage*, CZylImage*, const ImageParameters&, ImageProcExecuteContext*) {
            ++calls;
            return R::Success;
        };
    }
    // Four images: the destination and three sources. Like Binary() it writes nothing.
    TernaryFunction Ternary() {
        return
            [this](CZylImage*, CZylImage*, CZylImage*, CZylImage*, const ImageParameters&, ImageProcExecuteContext*) {
                ++calls;
                return R::Success;
            };
    }

    // Collects the names in the order of the visits and does not sort them, so a comparison with
    // an expected vector also checks the walk order.
    std::vector<std::string> UnaryWalk() {
        std::vector<std::string> names;
        Manager::Instance().walk_unary(
            [&](const std::string& n, const ImageProcParameterSet&, const Manager::UnaryRun&) { names.push_back(n); });
        return names;
    }
};

TEST_F(Registry, FirstInstanceHoldsOnlyImage) {
    Manager& r = Manager::Instance();
    EXPECT_EQ(&r, &Manager::Instance());
    EXPECT_TRUE(r.is_defined("Image"));
    EXPECT_TRUE(r.is_generate_image("Image"));
    EXPECT_TRUE(r.is_instant_processing("Image"));
    EXPECT_FALSE(r.is_editable_processing("Image"));
    EXPECT_TRUE(lumivex::is_instant_processing("Image"));
    EXPECT_FALSE(lumivex::is_editable_processing("Image"));
    EXPECT_FALSE(r.is_defined("image"));  // byte-wise, case-sensitive
    // One counter is shared by the four walks. It stays 0 because the generator belongs to none of
    // the walked kinds, although it is defined.
    int visited = 0;
    r.walk_open_image([&](auto&&...) { ++visited; });
    r.walk_unary([&](auto&&...) { ++visited; });
    r.walk_binary([&](auto&&...) { ++visited; });
    r.walk_ternary([&](auto&&...) { ++visited; });
    EXPECT_EQ(visited, 0);
    const auto image = r.get("Image");
    ASSERT_NE(image, nullptr);
    EXPECT_EQ(image->record().name(), "Image");
    // A generator has no source image, so it expects no planes and its response does not refer to
    // a source.
    EXPECT_EQ(image->record().response(), Response::None);
    EXPECT_TRUE(image->record().planes().empty());
    // Two parameter forms are accepted: an empty set, and a size with optional level arrays. The
    // ImageGenerator test runs both, and shows that a width alone fits neither.
    EXPECT_EQ(image->record().parameters().overload_count(), 2u);
    // An unknown name gives null rather than an exception, so callers have to test the pointer
    // before they use it.
    EXPECT_EQ(r.get("nothing"), nullptr);
}

// Registers operations through the different add functions and overloads, then checks the answers
// of the query functions against one table.
TEST_F(Registry, KindsModesAndMarks) {
    Manager& r = Manager::Instance();
    // The add functions return the registry, which allows the chain. u_both and u_both_rev pass
    // the in-place and the two-image function in opposite order and must end up with the same
    // properties.
    r.add_unary("u_out", ImageProcParameterSet(), Unary(), Mode::Editable)
        .add_unary("u_in", ImageProcParameterSet(), Inplace(), Mode::Instant)
        .add_unary("u_both", ImageProcParameterSet(), Inplace(), Unary(), Mode::Instant)
        .add_unary("u_both_rev", Response::Same, {Planes::Mono}, ImageProcParameterSet(), Unary(), Inplace(),
                   Mode::Instant)
        .add_binary("b_in", ImageProcParameterSet(), BinaryInplace(), Mode::Instant)
        .add_binary("b_out", Response::Color, {Planes::Any, Planes::Color}, ImageProcParameterSet(), Binary(),
                    static_cast<Mode>(2))
        .add_ternary("t", ImageProcParameterSet(), Ternary(), Mode::Editable)
        .add_inplace("ip", ImageProcParameterSet(), Inplace(), Mode::Instant)
        .add_open_image("open", ImageProcParameterSet(),
                        [](CZylImage*, const std::filesystem::path&, const ImageParameters&, ImageProcExecuteContext*) {
                            return R::Success;
                        })
        .add_save_image("save", [](CZylImage*, const std::filesystem::path&) { return R::Success; })
        .discard_history_commit("never_registered");
    // The order of the flags is the column order of the table below. A new flag needs a new column
    // in the same position in the rows.
    struct Row {
        const char* name;
        bool open, generate, unary, binary, ternary, unary_inplace, binary_inplace, instant, editable;
    };
    // b_out is registered with a mode value of 2, which counts as neither instant nor editable, so
    // both its last columns are 0. ip sets no kind column, because add_inplace does not make an
    // operation unary. open and save are given no mode and count as instant.
    const std::vector<Row> rows{
        {"u_out", 0, 0, 1, 0, 0, 0, 0, 0, 1},  {"u_in", 0, 0, 1, 0, 0, 1, 0, 1, 0},
        {"u_both", 0, 0, 1, 0, 0, 1, 0, 1, 0}, {"u_both_rev", 0, 0, 1, 0, 0, 1, 0, 1, 0},
        {"b_in", 0, 0, 0, 1, 0, 0, 1, 1, 0},   {"b_out", 0, 0, 0, 1, 0, 0, 0, 0, 0},
        {"t", 0, 0, 0, 0, 1, 0, 0, 0, 1},      {"ip", 0, 0, 0, 0, 0, 0, 0, 1, 0},
        {"open", 1, 0, 0, 0, 0, 0, 0, 1, 0},   {"save", 0, 0, 0, 0, 0, 0, 0, 1, 0},
        {"Image", 0, 1, 0, 0, 0, 0, 0, 1, 0},
    };
    for (const auto& row : rows) {
        EXPECT_TRUE(r.is_defined(row.name)) << row.name;
        EXPECT_EQ(r.is_open_image(row.name), row.open) << row.name;
        EXPECT_EQ(r.is_generate_image(row.name), row.generate) << row.name;
        EXPECT_EQ(r.is_unary(row.name), row.unary) << row.name;
        EXPECT_EQ(r.is_binary(row.name), row.binary) << row.name;
        EXPECT_EQ(r.is_ternary(row.name), row.ternary) << row.name;
        EXPECT_EQ(r.has_unary_inplace(row.name), row.unary_inplace) << row.name;
        EXPECT_EQ(r.has_binary_inplace(row.name), row.binary_inplace) << row.name;
        EXPECT_EQ(r.is_instant_processing(row.name), row.instant) << row.name;
        EXPECT_EQ(r.is_editable_processing(row.name), row.editable) << row.name;
        // The one mark set above belongs to a name outside the table, so no row may report it.
        EXPECT_FALSE(r.is_discard_history_commit(row.name)) << row.name;
    }
    // A discard mark is kept by name and needs no registered operation. Setting it does not define
    // the name either.
    EXPECT_TRUE(r.is_discard_history_commit("never_registered"));
    EXPECT_FALSE(r.is_defined("never_registered"));
    // Kinds and definitions as registered.
    EXPECT_EQ(r.get("ip")->kind(), ImageProcExecutor::Kind::Inplace);
    EXPECT_EQ(r.get("save")->kind(), ImageProcExecutor::Kind::SaveImage);
    const auto& definition = r.get("b_out")->record();
    EXPECT_EQ(definition.response(), Response::Color);
    EXPECT_EQ(definition.planes(), (std::vector<Planes>{Planes::Any, Planes::Color}));
    // Registered without a response or planes, a unary operation gets Same and one entry Any, and
    // a ternary one gets three entries, one for each source. An open operation has no source image
    // and gets none.
    EXPECT_EQ(r.get("u_out")->record().planes(), std::vector<Planes>{Planes::Any});
    EXPECT_EQ(r.get("u_out")->record().response(), Response::Same);
    EXPECT_EQ(r.get("t")->record().planes().size(), 3u);
    EXPECT_TRUE(r.get("open")->record().planes().empty());
    EXPECT_EQ(r.get("open")->record().response(), Response::None);
}

TEST_F(Registry, DuplicateNamesThrowAndChangeNothing) {
    Manager& r = Manager::Instance();
    r.add_unary("blur", ImageProcParameterSet(), Unary(), Mode::Editable);
    // Kept so that the identity of the entry can be compared after the refused registrations; an
    // equal but replaced entry would fail the check.
    const auto first = r.get("blur");
    // Turns the exception into its text. The marker returned without an exception matches none of
    // the expected messages, so a registration that wrongly succeeds fails the comparison.
    const auto message = [](const std::function<void()>& f) -> std::string {
        try {
            f();
        } catch (const std::runtime_error& e) {
            return e.what();
        }
        return "<no exception>";
    };
    // The three attempts cover a clash with the built-in generator, a clash with another kind, and
    // a clash where the function itself is empty. One set of names serves all of them.
    EXPECT_EQ(message([&] { r.add_unary("Image", ImageProcParameterSet(), Inplace(), Mode::Editable); }),
              "Image is already implemented.");
    EXPECT_EQ(message([&] { r.add_binary("blur", ImageProcParameterSet(), Binary(), Mode::Instant); }),
              "blur is already implemented.");
    EXPECT_EQ(message([&] { r.add_save_image("blur", {}); }), "blur is already implemented.");
    EXPECT_TRUE(r.is_generate_image("Image"));
    // The refused call asked for Editable. If the mode were stored before the name check, the
    // generator would now report itself as editable. The check of blur below does the same for
    // Instant.
    EXPECT_FALSE(r.is_editable_processing("Image"));
    EXPECT_EQ(r.get("blur"), first);
    EXPECT_FALSE(r.is_instant_processing("blur"));
    // Names differing only in case are different names.
    EXPECT_NO_THROW(r.add_unary("Blur", ImageProcParameterSet(), Unary(), Mode::Editable));
}

TEST_F(Registry, WalksVisitOneKindInByteOrder) {
    Manager& r = Manager::Instance();
    ImageProcParameterSet with_radius;
    with_radius.def("radius", Type::Float64, 1.0);
    // Registered out of order on purpose. By byte value capitals come before the underscore and
    // the underscore before small letters (A 0x41, Z 0x5A, _ 0x5F, b 0x62), which gives Alpha,
    // Zeta, _x, blur, sharpen.
    for (const char* n : {"sharpen", "Zeta", "blur", "_x", "Alpha"})
        r.add_unary(n, with_radius, Unary(), Mode::Editable);
    r.add_binary("add", ImageProcParameterSet(), Binary(), Mode::Instant);
    r.add_ternary("calibrate", ImageProcParameterSet(), Ternary(), Mode::Instant);
    // An operation added with add_inplace is a kind of its own; it must not turn up in the unary
    // walk.
    r.add_inplace("invert", ImageProcParameterSet(), Inplace(), Mode::Instant);
    EXPECT_EQ(UnaryWalk(), (std::vector<std::string>{"Alpha", "Zeta", "_x", "blur", "sharpen"}));
    std::vector<std::string> binary, ternary;
    r.walk_binary([&](const std::string& n, const ImageProcParameterSet& p, const Manager::BinaryRun&) {
        binary.push_back(n);
        EXPECT_TRUE(p.names().empty());
    });
    r.walk_ternary([&](const std::string& n, auto&&...) { ternary.push_back(n); });
    EXPECT_EQ(binary, std::vector<std::string>{"add"});
    EXPECT_EQ(ternary, std::vector<std::string>{"calibrate"});
    r.walk_unary([&](const std::string& n, const ImageProcParameterSet& p, const Manager::UnaryRun&) {
        EXPECT_EQ(p.get_type("radius"), Type::Float64) << n;
    });
}

TEST_F(Registry, WalkRunFunctions) {
    Manager& r = Manager::Instance();
    ImageProcParameterSet needs;
    // k has no default, so a run that does not supply it has to fail.
    needs.def("k", Type::Int32);
    r.add_unary("plus_one", ImageProcParameterSet(), Unary(), Mode::Editable);
    r.add_unary("needs_k", needs, Unary(), Mode::Editable);
    r.add_binary("pair", ImageProcParameterSet(), Binary(), Mode::Instant);
    r.add_ternary("triple", ImageProcParameterSet(), Ternary(), Mode::Instant);
    std::filesystem::path opened;
    r.add_open_image(
        "open", ImageProcParameterSet(),
        [&](CZylImage* d, const std::filesystem::path& path, const ImageParameters&, ImageProcExecuteContext*) {
            opened = path;
            *d = *MakeImage(m, 5, 3, 1, 1);
            return R::Success;
        });
    // The run functions are copied out of the walks and called later, so they have to stay usable
    // after the visitor has returned.
    std::map<std::string, Manager::UnaryRun> unary;
    r.walk_unary(
        [&](const std::string& n, const ImageProcParameterSet&, const Manager::UnaryRun& run) { unary[n] = run; });
    // One binary, one ternary and one open operation are registered, so the plain assignments in
    // the visitors below cannot overwrite an earlier one.
    Manager::BinaryRun binary;
    r.walk_binary(
        [&](const std::string&, const ImageProcParameterSet&, const Manager::BinaryRun& run) { binary = run; });
    Manager::TernaryRun ternary;
    r.walk_ternary(
        [&](const std::string&, const ImageProcParameterSet&, const Manager::TernaryRun& run) { ternary = run; });
    Manager::OpenImageRun open;
    r.walk_open_image(
        [&](const std::string&, const ImageProcParameterSet&, const Manager::OpenImageRun& run) { open = run; });
    std::shared_ptr<CZylImage> source(MakeImage(m, 6, 4, 1, 3));
    source->SetPixelGrayRaw(0, 0, 41.f, 0);

    // An empty source gives an empty result and runs nothing.
    EXPECT_EQ(unary.at("plus_one")(nullptr, {}, nullptr), nullptr);
    // Only the first source is empty here. One missing source is enough to stop the run.
    EXPECT_EQ(binary(nullptr, source, {}, nullptr), nullptr);
    EXPECT_EQ(ternary(nullptr, source, source, {}, nullptr), nullptr);
    EXPECT_EQ(calls, 0);

    // The run makes its own destination and returns it. The source has to keep its 41 while the
    // new image holds 42.
    const auto result = unary.at("plus_one")(source, {}, nullptr);
    ASSERT_NE(result, nullptr);
    EXPECT_NE(result, source);
    EXPECT_EQ(result->GetWidth(), 6);
    EXPECT_EQ(result->GetPixelGrayRaw(0, 0, 0), 42.f);
    EXPECT_EQ(source->GetPixelGrayRaw(0, 0, 0), 41.f);
    // The registered function would return Success, so the null comes from the missing k. A run
    // function returns an image and no result code, and null is how it reports the failure.
    EXPECT_EQ(unary.at("needs_k")(source, {}, nullptr), nullptr);  // a failed run
    EXPECT_NE(binary(source, source, {}, nullptr), nullptr);
    EXPECT_NE(ternary(source, source, source, {}, nullptr), nullptr);

    const auto image = open("stars/m42.fits", {});
    ASSERT_NE(image, nullptr);
    EXPECT_EQ(opened, "stars/m42.fits");
    EXPECT_EQ(image->GetWidth(), 5);
}

// The generator "Image" with every combination of its parameters.
TEST_F(Registry, ImageGenerator) {
    // Runs the executor directly instead of going through the registry by name.
    // ImageByNameRecordsTheCallersParameters covers the run by name and its history record.
    const auto generate = Manager::Instance().get("Image")->as_generate_image();
    ASSERT_NE(generate, nullptr);
    struct Row {
        const char* what;
        ImageParameters params;
        R result;
        // A value of -2 for planes marks the row whose destination is not inspected after the
        // failure.
        int w, h, planes;  // the destination afterwards; -1 planes: empty image
        // Expected values by plane. A missing entry or -1 stands for the default of a new image.
        // Failing rows that are inspected must give level_max one entry, because the loop reads
        // element 0.
        std::vector<double> level_min, level_max, gamma;
    };
    const auto P = [](std::initializer_list<std::pair<const char*, ImageParameterValue>> values) {
        ImageParameters p;
        for (const auto& [n, v] : values) p.set(n, v);
        return p;
    };
    const auto size = [&](int w, int h, int planes) { return P({{"width", w}, {"height", h}, {"planes", planes}}); };
    // Takes the parameters by value and returns the changed copy, so calls can be nested to add
    // several arrays to one size.
    auto with = [](ImageParameters p, const char* n, std::vector<double> v) {
        p.set(n, ImageParameterValue(std::move(v)));
        return p;
    };
    // The untouched destination is 2 x 2 x 1 with level maximum 1000.
    const std::vector<double> keep{1000};
    // Arrays need not match the planes: two maxima for three planes leave the third at its
    // default, and surplus entries are ignored. The last row asks for 2^30 x 2^30 x 3 samples,
    // which at 4 bytes each is 3 * 2^62 bytes, so a valid request fails on memory and not on its
    // parameters.
    const std::vector<Row> rows{
        {"no parameters: an empty image", {}, R::Success, 0, 0, -1, {}, {}, {}},
        {"no planes", P({{"width", 4}, {"height", 3}}), R::InvalidParameters, 2, 2, 1, {}, keep, {}},
        {"width only", P({{"width", 4}}), R::InvalidParameters, 2, 2, 1, {}, keep, {}},
        {"a float width",
         P({{"width", 4.0}, {"height", 3}, {"planes", 1}}),
         R::InvalidParameters,
         2,
         2,
         1,
         {},
         keep,
         {}},
        {"an undefined name", with(size(4, 3, 1), "offset", {1}), R::InvalidParameters, 2, 2, 1, {}, keep, {}},
        {"a plain size", size(4, 3, 1), R::Success, 4, 3, 1, {}, {}, {}},
        {"level maxima for two of three planes",
         with(size(4, 3, 3), "level_max", {100, 200}),
         R::Success,
         4,
         3,
         3,
         {},
         {100, 200, -1},
         {}},
        {"all three arrays, longer than the planes",
         with(with(with(size(2, 5, 2), "level_min", {1, 2, 3, 4}), "level_max", {10, 20, 30}), "gamma", {2.2, 1.8, 9}),
         R::Success,
         2,
         5,
         2,
         {1, 2},
         {10, 20},
         {2.2, 1.8}},
        {"gamma alone", with(size(3, 3, 1), "gamma", {0.5}), R::Success, 3, 3, 1, {}, {}, {0.5}},
        {"width 0", size(0, 3, 1), R::InvalidParameters, 2, 2, 1, {}, keep, {}},
        {"negative height", size(4, -3, 1), R::InvalidParameters, 2, 2, 1, {}, keep, {}},
        {"no planes (0)", size(4, 3, 0), R::InvalidParameters, 2, 2, 1, {}, keep, {}},
        {"four planes", size(4, 3, 4), R::InvalidParameters, 2, 2, 1, {}, keep, {}},
        {"a size no memory holds", size(1 << 30, 1 << 30, 3), R::MemoryError, -2, -2, -2, {}, {}, {}},
    };
    for (const auto& row : rows) {
        auto d = MakeImage(m, 2, 2, 1, 5);
        // Remembered to show that a refused run left the pixels alone, not just the size.
        const float first = d->GetPixelGrayRaw(0, 0, 0);
        EXPECT_EQ(generate->execute(d.get(), row.params, nullptr), row.result) << row.what;
        if (row.planes == -2) continue;
        if (row.planes == -1) {
            EXPECT_TRUE(d->IsEmpty()) << row.what;
            continue;
        }
        ASSERT_FALSE(d->IsEmpty()) << row.what;
        EXPECT_EQ(d->GetWidth(), row.w) << row.what;
        EXPECT_EQ(d->GetHeight(), row.h) << row.what;
        EXPECT_EQ(d->GetPlanes(), row.planes) << row.what;
        if (row.result != R::Success) {
            EXPECT_EQ(d->GetPixelGrayRaw(0, 0, 0), first) << row.what;
        } else {
            EXPECT_EQ(d->GetBitsPixel(), DataTypeReal32) << row.what;
            EXPECT_EQ(d->VmManager(), m) << row.what;
            EXPECT_EQ(d->GetBscale(), 1.0) << row.what;
        }
        // A small image of the same type supplies the default levels, so the test does not repeat
        // their numbers. It has three planes because the rows go up to three.
        CZylImage fresh(m, DataTypeReal32, 1, 1, 3, 1.0, 0.0, 1);
        for (int p = 0; p < row.planes; ++p) {
            // With {100, 200, -1}, plane 1 gives 200 and plane 2 gives the default. With an empty
            // list the size check fails first, so v[p] is never read out of range.
            const auto want = [&](const std::vector<double>& v, double dflt) {
                return std::size_t(p) < v.size() && v[p] != -1 ? v[p] : dflt;
            };
            EXPECT_EQ(d->GetLevelMin(p), want(row.level_min, fresh.GetLevelMin(p))) << row.what << " plane " << p;
            // After a refusal the maximum must still be the 1000 of the untouched destination,
            // which differs from a rebuilt image.
            if (row.result == R::Success)
                EXPECT_EQ(d->GetLevelMax(p), want(row.level_max, fresh.GetLevelMax(p))) << row.what << " plane " << p;
            else
                EXPECT_EQ(d->GetLevelMax(p), row.level_max[0]) << row.what;
            EXPECT_EQ(d->GetLevelGamma(p), want(row.gamma, fresh.GetLevelGamma(p))) << row.what << " plane " << p;
        }
    }
}

TEST_F(Registry, RunsByNameRecordOneStepUnlessDiscarded) {
    Manager& r = Manager::Instance();
    r.add_unary("plus_one", ImageProcParameterSet(), Unary(), Mode::Editable);
    r.add_unary("quiet", ImageProcParameterSet(), Unary(), Mode::Editable).discard_history_commit("quiet");
    r.add_binary("pair", ImageProcParameterSet(), Binary(), Mode::Instant);
    auto source = MakeImage(m, 6, 4, 1, 3);
    auto d = MakeImage(m, 6, 4, 1, 4);
    const auto before = d->HistoryNode();
    // pair exists but is binary. Asked for as a unary operation, it gives the same answer as a
    // name that is not registered.
    EXPECT_EQ(r.execute_unary("pair", d.get(), source.get(), {}, nullptr), R::NotImplemented);
    EXPECT_EQ(r.execute_unary("missing", d.get(), source.get(), {}, nullptr), R::NotImplemented);
    EXPECT_EQ(d->HistoryNode(), before);
    EXPECT_EQ(r.execute_unary("quiet", d.get(), source.get(), {}, nullptr), R::Success);
    // The run succeeded, yet the head is still the old node: the discard mark suppresses the
    // record, not the operation.
    EXPECT_EQ(d->HistoryNode(), before);
    ImageParameters odd;
    // The operation declares no parameters, so any name is refused. The refusal must leave no
    // history step behind.
    odd.set("odd", 1);
    EXPECT_EQ(r.execute_unary("plus_one", d.get(), source.get(), odd, nullptr), R::InvalidParameters);
    EXPECT_EQ(d->HistoryNode(), before);
    EXPECT_EQ(r.execute_unary("plus_one", d.get(), source.get(), {}, nullptr), R::Success);
    const auto head = d->HistoryNode();
    ASSERT_NE(head, nullptr);
    EXPECT_EQ(head->name(), "plus_one");
    // The new step depends on the source alone. The history the destination had before the run is
    // not among its dependencies.
    ASSERT_EQ(head->depends().size(), 1u);
    EXPECT_TRUE(head->get_depend(0)->is_same(source->HistoryNode()));
}

TEST_F(Registry, ImageByNameRecordsTheCallersParameters) {
    auto d = MakeImage(m, 2, 2, 1, 5);
    ImageParameters params;
    params.set("width", 4).set("height", 3).set("planes", 1);
    ASSERT_EQ(Manager::Instance().execute_generate_image("Image", d.get(), params, nullptr), R::Success);
    EXPECT_EQ(d->GetWidth(), 4);
    const auto head = d->HistoryNode();
    ASSERT_NE(head, nullptr);
    EXPECT_TRUE(head->isGenerateImageNode());
    EXPECT_EQ(head->name(), "Image");
    EXPECT_EQ(head->params(), params);  // unresolved: no defaults added
    // A generated image starts a new history, so the earlier history of the destination does not
    // appear as a dependency.
    EXPECT_TRUE(head->depends().empty());
}

TEST_F(Registry, HistoryRecordMakers) {
    auto target = MakeImage(m, 4, 4, 1, 1);
    auto a = MakeImage(m, 4, 4, 1, 2), b = MakeImage(m, 4, 4, 1, 3), c = MakeImage(m, 4, 4, 1, 4);
    ImageParameters params;
    params.set("scale", 1.5);
    ImageProcExecuteContext context;
    context.set_selection(SelectionType::BOX, CRect{1, 1, 3, 3}, false, 0.0);

    const auto before = target->HistoryNode();
    {
        // The inner block destroys the record before the check below, so the check also covers
        // what its destructor does: dropping a record must not commit it.
        auto record = make_binary_history_committer(target.get(), "dark_flat", a.get(), b.get(), params, &context);
        EXPECT_EQ(record.type(), ImageHistoryCommitter::Type::BinaryProcessing);
    }
    EXPECT_EQ(target->HistoryNode(), before);  // nothing without commit

    make_binary_history_committer(target.get(), "dark_flat", a.get(), b.get(), params, &context).commit();
    auto head = target->HistoryNode();
    ASSERT_NE(head, nullptr);
    EXPECT_TRUE(head->isBinaryProcessingNode());
    EXPECT_EQ(head->name(), "dark_flat");
    EXPECT_EQ(head->params(), params);
    ASSERT_EQ(head->depends().size(), 2u);
    // The order of the dependencies is the order of the source arguments, a before b. Swapped
    // entries would describe a different operation for sources that are not interchangeable.
    EXPECT_TRUE(head->get_depend(0)->is_same(a->HistoryNode()));
    EXPECT_TRUE(head->get_depend(1)->is_same(b->HistoryNode()));
    // The node carries the selection from the execute context. The ternary record below is made
    // with a null context and must carry none.
    EXPECT_EQ(head->context(), context.processing_context());

    make_ternary_history_committer(target.get(), "calibrate", a.get(), b.get(), c.get(), params, nullptr).commit();
    head = target->HistoryNode();
    EXPECT_TRUE(head->isTernaryProcessingNode());
    ASSERT_EQ(head->depends().size(), 3u);
    EXPECT_TRUE(head->get_depend(2)->is_same(c->HistoryNode()));
    EXPECT_EQ(head->context(), nullptr);
}

}  // namespace
