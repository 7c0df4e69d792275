// Arithmetic with a constant: the operator, the constant and the cut below
// zero of the arithmetic dialog, its script line "Calc", the line's display
// text and the history parameters of "arithmetic_calculation".
#pragma once

#include "qord01_core/Export.h"

#include "qorcim/ImageParameters.h"
#include "qordcm/ImageDialogCore.h"

#include <string>

class CZylImage;

namespace lumivex::dlg {

class QORD01_CORE_EXPORT CalculateModel {
public:
    static constexpr const char* kCommand = "Calc";
    static constexpr const char* kOperation = "arithmetic_calculation";
    static constexpr const char* kSection = "Dialog\\Calculate";
    // String 8105.
    static constexpr const char* kDivideByZero = "0で割ることはできません。";

    double value = 0.0;
    int index = 0;    // the combo box's selection
    int cutZero = 1;  // cut below zero (subtract only)
    int op = 0;       // CImgCalculation::Operator

    // Only subtraction offers the cut.
    bool CutEnabled() const noexcept { return op == 1; }
    // Division by exactly 0.0.
    bool Refused() const noexcept { return op == 3 && value == 0.0; }

    std::string ScriptLine() const;
    static std::string ScriptToCmd(const std::string& script);
    void SetScriptParam(const std::string& param);
    void SetImageParameters(const ImageParameters& params);
    // "Operator", "CutMinus", "Value" of the section; save 0 reads.
    void UpdateRegistry(int save);
    // FALSE, after string 8105, for a division by zero.
    [[nodiscard]] int Check() const;
    // The arithmetic from the undo image into the image; FALSE, after the
    // same message, for a division by zero.
    [[nodiscard]] int Run(CZylImage* image, CZylImage* undo, ImageProcExecuteContext* context, int progress) const;
};

// The dialog without a window: the workflow runner's replay of a "Calc"
// line, and the face's processing.
class QORD01_CORE_EXPORT CalculateDialogHost : public ImageDialogCore {
public:
    CalculateModel& Model() noexcept { return model_; }

    void SetScriptParam(std::string& param) override;
    [[nodiscard]] int ScriptProc(std::string& param) override;
    // FALSE, after string 8105, for a division by zero.
    [[nodiscard]] int ImageProc(Context* context, int final) override;
    [[nodiscard]] int CheckValue() override;
    void ScriptToCmd(std::string& script, std::string& display) override;
    [[nodiscard]] int SetCmd() override;

private:
    CalculateModel model_;
};

}  // namespace lumivex::dlg
