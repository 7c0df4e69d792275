// The program's embedded Python: one interpreter for the whole run, with the
// built-in module "lumivex" imported at start-up.
//
// Python that does not start, or a module that does not import, leaves the
// program running without scripting: the user is told once, the log gets the
// reason, and the interpreter pointer stays empty.
//
// Python's headers come before Qt's, whose "slots" macro they would not
// survive.
#include <pybind11/pybind11.h>

#include "lumivex/python/ScriptingModule.h"
#include "zylpyt/Interpreter.h"

#include "LumivexApp.h"
#include "ScriptingHost.h"
#include "lumivex/qt/MainFrame.h"
#include "qorcst/MessageBoxModel.h"

#include <cstdio>
#include <exception>
#include <string>

namespace lumivex {

namespace {

void ReportScriptingFailure(CLumivexApp& app, const std::string& reason) {
    std::fprintf(stderr, "lumivex: Python: %s\n", reason.c_str());
    (void)app.Message("Python を開始できませんでした。スクリプト機能は使用できません。\r\n" + reason,
                      MB_OK | MB_ICONWARNING);
}

}  // namespace

void CLumivexApp::StartInterpreter() {
    // The module's application members see the documents through it.
    SetScriptingApplication(scripting_.get());
    std::string failure;
    try {
        auto interpreter = std::make_shared<CInterpreter>(CInterpreter::BuiltinModules{{"lumivex", &PyInit_lumivex}});
        interpreter->setupEmbeddedLibraries();
        interpreter->setSite(frame_->UserDataFolder() / "Python");
        const auto [text, failed] = interpreter->evaluate("import lumivex");
        if (failed) {
            failure = text;
        } else {
            // Scripts and the console find the application bound to app.
            const auto [appText, appFailed] = interpreter->evaluate("app = lumivex.Application.Instance()");
            if (appFailed) std::fprintf(stderr, "lumivex: Python: %s\n", appText.c_str());
            interpreter_ = std::move(interpreter);
            return;
        }
    } catch (pybind11::error_already_set& e) {
        failure = e.what();
    } catch (const std::exception& e) {
        failure = e.what();
    }
    SetScriptingApplication(nullptr);
    ReportScriptingFailure(*this, failure);
}

void CLumivexApp::StopInterpreter() {
    interpreter_.reset();
    SetScriptingApplication(nullptr);
}

}  // namespace lumivex
