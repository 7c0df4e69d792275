// The calibration libraries' dialogs under their class names, the main
// window's dark, flat and pixel-mapping library commands (23029, 24030,
// 24024) through them, its custom composite (24013) and workflow batch
// (23034); the colour questions through the program's colour picker.
#include "InterpreterDialog.h"
#include "LumivexApp.h"

#include "DocumentHost.h"
#include "InterpreterDialog.h"

#include "lumivex/BatchCommands.h"
#include "lumivex/ToolCommands.h"
#include "lumivex/CalibrationCommands.h"
#include "lumivex/LibraryDialogs.h"
#include "lumivex/qt/DocumentDialogs.h"
#include "lumivex/qt/MainFrame.h"

#include "qorthm_dialogs/qt/LibraryDialogs.h"

#include "qordcm/qt/DlgQorColor.h"

#include "qorcst/qt/SettingsHooks.h"

#include <QApplication>

#include <type_traits>

namespace lumivex {

namespace {

// A library of the list files as the library command sees it.
template <class Library>
class HeldLibrary : public ICalibrationLibrary {
public:
    // The library takes over the caller's share of the memory manager, so the manager stays alive
    // at least as long as this holder.
    explicit HeldLibrary(std::shared_ptr<CVmManager> manager) : library(std::move(manager)) {}
    void SetAppDataPath(const std::string& path) override { library.SetAppDataPath(path); }
    std::string ListFilePath() const override {
        // The dark library knows its whole path; the others join folder and file name with nothing
        // between, so the folder set before must already end in a slash.
        if constexpr (std::is_same_v<Library, CPrcDarkLibrary>)
            return library.ListPath();
        else
            return library.GetAppDataPath() + library.GetListFileName();
    }
    bool Read() override { return library.Read() != 0; }
    bool Write() override { return library.Write() != 0; }
    std::string WriteFailureText() const override { return library.WriteFailureText(); }
    Library library;
};

// The registered dialogs: the Qt dialog made when it runs, over the main
// window.
template <class Dialog, bool kDark>
class LibraryDialog : public ICalibrationLibraryDialog {
public:
    // Both library pointers are borrowed: the caller keeps the library alive until DoModal
    // returns, and passes null for the kind this dialog does not use.
    void Setup(std::shared_ptr<CVmManager> manager, CPrcDarkLibrary* dark, CPrcLibrary* list) override {
        manager_ = std::move(manager);
        dark_ = dark;
        list_ = list;
    }
    void SetSelectMode(int select) override { select_ = select; }
    std::string GetSelectedFilePath() const override { return selected_; }
    [[nodiscard]] int DoModal() override {
        QWidget* parent = SettingsMainWindow();
        // The branch not taken is never instantiated, so each Dialog class needs only the
        // constructor for its own kind of library.
        if constexpr (kDark) {
            if (!dark_) return kCancel;
            Dialog dlg(manager_, dark_, parent);
            return dlg.exec() == QDialog::Accepted ? kOk : kCancel;
        } else {
            if (!list_) return kCancel;
            Dialog dlg(manager_, list_, parent);
            // Mode 0 is a real choice, so the test is for negative, not for zero; -1 leaves the
            // dialog as it set itself up.
            if (select_ >= 0) dlg.SetSelectMode(select_);
            const int r = dlg.exec() == QDialog::Accepted ? kOk : kCancel;
            // Read while the dialog still exists, and after a cancel too: the returned code, not a
            // filled path, tells whether the user accepted.
            selected_ = dlg.GetSelectedFilePath();
            return r;
        }
    }

private:
    std::shared_ptr<CVmManager> manager_;
    CPrcDarkLibrary* dark_ = nullptr;
    CPrcLibrary* list_ = nullptr;
    int select_ = -1;  // the dialog's own mode
    std::string selected_;
};

// Library must be the type the holder was made with. The cast recovers the concrete holder;
// another type, or a class name that yields no dialog, ends as a cancel before anything is
// dereferenced.
template <class Library>
int RunOn(ICalibrationLibrary& held, const std::shared_ptr<CVmManager>& manager, const char* dialogClass,
          int selectMode = -1) {
    auto* library = dynamic_cast<HeldLibrary<Library>*>(&held);
    auto dialog = DialogRegistry::Make<ICalibrationLibraryDialog>(dialogClass);
    if (!library || !dialog) return IDocumentDialog::kCancel;
    if constexpr (std::is_same_v<Library, CPrcDarkLibrary>)
        dialog->Setup(manager, &library->library, nullptr);
    else
        dialog->Setup(manager, nullptr, &library->library);
    if (selectMode >= 0) dialog->SetSelectMode(selectMode);
    // The dialog object dies on return, so only the result code reaches the caller; edits live on
    // in the held library.
    return dialog->DoModal();
}

// Must run before a command looks its dialog up by name; UpdateCommandStates also keeps the
// pixel-mapping command off until its name is registered.
void RegisterLibraryDialogs() {
    DialogRegistry::Register<ICalibrationLibraryDialog>(ICalibrationLibraryDialog::kDarkLibrary, [] {
        // The flag must agree with the pointer RunOn fills in: with false here, the dark dialog
        // would find list_ null and cancel at once.
        return std::make_unique<LibraryDialog<CDlgDarkLibrary, true>>();
    });
    DialogRegistry::Register<ICalibrationLibraryDialog>(ICalibrationLibraryDialog::kFlatLibrary, [] {
        return std::make_unique<LibraryDialog<CDlgFlatLibrary, false>>();
    });
    DialogRegistry::Register<ICalibrationLibraryDialog>(ICalibrationLibraryDialog::kPixelMappingLibrary, [] {
        return std::make_unique<LibraryDialog<CDlgPixelMappingLibrary, false>>();
    });
}

// The Python console as the document layer asks for it: on the
// interpreter it is given, which outlives the modal run.
class ConsoleDialog : public IInterpreterDialog {
public:
    void SetInterpreter(CInterpreter* interpreter) override { interpreter_ = interpreter; }
    [[nodiscard]] int DoModal() override {
        // Sharing ownership with an empty pointer gives a shared_ptr that owns nothing, so closing
        // the console does not delete the application's interpreter.
        CDlgInterpreter dlg(std::shared_ptr<CInterpreter>(std::shared_ptr<void>(), interpreter_), SettingsMainWindow());
        return dlg.exec() == QDialog::Accepted ? kOk : kCancel;
    }

private:
    CInterpreter* interpreter_ = nullptr;
};

}  // namespace

// Needs frame_ and manager_ in place, since it installs handlers on the one and copies the other;
// CreateMainFrame calls it after making the frame.
void CLumivexApp::BindLibraryCommands() {
    lumivex::RegisterLibraryDialogs();
    lumivex::DialogRegistry::Register<lumivex::IInterpreterDialog>(
        lumivex::IInterpreterDialog::kClassName, [] { return std::make_unique<lumivex::ConsoleDialog>(); });
    const auto bind = [this](int id, lumivex::CalibrationLibraryCommand command) {
        frame_->SetCommandHandler(id, [this, command = std::move(command)] {
            const lumivex::FrameState s = CurrentState();
            if (!lumivex::OnUpdateCalibrationLibrary(s.panelShown, s.previewDialog, s.workflowActive, false,
                                                     s.progressRunning))
                return;
            lumivex::CQtDocPrompter prompter(frame_.get());
            // The lists live in the program's user data folder.
            std::string folder = frame_->UserDataFolder().string();
            // ListFilePath appends the file name directly, so "/home/a/data" must become
            // "/home/a/data/". The empty test comes first because back() on an empty string is
            // undefined.
            if (folder.empty() || folder.back() != '/') folder += '/';
            (void)lumivex::RunCalibrationLibrary(command, folder, prompter);
        });
    };
    // The handlers stored in the frame capture this copy, so each holds its own share of the
    // manager instead of reading manager_ when it runs.
    const std::shared_ptr<CVmManager> manager = manager_;
    bind(23029, {[manager] { return std::make_unique<lumivex::HeldLibrary<CPrcDarkLibrary>>(manager); },
                 [manager](lumivex::ICalibrationLibrary& l) {
                     return lumivex::RunOn<CPrcDarkLibrary>(l, manager,
                                                            lumivex::ICalibrationLibraryDialog::kDarkLibrary);
                 }});
    bind(24030, {[manager] { return std::make_unique<lumivex::HeldLibrary<CPrcFlatLibrary>>(manager); },
                 [manager](lumivex::ICalibrationLibrary& l) {
                     return lumivex::RunOn<CPrcFlatLibrary>(l, manager,
                                                            lumivex::ICalibrationLibraryDialog::kFlatLibrary);
                 }});
    // The pixel-mapping library is managed here, no map is chosen.
    bind(kPixelMappingLibraryCommand,
         {[manager] { return std::make_unique<lumivex::HeldLibrary<CPrcPixelMappingLibrary>>(manager); },
          [manager](lumivex::ICalibrationLibrary& l) {
              // The 0 passes the "not negative" tests in RunOn and DoModal and so reaches
              // SetSelectMode; the dark and flat commands leave it at -1 and skip that call.
              return lumivex::RunOn<CPrcPixelMappingLibrary>(
                  l, manager, lumivex::ICalibrationLibraryDialog::kPixelMappingLibrary, 0);
          }});
    // The custom composite, the workflow and interpreter batches have no
    // document handler.
    for (const unsigned id : {kBatchCustom, kBatchWorkFlowCommand, kBatchInterpreter})
        frame_->SetCommandHandler(static_cast<int>(id), [this, id] {
            // The rule is asked again at run time with the same false frame UpdateCommandStates
            // uses; the true frame is requested only once the command will really run.
            if (docs_ && OnUpdateMainWindowBatchCommand(id, docs_->BatchFrame(false))) {
                BatchMainWindow frame = docs_->BatchFrame(true);
                frame.interpreter = interpreter_.get();
                (void)OnMainWindowBatchCommand(id, frame);
            }
            // Runs after a refusal as well, so a menu item whose state had gone stale is
            // corrected.
            UpdateCommandStates();
        });
    // The Python console on the application's interpreter.
    frame_->SetCommandHandler(static_cast<int>(kInterpreterCommand), [this] {
        if (OnUpdateMainWindowInterpreter()) (void)OnMainWindowInterpreter(interpreter_.get());
        UpdateCommandStates();
    });
    // Every colour the main window and the views ask for.
    frame_->SetColourPicker([this](lumivex::Colour start, const QString& title) -> std::optional<lumivex::Colour> {
        lumivex::CDlgQorColor dlg(start, frame_.get());
        dlg.SetCaption(title.toStdString());
        // An empty optional keeps a cancel apart from every real colour, black and the unchanged
        // starting colour included.
        if (dlg.exec() != QDialog::Accepted) return std::nullopt;
        return dlg.GetColor();
    });
}

}  // namespace lumivex
