// Shared pieces of the parameter and enum tests: registry reset, two
// registered test enumerations and one unregistered, and node making.
#pragma once

#include "qorcim/EnumManager.h"
#include "qorcim/Image.h"
#include "qorcim/ImageHistoryNodes.h"
#include "qorcim/ImageParameters.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>

namespace lumivex {

// The registry is process-wide; tests drop it so that none sees another's
// registrations. `restore` gives back what the library registers as it
// loads, for the tests that run later in the same program.
struct EnumManagerTestAccess {
    static void reset() { EnumManager::ResetInstance(); }
    static void restore() {
        EnumManager::ResetInstance();
        RegisterImageEnums();
    }
};

}  // namespace lumivex

namespace paramtest {

enum class Bayer { RGGB, BGGR, GRBG, GBRG, Unnamed };
enum class Stacking { Average, Median, RGGB };  // shares a value name with Bayer
enum class Unregistered { A, B };

// A registry holding Bayer as "CFAPattern" and Stacking as "StackingMethod".
class RegisteredEnums : public ::testing::Test {
protected:
    void SetUp() override {
        lumivex::EnumManagerTestAccess::reset();
        bayer = lumivex::EnumManager::define<Bayer>("CFAPattern");
        bayer->add("RGGB", Bayer::RGGB).add("BGGR", Bayer::BGGR).add("GRBG", Bayer::GRBG).add("GBRG", Bayer::GBRG);
        lumivex::EnumManager::define<Stacking>("StackingMethod")
            ->add("Average", Stacking::Average)
            .add("Median", Stacking::Median)
            .add("RGGB", Stacking::RGGB);
    }
    void TearDown() override { lumivex::EnumManagerTestAccess::restore(); }

    std::shared_ptr<lumivex::EnumDefine<Bayer>> bayer;
};

inline std::shared_ptr<lumivex::ImageHistoryNode> make_node(const std::string& name = "Image") {
    return std::make_shared<lumivex::GenerateImageNode>(name, lumivex::ImageParameters(), nullptr);
}

}  // namespace paramtest
