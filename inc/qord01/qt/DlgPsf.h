// The PSF measurement's result window: the number of stars measured, the
// median and the mean radius, and two buttons that make one of them the
// PSF radius of the restoration dialogs (PsfResultModel). The window stays
// open after applying; it keeps only its position.
#pragma once

#include "qord01/Export.h"

#include "qord01/PsfResultModel.h"
#include "qorcst/qt/QorDialog.h"

#include <functional>
#include <string>

namespace lumivex {
class CQorButton;
class CQorStatic;
}  // namespace lumivex

class QORD01_EXPORT CDlgPsf : public lumivex::CQorDialog {
    Q_OBJECT
public:
    static constexpr unsigned kTemplate = 8029;
    enum : int {
        kApplyMedian = 1476,
        kApplyMean = 1478,
        kCount = 1479,
        kMedian = 1031,
        kMean = 1032,
        kClose = 1,
    };

    explicit CDlgPsf(QWidget* parent = nullptr);
    ~CDlgPsf() override;

    // Filled by the caller before the window opens.
    std::string m_strCount;
    std::string m_strMean;
    std::string m_strMedian;

    // Messages go here instead of a message box (tests).
    void SetMessageSink(std::function<void(const std::string&)> sink) { sink_ = std::move(sink); }
    void UpdatePsfRegistry(const std::string& text);
    void OnPsfMedianApply() { UpdatePsfRegistry(m_strMedian); }
    void OnPsfMeanApply() { UpdatePsfRegistry(m_strMean); }

    void UpdateRegistry(int bSave, const char* section) override;

protected:
    bool OnInitDialog() override;

private:
    lumivex::CQorStatic* count_ = nullptr;
    lumivex::CQorStatic* mean_ = nullptr;
    lumivex::CQorStatic* median_ = nullptr;
    lumivex::CQorButton* applyMedian_ = nullptr;
    lumivex::CQorButton* applyMean_ = nullptr;
    lumivex::CQorButton* close_ = nullptr;
    std::function<void(const std::string&)> sink_;
};
