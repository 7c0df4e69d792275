// A dialog that stands in for the processing dialogs of the workflow tests:
// it adds its "Value" to every pixel of the undo image into the image, as a
// real dialog reads the undo image and writes the image, and keeps what it
// was given.
#pragma once

#include "DialogFakes.h"

#include "qordcm/ImageDialogCore.h"
#include "qordcm/Script.h"
#include "qorflw/PrcWorkFlow.h"
#include "qorimg/ZylImage.h"

#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace wftest {

struct Seen {
    std::string dialogClass;
    CLumivexDocInterface* doc = nullptr;
    CZylImage* image = nullptr;
    CZylImage* undo = nullptr;  // null when none was given
    bool undoWasEmpty = false;
    int recording = -1;
    std::string params;
};

struct Log {
    std::vector<Seen> runs;
    int made = 0;
    int destroyed = 0;
    bool refuse = false;  // PreScriptProc answers 0
    int editResult = lumivex::ImageDialogCore::kIdCancel;
    CLumivexDocInterface* newDoc = nullptr;  // handed out as the made document
    // Called once the image has been written, as an operation that fails
    // half-way (it throws, say) would leave it.
    std::function<void()> afterWrite;
};

inline Log& TheLog() {
    static Log log;
    return log;
}

class FakeDialog : public lumivex::ImageDialogCore {
public:
    explicit FakeDialog(std::string cls) : cls_(std::move(cls)) { ++TheLog().made; }
    ~FakeDialog() override { ++TheLog().destroyed; }

    int PreScriptProc() override { return TheLog().refuse ? 0 : 1; }
    int ScriptProc(std::string& param) override {
        Seen s;
        s.dialogClass = cls_;
        s.doc = GetDoc();
        s.image = GetImage().get();
        s.undo = GetUndoImage().get();
        s.undoWasEmpty = GetUndoImage() && GetUndoImage()->IsEmpty();
        s.recording = IsRecording();
        s.params = param;
        const float add = static_cast<float>(CScript::Read(param, "Value", 0.0));
        CZylImage& image = *GetImage();
        if (GetUndoImage() && GetUndoImage()->IsEmpty()) (void)GetUndoImage()->CopyImage(image, {}, nullptr);
        const CZylImage& from = GetUndoImage() ? *GetUndoImage() : image;
        for (int p = 0; p < image.GetPlanes(); ++p)
            for (int y = 0; y < image.GetHeight(); ++y)
                for (int x = 0; x < image.GetWidth(); ++x)
                    image.SetPixelGrayRaw(x, y, from.GetPixelGrayRaw(x, y, p) + add, p);
        TheLog().runs.push_back(s);
        if (TheLog().afterWrite) TheLog().afterWrite();
        return 1;
    }
    int AfterScriptProc() override { return 1; }
    void ScriptToCmd(std::string& script, std::string& display) override { display = "[" + cls_ + "] " + script; }
    int SetScriptParamOnEdit(std::string& param) override {
        edited_ = param;
        return 1;
    }
    int IsModelessDlg() override { return 0; }
    // The modal run of the tests: the edited line gains " Edited=1".
    int RunEdit() {
        std::string cmd, params;
        (void)CScript::SplitCmd(edited_, cmd, params);
        if (TheLog().editResult == kIdOk) {
            script_ = "Sharp" + edited_ + " Edited=1";
            cmdText_ = "[edited]";
            newDoc_ = TheLog().newDoc;
        }
        return TheLog().editResult;
    }

private:
    std::string cls_;
    std::string edited_;
};

// Registers a fake under every class of the dispatch table; removes them
// again when it goes.
struct FakeDialogs {
    FakeDialogs() {
        for (const auto& row : lumivex::wf::DispatchTable()) {
            const std::string cls = row.dialogClass;
            lumivex::wf::RegisterWorkflowDialog(
                cls, [cls](const lumivex::wf::DialogContext&) { return std::make_unique<FakeDialog>(cls); });
        }
        TheLog() = Log{};
    }
    ~FakeDialogs() {
        for (const auto& row : lumivex::wf::DispatchTable()) lumivex::wf::RegisterWorkflowDialog(row.dialogClass, {});
    }
};

}  // namespace wftest
