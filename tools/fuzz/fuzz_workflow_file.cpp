// Workflow files on any bytes: reading answers accepted or refused, never
// crashes, and an accepted file's steps are exactly its non-comment lines.
#include "FuzzSupport.h"

#include "qorcst/Services.h"
#include "qorflw/PrcWorkFlow.h"
#include "qorflw/WorkflowFile.h"

#include <cstdlib>
#include <memory>
#include <string>

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    lumivex::fuzz::Initialize();
    lumivex::SetMessageHandler([](const std::string&, unsigned) { return 1; });
    // One dialog class with a maker, so dialog lines load as well.
    lumivex::wf::RegisterWorkflowDialog(
        "CDlgSharp", [](const lumivex::wf::DialogContext&) { return std::make_unique<lumivex::ImageDialogCore>(); });
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string bytes(reinterpret_cast<const char*>(data), size);
    const auto parsed = lumivex::wf::ParseWorkflowText(bytes);
    (void)lumivex::wf::DescriptionFromFile(parsed.description);
    const std::string path = lumivex::fuzz::WriteInput("w.lvs", data, size).string();
    CPrcWorkFlow flow(nullptr);
    const int loaded = flow.LoadScript(path);
    if (loaded && parsed.check == lumivex::wf::FileCheck::Ok) {
        if (static_cast<std::size_t>(flow.GetCount()) != parsed.steps.size()) std::abort();
        for (int i = 0; i < flow.GetCount(); ++i)
            if (flow.GetAt(i).strScript != parsed.steps[static_cast<std::size_t>(i)] || flow.GetAt(i).bCheck != 1)
                std::abort();
    }
    if (!loaded && flow.GetCount() != 0) std::abort();
    return 0;
}
