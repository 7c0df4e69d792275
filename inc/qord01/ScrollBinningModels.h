// The cyclic scroll ("Scroll", history step `roll`) and the soft binning
// ("SwBinning", history step `soft_binning`): the dialogs' values, their
// script lines, display texts and history parameters, and the window-less
// hosts that replay the lines.
#pragma once

#include "qord01_core/Export.h"

#include "qorcim/ImageParameters.h"
#include "qordcm/ImageDialogCore.h"

#include <string>

class CZylImage;

namespace lumivex::dlg {

class QORD01_CORE_EXPORT ScrollModel {
public:
    static constexpr const char* kCommand = "Scroll";
    static constexpr const char* kSection = "Dialog\\Scroll";
    enum Direction : int { kUp = 0, kDown = 1, kRight = 2, kLeft = 3 };

    int direction = -1;
    int shift = 0;

    // The roll's argument: down and left pass the negative shift.
    int Amount() const noexcept { return direction == kDown || direction == kLeft ? -shift : shift; }
    bool Horizontal() const noexcept { return direction == kRight || direction == kLeft; }
    // delta <= 0 adds one, > 0 takes one; never below 0.
    void Spin(int delta) noexcept;

    std::string ScriptLine() const;
    static std::string ScriptToCmd(const std::string& script);
    void SetScriptParam(const std::string& param);
    void SetImageParameters(const ImageParameters& params);
    void UpdateRegistry(int save);
    // The roll from the undo image into the image; 1.
    int Run(CZylImage* image, CZylImage* undo, int progress) const;
};

class QORD01_CORE_EXPORT SoftBinningModel {
public:
    static constexpr const char* kCommand = "SwBinning";
    static constexpr const char* kSection = "Dialog\\SoftBinning";
    // String 8133.
    static constexpr const char* kOutOfRange = "ビニング値には、1から10までの値を入力してください。";

    int x = 1;
    int y = 1;
    int autoLevel = 1;

    // Both factors 1: nothing to do.
    bool Unchanged() const noexcept { return x == 1 && y == 1; }
    // FALSE, after string 8133, for a factor outside 1..10.
    [[nodiscard]] int Check() const;
    static int Spin(int value, int delta) noexcept;

    std::string ScriptLine() const;
    static std::string ScriptToCmd(const std::string& script);
    void SetScriptParam(const std::string& param);
    void SetImageParameters(const ImageParameters& params);
    void UpdateRegistry(int save);
    // The binning from the undo image into the image (sizes rounded down).
    [[nodiscard]] int Run(CZylImage* image, CZylImage* undo, int progress) const;
};

class QORD01_CORE_EXPORT ScrollDialogHost : public ImageDialogCore {
public:
    // The whole image rolls: no blend with the source.
    ScrollDialogHost() { applyMask_ = 0; }
    ScrollModel& Model() noexcept { return model_; }
    void SetScriptParam(std::string& param) override;
    [[nodiscard]] int ScriptProc(std::string& param) override;
    [[nodiscard]] int ImageProc(Context* context, int final) override;
    void ScriptToCmd(std::string& script, std::string& display) override;
    [[nodiscard]] int SetCmd() override;

private:
    ScrollModel model_;
};

class QORD01_CORE_EXPORT SoftBinningDialogHost : public ImageDialogCore {
public:
    SoftBinningDialogHost() { applyMask_ = 0; }
    SoftBinningModel& Model() noexcept { return model_; }
    void SetScriptParam(std::string& param) override;
    // The mask questions of a geometry change ("ソフトビニング"), and
    // afterwards the main window's clean-up of the old size.
    [[nodiscard]] int PreScriptProc() override;
    [[nodiscard]] int AfterScriptProc() override;
    [[nodiscard]] int ScriptProc(std::string& param) override;
    [[nodiscard]] int ImageProc(Context* context, int final) override;
    void ScriptToCmd(std::string& script, std::string& display) override;
    [[nodiscard]] int SetCmd() override;

private:
    SoftBinningModel model_;
};

}  // namespace lumivex::dlg
