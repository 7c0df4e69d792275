// The matrix colour correction dialog without a toolkit: the nine
// coefficients with the row normalisation, the strength, the presets of the
// "ColorMatrix" folder, the matrix files, the script line "MatrixColor"
// with its display text and read-back rules, the history parameters of
// "color_adjustment" and the operation.
#pragma once

#include "qord01_core/Export.h"

#include "qorcim/ImageParameters.h"
#include "qordcm/ImageDialogCore.h"

#include <array>
#include <string>
#include <vector>

class CZylImage;

namespace lumivex::dlg {

using Matrix9 = std::array<double, 9>;

struct ColorMatrixPreset {
    std::string file;  // the file name with its extension
    Matrix9 matrix{};
    std::string name;  // without the extension
};

class QORD01_CORE_EXPORT ColorMatrixModel {
public:
    static constexpr const char* kCommand = "MatrixColor";
    static constexpr const char* kOperation = "color_adjustment";
    static constexpr const char* kSection = "Dialog\\ColorMatrix";
    static constexpr const char* kFileId = "ColorMatrix";
    static constexpr const char* kFileVersion = "5.0";
    // The box for a matrix file of another owner, kind or a newer version.
    static constexpr const char* kBadFile = "ファイルの種類またはバージョンが正しくありません。";
    static constexpr Matrix9 kDefault{1.316, -0.027, -0.289, -0.324, 1.762, -0.438, 0.085, -0.396, 1.311};

    const Matrix9& Matrix() const noexcept { return m_; }
    void SetMatrix(const Matrix9& m) { m_ = m; }
    double At(int i) const { return m_.at(static_cast<std::size_t>(i)); }
    bool Normalize() const noexcept { return normalize_; }
    void SetNormalize(bool on) noexcept { normalize_ = on; }
    double Strength() const noexcept { return strength_; }
    void SetStrength(double s) noexcept { strength_ = s; }

    // A coefficient typed (index 0..8 in row order); with normalisation on
    // the row's others keep the sum at 1.0.
    void OnEdit(int index, double value);
    // Step 0.1, 0.001 with Ctrl, 0.01 with Shift (Shift wins); delta <= 0
    // adds the step.
    void OnSpin(int index, int delta, unsigned modifiers);
    // The check box: turned on, each row is brought to the sum 1.0.
    void OnNormalize(bool on);
    // Strength paths, each clamped to [0, 1]; the spin steps 0.1, or 0.01
    // with Shift.
    void OnStrengthEdit(double value);
    void OnStrengthSpin(int delta, unsigned modifiers);
    void OnStrengthSlider(int pos);
    static int StrengthSliderPos(double strength);

    double RowSum(int row) const;
    // "%f" without trailing zeros but one digit after the point.
    static std::string StripZero(double value);

    // --- Presets ---
    // <exe dir>/ColorMatrix/, else <exe dir>/../share/lumivex/ColorMatrix/
    // (the first that exists; empty when neither does).
    static std::string PresetFolder();
    // The "*.txt" files of the folder in byte order of their names, each
    // read for its matrix; files the reader refuses are left out.
    void LoadPresets(ImageDialogCore& io, const std::string& folder);
    const std::vector<ColorMatrixPreset>& Presets() const noexcept { return presets_; }
    // The index of the first preset equal to the matrix, or -1.
    int MatchingPreset() const;
    // Its name, or empty.
    std::string PatternName() const;
    void ChoosePreset(int index);

    // --- Matrix files ---
    // Reads the file into `into`; with `settings` also the strength and the
    // normalisation. False (after the box kBadFile) for a refused file.
    bool ReadFile(ImageDialogCore& io, const std::string& path, Matrix9& into, bool settings, bool report = true);
    // False, the file as it was and a box shown, when it cannot be written.
    bool WriteFile(ImageDialogCore& io, const std::string& path) const;

    // --- Script, history, operation ---
    std::string ScriptLine() const;
    static std::string ScriptToCmd(const std::string& script);
    void SetScriptParam(const std::string& params);
    void SetImageParameters(const ImageParameters& params);
    [[nodiscard]] int Apply(CZylImage& target, CZylImage* source, ImageProcExecuteContext* context, int progress) const;

private:
    void Diagonal(int row);
    void OffDiagonal(int index);

    Matrix9 m_ = kDefault;
    bool normalize_ = true;
    double strength_ = 1.0;
    std::vector<ColorMatrixPreset> presets_;
};

// The dialog without a window: the replay of a "MatrixColor" line; FALSE
// at once on an image that is not a colour image.
class QORD01_CORE_EXPORT ColorMatrixHost : public ImageDialogCore {
public:
    ColorMatrixModel& Model() noexcept { return model_; }

    void SetScriptParam(std::string& param) override { model_.SetScriptParam(param); }
    [[nodiscard]] int SetScriptParamOnEdit(std::string& param) override;
    [[nodiscard]] int ScriptProc(std::string& param) override;
    [[nodiscard]] int ImageProc(Context* context, int final) override;
    void ScriptToCmd(std::string& script, std::string& display) override;
    [[nodiscard]] int SetCmd() override;

private:
    ColorMatrixModel model_;
};

}  // namespace lumivex::dlg
