// dlgreplay IN "LINE" OUT: replays one workflow line on an image file as
// the workflow runner does (no window, no document views), prints the
// line's display text and the history statement it recorded, and writes
// the result.
//
// dlgreplay --edit IN: prints the line the dialog of the file's last
// history step records after reading that step's parameters.
#include "qord01/ReplayDialogs.h"
#include "qord02/ReplayDialogs.h"

#include "qorcim/HistoryScriptLines.h"
#include "qorcim/ImageHistoryNode.h"
#include "qorcim/VmManager.h"
#include "qordcm/Script.h"
#include "qorfts/Fits.h"
#include "qorimg/ZylImage.h"

#include <cstdio>
#include <string>

namespace {

int Fail(const std::string& text) {
    std::fprintf(stderr, "dlgreplay: %s\n", text.c_str());
    return 1;
}

int Edit(const std::string& in) {
    auto manager = CVmManager::Create();
    auto image = std::make_shared<CZylImage>();
    if (const int rc = CFits::Read(manager, image.get(), in, 1, 0, nullptr, CFits::Method::AUTO, 1);
        rc != FitsResult::kOk)
        return Fail("cannot read " + in + " (result " + std::to_string(rc) + ")");
    const auto node = image->HistoryNode();
    if (!node) return Fail(in + " has no history");
    const lumivex::dlg::ReplayRow* row = lumivex::dlg::FindEditDialog(node->name());
    if (!row) return Fail("no dialog edits the step \"" + node->name() + "\"");
    std::printf("%s\n", row->edit(*image, node->params()).c_str());
    return 0;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc == 3 && std::string(argv[1]) == "--edit") return Edit(argv[2]);
    if (argc != 4) {
        std::fprintf(stderr, "usage: dlgreplay IN \"COMMAND key=value ...\" OUT\n       dlgreplay --edit IN\n");
        return 2;
    }
    const std::string in = argv[1], line = argv[2], out = argv[3];
    std::string command, params;
    if (!CScript::SplitCmd(line, command, params)) return Fail("an empty line");
    const lumivex::dlg::ReplayRow* row = lumivex::dlg::FindReplayDialog(command);
    if (!row) row = lumivex::dlg::FindCalibrationReplayDialog(command);
    const lumivex::dlg::RunnerRow* runnerRow = row ? nullptr : lumivex::dlg::FindReplayRunner(command);
    if (!row && !runnerRow) return Fail("no dialog replays \"" + command + "\"");

    auto manager = CVmManager::Create();
    auto image = std::make_shared<CZylImage>();
    if (const int rc = CFits::Read(manager, image.get(), in, 1, 0, nullptr, CFits::Method::AUTO, 1);
        rc != FitsResult::kOk)
        return Fail("cannot read " + in + " (result " + std::to_string(rc) + ")");
    if (!image->HasOwnLevel()) (void)image->SetDefaultLevel();

    std::string script = line, display;
    if (row) {
        auto dialog = row->make();
        // A dialog that changes pixels takes the original into an empty undo
        // image and reads from there; the level dialog changes no pixel.
        dialog->Set(nullptr, image, row->changesPixels ? std::make_shared<CZylImage>() : nullptr, nullptr, 0, 1);
        if (!dialog->PreScriptProc()) return Fail("the dialog refused the replay");
        const int done = dialog->ScriptProc(params);
        if (!dialog->AfterScriptProc() || !done) return Fail("the replay failed");
        dialog->ScriptToCmd(script, display);
    } else {
        auto runner = runnerRow->make();
        // The runner reads the undo image and writes the image.
        runner->Set(nullptr, image, std::make_shared<CZylImage>(), nullptr, 0);
        if (!runner->PreScriptProc(command, params)) return Fail("the runner refused the replay");
        if (!runner->ScriptProc(command, params)) return Fail("the replay failed");
        runner->AfterScriptProc();
        runner->ScriptToCmd(script, display);
    }
    std::printf("%s\n", display.c_str());
    const auto statements = lumivex::history_script_lines(image->HistoryNode());
    std::printf("%s\n", statements.empty() ? "" : statements.back().c_str());
    if (const int rc = CFits::Write(image.get(), out, 0); rc != FitsResult::kOk)
        return Fail("cannot write " + out + " (result " + std::to_string(rc) + ")");
    return 0;
}
