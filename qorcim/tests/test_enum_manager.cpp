// The registry of named enumerations: registration, name resolution and the
// qualified texts.
#include "qorcim/EnumManager.h"

#include "ParamTestSupport.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace {

using lumivex::EnumManager;
using paramtest::Bayer;
using Other = paramtest::Unregistered;

using EnumRegistry = paramtest::RegisteredEnums;

// A text is split into a type name and a value name, and both must be known exactly: blanks are
// not trimmed, a further dot is not accepted and case counts. The leading "lumivex." may be
// missing or, unlike in by_names, stand twice.
TEST_F(EnumRegistry, ByNameResolvesQualifiedAndBareTexts) {
    struct Case {
        const char* text;
        const char* type;  // registered type name found; "" for a failure
        const char* value;
    };
    const Case cases[] = {
        {"lumivex.CFAPattern.RGGB", "CFAPattern", "RGGB"},
        {"CFAPattern.RGGB", "CFAPattern", "RGGB"},
        {"lumivex.lumivex.CFAPattern.BGGR", "CFAPattern", "BGGR"},
        {"StackingMethod.Median", "StackingMethod", "Median"},
        {"lumivex.CFAPattern.XYZ", "", ""},
        {"lumivex.CFAPattern.rggb", "", ""},  // names are case-sensitive
        {"lumivex.NoSuchType.RGGB", "", ""},
        {"CFAPattern", "", ""},
        {"CFAPattern.", "", ""},
        {"CFAPattern.RGGB.X", "", ""},
        {"lumivex.", "", ""},
        {"", "", ""},
        {" CFAPattern.RGGB", "", ""},
        {"CFAPattern.RGGB ", "", ""},
        {"Lumivex.CFAPattern.RGGB", "", ""},
    };
    for (const auto& c : cases) {
        // A failure is a null definition with an empty value, so the null check has to come before
        // def->name(); the "" of the table then stands for that null.
        const auto [def, value] = EnumManager::by_name(c.text);
        EXPECT_EQ(def ? def->name() : std::string(), c.type) << '"' << c.text << '"';
        EXPECT_EQ(value, c.value) << '"' << c.text << '"';
    }
    EXPECT_EQ(EnumManager::by_name("CFAPattern.RGGB").first, bayer);
}

// A list needs both brackets and at least one element that resolves. Elements of the wrong shape
// are skipped, but a well-formed element with an unknown name, or one of a second type, fails the
// whole list with no partial result.
TEST_F(EnumRegistry, ByNamesResolvesListsOfOneType) {
    struct Case {
        const char* text;
        bool found;
        // In the order of the text, with duplicates kept.
        std::vector<std::string> values;
    };
    const Case cases[] = {
        {"[lumivex.CFAPattern.RGGB, lumivex.CFAPattern.BGGR]", true, {"RGGB", "BGGR"}},
        {"[lumivex.CFAPattern.RGGB,lumivex.CFAPattern.BGGR]", true, {"RGGB", "BGGR"}},
        {"[  lumivex.CFAPattern.RGGB \t,\tCFAPattern.BGGR  ]", true, {"RGGB", "BGGR"}},
        {"[CFAPattern.GBRG]", true, {"GBRG"}},
        {"[CFAPattern.RGGB, CFAPattern.RGGB]", true, {"RGGB", "RGGB"}},
        // Elements without "." and with a dotted value part are passed over.
        {"[junk, CFAPattern.RGGB, , CFAPattern.BGGR.X, CFAPattern.GRBG]", true, {"RGGB", "GRBG"}},
        // Only one "lumivex." is removed per element.
        {"[lumivex.lumivex.CFAPattern.RGGB, CFAPattern.BGGR]", true, {"BGGR"}},
        {"[lumivex.CFAPattern.XYZ, lumivex.CFAPattern.RGGB]", false, {}},
        {"[lumivex.CFAPattern.RGGB, lumivex.CFAPattern.XYZ]", false, {}},
        {"[CFAPattern.RGGB, StackingMethod.Median]", false, {}},
        {"[NoSuchType.RGGB]", false, {}},
        {"lumivex.CFAPattern.RGGB, lumivex.CFAPattern.BGGR", false, {}},
        {"[lumivex.CFAPattern.RGGB", false, {}},
        {"lumivex.CFAPattern.RGGB]", false, {}},
        {"[]", false, {}},
        {"[junk]", false, {}},
        {"[", false, {}},
        {"", false, {}},
    };
    for (const auto& c : cases) {
        const auto [def, values] = EnumManager::by_names(c.text);
        EXPECT_EQ(def, c.found ? bayer : nullptr) << '"' << c.text << '"';
        EXPECT_EQ(values, c.values) << '"' << c.text << '"';
    }
}

// The forms that take a type id write the qualified text, the form that takes an enum value writes
// the bare name. An empty string says that the type or the value has no registration to write
// from.
TEST_F(EnumRegistry, WritesQualifiedTexts) {
    const auto id = typeid(Bayer).hash_code();
    EXPECT_EQ(bayer->type_id(), id);
    EXPECT_EQ(EnumManager::to_string(id, "RGGB"), "lumivex.CFAPattern.RGGB");
    EXPECT_EQ(EnumManager::to_string(id, "NotAName"), "lumivex.CFAPattern.NotAName");  // not checked
    EXPECT_EQ(EnumManager::to_string(id, std::vector<std::string>{"RGGB", "BGGR"}),
              "[lumivex.CFAPattern.RGGB, lumivex.CFAPattern.BGGR]");
    // The empty list of a registered type is "[]", which by_names does not accept back. An
    // unregistered type gives "" for the same list, so the two can be told apart.
    EXPECT_EQ(EnumManager::to_string(id, std::vector<std::string>{}), "[]");

    const auto unregistered = typeid(Other).hash_code();
    EXPECT_EQ(EnumManager::to_string(unregistered, "A"), "");
    EXPECT_EQ(EnumManager::to_string(unregistered, std::vector<std::string>{}), "");
    EXPECT_EQ(EnumManager::to_string(0, "RGGB"), "");

    EXPECT_EQ(EnumManager::to_string(Bayer::GRBG), "GRBG");
    // Bayer is registered but its definition has no name for this value; the result is the same ""
    // as for the unregistered Other.
    EXPECT_EQ(EnumManager::to_string(Bayer::Unnamed), "");
    EXPECT_EQ(EnumManager::to_string(Other::A), "");
}

TEST_F(EnumRegistry, DefinitionKeepsFirstNameAndValue) {
    auto def = EnumManager::define<Other>("Other");
    // Names and values are looked up separately, each keeping its first entry. The third add finds
    // the name "A" taken by Other::A, yet Other::B has no name so far. So B is written as "A"
    // while "A" still reads as Other::A: the two directions are not inverse here.
    def->add("A", Other::A).add("Alias", Other::A).add("A", Other::B);
    EXPECT_EQ(def->name_of(Other::A), "A");       // the first name of a value stays
    EXPECT_EQ(def->value_of("Alias"), Other::A);  // every name is accepted
    EXPECT_EQ(def->value_of("A"), Other::A);      // the first value of a name stays
    EXPECT_EQ(def->name_of(Other::B), "A");
    EXPECT_FALSE(def->value_of("C").has_value());
    EXPECT_TRUE(def->contains("Alias"));
    EXPECT_FALSE(def->contains("alias"));
    EXPECT_TRUE(def->is_same(typeid(Other).hash_code()));
    EXPECT_FALSE(def->is_same(typeid(Bayer).hash_code()));
    EXPECT_EQ(&def->type_info(), &typeid(Other));
}

TEST_F(EnumRegistry, SecondRegistrationNeverDisplacesTheFirst) {
    // Another type under a name in use: found by its identity only.
    EnumManager::define<Other>("CFAPattern")->add("A", Other::A);
    EXPECT_EQ(EnumManager::by_name("CFAPattern.RGGB").first, bayer);
    // The name leads to the Bayer definition, which has no value "A"; the second definition is not
    // tried.
    EXPECT_EQ(EnumManager::by_name("CFAPattern.A").first, nullptr);
    EXPECT_EQ(EnumManager::to_string(Other::A), "A");
    EXPECT_EQ(EnumManager::to_string(typeid(Other).hash_code(), "A"), "lumivex.CFAPattern.A");

    // The same type again under a new name: found by that name only; its
    // identity still leads to the first definition.
    auto again = EnumManager::define<Bayer>("Pattern2");
    again->add("RGGB", Bayer::RGGB).add("Extra", Bayer::Unnamed);
    EXPECT_EQ(EnumManager::by_name("Pattern2.Extra").first, again);
    EXPECT_EQ(EnumManager::to_string(typeid(Bayer).hash_code(), "RGGB"), "lumivex.CFAPattern.RGGB");
    // "Extra" names this value only in the second definition. The lookup goes by type and reaches
    // the first, which has no name for it.
    EXPECT_EQ(EnumManager::to_string(Bayer::Unnamed), "");
}

TEST_F(EnumRegistry, ResetDropsEveryDefinition) {
    // The weak pointer observes the definition without owning it, and the temporary pair is gone
    // at the end of the statement, so a later expiry shows that the registry let go.
    std::weak_ptr<lumivex::EnumDefineBase> stacking = EnumManager::by_name("StackingMethod.Median").first;
    ASSERT_FALSE(stacking.expired());
    EnumManager* before = &EnumManager::Instance();
    before->Reset();  // no effect
    EXPECT_NE(EnumManager::by_name("CFAPattern.RGGB").first, nullptr);

    lumivex::EnumManagerTestAccess::reset();
    EXPECT_TRUE(stacking.expired());                 // nobody else held it
    EXPECT_EQ(bayer->name_of(Bayer::RGGB), "RGGB");  // held here, still alive
    EXPECT_EQ(EnumManager::by_name("CFAPattern.RGGB").first, nullptr);
    EXPECT_EQ(EnumManager::by_names("[CFAPattern.RGGB]").first, nullptr);
    // The lookups by type lose the definition too, although bayer still keeps it alive:
    // registration decides, not lifetime.
    EXPECT_EQ(EnumManager::to_string(typeid(Bayer).hash_code(), "RGGB"), "");
    EXPECT_EQ(EnumManager::to_string(Bayer::RGGB), "");
}

}  // namespace
