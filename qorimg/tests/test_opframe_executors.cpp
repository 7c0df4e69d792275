// Operation executors and the definition record: the choice of function
// and fallback copies per kind and request, the order of the checks (nothing
// runs after the first failed one), the memory-error catch, the default
// centre; the destination preparation and the plane checks.
#include "ZylTestSupport.h"
#include "qorimg/ImageProcExecuteContext.h"
#include "qorimg/ImageProcExecutor.h"
#include "qorimg/ImageProcRegistry.h"

#include "qorcim/LumivexException.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

namespace {

using namespace lumivex;
using Policy = CVmManager::AllocationPolicy;
using R = ImageProcExecResult;
using Response = ImageProcSpecification::ExpectResponse;
using Planes = ImageProcSpecification::ExpectPlanes;
using Type = ImageParameterValue::Type;
using zyltest::MakeImage;
using zyltest::MakeManager;

// What the fake functions saw.
struct Calls {
    // Each fake raises its counter before it calls saw(), so a call that then throws is still
    // counted. The zero-call checks in the failure tests rely on this.
    int inplace = 0;
    int out_of_place = 0;
    // These are bare addresses, not owned. One of them may be a temporary the executor has already
    // released when the test looks, so after the run compare the address and don't dereference it.
    std::vector<CZylImage*> images;  // the image arguments of the last call
    ImageParameters params;          // the parameters of the last call
    ImageProcExecuteContext* context = nullptr;
    // Sampled while the call is running, because the pixels a test wants to see may be gone
    // afterwards: a temporary is released, and an action may change an image.
    std::vector<float> first_pixels;  // pixel (0, 0) of each image argument at the call
    // Returned by the fakes built on this record, and read after saw() has finished. A test can
    // change it between two runs of the same executor.
    R result = R::Success;
    std::function<void()> action;  // run inside the call (throwing, changing the image)

    // The action comes last, so when it throws, the arguments, parameters and context are already
    // stored. On a second call the earlier record is replaced, while the two counters keep adding
    // up.
    void saw(std::vector<CZylImage*> args, const ImageParameters& p, ImageProcExecuteContext* c) {
        images = std::move(args);
        params = p;
        context = c;
        first_pixels.clear();
        // A null or empty image is recorded as -1, which keeps the fake from reading a pixel that
        // does not exist and keeps the list the same length as images. The value cannot be
        // confused with the 10 to 40 used by the tests.
        for (auto* i : images) first_pixels.push_back(i && !i->IsEmpty() ? i->GetPixelGrayRaw(0, 0, 0) : -1.f);
        if (action) action();
    }
};

// Builds a definition with the fixed name "op". The planes list has one entry per source image, so
// its length must fit the executor kind: none for generate, two for binary, three for ternary.
ImageProcSpecification Spec(Response response, std::vector<Planes> planes,
                            ImageProcParameterSet params = ImageProcParameterSet()) {
    return ImageProcSpecification("op", response, std::move(planes), std::move(params));
}

InplaceFunction Inplace(Calls& c) {
    // The record is captured by reference, here and in the fakes below, so the Calls object has to
    // outlive each run of the executor that holds the function.
    return [&c](CZylImage* d, const ImageParameters& p, ImageProcExecuteContext* x) {
        ++c.inplace;
        c.saw({d}, p, x);
        return c.result;
    };
}
UnaryFunction Unary(Calls& c) {
    return [&c](CZylImage* d, CZylImage* s, const ImageParameters& p, ImageProcExecuteContext* x) {
        ++c.out_of_place;
        c.saw({d, s}, p, x);
        return c.result;
    };
}
BinaryInplaceFunction BinaryInplace(Calls& c) {
    // The destination doubles as the first operand here, so the recorded images are d and then the
    // second source. A test that expects {"d", "s2"} relies on that order.
    return [&c](CZylImage* d, CZylImage* s, const ImageParameters& p, ImageProcExecuteContext* x) {
        ++c.inplace;
        c.saw({d, s}, p, x);
        return c.result;
    };
}
BinaryFunction Binary(Calls& c) {
    return [&c](CZylImage* d, CZylImage* a, CZylImage* b, const ImageParameters& p, ImageProcExecuteContext* x) {
        ++c.out_of_place;
        c.saw({d, a, b}, p, x);
        return c.result;
    };
}
TernaryFunction Ternary(Calls& c) {
    return [&c](CZylImage* d, CZylImage* a, CZylImage* b, CZylImage* e, const ImageParameters& p,
                ImageProcExecuteContext* x) {
        ++c.out_of_place;
        c.saw({d, a, b, e}, p, x);
        return c.result;
    };
}

// Gives the registry a memory manager for the length of one test. The registry's manager is static
// state, so it is cleared again afterwards; otherwise a later test would find the manager of an
// earlier one.
class Executors : public ::testing::Test {
protected:
    void SetUp() override { ImageProcSpecificationManager::SetVmManager(m); }
    void TearDown() override { ImageProcSpecificationManager::SetVmManager(nullptr); }

    // A fresh manager per test, since gtest constructs the fixture anew for each. As a member it
    // exists before SetUp() hands it to the registry.
    std::shared_ptr<CVmManager> m = MakeManager(Policy::WholeImage);
    // Pixel (0, 0) tells the images apart: 10, 20, 30, 40.
    std::unique_ptr<CZylImage> Img(float first, int planes = 1, int w = 6, int h = 4) {
        // The marker is written after the image is filled, so pixel (0, 0) holds the marker and
        // not the fill value. A test can then recognise a copy by its content when the address
        // differs.
        auto i = MakeImage(m, w, h, planes, 7);
        i->SetPixelGrayRaw(0, 0, first, 0);
        return i;
    }
};

// One row per line of the choice table: which function runs, with which
// images (by name; "t" is a temporary copy of d), after which copy.
TEST_F(Executors, ChoiceTable) {
    // The row's lambda builds its own executor, which lets rows of different kinds share one loop.
    // Images a kind doesn't use are still passed in and are ignored through unnamed parameters.
    struct Row {
        const char* what;
        std::function<R(Calls&, CZylImage* d, CZylImage* s1, CZylImage* s2, CZylImage* s3)> run;
        int inplace, out_of_place;
        std::vector<const char*> args;
        bool d_copied_from_s1;  // the fallback overwrote d with s1
    };
    // Any is used throughout so that the plane check cannot decide a row. The lists still need the
    // right length, because an index past the last entry is refused even for Any.
    const auto any1 = std::vector<Planes>{Planes::Any};
    const auto any2 = std::vector<Planes>{Planes::Any, Planes::Any};
    const auto any3 = std::vector<Planes>{Planes::Any, Planes::Any, Planes::Any};
    const std::vector<Row> rows{
        {"generate",
         [&](Calls& c, CZylImage* d, auto*, auto*, auto*) {
             auto e = std::make_shared<GenerateImageExecutor>(Spec(Response::None, {}), Inplace(c));
             return e->execute(d, {}, nullptr);
         },
         1,
         0,
         {"d"},
         false},
        {"in-place",
         [&](Calls& c, CZylImage* d, auto*, auto*, auto*) {
             // The image worked on counts as the source here, so the definition carries one planes
             // entry, whereas the generate row above has none.
             auto e = std::make_shared<InplaceImageProcExecutor>(Spec(Response::Same, any1), Inplace(c));
             return e->execute(d, {}, nullptr);
         },
         1,
         0,
         {"d"},
         false},
        {"unary, out-of-place request, out-of-place function",
         [&](Calls& c, CZylImage* d, CZylImage* s1, auto*, auto*) {
             auto e = std::make_shared<UnaryImageProcExecutor>(Spec(Response::Same, any1), Unary(c));
             return e->execute(d, s1, {}, nullptr);
         },
         0,
         1,
         {"d", "s1"},
         false},
        {"unary, out-of-place request, only in-place function",
         [&](Calls& c, CZylImage* d, CZylImage* s1, auto*, auto*) {
             // With no out-of-place function the executor copies s1 over d and then works in
             // place. The function receives d alone, but its first pixel is already 20 instead of
             // 10.
             auto e = std::make_shared<UnaryImageProcExecutor>(Spec(Response::Same, any1), Inplace(c));
             return e->execute(d, s1, {}, nullptr);
         },
         1,
         0,
         {"d"},
         true},
        {"unary, in-place request, in-place function",
         [&](Calls& c, CZylImage* d, auto*, auto*, auto*) {
             auto e = std::make_shared<UnaryImageProcExecutor>(Spec(Response::Same, any1), Inplace(c));
             return e->execute(d, {}, nullptr);
         },
         1,
         0,
         {"d"},
         false},
        {"unary, in-place request, only out-of-place function",
         [&](Calls& c, CZylImage* d, auto*, auto*, auto*) {
             // The function needs a source separate from its destination, so the executor makes a
             // temporary copy of d and passes that as the source. The old pixels stay readable
             // while d is written.
             auto e = std::make_shared<UnaryImageProcExecutor>(Spec(Response::Same, any1), Unary(c));
             return e->execute(d, {}, nullptr);
         },
         0,
         1,
         {"d", "t"},
         false},
        {"unary with both, out-of-place request",
         [&](Calls& c, CZylImage* d, CZylImage* s1, auto*, auto*) {
             // The constructor takes the two functions in either order: out-of-place first here,
             // in-place first in the next row. In both cases the request decides which one runs,
             // not the order.
             auto e = std::make_shared<UnaryImageProcExecutor>(Spec(Response::Same, any1), Unary(c), Inplace(c));
             return e->execute(d, s1, {}, nullptr);
         },
         0,
         1,
         {"d", "s1"},
         false},
        {"unary with both, in-place request",
         [&](Calls& c, CZylImage* d, auto*, auto*, auto*) {
             auto e = std::make_shared<UnaryImageProcExecutor>(Spec(Response::Same, any1), Inplace(c), Unary(c));
             return e->execute(d, {}, nullptr);
         },
         1,
         0,
         {"d"},
         false},
        {"binary, out-of-place request, out-of-place function",
         [&](Calls& c, CZylImage* d, CZylImage* s1, CZylImage* s2, auto*) {
             auto e = std::make_shared<BinaryImageProcExecutor>(Spec(Response::Same, any2), Binary(c));
             return e->execute(d, s1, s2, {}, nullptr);
         },
         0,
         1,
         {"d", "s1", "s2"},
         false},
        {"binary, out-of-place request, only in-place function",
         [&](Calls& c, CZylImage* d, CZylImage* s1, CZylImage* s2, auto*) {
             // Just the first source is copied into d. The second keeps its own place, so the
             // function gets d with pixel 20 as first operand and s2 as second.
             auto e = std::make_shared<BinaryImageProcExecutor>(Spec(Response::Same, any2), BinaryInplace(c));
             return e->execute(d, s1, s2, {}, nullptr);
         },
         1,
         0,
         {"d", "s2"},
         true},
        {"binary, in-place request, in-place function",
         [&](Calls& c, CZylImage* d, auto*, CZylImage* s2, auto*) {
             // For an in-place request d stands for the first operand and the caller passes just
             // the second. The definition still has two planes entries, one for d and one for s2.
             auto e = std::make_shared<BinaryImageProcExecutor>(Spec(Response::Same, any2), BinaryInplace(c));
             return e->execute(d, s2, {}, nullptr);
         },
         1,
         0,
         {"d", "s2"},
         false},
        {"binary with both, in-place request uses the in-place function",
         [&](Calls& c, CZylImage* d, auto*, CZylImage* s2, auto*) {
             auto e =
                 std::make_shared<BinaryImageProcExecutor>(Spec(Response::Same, any2), Binary(c), BinaryInplace(c));
             return e->execute(d, s2, {}, nullptr);
         },
         1,
         0,
         {"d", "s2"},
         false},
        {"binary, in-place request, only out-of-place function",
         [&](Calls& c, CZylImage* d, auto*, CZylImage* s2, auto*) {
             // The temporary takes the place of the first operand, ahead of s2. Swapping the two
             // would go unnoticed with a symmetric operation but not with a subtraction, so the
             // table checks the positions.
             auto e = std::make_shared<BinaryImageProcExecutor>(Spec(Response::Same, any2), Binary(c));
             return e->execute(d, s2, {}, nullptr);
         },
         0,
         1,
         {"d", "t", "s2"},
         false},
        {"ternary",
         [&](Calls& c, CZylImage* d, CZylImage* s1, CZylImage* s2, CZylImage* s3) {
             auto e = std::make_shared<TernaryImageProcExecutor>(Spec(Response::Same, any3), Ternary(c));
             return e->execute(d, s1, s2, s3, {}, nullptr);
         },
         0,
         1,
         {"d", "s1", "s2", "s3"},
         false},
    };
    // Images and record are made anew for each row, because a fallback copy overwrites d and the
    // counters add up. With shared ones a row would depend on the rows before it.
    for (const auto& row : rows) {
        auto d = Img(10), s1 = Img(20), s2 = Img(30), s3 = Img(40);
        Calls c;
        // A failed ASSERT leaves the whole test, not just the row. The checks below read the
        // recorded call, which would be missing or partial if the run had not succeeded.
        ASSERT_EQ(row.run(c, d.get(), s1.get(), s2.get(), s3.get()), R::Success) << row.what;
        EXPECT_EQ(c.inplace, row.inplace) << row.what;
        EXPECT_EQ(c.out_of_place, row.out_of_place) << row.what;
        // The loop below indexes c.images by the position in row.args, so a shorter record must
        // end the test here, before it is read out of range.
        ASSERT_EQ(c.images.size(), row.args.size()) << row.what;
        // Maps the names used in the table to this row's images. "t" has no entry, as the
        // temporary's address is not known beforehand; the loop must handle it before at() is
        // called, which would throw.
        const std::map<std::string, CZylImage*> named{
            {"d", d.get()}, {"s1", s1.get()}, {"s2", s2.get()}, {"s3", s3.get()}};
        for (std::size_t i = 0; i < row.args.size(); ++i) {
            const std::string want = row.args[i];
            if (want == "t") {
                // A copy of d, neither d nor a source, gone after the run.
                EXPECT_NE(c.images[i], d.get()) << row.what;
                EXPECT_NE(c.images[i], s2.get()) << row.what;
                // Compares the value sampled during the call. The value 10 shows that the
                // temporary was filled from d, since s1, s2 and s3 carry 20, 30 and 40.
                EXPECT_EQ(c.first_pixels[i], 10.f) << row.what;
            } else {
                EXPECT_EQ(c.images[i], named.at(want)) << row.what << ": argument " << i;
            }
        }
        // d held s1's pixels when the function saw it after a fallback copy.
        EXPECT_EQ(c.first_pixels[0], row.d_copied_from_s1 ? 20.f : 10.f) << row.what;
    }
}

// Runs the same image twice: first without a centre, which the executor fills in, then with one
// already set, which it must leave alone.
TEST_F(Executors, OpenExecutorPassesThePathAndSetsTheDefaultCentre) {
    Calls c;
    std::filesystem::path seen;
    auto e = std::make_shared<OpenImageExecutor>(
        Spec(Response::None, {}),
        [&](CZylImage* d, const std::filesystem::path& path, const ImageParameters& p, ImageProcExecuteContext* x) {
            ++c.inplace;
            seen = path;
            c.saw({d}, p, x);
            return R::Success;
        });
    // Odd sizes make the rounding visible: for 9 x 7 the default centre is (4, 3), half of each
    // side rounded down.
    auto d = Img(10, 1, 9, 7);
    ImageProcExecuteContext context;
    // Without this precondition the later check of a valid centre would prove nothing about the
    // executor.
    ASSERT_FALSE(d->IsValidStdCtr());
    EXPECT_EQ(e->execute(d.get(), "a/b.fits", {}, &context), R::Success);
    EXPECT_EQ(seen, "a/b.fits");
    EXPECT_EQ(c.context, &context);
    ASSERT_TRUE(d->IsValidStdCtr());
    EXPECT_EQ(d->GetStdCtr().x, 4);
    EXPECT_EQ(d->GetStdCtr().y, 3);
    // A centre the function set stays.
    d->SetStdCtr(1, 2);
    EXPECT_EQ(e->execute(d.get(), "a/b.fits", {}, nullptr), R::Success);
    // Still 1, where the default for a width of 9 would be 4: the second run found a valid centre
    // and did not compute a new one.
    EXPECT_EQ(d->GetStdCtr().x, 1);
}

// Each row stops at one check; nothing after it runs, and what the checks
// before it did is as the rule says.
TEST_F(Executors, CheckOrderStopsAtTheFirstFailure) {
    // One required parameter without a default. A run that gives nothing has to fail in the
    // parameter check, as the second row shows.
    ImageProcParameterSet needs_k;
    needs_k.def("k", Type::Int32);
    ImageParameters k;
    k.set("k", 1);
    // In addition to the result, d_resized tells on which side of the preparation a check lies. A
    // false value means the destination must come out with its size and its pixel untouched.
    struct Row {
        const char* what;
        std::function<R(Calls&, CZylImage* d, CZylImage* s)> run;
        R expected;
        bool d_resized;  // the preparation ran (d took the source's 8 x 5)
    };
    const std::vector<Row> rows{
        {"no function",
         [&](Calls&, CZylImage* d, CZylImage* s) {
             // An empty function object counts as no function. The missing function is reported
             // whatever the parameter check would make of k, which this definition does not
             // declare.
             auto e = std::make_shared<UnaryImageProcExecutor>(Spec(Response::Same, {Planes::Any}), UnaryFunction());
             return e->execute(d, s, k, nullptr);
         },
         R::NotImplemented, false},
        {"parameters invalid",
         [&](Calls& c, CZylImage* d, CZylImage* s) {
             // The source and the function are both fine here and just k is missing. As d keeps
             // its 6 x 4 size, the parameters are checked before the destination is touched.
             auto e = std::make_shared<UnaryImageProcExecutor>(Spec(Response::Same, {Planes::Any}, needs_k), Unary(c));
             return e->execute(d, s, {}, nullptr);
         },
         R::InvalidParameters, false},
        {"fallback without a source",
         [&](Calls& c, CZylImage* d, CZylImage*) {
             // The fallback copy needs both images and comes before the preparation, so a null one
             // ends in Failed. With an out-of-place function there is no such copy, and the same
             // null source ends in UnexpectedImage, two rows further down.
             auto e = std::make_shared<UnaryImageProcExecutor>(Spec(Response::Same, {Planes::Any}), Inplace(c));
             return e->execute(d, nullptr, {}, nullptr);
         },
         R::Failed, false},
        {"fallback without a destination",
         [&](Calls& c, CZylImage*, CZylImage* s) {
             // Null is passed in place of the row's d. The checks after the run still look at d
             // itself, which simply stays as it was made.
             auto e = std::make_shared<UnaryImageProcExecutor>(Spec(Response::Same, {Planes::Any}), Inplace(c));
             return e->execute(nullptr, s, {}, nullptr);
         },
         R::Failed, false},
        {"null first source",
         [&](Calls& c, CZylImage* d, CZylImage*) {
             auto e = std::make_shared<UnaryImageProcExecutor>(Spec(Response::Same, {Planes::Any}), Unary(c));
             return e->execute(d, nullptr, {}, nullptr);
         },
         R::UnexpectedImage, false},
        {"response outside the enumeration",
         [&](Calls& c, CZylImage* d, CZylImage* s) {
             // The definition accepts the value when it is built; the preparation refuses it
             // later, before d is resized. Valid responses are 0 to 3, as the preparation table
             // further down shows.
             auto e = std::make_shared<UnaryImageProcExecutor>(Spec(static_cast<Response>(4), {Planes::Any}), Unary(c));
             return e->execute(d, s, {}, nullptr);
         },
         R::UnexpectedImage, false},
        {"generate with a response outside the enumeration",
         [&](Calls& c, CZylImage* d, CZylImage*) {
             // Even without a source list the response is looked at, so a generate run does not
             // slip through with a bad one.
             auto e = std::make_shared<GenerateImageExecutor>(Spec(static_cast<Response>(-1), {}), Inplace(c));
             return e->execute(d, {}, nullptr);
         },
         R::UnexpectedImage, false},
        {"source planes: Mono wanted, 3 given (after the preparation)",
         [&](Calls& c, CZylImage* d, CZylImage* s) {
             // The planes of a separate source are checked after the preparation, so a refused run
             // has already changed d: it is 8 wide and its old pixels are lost. A caller cannot
             // count on d surviving this failure.
             auto e = std::make_shared<UnaryImageProcExecutor>(Spec(Response::Same, {Planes::Mono}), Unary(c));
             return e->execute(d, s, {}, nullptr);
         },
         R::UnexpectedImage, true},
        {"source planes: Color wanted, 1 given",
         [&](Calls& c, CZylImage* d, CZylImage*) {
             // The shared source has three planes and would pass, so this row brings its own
             // single-plane one. It is 8 x 5 as well, because the loop expects a prepared d to be
             // 8 wide.
             auto e = std::make_shared<UnaryImageProcExecutor>(Spec(Response::Same, {Planes::Color}), Unary(c));
             auto mono = Img(20, 1, 8, 5);
             const R r = e->execute(d, mono.get(), {}, nullptr);
             return r;
         },
         R::UnexpectedImage, true},
        {"planes entry outside the enumeration",
         [&](Calls& c, CZylImage* d, CZylImage* s) {
             // An unknown planes entry fails the check and is not treated like Any. The response
             // is valid, so the preparation has already run by then.
             auto e =
                 std::make_shared<UnaryImageProcExecutor>(Spec(Response::Same, {static_cast<Planes>(3)}), Unary(c));
             return e->execute(d, s, {}, nullptr);
         },
         R::UnexpectedImage, true},
        {"in-place request through a temporary: the copy has 3 planes",
         [&](Calls& c, CZylImage*, CZylImage* s) {
             // The request goes to the three-plane s, which the temporary copies, so the Mono
             // check fails on the copy. The row's d takes no part, hence d_resized is false.
             auto e = std::make_shared<UnaryImageProcExecutor>(Spec(Response::Same, {Planes::Mono}), Unary(c));
             return e->execute(s, {}, nullptr);
         },
         R::UnexpectedImage, false},
    };
    for (const auto& row : rows) {
        // Destination and source differ in width, height, planes and marker, so a preparation that
        // ran by mistake shows up in the width or pixel check below.
        auto d = Img(10, 1, 6, 4);
        auto s = Img(20, 3, 8, 5);
        Calls c;
        EXPECT_EQ(row.run(c, d.get(), s.get()), row.expected) << row.what;
        EXPECT_EQ(c.inplace + c.out_of_place, 0) << row.what;
        EXPECT_EQ(d->GetWidth(), row.d_resized ? 8 : 6) << row.what;
        // Compares two truth values: the marker 10 must still be there when no preparation ran,
        // and must be gone when one did.
        EXPECT_EQ(d->GetPixelGrayRaw(0, 0, 0) == 10.f, !row.d_resized) << row.what;
        // A run stopped by a check does not reach the default-centre step, whether or not d was
        // already resized.
        EXPECT_FALSE(d->IsValidStdCtr()) << row.what;
    }
}

TEST_F(Executors, ResolvedParametersAndTheContextReachTheFunction) {
    ImageProcParameterSet params;
    // The three ways a parameter can be declared: radius must be given, mode falls back to 3, and
    // note may be left out.
    params.def("radius", Type::Float64).def("mode", Type::Int32, 3).def_nullable("note", Type::String);
    Calls c;
    auto e = std::make_shared<UnaryImageProcExecutor>(Spec(Response::Same, {Planes::Any}, params), Unary(c));
    auto d = Img(10), s = Img(20);
    ImageParameters given;
    given.set("radius", 1.5);
    ImageProcExecuteContext context;
    ASSERT_EQ(e->execute(d.get(), s.get(), given, &context), R::Success);
    // The function gets the resolved set, not the one the caller passed: mode has been added with
    // its default, while note, neither given nor defaulted, has no key at all.
    EXPECT_EQ(c.params.keys(), (std::set<std::string>{"mode", "radius"}));
    EXPECT_EQ(c.params.get("mode"), ImageParameterValue(3));
    EXPECT_EQ(c.context, &context);
    // The function's own failure is returned unchanged; the centre is still set.
    c.result = R::UnsupportedImage;
    // A new image is needed because a finished run sets a centre, and the earlier d would pass the
    // check below without the second run doing anything.
    auto d2 = Img(10);
    EXPECT_EQ(e->execute(d2.get(), s.get(), given, nullptr), R::UnsupportedImage);
    EXPECT_TRUE(d2->IsValidStdCtr());
}

// A run takes a nullable parameter given as the null value, as one not
// given (plain and through an overload list); a null for a parameter that
// is not nullable is still refused.
TEST_F(Executors, ANullableParameterMayBeGivenAsNull) {
    ImageProcParameterSet plain;
    plain.def("radius", Type::Float64).def("mode", Type::Int32, 3).def_nullable("note", Type::String);
    ImageProcParameterSet sized;
    sized.def("width", Type::Int32).def_nullable("gamma", Type::Float64Array);
    // An overload list with two alternatives: no parameters at all, or width with an optional
    // gamma. Giving width can match just the second one.
    const ImageProcParameterSet list{ImageProcParameterSet(), sized};
    // Sets the values one by one, so a null value is stored under its name. That differs from
    // leaving the name out, and the difference is what this test is about.
    const auto with = [](std::initializer_list<std::pair<const char*, ImageParameterValue>> values) {
        ImageParameters p;
        for (const auto& [name, value] : values) p.set(name, value);
        return p;
    };
    struct Row {
        const char* what;
        const ImageProcParameterSet* set;
        ImageParameters given;
        R expected;
        // The keys the function saw. For a refused run the set is empty, because the function was
        // not called and its record still holds the initial parameters.
        std::set<std::string> keys;
    };
    const Row rows[] = {
        {"nullable given null",
         &plain,
         with({{"radius", ImageParameterValue(1.5)}, {"note", ImageParameterValue()}}),
         R::Success,
         {"mode", "radius"}},
        {"required given null", &plain, with({{"radius", ImageParameterValue()}}), R::InvalidParameters, {}},
        {"overload with a nullable null",
         &list,
         with({{"width", ImageParameterValue(4)}, {"gamma", ImageParameterValue()}}),
         R::Success,
         {"width"}},
    };
    for (const Row& row : rows) {
        Calls c;
        auto e = std::make_shared<UnaryImageProcExecutor>(Spec(Response::Same, {Planes::Any}, *row.set), Unary(c));
        auto d = Img(10), s = Img(20);
        EXPECT_EQ(e->execute(d.get(), s.get(), row.given, nullptr), row.expected) << row.what;
        // On success the null entry has disappeared: note and gamma are missing from the resolved
        // keys, just as if the caller had not named them.
        EXPECT_EQ(c.params.keys(), row.keys) << row.what;
    }
    // The set's own check still names a given null of a nullable parameter.
    EXPECT_EQ(
        plain.validate(with({{"radius", ImageParameterValue(1.5)}, {"note", ImageParameterValue()}}), nullptr).size(),
        1u);
}

TEST_F(Executors, MemoryErrorIsCaughtOtherExceptionsPass) {
    Calls c;
    // Thrown from inside the fake, so the error comes out of the operation function itself and not
    // out of the preparation, which has its own test further down.
    c.action = [] { throw CVmMemoryAllocationError(); };
    auto e = std::make_shared<UnaryImageProcExecutor>(Spec(Response::Same, {Planes::Any}), Unary(c));
    auto d = Img(10), s = Img(20);
    EXPECT_EQ(e->execute(d.get(), s.get(), {}, nullptr), R::MemoryError);
    EXPECT_FALSE(d->IsValidStdCtr());  // no centre step after the error
    c.action = [] { throw std::logic_error("bug"); };
    // Just the memory error becomes a result code. Other exceptions reach the caller, so code that
    // runs executors cannot rely on the return value alone.
    EXPECT_THROW((void)e->execute(d.get(), s.get(), {}, nullptr), std::logic_error);

    // Makes one function behave differently per call: the first returns Failed, which must come
    // back unchanged, and the second throws the memory error, which must become MemoryError.
    int saves = 0;
    auto save = std::make_shared<SaveImageExecutor>(Spec(Response::None, {}),
                                                    [&](CZylImage*, const std::filesystem::path&) -> R {
                                                        if (++saves == 2) throw CVmMemoryAllocationError();
                                                        return R::Failed;
                                                    });
    EXPECT_EQ(save->execute(d.get(), "x.fits"), R::Failed);
    EXPECT_EQ(save->execute(d.get(), "x.fits"), R::MemoryError);
    // The save executor has the same rule as the others for an empty function object: the run ends
    // in NotImplemented without an attempt to call it.
    auto none = std::make_shared<SaveImageExecutor>(Spec(Response::None, {}), SaveImageFunction());
    EXPECT_EQ(none->execute(d.get(), "x.fits"), R::NotImplemented);
}

TEST_F(Executors, TypedAccessorsShareOwnership) {
    Calls c;
    auto unary = std::make_shared<UnaryImageProcExecutor>(Spec(Response::Same, {Planes::Any}), Inplace(c));
    std::shared_ptr<ImageProcExecutor> base = unary;
    EXPECT_EQ(base->kind(), ImageProcExecutor::Kind::Unary);
    // The accessor for the matching kind hands out a pointer to the same object. The accessors for
    // other kinds return an empty pointer, so callers can use them as a test of the kind.
    EXPECT_EQ(base->as_unary(), unary);
    // Two owners, unary and base. The pointer returned by as_unary() on the line above was a
    // temporary and has gone; a separate ownership count would not give 2 here.
    EXPECT_EQ(unary.use_count(), 2);
    EXPECT_FALSE(base->as_binary());
    EXPECT_FALSE(base->as_open_image());
    EXPECT_FALSE(base->as_save_image());
    EXPECT_FALSE(base->as_generate_image());
    EXPECT_FALSE(base->as_inplace());
    EXPECT_FALSE(base->as_ternary());
    EXPECT_TRUE(unary->has_inplace());
    EXPECT_FALSE(unary->has_out_of_place());
    // Not under shared ownership: the accessor cannot hand itself out.
    TernaryImageProcExecutor loose(Spec(Response::Same, {Planes::Any, Planes::Any, Planes::Any}), Ternary(c));
    // On an object held by no shared_ptr, shared_from_this() throws bad_weak_ptr. Code that needs
    // the typed accessors must therefore create its executors with make_shared or the like.
    EXPECT_THROW((void)loose.as_ternary(), std::bad_weak_ptr);
}

// --- Operation definition record ---

struct Shape {
    int w, h, planes;
    ImageDataType bits;
    bool storage;
};

Shape ShapeOf(const CZylImage& i) {
    // Storage is judged by the image object behind the header, since an image can have a width and
    // height set and still hold no pixels.
    return {i.GetWidth(), i.GetHeight(), i.GetPlanes(), i.GetBitsPixel(), i.GetVmImage() != nullptr};
}

TEST_F(Executors, PrepareResponseTable) {
    // The states a destination can arrive in. InPlace means that destination and first source are
    // the same object, so shaping one also changes the other.
    enum class Dst { Null, NoStorage, SameShape, OtherShape, InPlace };
    struct Row {
        const char* what;
        // Kept as an int so that a row can hold 7, which names no response. It is cast when the
        // definition is built.
        int response;
        Dst dst;
        int source_planes;  // 0: no source list; -1: a null first source
        bool ok;
        R result;
        Shape after;         // the destination afterwards (w, h, planes, bits, storage)
        bool levels_copied;  // the destination's levels are the source's
    };
    // The source is 16-bit integer and the images from Img() are 32-bit real, so the type
    // afterwards tells which rule applied: a destination with storage keeps f32, one without takes
    // i16 from the source.
    const ImageDataType f32 = DataTypeReal32, i16 = DataTypeInt16;
    const std::vector<Row> rows{
        {"null destination, None", 0, Dst::Null, 1, false, R::UnexpectedImage, {}, false},
        {"null destination, Same", 1, Dst::Null, 1, false, R::UnexpectedImage, {}, false},
        {"null destination, Color", 3, Dst::Null, 1, false, R::UnexpectedImage, {}, false},
        {"None leaves the destination", 0, Dst::SameShape, 3, true, R::Success, {6, 4, 1, f32, true}, false},
        {"Same without sources leaves it", 1, Dst::OtherShape, 0, true, R::Success, {3, 2, 2, f32, true}, false},
        {"Same with a null first source",
         1,
         Dst::OtherShape,
         -1,
         false,
         R::UnexpectedImage,
         {3, 2, 2, f32, true},
         false},
        {"Color with a null first source",
         3,
         Dst::OtherShape,
         -1,
         false,
         R::UnexpectedImage,
         {3, 2, 2, f32, true},
         false},
        {"Same onto a destination without storage",
         1,
         Dst::NoStorage,
         1,
         true,
         R::Success,
         {100, 80, 1, i16, true},
         true},
        {"Mono as Same", 2, Dst::NoStorage, 3, true, R::Success, {100, 80, 3, i16, true}, true},
        {"Same resizes and re-planes", 1, Dst::OtherShape, 3, true, R::Success, {100, 80, 3, f32, true}, true},
        {"Color onto a destination without storage",
         3,
         Dst::NoStorage,
         1,
         true,
         R::Success,
         {100, 80, 3, i16, true},
         false},
        {"Color resizes to three planes", 3, Dst::OtherShape, 1, true, R::Success, {100, 80, 3, f32, true}, false},
        {"response outside the enumeration",
         7,
         Dst::SameShape,
         1,
         false,
         R::UnexpectedImage,
         {6, 4, 1, f32, true},
         false},
        {"in place, Same keeps size, planes and levels",
         1,
         Dst::InPlace,
         1,
         true,
         R::Success,
         {100, 80, 1, i16, true},
         true},
        {"in place, Color on one plane gives three",
         3,
         Dst::InPlace,
         1,
         true,
         R::Success,
         {100, 80, 3, i16, true},
         false},
    };
    for (const auto& row : rows) {
        // Bscale 2, the levels and the gamma flag are set to recognisable values, so the checks
        // below can tell what was carried over. For 0 and -1 the image is still built with one
        // plane but is not put in the list.
        auto source =
            std::make_unique<CZylImage>(m, i16, 100, 80, row.source_planes > 0 ? row.source_planes : 1, 2.0, 5.0, 1);
        // The levels differ per plane: 10 to 500 for plane 0, 20 to 1000 for plane 1, 30 to 1500
        // for plane 2. Copying plane 0 to all planes would be noticed.
        for (int p = 0; p < source->GetPlanes(); ++p) source->SetLevel(p, 10.0 * (p + 1), 500.0 * (p + 1));
        source->SetGammaEnable(1);
        // Holds the destination while d points at it. In the in-place case it stays empty, because
        // d then points at the source, which has its own owner.
        std::unique_ptr<CZylImage> owned;
        CZylImage* d = nullptr;
        switch (row.dst) {
            case Dst::Null: break;
            case Dst::NoStorage: d = (owned = std::make_unique<CZylImage>()).get(); break;
            case Dst::SameShape: d = (owned = Img(10, 1, 6, 4)).get(); break;
            case Dst::OtherShape: d = (owned = Img(10, 2, 3, 2)).get(); break;
            case Dst::InPlace: d = source.get(); break;
        }
        std::vector<CZylImage*> sources;
        // A list holding a null is not the same as an empty list: with Same, the null is refused,
        // while the empty list succeeds and leaves the destination alone.
        if (row.source_planes == -1) sources.push_back(nullptr);
        if (row.source_planes > 0) sources.push_back(source.get());
        const ImageProcSpecification definition = Spec(static_cast<Response>(row.response), {Planes::Any});
        EXPECT_EQ(definition.prepare_destination(d, sources), row.result) << row.what;
        // With a null destination both forms must refuse, and the row ends here because the
        // remaining checks dereference d.
        if (!d) {
            EXPECT_FALSE(definition.prepare_response(d, sources)) << row.what;
            continue;
        }
        // This is a second preparation of the same destination, now already shaped. The shape is
        // read after both, so the row also shows that repeating it changes nothing: in place,
        // Color goes from one plane to three and then stays at three.
        EXPECT_EQ(definition.prepare_response(d, sources), row.ok) << row.what;
        const Shape s = ShapeOf(*d);
        EXPECT_EQ(s.w, row.after.w) << row.what;
        EXPECT_EQ(s.h, row.after.h) << row.what;
        EXPECT_EQ(s.planes, row.after.planes) << row.what;
        // The dimension has to follow the plane count: 3 for two or more planes, 2 for a single
        // one. A header where the two disagree would describe a different image.
        EXPECT_EQ(d->GetDimension(), row.after.planes > 1 ? 3 : 2) << row.what;
        EXPECT_EQ(s.bits, row.after.bits) << row.what;
        EXPECT_EQ(s.storage, row.after.storage) << row.what;
        if (row.levels_copied) {
            for (int p = 0; p < d->GetPlanes(); ++p) {
                EXPECT_EQ(d->GetLevelMin(p), 10.0 * (p + 1)) << row.what;
                EXPECT_EQ(d->GetLevelMax(p), 500.0 * (p + 1)) << row.what;
            }
            EXPECT_EQ(d->GetBscale(), 2.0) << row.what;  // the properties
            EXPECT_EQ(d->GetGammaEnable(), 1) << row.what;
        } else if (row.ok && row.response == 3) {
            // A colour result does not take over the source's levels, so the 500 set above for
            // plane 0 must not appear, not even when the destination is the source itself.
            EXPECT_NE(d->GetLevelMax(0), 500.0) << row.what;
            // In place, d is the source and keeps its own Bscale of 2, so the checks for uncopied
            // properties make sense just for a separate destination.
            if (d != source.get()) {
                EXPECT_EQ(d->GetGammaEnable(), 1) << row.what;  // the gamma, not the properties
                EXPECT_NE(d->GetBscale(), 2.0) << row.what;
            }
        }
    }
}

TEST_F(Executors, PrepareReportsAFailedAllocation) {
    // Neither the source nor the registry has a memory manager.
    ImageProcSpecificationManager::SetVmManager(nullptr);
    // Has a size and a type but no pixels and no manager. That is enough for the preparation to
    // get as far as asking for storage, which is where it must fail.
    CZylImage source;
    source.SetBitsPixel(DataTypeReal32);
    source.SetWidth(8);
    source.SetHeight(5);
    source.SetPlanes(1);
    CZylImage d;
    const ImageProcSpecification same = Spec(Response::Same, {Planes::Any});
    // The two forms report the same failure differently: the first keeps the reason as a result
    // code, the second has just true or false.
    EXPECT_EQ(same.prepare_destination(&d, {&source}), R::MemoryError);
    EXPECT_FALSE(same.prepare_response(&d, {&source}));
    EXPECT_TRUE(d.IsEmpty());
    // The executor turns it into a memory error before the function.
    Calls c;
    auto e = std::make_shared<UnaryImageProcExecutor>(same, Unary(c));
    EXPECT_EQ(e->execute(&d, &source, {}, nullptr), R::MemoryError);
    EXPECT_EQ(c.out_of_place, 0);
    // With the registry's manager the same preparation succeeds.
    ImageProcSpecificationManager::SetVmManager(m);
    // The source still has no manager, so the one now set in the registry is used. The last check
    // confirms that the destination ended up with exactly that manager.
    EXPECT_EQ(same.prepare_destination(&d, {&source}), R::Success);
    EXPECT_FALSE(d.IsEmpty());
    EXPECT_EQ(d.VmManager(), m);
}

TEST_F(Executors, CheckPlanesTable) {
    struct Row {
        Planes expect;
        int w, h, planes;
        bool pass;
    };
    // Mono accepts one plane and refuses three. Color needs three: the two-plane row shows that
    // having more than one is not enough.
    const std::vector<Row> rows{
        {Planes::Any, 6, 4, 1, true},    {Planes::Any, 6, 4, 3, true},   {Planes::Mono, 6, 4, 1, true},
        {Planes::Mono, 6, 4, 3, false},  {Planes::Color, 6, 4, 3, true}, {Planes::Color, 6, 4, 1, false},
        {Planes::Color, 6, 4, 2, false},
    };
    for (const auto& r : rows) {
        auto image = Img(1, r.planes, r.w, r.h);
        const ImageProcSpecification definition = Spec(Response::Same, {r.expect});
        EXPECT_EQ(definition.check_planes(0, image.get()), r.pass) << int(r.expect) << " " << r.planes;
        // The definition has one entry, so index 1 is the first one past the end. It must be
        // refused, not read, and it is even when the entry itself is Any.
        EXPECT_FALSE(definition.check_planes(1, image.get()));  // index equal to the entry count
    }
    // No area passes Any whatever the planes; a null image passes nothing.
    CZylImage empty;
    // Zero width gives the image no area and it has no planes either. Any lets it through, while
    // Mono still refuses it because its plane count is not one.
    empty.SetWidth(0);
    empty.SetHeight(4);
    empty.SetPlanes(0);
    EXPECT_TRUE(Spec(Response::Same, {Planes::Any}).check_planes(0, &empty));
    EXPECT_FALSE(Spec(Response::Same, {Planes::Mono}).check_planes(0, &empty));
    EXPECT_FALSE(Spec(Response::Same, {Planes::Any}).check_planes(0, nullptr));
    EXPECT_FALSE(Spec(Response::Same, {static_cast<Planes>(5)}).check_planes(0, Img(1).get()));
}

// An in-place run checks its image's planes before the preparation shapes
// it: a colour preparation would otherwise give a grey image three planes,
// pass the check and lose its pixels.
TEST_F(Executors, InPlaceRunsCheckTheImageBeforeItIsShaped) {
    // The lambda builds the definition with both response and planes set to Color. The loop runs
    // it twice, on a grey image that must be refused and on a colour one that must pass.
    struct Row {
        const char* what;
        std::function<R(Calls&, CZylImage*)> run;
    };
    const std::vector<Row> rows{
        {"unary with an in-place function",
         [](Calls& c, CZylImage* i) {
             return std::make_shared<UnaryImageProcExecutor>(Spec(Response::Color, {Planes::Color}), Inplace(c))
                 ->execute(i, {}, nullptr);
         }},
        {"unary with both functions",
         [](Calls& c, CZylImage* i) {
             // With both functions present an in-place request picks the in-place one, so the
             // plane check has to come first on this path too. The count of 1 at the end confirms
             // the choice.
             return std::make_shared<UnaryImageProcExecutor>(Spec(Response::Color, {Planes::Color}), Inplace(c),
                                                             Unary(c))
                 ->execute(i, {}, nullptr);
         }},
        {"in-place kind",
         [](Calls& c, CZylImage* i) {
             return std::make_shared<InplaceImageProcExecutor>(Spec(Response::Color, {Planes::Color}), Inplace(c))
                 ->execute(i, {}, nullptr);
         }},
    };
    for (const auto& r : rows) {
        Calls c;
        auto grey = Img(10, 1);
        // Read before the run, as the whole content is compared afterwards. The plane count alone
        // would not show pixels that had been overwritten.
        const auto before = zyltest::Read(*grey);
        EXPECT_EQ(r.run(c, grey.get()), R::UnexpectedImage) << r.what;
        EXPECT_EQ(c.inplace + c.out_of_place, 0) << r.what;
        EXPECT_EQ(grey->GetPlanes(), 1) << r.what;
        EXPECT_EQ(zyltest::Read(*grey), before) << r.what;
        // A colour image still runs.
        auto colour = Img(10, 3);
        EXPECT_EQ(r.run(c, colour.get()), R::Success) << r.what;
        // The record is shared with the refused run above, which left both counters at 0, so the 1
        // comes from the colour run alone.
        EXPECT_EQ(c.inplace, 1) << r.what;
    }
}

}  // namespace
