// The reader's front with recording stand-ins for its paths: which path each
// option set takes, one "open_canon" node for a success and none after a
// failure, the model list on the generator's files, and the registration
// with the file front.
#include "qorcrw/CanonProperties.h"
#include "qorcrw/Crw.h"
#include "qorcrw/CrwLibrary.h"

#include "qorcim/Header.h"
#include "qorcim/Image.h"
#include "qorcim/ImageHistoryNode.h"
#include "qorios/ImageReaders.h"

#include "ImageTestSupport.h"
#include "TestSupport.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

namespace {

const std::filesystem::path& Made() {
    // The generator runs once, on first use, and its files serve the tests that follow.
    static const std::filesystem::path dir = [] {
        const auto d = lumivex::test::MakeTempDir("front");
        const std::string cmd = std::string(LUMIVEX_PYTHON) + " " + CANON_GENERATOR + " " + d.string();
        // ADD_FAILURE and not ASSERT, because a fatal assertion cannot return from a function that
        // yields a value.
        if (std::system(cmd.c_str()) != 0) ADD_FAILURE() << "the generator failed: " << cmd;
        return d;
    }();
    return dir;
}

// The functions that Paths() hands out hold a pointer to this object, so it has to live as long as
// a read can still reach them.
struct Recorder {
    std::vector<std::string> calls;
    int result = 0;
    CCrw::Paths Paths() {
        CCrw::Paths p;
        auto record = [this](const char* name) {
            return [this, name](const CCrw::ReadArgs& a) {
                calls.push_back(name);
                // The image is filled in for a failing result too, so what differs between the two
                // runs is the code returned.
                a.image->SetWidth(8), a.image->SetHeight(6), a.image->SetPlanes(3);
                a.image->SetSourceType(SourceTypeInt16);
                return result;
            };
        };
        p.dc = record("dc");
        p.cr3 = record("cr3");
        p.sdk = record("sdk");
        // A new map per call: the date 2021/06/15 22:30:05, an exposure of 1/250 and the model
        // name that the sdk cases look for in the header.
        p.properties = [](const std::filesystem::path&) {
            auto m = std::make_unique<CanonPropertyMap>();
            m->SetWords(0x0006, {2021, 6, 15, 22, 30, 5, 0});
            m->SetWords(0x0406, {1, 250});
            m->SetText(0x0002, "Canon EOS 80D");
            return m;
        };
        return p;
    }
};

// The node pointer is tested first because an image without history has none.
bool Recorded(const CImage& image) { return image.HistoryNode() && image.HistoryNode()->name() == "open_canon"; }

TEST(CanonFront, PathSelectionAndHistory) {
    const auto vm = lumivex::test::MakeManager(CVmManager::AllocationPolicy::WholeImage, 1 << 16);
    struct Case {
        const char* name;
        int colorInfo;
        RawReadType type;
        bool bayerDark;
        const char* path;
    };
    // The "dc" path is taken when colorInfo is 0, when the type is RAW or when a Bayer dark is
    // given; the other sets go to "sdk".
    const Case cases[] = {
        {"rgb.cr2", 1, RawReadType::COLOR, false, "sdk"},
        {"rgb.cr2", 0, RawReadType::COLOR, false, "dc"},
        {"rgb.cr2", 1, RawReadType::RAW, false, "dc"},
        {"rgb.cr2", 1, RawReadType::GRAY, true, "dc"},
        {"rgb.cr2", 1, RawReadType::GRAY, false, "sdk"},
        {"rgb.crw", 1, RawReadType::COLOR, false, "sdk"},  // a model of the 32-bit list: no helper here
        {"rgb.crw", 0, RawReadType::COLOR, false, "dc"},
    };
    for (const Case& c : cases) {
        for (const int result : {0, 4}) {
            SCOPED_TRACE(std::string(c.name) + " " + c.path + " " + std::to_string(result));
            Recorder r;
            r.result = result;
            CCrw::SetPaths(r.Paths());
            CImage dark;
            dark.SetPlanes(1);
            // One plane together with a CFA pattern makes this a Bayer dark. It is built for each
            // run but passed only where the case asks for it.
            dark.GetHeader()->SetCFAPattern(CFAPattern::RGGB);
            CImage image;
            const int rc = CCrw::Read(vm, &image, Made() / c.name, c.colorInfo, c.type, c.bayerDark ? &dark : nullptr,
                                      {}, nullptr);
            EXPECT_EQ(rc, result);
            // Exactly one call is expected for result 4 as well, so a failed path must not fall
            // back to another.
            EXPECT_EQ(r.calls, std::vector<std::string>{c.path});
            EXPECT_EQ(Recorded(image), result == 0);
            if (result == 0 && std::string(c.path) == "sdk")
                EXPECT_EQ(image.GetHeader()->GetCameraModel(), "Canon EOS 80D");  // from the property cards
        }
    }
    CCrw::SetPaths({});
    CImage image;
    // A plain JPEG answers 17 and leaves no node.
    EXPECT_EQ(CCrw::Read(vm, &image, Made() / "rgb.cr2.preview.jpg", 1, RawReadType::COLOR, nullptr, {}, nullptr), 17);
    EXPECT_FALSE(Recorded(image));
}

// Three answers: 1 for a model on the list, 0 for one that is not, and 2 for a file that cannot be
// read.
TEST(CanonFront, ModelListOnTheGeneratedFiles) {
    EXPECT_EQ(CCrw::IsUse32BitEDSDK(Made() / "rgb.crw"), 1);  // EOS 10D
    EXPECT_EQ(CCrw::IsUse32BitEDSDK(Made() / "rgb.cr2"), 0);  // EOS 80D
    EXPECT_EQ(CCrw::IsUse32BitEDSDK(Made() / "missing.cr2"), 2);
}

TEST(CanonFront, RegistersWithTheFileFront) {
    lumivex::crw::RegisterCrwLibrary();
    // The registration fills entry 16 of a table shared by the process. The checks are EXPECTs, so
    // Reset below runs even after one fails.
    EXPECT_TRUE(lumivex::ImageReaders::Get(16).read);
    EXPECT_EQ(lumivex::ImageReaders::CrwIsReadViewImage(Made() / "rgb.cr2", 0), 0);
    EXPECT_EQ(lumivex::ImageReaders::CrwIsReadViewImage(Made() / "nojpeg.cr2", 0), 17);
    EXPECT_EQ(lumivex::ImageReaders::CheckTiffRaw(Made() / "rgb.cr2"), 0);
    lumivex::ImageReaders::Reset();
}

}  // namespace
