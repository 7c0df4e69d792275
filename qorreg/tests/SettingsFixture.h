// A fixture that starts every test with empty user and machine hives.
//
// The hive files are those the test main chose for the run. The tests write
// the machine hive through a writable store of their own on the same file,
// which the library's read-only machine hive then reads like a file that an
// administrator changed.
#pragma once

#include "qorreg/Registry.h"
#include "SettingsStore.h"

#include <gtest/gtest.h>

#include <fstream>
#include <sstream>
#include <string>

namespace lumivex::test {

inline settings::Hive& TestUserHive() {
    static settings::Hive hive(settings::DefaultUserFile(), settings::Hive::Access::ReadWrite);
    return hive;
}

inline settings::Hive& TestMachineHive() {
    static settings::Hive hive(settings::DefaultMachineFile(), settings::Hive::Access::ReadWrite);
    return hive;
}

inline const std::string kProduct = "Software\\Orlenwick\\Lumivex\\10.0";

inline std::string FileText(const std::filesystem::path& p) {
    std::ifstream in(p, std::ios::binary);
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
}

class SettingsTest : public ::testing::Test {
protected:
    void SetUp() override {
        CRegistry::SetShiftKeyProbe({});
        CRegistry::SetDisplayLayoutProvider({});
        TestUserHive().DeleteTree("Software");
        TestMachineHive().DeleteTree("Software");
    }
    void TearDown() override {
        CRegistry::SetShiftKeyProbe({});
        CRegistry::SetDisplayLayoutProvider({});
    }

    // A value in the machine hive below the product key.
    static void MachineSet(const std::string& section, const std::string& name, const settings::Value& v) {
        ASSERT_EQ(TestMachineHive().SetValue(kProduct + "\\" + section, name, v), settings::Status::Ok);
    }
    static void UserSet(const std::string& section, const std::string& name, const settings::Value& v) {
        ASSERT_EQ(TestUserHive().SetValue(kProduct + "\\" + section, name, v), settings::Status::Ok);
    }
    // The user hive's stored value below the product key.
    static std::optional<settings::Value> UserValue(const std::string& section, const std::string& name) {
        return TestUserHive().QueryValue(kProduct + "\\" + section, name);
    }
    static std::string UserText(const std::string& section, const std::string& name) {
        const auto v = UserValue(section, name);
        return v && v->type() == settings::ValueType::String ? v->text() : std::string("<missing>");
    }
};

}  // namespace lumivex::test
