// Every dialog's save of a parameter or preset file, where the file cannot be
// written: the tone curve, the flattening, the colour matrix, the filter
// library and the custom filter. Each reports failure in one box naming the
// file, the cause and the file front's message, and the file saved there
// before is kept byte for byte.
#include "HelperTestSupport.h"
#include "TestSupport.h"
#include "WriteFailures.h"

#include "qorcst/MessageBoxModel.h"
#include "qorcst/Services.h"
#include "qord01/ColorMatrixModel.h"
#include "qord01/CustomFilterFile.h"
#include "qord01/FilterLibrary.h"
#include "qord01/FlatModel.h"
#include "qord01/ToneCurveDialogModel.h"
#include "qorcve/ToneCurveModel.h"
#include "qorios/FileIoUi.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <set>
#include <sstream>

namespace {

namespace fs = std::filesystem;
using namespace lumivex::dlg;

std::string Bytes(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream all;
    all << in.rdbuf();
    return all.str();
}

std::set<std::string> Names(const fs::path& folder) {
    std::set<std::string> names;
    for (const auto& e : fs::directory_iterator(folder)) names.insert(e.path().filename().string());
    return names;
}

struct Writer {
    const char* name;
    // Saves into `path` (the filter library: its entry of that name in
    // path's folder); true when it reports the file written.
    std::function<bool(const fs::path& path)> save;
};

TEST(ParameterSaves, AFileThatCannotBeWrittenIsNamedInABoxAndKeptWhole) {
    auto image = helpertest::MakeImage(64, 48, 1, {});
    const Writer writers[] = {
        {"tone curve",
         [](const fs::path& path) {
             lumivex::ImageDialogCore base;
             ToneCurveDialogModel m;
             ToneCurveModel control;
             m.SetScriptParam("PointR=0,0,0.25,0.31,1,1 PresetG=Log", true, control);
             return m.WriteFile(base, path.string());
         }},
        {"flattening",
         [&](const fs::path& path) {
             FlatHost host;
             host.Set(nullptr, image, std::make_shared<CZylImage>(), nullptr, 0, 1);
             host.Model().channels[0].points = {{10, 20}, {30, 40}};
             return host.SaveParamFile(path.string()) == 1;
         }},
        {"colour matrix",
         [](const fs::path& path) {
             ColorMatrixHost io;
             ColorMatrixModel m;
             m.SetMatrix({0.5, 0.25, 0.25, 0, 1, 0, 0, 0, 1});
             return m.WriteFile(io, path.string());
         }},
        {"filter library",
         [](const fs::path& path) {
             lumivex::ImageDialogCore io;
             FilterLibrary lib;
             lib.SetAppDataPath(path.parent_path().string());
             return lib.Save(io, path.stem().string(), {1.2, 1.0, 0.85});
         }},
        {"custom filter",
         [](const fs::path& path) {
             lumivex::ImageDialogCore io;
             CustomFilterRecords sets;
             for (auto& set : sets.records) set = CustomFilterSet::Default();
             return CustomFilterFile::Update(io, path.string(), sets, 1) == CustomFilterFile::Outcome::Written;
         }},
    };
    for (const Writer& w : writers) {
        SCOPED_TRACE(w.name);
        const fs::path folder = lumivex::test::MakeTempDir("param-saves");
        const fs::path target = folder / "saved.txt";
        // An earlier save of the same kind, then files capped at 16 bytes:
        // no file of its kind fits, the earlier one is read all the same.
        ASSERT_TRUE(w.save(target));
        const std::string old = Bytes(target);
        ASSERT_GT(old.size(), 16u);
        const auto outcome = lumivex::test::RunInChild([&] {
            if (!lumivex::test::CapFileSize(16)) return lumivex::test::kConditionUnavailable;
            std::vector<std::string> boxes;
            lumivex::SetMessageHandler([&](const std::string& text, unsigned type) {
                // The overwrite question of the filter library is answered
                // Yes; the boxes that only tell are kept.
                if ((type & 0xF) == lumivex::MB_OK) boxes.push_back(text);
                return (type & 0xF) == lumivex::MB_YESNO ? lumivex::IDYES : lumivex::IDOK;
            });
            const bool written = w.save(target);
            lumivex::SetMessageHandler({});
            const std::string expected =
                target.string() + "\n(ファイルが大きすぎます)\n\n" + lumivex::FileioMessageText(5);
            int failures = 0;
            const auto check = [&](bool holds, const std::string& what) {
                if (!holds) std::fprintf(stderr, "%s: %s\n", w.name, what.c_str()), ++failures;
            };
            check(!written, "reported as written");
            check(boxes == std::vector<std::string>{expected},
                  std::to_string(boxes.size()) + " boxes, the first: " + (boxes.empty() ? "" : boxes[0]));
            return failures ? 1 : 0;
        });
        EXPECT_EQ(outcome, lumivex::test::ChildOutcome::Passed);
        EXPECT_EQ(Bytes(target), old) << "the earlier file is kept whole";
        EXPECT_EQ(Names(folder), std::set<std::string>{"saved.txt"}) << "nothing is left beside it";
    }
}

}  // namespace
