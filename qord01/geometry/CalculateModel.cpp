/*
 * Applies one arithmetic operation with a constant value to an image: add, subtract, multiply or
 * divide. Script text, image parameters and the registry fill the same fields, and Run hands them
 * to CImgCalculation once Check has let them through. The operator is held twice: index is what
 * scripts and the registry store, op is what Run uses, so each loader sets both to the same
 * number.
 */
#include "qord01/CalculateModel.h"

#include "qord01/ScriptText.h"

#include "qorcst/MessageBoxModel.h"
#include "qorcst/Services.h"
#include "qordcm/Script.h"
#include "qorimg/ImgLevels.h"
#include "qorimg/ZylImage.h"
#include "qorreg/Registry.h"

namespace lumivex::dlg {
namespace {

// The position is the operator number: "Sub" is 1, the value ScriptLine and SetScriptParam test
// for. The same number is cast to the operator type in Run.
constexpr const char* kOperators[4] = {"Add", "Sub", "Mul", "Div"};

}  // namespace

std::string CalculateModel::ScriptLine() const {
    std::string line = std::string(kCommand) + " Value=" + RealText(value) + " ";
    // An index outside the table is written as "Add" instead of reading past its end.
    const char* word = index >= 0 && index < 4 ? kOperators[index] : "Add";
    line += std::string("Operator=") + word + " ";
    // Cutting negative results is written for subtraction only, and SetScriptParam reads it back
    // only there.
    if (index == 1) line += std::string("NegativeToZero=") + (cutZero ? "True" : "False") + " ";
    while (!line.empty() && line.back() == ' ') line.pop_back();
    return line;
}

std::string CalculateModel::ScriptToCmd(const std::string& script) {
    return ReplaceInOrder(script, {
                                      {"Calc", "演算"},
                                      {"Value", "値"},
                                      {"Operator", "方法"},
                                      {"Add", "加算"},
                                      {"Sub", "減算"},
                                      {"Mul", "乗算"},
                                      {"Div", "除算"},
                                      {"NegativeToZero", "0以下"},
                                      {"True", "切り捨て"},
                                      {"False", "そのまま"},
                                  });
}

void CalculateModel::SetScriptParam(const std::string& param) {
    value = CScript::Read(param, "Value", 0.0);
    const std::string word = CScript::Read(param, "Operator");
    // A missing or unknown operator word leaves 0, which is addition.
    op = 0;
    for (int i = 0; i < 4; ++i)
        if (CScript::Same(word, kOperators[i])) op = i;
    if (op == 1) {
        const std::string cut = CScript::Read(param, "NegativeToZero");
        // Only "False" turns the cut off; a subtraction without the key cuts. For other operators
        // cutZero keeps its earlier value.
        cutZero = CScript::Same(cut, "False") ? 0 : 1;
    }
    index = op;
}

void CalculateModel::SetImageParameters(const ImageParameters& params) {
    value = params.get("value").get_float64();
    const auto method = params.get("method").get_enum<CImgCalculation::Operator>();
    // The range is tested before the cast, so an absent or foreign operator becomes addition.
    op = method && *method >= CImgCalculation::ADD && *method <= CImgCalculation::DIV ? static_cast<int>(*method) : 0;
    index = op;
    cutZero = params.get("cut_zero").get_bool() ? 1 : 0;
}

void CalculateModel::UpdateRegistry(int save) {
    if (save) {
        // A setting that cannot be stored keeps its old value.
        (void)CRegistry::Write(kSection, "Operator", index, CRegistry::TYPE_INT);
        (void)CRegistry::Write(kSection, "CutMinus", std::string(cutZero ? "yes" : "no"));
        (void)CRegistry::Write(kSection, "Value", value);
        // Saving ends here, so the fields are not read back.
        return;
    }
    (void)CRegistry::Read(kSection, "Operator", 0, &index, CRegistry::TYPE_INT);
    // A stored number outside 0 to 3 becomes addition before it is copied to op, which Run casts
    // without a test.
    if (index < 0 || index > 3) index = 0;
    op = index;
    (void)CRegistry::Read(kSection, "CutMinus", 1, &cutZero, CRegistry::TYPE_BOOL);
    (void)CRegistry::Read(kSection, "Value", 0.0, &value);
}

void CalculateDialogHost::SetScriptParam(std::string& param) { model_.SetScriptParam(param); }

int CalculateDialogHost::ScriptProc(std::string& param) {
    (void)ImageDialogCore::ScriptProc(param);
    // No image test is needed here, because Run returns 0 for a null image.
    return ReplayImageProc(param);
}

int CalculateModel::Check() const {
    // Returns 1 to go on. A refused setting shows the message and gives 0, which stops Run before
    // any pixel changes.
    if (!Refused()) return 1;
    (void)ShowMessage(kDivideByZero, MB_OK | MB_ICONINFORMATION);  // only OK to answer
    return 0;
}

int CalculateModel::Run(CZylImage* image, CZylImage* undo, ImageProcExecuteContext* context, int progress) const {
    // The settings are checked before the images, so a refusal is reported even when no image is
    // loaded.
    if (!Check()) return 0;
    if (!image || !undo) return 0;
    CImgCalculation::Run(*image, value, static_cast<CImgCalculation::Operator>(op), cutZero, undo, context, progress);
    return 1;
}

int CalculateDialogHost::CheckValue() { return model_.Check(); }

int CalculateDialogHost::ImageProc(Context* context, int) {
    // The undo image is passed with no fallback to the image itself, so without one the run
    // returns 0.
    return model_.Run(GetImage().get(), GetUndoImage().get(), context, 1);
}

void CalculateDialogHost::ScriptToCmd(std::string& script, std::string& display) {
    display = CalculateModel::ScriptToCmd(script);
}

int CalculateDialogHost::SetCmd() {
    script_ = model_.ScriptLine();
    ScriptToCmd(script_, cmdText_);
    return 1;
}

}  // namespace lumivex::dlg
