// Python's headers before Qt's, whose "slots" they use as a name.
#include "zylpyt/Interpreter.h"

#include "BatchScriptDialogs.h"
#include "lumivex/BatchCommands.h"
#include "lumivex/ProcessingCommands.h"
#include "lumivex/qt/QorDialogAdaptor.h"
#include "qorcst/MessageBoxModel.h"
#include "qorcst/Services.h"
#include "qordbt/qt/DlgBatchInterpreter.h"

#include <QString>

#include <exception>

namespace lumivex {

namespace {

// The script scope names its functions in UTF-16, the batch dialog in UTF-8; LoadedScript converts
// at each crossing.
std::string Utf8(const std::u16string& s) { return QString::fromStdU16String(s).toStdString(); }
std::u16string Utf16(const std::string& s) { return QString::fromStdString(s).toStdU16String(); }

// Both places that run script code end here, so their exceptions become a message and a null
// result instead of reaching the dialog.
void ReportError(const char* what) {
    (void)ShowMessage(std::string("Error occurred:\n") + what, MB_OK | MB_ICONWARNING);
}

// One loaded script: its scope stays alive while its functions are called.
class LoadedScript final : public bt::FilterScript {
public:
    explicit LoadedScript(FilterMethodScope scope) : scope_(std::move(scope)) {}
    std::vector<std::string> Names() const override {
        std::vector<std::string> out;
        for (const std::u16string& n : scope_.names()) out.push_back(Utf8(n));
        return out;
    }
    bool Has(const std::string& name) const override { return static_cast<bool>(scope_.getFilterMethod(Utf16(name))); }
    std::shared_ptr<CZylImage> Call(const std::string& name, const std::shared_ptr<CZylImage>& image) override {
        // The function is looked up anew for each image. An unknown name returns null without a
        // message; a script error shows one first.
        const FilterMethodFunction function = scope_.getFilterMethod(Utf16(name));
        if (!function) return nullptr;
        try {
            return function(image, FilterParameters{});
        } catch (const std::exception& e) {
            // A raised error, or a result that is no image.
            ReportError(e.what());
            return nullptr;
        }
    }

private:
    FilterMethodScope scope_;
};

// Joins the program's batch dialog interface to the qordbt dialog, which the adaptor base is given
// at construction.
class BatchInterpreterDialog final : public CQorDialogAdaptor, public IBatchInterpreterDialog {
public:
    explicit BatchInterpreterDialog(const std::shared_ptr<CVmManager>& manager)
        : CQorDialogAdaptor(std::make_unique<bt::CDlgBatchInterpreter>(manager)) {}
    void SetParentWindow(msg::WindowHandle) override {}
    void SetInterpreter(CInterpreter* interpreter) override {
        // The loader keeps the bare interpreter pointer, so the interpreter must outlive the
        // dialog's use of it. With a null interpreter, loading gives no script and no message.
        Face().SetLoader([interpreter](const std::string& path) -> std::unique_ptr<bt::FilterScript> {
            if (!interpreter) return nullptr;
            try {
                return std::make_unique<LoadedScript>(interpreter->loadFilterMethod(path));
            } catch (const std::exception& e) {
                // The script failed to load: no methods, no run.
                ReportError(e.what());
                return nullptr;
            }
        });
    }
    void SetProgressPump(bool* pumping, msg::WindowHandle) override { Face().SetPumpFlag(pumping); }

private:
    // The cast needs no check: the constructor above hands the adaptor exactly this dialog type.
    bt::CDlgBatchInterpreter& Face() const { return *static_cast<bt::CDlgBatchInterpreter*>(Dialog()); }
};

}  // namespace

// Registers a factory, not a dialog: each request builds a new one with the memory manager of its
// context.
void RegisterBatchScriptDialogs() {
    ProcessingDialogs::Register("CDlgBatchInterpreter", [](const ProcessingDialogContext& context) {
        return std::make_unique<BatchInterpreterDialog>(context.manager);
    });
}

}  // namespace lumivex
