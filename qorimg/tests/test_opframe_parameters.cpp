// Operation parameter sets: definitions, findings and their order, defaults,
// nullable parameters, overloads and the misuse exceptions.
#include "qorimg/ImageProcParameterSet.h"

#include "qorcim/EnumManager.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <set>
#include <stdexcept>
#include <string>
#include <vector>

namespace {

using lumivex::ImageParameters;
using lumivex::ImageParameterValue;
using lumivex::ImageProcParameterSet;
using Type = ImageParameterValue::Type;
using Errors = ImageProcParameterSet::Errors;
using Names = std::set<std::string>;

enum class Shade { Dark, Light };

// An overload list of two sets: index 0 takes no parameters, index 1 needs width, height and
// planes and may take the three nullable arrays. The tests below rely on these positions and on
// the count of 2.
ImageProcParameterSet ImageOverloads() {
    ImageProcParameterSet sized;
    sized.def("width", Type::Int32)
        .def("height", Type::Int32)
        .def("planes", Type::Int32)
        .def_nullable("level_min", Type::Float64Array)
        .def_nullable("level_max", Type::Float64Array)
        .def_nullable("gamma", Type::Float64Array);
    return ImageProcParameterSet{ImageProcParameterSet(), sized};
}

// A null value is stored under its name like any other, so a row can tell a parameter given as
// null from one that is absent.
ImageParameters Params(std::initializer_list<std::pair<const char*, ImageParameterValue>> values) {
    ImageParameters p;
    for (const auto& [name, value] : values) p.set(name, value);
    return p;
}

// Turns findings into text for failure messages, for example {3,b}{1,a} for a mismatch on b
// followed by a missing a.
std::string Describe(const Errors& errors) {
    std::string out;
    for (const auto& e : errors) out += "{" + std::to_string(e.code) + "," + e.name + "}";
    return out;
}

// Builds the expected findings. They are compared in order, so the list must be written in the
// order validate reports. In the rows below, code 1 is a missing or refused null value, 2 an
// undefined name, 3 a type mismatch and 4, with an empty name, an overload list in which no set
// fits.
Errors E(std::initializer_list<std::pair<int, const char*>> list) {
    Errors out;
    for (const auto& [code, name] : list) out.push_back({code, name});
    return out;
}

// One row: a set, given parameters, and what validate, resolved (names) and
// resolve (names and which of them are null) give.
struct Case {
    const char* what;
    // A function rather than a set, so that each row builds its own set when the loop reaches it.
    std::function<ImageProcParameterSet()> set;
    ImageParameters given;
    // What validate must report. When this is not empty, the row is a refusal and resolved_names
    // is not looked at.
    Errors findings;
    // Turned into a set of names for the comparison, so the order written here does not matter;
    // the stored order is checked in the test after this one.
    std::vector<std::string> resolved_names;
};

TEST(ParameterSet, FindingsAndResolutionTable) {
    const auto plain = [] {
        ImageProcParameterSet s;
        // b is declared before a so that declaration order differs from alphabetical order and the
        // findings show which of the two is used.
        s.def("b", Type::Float64).def("a", Type::Int32).def("opt", Type::Float64, 1.5).def_nullable("n", Type::String);
        return s;
    };
    // As an example of the order of findings, take the row that gives zeta, b, opt and alpha as
    // int 1. The required b mismatches (3) and a is absent (1), then the optional opt mismatches
    // (3), and last come the undefined alpha and zeta (2 each), sorted by name.
    const std::vector<Case> cases{
        {"all given, in declaration order",
         plain,
         Params({{"a", 1}, {"b", 2.0}, {"opt", 3.0}, {"n", "t"}}),
         {},
         {"b", "a", "opt", "n"}},
        {"defaults fill, nullable stays absent", plain, Params({{"a", 1}, {"b", 2.0}}), {}, {"b", "a", "opt"}},
        {"missing required in declaration order (b before a)", plain, Params({}), E({{1, "b"}, {1, "a"}}), {}},
        {"int32 for float64 is a type mismatch, no widening", plain, Params({{"a", 1}, {"b", 2}}), E({{3, "b"}}), {}},
        {"float32 for float64 too", plain, Params({{"a", 1}, {"b", 2.0f}}), E({{3, "b"}}), {}},
        {"int64 for int32 too", plain, Params({{"a", std::int64_t{1}}, {"b", 2.0}}), E({{3, "a"}}), {}},
        {"null for a required parameter", plain, Params({{"a", ImageParameterValue()}, {"b", 2.0}}), E({{1, "a"}}), {}},
        {"null for an optional with a typed default is accepted",
         plain,
         Params({{"a", 1}, {"b", 2.0}, {"opt", ImageParameterValue()}}),
         {},
         {"b", "a", "opt"}},
        {"null for a nullable parameter given explicitly",
         plain,
         Params({{"a", 1}, {"b", 2.0}, {"n", ImageParameterValue()}}),
         E({{1, "n"}}),
         {}},
        {"required, then optional, then undefined names ascending",
         plain,
         Params({{"zeta", 1}, {"b", 1}, {"opt", 1}, {"alpha", 1}}),
         E({{3, "b"}, {1, "a"}, {3, "opt"}, {2, "alpha"}, {2, "zeta"}}),
         {}},
        {"an untyped default (int for float64): null is code 1",
         [] {
             // The default 1 is an Int32 in a Float64 definition. Null is refused for such a
             // parameter, unlike for opt above, whose default 1.5 has the declared type.
             ImageProcParameterSet s;
             s.def("x", Type::Float64, 1);
             return s;
         },
         Params({{"x", ImageParameterValue()}}),
         E({{1, "x"}}),
         {}},
        {"an untyped default is stored as given when absent",
         [] {
             // The same definition with nothing given: the default is not checked against the
             // declared type, so there is no finding and x is resolved.
             ImageProcParameterSet s;
             s.def("x", Type::Float64, 1);
             return s;
         },
         Params({}),
         {},
         {"x"}},
        {"enum definitions compare the tag only",
         [] {
             // The given 1 carries the Int32 tag, not Enum, and that alone makes it a mismatch.
             ImageProcParameterSet s;
             s.def("shade", Type::Enum, typeid(Shade));
             return s;
         },
         Params({{"shade", 1}}),
         E({{3, "shade"}}),
         {}},
        {"overloads: no parameters choose the empty set", ImageOverloads, Params({}), {}, {}},
        {"overloads: the three sizes choose the sized set",
         ImageOverloads,
         Params({{"width", 4}, {"height", 3}, {"planes", 1}}),
         {},
         {"width", "height", "planes"}},
        {"overloads: gamma joins the sized set",
         ImageOverloads,
         Params({{"width", 4}, {"height", 3}, {"planes", 1}, {"gamma", std::vector<double>{2.2}}}),
         {},
         {"width", "height", "planes", "gamma"}},
        {"overloads: an undefined name fits none",
         ImageOverloads,
         Params({{"width", 4}, {"height", 3}, {"planes", 1}, {"foo", 1}}),
         E({{4, ""}}),
         {}},
        {"overloads: width alone fits none", ImageOverloads, Params({{"width", 4}}), E({{4, ""}}), {}},
        {"overloads: a float width fits none",
         ImageOverloads,
         Params({{"width", 4.0}, {"height", 3}, {"planes", 1}}),
         E({{4, ""}}),
         {}},
    };
    for (const auto& c : cases) {
        const ImageProcParameterSet set = c.set();
        const Errors found = set.validate(c.given, nullptr);
        EXPECT_EQ(found, c.findings) << c.what << ": " << Describe(found);
        if (!c.findings.empty()) {
            // Refused parameters end in two ways: an overload list has no set to resolve with and
            // throws, while a plain set returns an empty result without an exception.
            if (set.has_overload()) {
                EXPECT_THROW((void)set.resolved(c.given, nullptr), std::runtime_error) << c.what;
            } else {
                EXPECT_EQ(set.resolved(c.given, nullptr).size(), 0u) << c.what;
                EXPECT_TRUE(set.resolve(c.given, nullptr).empty()) << c.what;
            }
            // The checks below expect a full resolution, which a refused row does not have.
            continue;
        }
        const ImageParameters r = set.resolved(c.given, nullptr);
        EXPECT_EQ(r.keys(), Names(c.resolved_names.begin(), c.resolved_names.end())) << c.what;
        // Given values must come through unchanged. Nulls are left out because a null opt is still
        // among the resolved names, so its result need not equal what was given.
        for (const auto& k : c.given.keys())
            if (!c.given.get(k).is_null()) EXPECT_EQ(r.get(k), c.given.get(k)) << c.what << ": " << k;
    }
}

TEST(ParameterSet, ResolveListsNullablesAsNullAndResolvedLeavesThemOut) {
    ImageProcParameterSet s;
    s.def("a", Type::Int32).def("opt", Type::Float64, 1.5).def_nullable("n", Type::String);
    const auto given = Params({{"a", 7}});
    const auto list = s.resolve(given, nullptr);
    // One entry for each definition, in declaration order, whether or not a value was given: a
    // from the caller, opt from its default, n as null.
    ASSERT_EQ(list.size(), 3u);
    EXPECT_EQ(list[0].first, "a");
    EXPECT_EQ(list[0].second, ImageParameterValue(7));
    EXPECT_EQ(list[1].first, "opt");
    EXPECT_EQ(list[1].second, ImageParameterValue(1.5));
    EXPECT_EQ(list[2].first, "n");
    EXPECT_TRUE(list[2].second.is_null());
    const auto r = s.resolved(given, nullptr);
    // The same input without the null entry: n is absent here rather than present with a null
    // value.
    EXPECT_EQ(r.keys(), (Names{"a", "opt"}));
    // Declaration order is the stored order.
    EXPECT_EQ(r.get(std::uint64_t{0}), ImageParameterValue(7));
    // The index counts stored values, so opt follows a directly at 1.
    EXPECT_EQ(r.get(std::uint64_t{1}), ImageParameterValue(1.5));
}

// A run takes the null value only for a nullable parameter, as one not
// given; given for a defaulted one it would reach the executor as the null
// value (0 or false), not as the default, so the run refuses it, where a
// plain validate accepts it. An overload that refuses it is not chosen.
TEST(ParameterSet, ARunTakesNullOnlyForANullableParameter) {
    ImageProcParameterSet s;
    s.def("a", Type::Int32).def("opt", Type::Float64, 1.5).def_nullable("n", Type::String);
    // A default-constructed value is the null value.
    const ImageParameterValue none;
    struct Row {
        const char* what;
        ImageParameters given;
        Errors run;
        // Empty for the refused rows, because resolved_run on a plain set returns nothing when
        // there are findings, as resolved does.
        Names resolved;
    };
    const Row rows[] = {
        {"null for the nullable one: not given", Params({{"a", 7}, {"n", none}}), {}, {"a", "opt"}},
        {"null for the defaulted one", Params({{"a", 7}, {"opt", none}}), E({{1, "opt"}}), {}},
        {"null for the required one", Params({{"a", none}}), E({{1, "a"}}), {}},
    };
    for (const Row& r : rows) {
        EXPECT_EQ(s.validate_run(r.given, nullptr), r.run) << r.what;
        EXPECT_EQ(s.resolved_run(r.given, nullptr).keys(), r.resolved) << r.what;
    }
    // The parameters of the second row again: validate accepts the null for opt that validate_run
    // has just refused with code 1.
    EXPECT_TRUE(s.validate(Params({{"a", 7}, {"opt", none}}), nullptr).empty());

    // Both sets know x, the first with a default and the second as nullable, so a null x separates
    // them in a run.
    ImageProcParameterSet defaulted, nullable;
    defaulted.def("a", Type::Int32).def("x", Type::Float64, 1.5);
    nullable.def("a", Type::Int32).def_nullable("x", Type::Float64).def_nullable("y", Type::Float64);
    const ImageProcParameterSet overloads{defaulted, nullable};
    const ImageParameters given = Params({{"a", 7}, {"x", none}});
    EXPECT_TRUE(overloads.validate_run(given, nullptr).empty());
    // The keys show which set was taken. The first would have been refused for x; the second drops
    // the null x and the absent y, which leaves a alone.
    EXPECT_EQ(overloads.resolved_run(given, nullptr).keys(), Names{"a"});
    EXPECT_EQ(defaulted.validate_run(given, nullptr), E({{1, "x"}}));
}

TEST(ParameterSet, SerializedVersionIsCopiedOnlyWhenNotEmpty) {
    ImageProcParameterSet s;
    s.def("a", Type::Int32);
    auto given = Params({{"a", 1}});
    // The version belongs to the given parameters as a whole and is not one of them, so it needs
    // no definition. Unset, it reads as the empty string.
    EXPECT_EQ(s.resolved(given, nullptr).serialized_version(), "");
    given.set_serialized_version("v10.0");
    EXPECT_EQ(s.resolved(given, nullptr).serialized_version(), "v10.0");
}

TEST(ParameterSet, DefaultsTakeTheArgumentsOwnType) {
    ImageProcParameterSet s;
    // Each default keeps the type of the argument it was written with, whatever type the
    // definition declares: true stays Bool and 1 stays Int32 under Float64. Strings are the
    // exception in form only, as wide and narrow literals both read back as UTF-16.
    s.def("b", Type::Float64, true)
        .def("i", Type::Float64, 1)
        .def("f", Type::Float64, 1.0f)
        .def("d", Type::Float64, 1.0)
        .def("w", Type::String, u"wide")
        .def("u", Type::String, std::u16string(u"wide"))
        .def("n", Type::String, "narrow")
        .def("v", Type::Float64, ImageParameterValue(2.0))
        .def("e", Type::Enum, typeid(Shade), ImageParameterValue());
    // Nothing is given, so what comes back is purely the stored defaults.
    const auto r = s.resolved({}, nullptr);
    EXPECT_EQ(r.get("b").type(), Type::Bool);
    EXPECT_EQ(r.get("i").type(), Type::Int32);
    EXPECT_EQ(r.get("f").type(), Type::Float32);
    EXPECT_EQ(r.get("d").type(), Type::Float64);
    EXPECT_EQ(r.get("w").get_string(), u"wide");
    EXPECT_EQ(r.get("u").get_string(), u"wide");
    EXPECT_EQ(r.get("n").get_string(), u"narrow");
    EXPECT_EQ(r.get("v"), ImageParameterValue(2.0));
    // A null default makes the definition nullable: absent from resolved.
    EXPECT_FALSE(r.contains("e"));
    // All nine definitions were made with a default argument, and even the null one is enough to
    // keep e from being required.
    EXPECT_EQ(s.required_names(), Names{});
    EXPECT_EQ(s.get_type("e"), Type::Enum);
}

TEST(ParameterSet, RedefinitionKeepsOrMovesAndOrderStaysTheCallOrder) {
    ImageProcParameterSet s;
    // A second required definition of the same name is ignored, so the first type stays.
    s.def("x", Type::Int32).def("x", Type::Float64);
    EXPECT_EQ(s.get_type("x"), Type::Int32);
    EXPECT_EQ(s.required_names(), Names{"x"});

    // x moves to the optional definitions; its new hint (1) equals the one
    // y then receives, and the call order decides between them.
    ImageProcParameterSet m;
    // Adding a default does change an existing required definition: x leaves the required names
    // and is resolved with 5.
    m.def("x", Type::Int32).def("x", Type::Int32, 5).def("y", Type::Int32, 6);
    EXPECT_EQ(m.required_names(), Names{});
    EXPECT_EQ(m.optional_names(), (Names{"x", "y"}));
    const auto list = m.resolve({}, nullptr);
    ASSERT_EQ(list.size(), 2u);
    EXPECT_EQ(list[0].first, "x");
    EXPECT_EQ(list[1].first, "y");
    EXPECT_EQ(list[0].second, ImageParameterValue(5));

    // The same tie with names whose byte order is the reverse.
    ImageProcParameterSet t;
    t.def("z", Type::Int32).def("z", Type::Int32, 5).def("a", Type::Int32, 6);
    // Both values are Float64 where Int32 is declared, so both parameters yield a code 3 and their
    // order becomes visible: z was declared first and is reported first, although a sorts before
    // it.
    const auto errs = t.validate(Params({{"z", 1.0}, {"a", 1.0}}), nullptr);
    EXPECT_EQ(errs, E({{3, "z"}, {3, "a"}})) << Describe(errs);
}

TEST(ParameterSet, QueriesAndTypes) {
    ImageProcParameterSet s;
    s.def("r", Type::Int32).def("o", Type::Float64, 1.0).def_nullable("n", Type::Float64Array);
    // These queries return sorted sets, so they say nothing about the order of declaration.
    EXPECT_EQ(s.names(), (Names{"n", "o", "r"}));
    EXPECT_EQ(s.required_names(), Names{"r"});
    // A nullable parameter counts as optional, just like one with a default.
    EXPECT_EQ(s.optional_names(), (Names{"n", "o"}));
    EXPECT_EQ(s.get_type("n"), Type::Float64Array);
    // An unknown name is answered with the Null type instead of an exception.
    EXPECT_EQ(s.get_type("undefined"), Type::Null);
    EXPECT_FALSE(s.has_overload());
    // A plain set is not an overload of itself, so both lookups come back empty even where the
    // arguments would fit it.
    EXPECT_FALSE(s.resolve_overload({}, nullptr));
    EXPECT_FALSE(s.resolve_overload_by_args({"r"}, nullptr));
}

TEST(ParameterSet, OverloadChoiceByArgumentNames) {
    const auto set = ImageOverloads();
    ASSERT_EQ(set.overload_count(), 2u);
    // The choice by names tolerates the undefined foo. The empty set stands first and requires
    // nothing, yet the sized set, whose three required names are present, is the one chosen.
    const auto chosen = set.resolve_overload_by_args({"width", "height", "planes", "foo"}, nullptr);
    ASSERT_TRUE(chosen);
    EXPECT_EQ(chosen->required_names(), (Names{"height", "planes", "width"}));
    const auto none = set.resolve_overload_by_args({}, nullptr);
    ASSERT_TRUE(none);
    EXPECT_TRUE(none->names().empty());
    // With planes missing the sized set does not fit, and the empty set is not used as a fallback
    // for names it does not define.
    EXPECT_FALSE(set.resolve_overload_by_args({"width", "height"}, nullptr));
    // By values, the extra name excludes the sized set.
    EXPECT_FALSE(set.resolve_overload(Params({{"width", 4}, {"height", 3}, {"planes", 1}, {"foo", 1}}), nullptr));
    EXPECT_EQ(set.get_overload(1).get_type("gamma"), Type::Float64Array);
}

TEST(ParameterSet, MisuseThrowsWithTheExactMessages) {
    // Returns the exception's text so that a row can compare it. An out_of_range is a logic_error,
    // not a runtime_error, and is reported by a fixed word because its own text is not checked.
    const auto message = [](const std::function<void()>& f) -> std::string {
        try {
            f();
        } catch (const std::out_of_range&) {
            return "out_of_range";
        } catch (const std::runtime_error& e) {
            return e.what();
        }
        // Differs from the text of all the rows, so a call that fails to throw shows up as a
        // mismatch.
        return "<no exception>";
    };
    auto list = ImageOverloads();
    // A list of one list. A braced single set is a copy of it to clang and a
    // list of one overload to g++, so the lists are spelt out.
    using Sets = std::initializer_list<ImageProcParameterSet>;
    const ImageProcParameterSet inner(Sets{ImageProcParameterSet()});
    // A list whose single overload is itself a list. The assertions below confirm this shape
    // first, since the two nested rows depend on it.
    const ImageProcParameterSet nested(Sets{inner});
    ASSERT_TRUE(inner.has_overload());
    ASSERT_EQ(nested.overload_count(), 1u);
    ASSERT_TRUE(nested.get_overload(0).has_overload());
    struct Row {
        const char* what;
        std::function<void()> call;
        const char* text;
    };
    // The lambdas capture list and nested by reference and run in the loop below, so both objects
    // must stay alive and unmoved until then.
    const std::vector<Row> rows{
        {"def on an overload list", [&] { list.def("x", Type::Int32); }, "Invalid definition."},
        {"def_nullable on an overload list", [&] { list.def_nullable("x", Type::Int32); }, "Invalid definition."},
        {"names on an overload list", [&] { (void)list.names(); }, "Invalid usage."},
        {"required_names on an overload list", [&] { (void)list.required_names(); }, "Invalid usage."},
        {"optional_names on an overload list", [&] { (void)list.optional_names(); }, "Invalid usage."},
        {"get_type on an overload list", [&] { (void)list.get_type("width"); }, "Invalid usage."},
        {"a nested list in resolve_overload", [&] { (void)nested.resolve_overload({}, nullptr); }, "Invalid usage."},
        {"a nested list in resolve_overload_by_args", [&] { (void)nested.resolve_overload_by_args({}, nullptr); },
         "Invalid usage."},
        {"resolve without a fitting overload",
         [&] {
             (void)list.resolve(Params({{"width", 1}}), nullptr);
         },
         "Not resolved overload"},
        {"resolved without a fitting overload",
         [&] {
             (void)list.resolved(Params({{"width", 1}}), nullptr);
         },
         "Not resolved overload"},
        {"get_overload past the end", [&] { (void)list.get_overload(2); }, "out_of_range"},
    };
    for (const auto& r : rows) EXPECT_EQ(message(r.call), r.text) << r.what;
    // The list is unchanged by the refused definitions.
    EXPECT_EQ(list.overload_count(), 2u);
}

TEST(ParameterSet, CopiesShareDefinitionsMovesEmptyTheSource) {
    ImageProcParameterSet a;
    a.def("x", Type::Int32);
    ImageProcParameterSet b(a);
    b.def("y", Type::Int32);
    // Extending the copy leaves the source as it was: y exists in b and not in a.
    EXPECT_EQ(a.names(), Names{"x"});
    EXPECT_EQ(b.names(), (Names{"x", "y"}));
    ImageProcParameterSet c(std::move(b));
    EXPECT_EQ(c.names(), (Names{"x", "y"}));
    // A moved-from set is an empty plain set that can still be queried.
    EXPECT_TRUE(b.names().empty());  // NOLINT(bugprone-use-after-move): the moved-from state is specified
    auto list = ImageOverloads();
    ImageProcParameterSet d = std::move(list);
    EXPECT_EQ(d.overload_count(), 2u);
    // The source of a moved list loses its overloads and is a plain set again, not a list with
    // none.
    EXPECT_FALSE(list.has_overload());  // NOLINT(bugprone-use-after-move)
    // The empty initializer list is spelt out because empty braces alone would call the default
    // constructor. Without any overload in it, the result counts as a plain set.
    EXPECT_FALSE(ImageProcParameterSet(std::initializer_list<ImageProcParameterSet>{}).has_overload());
}

// The arguments one value of a choice needs: named when absent or null, by
// the choice given or its default, in the order they were declared, on an
// overload list by the overload the parameters choose.
TEST(ParameterSet, ChoicesNameTheArgumentsTheyNeed) {
    enum class Pick { Plain, Weighted, Ranked };
    lumivex::EnumManager::define<Pick>("ParameterSetTestPick")
        ->add("PLAIN", Pick::Plain)
        .add("WEIGHTED", Pick::Weighted)
        .add("RANKED", Pick::Ranked);
    // Wraps the enum in a parameter value by storing it under a throwaway name and reading it
    // back, which gives the form that need_with and Params take.
    const auto pick = [](Pick p) {
        ImageParameters holder;
        holder.set("v", p);
        return holder.get("v");
    };
    // Adds the same parameters and needs to whichever set is passed, and returns that set. The
    // need_with calls name pixel before level although level is defined first; this is what lets
    // the rows show that the order of the needs counts, not that of the definitions.
    const auto needs = [&](ImageProcParameterSet& set) -> ImageProcParameterSet& {
        return set.def_nullable("weight", Type::Float64)
            .def_nullable("level", Type::Float64)
            .def_nullable("pixel", Type::Int32)
            .need_with("weight", "method", pick(Pick::Weighted))
            .need_with("pixel", "method", pick(Pick::Ranked))
            .need_with("level", "method", pick(Pick::Ranked))
            .need_with("pixel", "method", pick(Pick::Weighted));
    };
    ImageProcParameterSet required;
    required.def("method", Type::Enum, typeid(Pick));
    needs(required);
    ImageProcParameterSet defaulted;
    // With Weighted as the default, the choice stands even when method is not given, so an empty
    // input already lacks weight and pixel.
    defaulted.def("method", Type::Enum, typeid(Pick), pick(Pick::Weighted));
    needs(defaulted);
    ImageProcParameterSet other;
    other.def("x", Type::Int32);
    // The two sets have no parameter name in common, so x leads to the first, method to the
    // second, and y to neither.
    const ImageProcParameterSet list{other, required};
    // Copied and then moved, to check that the needs go along with the definitions both times.
    ImageProcParameterSet moved(required);
    const ImageProcParameterSet movedTo(std::move(moved));
    using List = std::vector<std::string>;
    struct Row {
        const char* what;
        // A pointer, so the rows can share the sets above without copying them; those sets must
        // outlive the loop.
        const ImageProcParameterSet* set;
        ImageParameters given;
        List missing;
    };
    // For Ranked, the needs recorded are pixel and then level, which gives that order in the
    // result; with level given, pixel alone remains. When method has neither a value nor a
    // default, or no overload fits, the answer is an empty list and not an exception.
    const Row rows[] = {
        {"a choice without what it needs", &required, Params({{"method", pick(Pick::Weighted)}}), {"weight", "pixel"}},
        {"a choice with what it needs",
         &required,
         Params({{"method", pick(Pick::Weighted)}, {"weight", 0.5}, {"pixel", 2}}),
         {}},
        {"a need given as null",
         &required,
         Params({{"method", pick(Pick::Weighted)}, {"weight", ImageParameterValue()}, {"pixel", 2}}),
         {"weight"}},
        {"in declaration order", &required, Params({{"method", pick(Pick::Ranked)}}), {"pixel", "level"}},
        {"one of two given", &required, Params({{"method", pick(Pick::Ranked)}, {"level", 1.0}}), {"pixel"}},
        {"a choice that needs nothing", &required, Params({{"method", pick(Pick::Plain)}}), {}},
        {"no choice given", &required, Params({}), {}},
        {"the choice by its default", &defaulted, Params({}), {"weight", "pixel"}},
        {"another choice than the default", &defaulted, Params({{"method", pick(Pick::Plain)}}), {}},
        {"the overload the parameters choose", &list, Params({{"method", pick(Pick::Ranked)}}), {"pixel", "level"}},
        {"an overload without needs", &list, Params({{"x", 1}}), {}},
        {"no overload fits", &list, Params({{"y", 1}}), {}},
        {"a moved copy", &movedTo, Params({{"method", pick(Pick::Weighted)}, {"pixel", 1}}), {"weight"}},
    };
    for (const Row& r : rows) EXPECT_EQ(r.set->missing_for_choices(r.given), r.missing) << r.what;
    // The temporary copy is needed because list is const and need_with changes its set. An
    // overload list refuses a need, as it refuses def.
    EXPECT_THROW(ImageProcParameterSet(list).need_with("weight", "method", pick(Pick::Weighted)), std::runtime_error);
}

// Names that go together (a centre per source): one given needs the others,
// none given needs nothing, null is not given; the lengths and enum types of
// the definitions survive a copy and a move.
TEST(ParameterSet, TogetherNamesAndFixedLengths) {
    enum class Side { Left, Right };
    lumivex::EnumManager::define<Side>("ParameterSetTestSide")->add("LEFT", Side::Left).add("RIGHT", Side::Right);
    // side and plain are required, yet the rows never give them and do not expect them as missing:
    // missing_for_choices reports what goes together, and absent required parameters are left to
    // validate.
    ImageProcParameterSet set;
    set.def_nullable("a", Type::Float64Array)
        .def_nullable("b", Type::Float64Array)
        .def_nullable("c", Type::Float64Array)
        .def("side", Type::Enum, typeid(Side))
        .def("plain", Type::Int32)
        .need_together({"a", "b", "c"})
        .fix_length("a", 2)
        .fix_length("b", 2);
    // Two elements, matching the length fixed for a and b.
    const ImageParameterValue xy(std::vector<double>{1.0, 2.0});
    using List = std::vector<std::string>;
    struct Row {
        const char* what;
        ImageParameters given;
        List missing;
    };
    // Any member of the group can call for the rest, not just the first: c alone lacks a and b,
    // listed in the order of the need_together call. In the row with a null a beside a given b,
    // the null counts as missing, so a and c are named.
    const Row rows[] = {
        {"none given", Params({}), {}},
        {"the first alone", Params({{"a", xy}}), {"b", "c"}},
        {"the last alone", Params({{"c", xy}}), {"a", "b"}},
        {"two of three", Params({{"a", xy}, {"c", xy}}), {"b"}},
        {"all three", Params({{"a", xy}, {"b", xy}, {"c", xy}}), {}},
        {"one null beside one given", Params({{"a", ImageParameterValue()}, {"b", xy}}), {"a", "c"}},
        {"all null", Params({{"a", ImageParameterValue()}, {"b", ImageParameterValue()}}), {}},
    };
    ImageProcParameterSet moved(set);
    const ImageProcParameterSet movedTo(std::move(moved));
    // The cast gives both pointers one type, since set is not const and movedTo is; a braced list
    // in a range loop cannot be deduced from mixed types.
    for (const ImageProcParameterSet* s : {static_cast<const ImageProcParameterSet*>(&set), &movedTo}) {
        for (const Row& r : rows) EXPECT_EQ(s->missing_for_choices(r.given), r.missing) << r.what;
        EXPECT_EQ(s->fixed_length("a"), 2u);
        // Zero stands for no fixed length, and an undefined name gets the same answer, so the
        // result alone does not tell the two apart.
        EXPECT_EQ(s->fixed_length("c"), 0u);
        EXPECT_EQ(s->fixed_length("undefined"), 0u);
        EXPECT_EQ(s->enum_type("side"), typeid(Side).hash_code());
        // Zero likewise means that there is no enum type, both for a parameter of another type and
        // for an unknown name.
        EXPECT_EQ(s->enum_type("plain"), 0u);
        EXPECT_EQ(s->enum_type("undefined"), 0u);
    }
    const ImageProcParameterSet list{set};
    EXPECT_THROW(ImageProcParameterSet(list).need_together({"a", "b"}), std::runtime_error);
    EXPECT_THROW(ImageProcParameterSet(list).fix_length("a", 2), std::runtime_error);
    EXPECT_THROW((void)list.fixed_length("a"), std::runtime_error);
}

}  // namespace
