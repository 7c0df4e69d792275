// The program's workflow bar: the workflow processor and the bar widget in
// the main window's workflow dock, given to the document host as its
// IWorkFlowBar. The processor's dialogs are the dialog library's, made by
// class name.
#pragma once

#include "lumivex/MainWindowMessages.h"

#include <memory>

class CVmManager;
class CPrcWorkFlow;
class CBarWorkFlow;

namespace lumivex {

class CMainFrame;
class CDocumentHost;

class ProgramWorkFlowBar : public IWorkFlowBar {
public:
    ProgramWorkFlowBar(CMainFrame& frame, CDocumentHost& docs, const std::shared_ptr<CVmManager>& manager);
    ~ProgramWorkFlowBar() override;

    CBarWorkFlow* Bar() const noexcept { return bar_; }

    bool IsInitialized() const override;
    bool IsRecWorkFlow() const override;
    bool IsPreviewChecked() const override;
    bool IsProcessing() const override;
    Rect GetSelectionRect() const override;
    bool GetSelectionReverse() const override;
    bool GetSelectionInnerMask() const override;
    void SetSelectionParam(int reverse, double feather) override;
    void SetSelection(const Rect* rect, std::int32_t value) override;
    void ClearSelection() override;
    void SetMask(const std::u16string& name, unsigned first, unsigned second) override;
    void ClearMask() override;
    void GetMask(std::u16string& name, unsigned& first, unsigned& second) const override;
    int GetCurSel() const override;
    int GetStepCount() const override;
    bool IsWorkFlowEmpty() const override;
    const CLumivexDocInterface* GetActiveDoc() const override;
    bool ConfirmUnsaved() override;
    void OnBtnOpen() override;
    void OnBtnSave() override;
    void OnBtnUp() override;
    void OnBtnDown() override;
    void OnBtnDelete() override;
    void OnBtnClear() override;
    bool IsDlgUsedInSelectedItem() const override;
    void OnBtnEdit() override;
    void OnBtnRec() override;
    void OnBtnRec(int on) override;
    void OnBtnOk() override;
    void OnChkPreview() override;
    void OnChkPreview(int on) override;
    void OnRdPreviewAll() override;
    void OnRdPreviewSel() override;
    void AddCmd(const std::string& text, const std::string& script) override;
    void AddSelection(const std::string& text, const std::string& params) override;
    void TurnOffRecPreview() override;

    // The active image window changed.
    void OnActiveDocChanged();

private:
    template <class F>
    void Do(F&& f);

    CMainFrame& frame_;
    CDocumentHost& docs_;
    std::unique_ptr<CPrcWorkFlow> flow_;
    CBarWorkFlow* bar_ = nullptr;  // owned by the dock
};

}  // namespace lumivex
