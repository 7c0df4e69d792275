/*
 * Turns making or dropping a selection into a step on the workflow bar while the bar is recording.
 */
#include "lumivex/WorkFlowSteps.h"

#include "lumivex/LumivexDoc.h"
#include "lumivex/MainWindowMessages.h"
#include "qorimg/ImageMask.h"

namespace lumivex {

std::unique_ptr<ISelectionStep> MakeSelectionStep() {
    return DialogRegistry::Make<ISelectionStep>(ISelectionStep::kClassName);
}

void AddSelectionStep(IWorkFlowBar& bar, const ISelectionStep& step) {
    bar.AddSelection(step.GetCmdText(), step.GetParamText());
}

// Returns true only if a step was added. The step is carried out through DoSelect first, with 1
// for selecting and 0 for deselecting, and a zero result keeps it off the bar.
bool RecordSelectionStep(IWorkFlowBar& bar, const CLumivexDoc& doc, bool selected, int kind) {
    if (!IsWorkFlowRecording(bar)) return false;
    std::unique_ptr<ISelectionStep> step = MakeSelectionStep();
    if (!step) return false;
    if (selected) {
        Rect rect{};
        // Without a rectangle the step gets an all-zero one instead of being dropped.
        if (!doc.m_Selection.GetRect(&rect)) rect = Rect{};
        const int shape = doc.m_Selection.GetShapeFlag() == CSelection::kShapeEllipse ? 1 : 0;
        step->SetSelectionParam(rect, kind, shape, doc.m_ImageSelection.GetReverse() ? 1 : 0, doc.m_Mask.GetBlurSize());
        if (step->DoSelect(1) == 0) return false;
    } else if (step->DoSelect(0) == 0) {
        return false;
    }
    AddSelectionStep(bar, *step);
    return true;
}

}  // namespace lumivex
