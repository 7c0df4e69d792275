/*
 * Edits and applies a 3 by 3 colour matrix, stored row by row, together with a strength. While
 * normalizing is on, each edit recomputes other entries of the same row so that the row sums to 1.
 * Presets and settings travel through parameter files read by way of the dialog core, which is
 * pointed at one file for the duration of a call and then released. The host accepts only colour
 * images for scripts and passes matrix and strength to CImgColorCorrect.
 */
#include "qord01/ColorMatrixModel.h"

#include "qord01/ScriptText.h"

#include "qorcim/ImageParameterValue.h"
#include "qorcst/MessageBoxModel.h"
#include "qorcst/Services.h"
#include "qordcm/Script.h"
#include "qorimg/ImgColorTone.h"
#include "qorimg/ZylImage.h"
#include "qorimg/LentImage.h"

#include <algorithm>
#include <clocale>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <locale.h>

namespace lumivex::dlg {

namespace {

double LeadingReal(const std::string& text) {
    // Parsing in the "C" locale keeps the decimal point valid whatever the user's locale; the
    // locale object is made once.
    static const locale_t c = newlocale(LC_ALL_MASK, "C", static_cast<locale_t>(nullptr));
    const double v = strtod_l(text.c_str(), nullptr, c);
    return std::isfinite(v) ? v : 0.0;
}

double Clamp01(double v) { return std::isnan(v) ? 0.0 : std::clamp(v, 0.0, 1.0); }

// Row and column count from 1 and follow the matrix order, so index 5 is row 2, column 3,
// "A002003".
const char* const kKeys[9] = {"A001001", "A001002", "A001003", "A002001", "A002002",
                              "A002003", "A003001", "A003002", "A003003"};
constexpr Matrix9 kIdentity{1, 0, 0, 0, 1, 0, 0, 0, 1};

}  // namespace

// Keeps the diagonal entry and fits the other two to what remains of 1, in their old ratio. With
// diagonal 0.5 and others 0.1 and 0.3, the rest 0.5 is split into 0.125 and 0.375.
void ColorMatrixModel::Diagonal(int row) {
    // Diagonals lie at 0, 4 and 8; the others of each row are 1 and 2, 3 and 5, 6 and 7.
    double& d = m_[static_cast<std::size_t>(row * 4)];
    // The two others of the row, in row order.
    const int a = row == 0 ? 1 : 3 * row, b = row == 2 ? 7 : 3 * row + 2;
    double& p = m_[static_cast<std::size_t>(a)];
    double& q = m_[static_cast<std::size_t>(b)];
    const double r = 1.0 - d;
    if (p + q != 0.0) {
        p = r * p / (p + q);
        // Uses the new p, so the pair adds up to r without a second division.
        q = r - p;
    } else if (p == 0.0) {
        // Both are zero and give no ratio, so the remainder is halved.
        p = r * 0.5;
        q = r - r * 0.5;
    } else {
        // The two cancel each other, as 0.2 and -0.2 do, and a ratio would divide by zero. The
        // first takes the whole remainder: with r = 0.3 they become 0.5 and -0.2.
        p = r + p;
        q = r - p;
    }
}

void ColorMatrixModel::OffDiagonal(int index) {
    const int row = index / 3, col = index % 3;
    // The column numbers add up to 3. Index 5 is row 1, column 2, which leaves column 0, so entry
    // 3 is recomputed. A diagonal index must not come here, since row and column would be equal.
    const int third = 3 - row - col;  // the column that is neither
    m_[static_cast<std::size_t>(row * 3 + third)] =
        1.0 - m_[static_cast<std::size_t>(row * 4)] - m_[static_cast<std::size_t>(index)];
}

void ColorMatrixModel::OnEdit(int index, double value) {
    // The value has no range limit; coefficients may be negative or above 1. A bad index throws.
    m_.at(static_cast<std::size_t>(index)) = value;
    if (!normalize_) return;
    if (index % 4 == 0)
        Diagonal(index / 4);
    else
        OffDiagonal(index);
}

void ColorMatrixModel::OnSpin(int index, int delta, unsigned modifiers) {
    double step = 0.1;
    // Shift is tested first, so it wins when both keys are held.
    if (modifiers & ImageDialogCore::kModShift)
        step = 0.01;
    else if (modifiers & ImageDialogCore::kModCtrl)
        step = 0.001;
    OnEdit(index, At(index) + (delta <= 0 ? step : -step));
}

// Switching on changes the matrix at once, keeping the diagonals. Switching off leaves the entries
// as they are.
void ColorMatrixModel::OnNormalize(bool on) {
    normalize_ = on;
    if (on)
        for (int row = 0; row < 3; ++row) Diagonal(row);
}

void ColorMatrixModel::OnStrengthEdit(double value) { strength_ = Clamp01(value); }

void ColorMatrixModel::OnStrengthSpin(int delta, unsigned modifiers) {
    const double step = (modifiers & ImageDialogCore::kModShift) ? 0.01 : 0.1;
    strength_ = Clamp01(strength_ + (delta <= 0 ? step : -step));
}

void ColorMatrixModel::OnStrengthSlider(int pos) { strength_ = Clamp01(pos / 100.0); }

int ColorMatrixModel::StrengthSliderPos(double strength) {
    // Script and history values reach the strength without a limit, so the position is limited
    // here. 0.999 gives 99.
    return std::clamp(static_cast<int>(std::trunc(strength * 100.0)), 0, 100);
}

double ColorMatrixModel::RowSum(int row) const {
    const auto r = static_cast<std::size_t>(row * 3);
    return m_[r] + m_[r + 1] + m_[r + 2];
}

// Keeps at least one digit after the point: "0.500000" becomes "0.5" and "1.000000" becomes "1.0".
std::string ColorMatrixModel::StripZero(double value) {
    std::string t = FormatReal("%f", value);
    const auto point = t.find('.');
    if (point == std::string::npos) return t;
    while (t.size() > point + 2 && t.back() == '0') t.pop_back();
    return t;
}

std::string ColorMatrixModel::PresetFolder() {
    namespace fs = std::filesystem;
    std::error_code ec;
    // The link leads to the running program, so the folder is found relative to it and not to the
    // working directory. An empty result means no presets.
    const fs::path exe = fs::read_symlink("/proc/self/exe", ec);
    if (ec) return {};
    const std::string dir = exe.parent_path().string();
    for (const std::string& folder : {dir + "/ColorMatrix/", dir + "/../share/lumivex/ColorMatrix/"})
        if (fs::is_directory(folder, ec)) return folder;
    return {};
}

void ColorMatrixModel::LoadPresets(ImageDialogCore& io, const std::string& folder) {
    namespace fs = std::filesystem;
    presets_.clear();
    if (folder.empty()) return;
    std::error_code ec;
    std::vector<std::string> names;
    // The error_code overloads end the scan on a failure instead of throwing; names gathered so
    // far are still used.
    for (fs::directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec)) {
        const fs::path& p = it->path();
        if (it->is_directory(ec) || p.extension() != ".txt") continue;
        names.push_back(p.filename().string());
    }
    // Directory order is the file system's: sorted, the first preset is the
    // same on every machine.
    std::sort(names.begin(), names.end());
    std::string base = folder;
    if (!base.empty() && base.back() != '/') base += '/';
    for (const std::string& name : names) {
        ColorMatrixPreset preset;
        preset.file = name;
        preset.name = fs::path(name).stem().string();
        // Files that are refused are left out without a message, and the settings flag is off so
        // that loading presets cannot change strength or normalizing.
        if (ReadFile(io, base + name, preset.matrix, false, false)) presets_.push_back(std::move(preset));
    }
}

// Compares the doubles exactly, so the smallest edit ends the match. Of two equal presets the
// first by file name wins.
int ColorMatrixModel::MatchingPreset() const {
    for (std::size_t i = 0; i < presets_.size(); ++i)
        if (presets_[i].matrix == m_) return static_cast<int>(i);
    return -1;
}

std::string ColorMatrixModel::PatternName() const {
    const int i = MatchingPreset();
    return i < 0 ? std::string() : presets_[static_cast<std::size_t>(i)].name;
}

void ColorMatrixModel::ChoosePreset(int index) {
    if (index < 0 || index >= static_cast<int>(presets_.size())) return;
    m_ = presets_[static_cast<std::size_t>(index)].matrix;
}

bool ColorMatrixModel::ReadFile(ImageDialogCore& io, const std::string& path, Matrix9& into, bool settings,
                                bool report) {
    // The dialog core reads from whichever file is set, so both exits set it back to empty.
    // Otherwise later parameter calls would still go to this file.
    io.SetParameterFile(path);
    std::string id, version, owner;
    io.GetParamFileProperty(id, version, owner);
    // The version is compared as a number: "5.0" passes and "5.1" does not. On refusal neither the
    // matrix nor the settings are changed.
    const bool accepted = owner == "Lumivex" && id == kFileId && LeadingReal(version) <= 5.0;
    if (!accepted) {
        io.SetParameterFile({});
        if (report) (void)ShowMessage(kBadFile, MB_ICONWARNING);
        return false;
    }
    // The identity supplies the default for each entry.
    for (std::size_t i = 0; i < 9; ++i) (void)io.UpdateParam("ARRAY", kKeys[i], kIdentity[i], into[i], 0);
    if (settings) {
        (void)io.UpdateParam("SETTING", "Strength", 1.0, strength_, 0);
        int on = 1;
        (void)io.UpdateParamBOOL("SETTING", "Normalize", 1, &on, 0);
        normalize_ = on != 0;
    }
    io.SetParameterFile({});
    return true;
}

bool ColorMatrixModel::WriteFile(ImageDialogCore& io, const std::string& path) const {
    const bool ok = io.WriteParamFile(path, [&] {
        bool set = io.SetParamFileProperty(kFileId, kFileVersion) != 0;
        for (std::size_t i = 0; i < 9 && set; ++i) {
            // UpdateParam takes its value by reference and this method is const, so a copy is
            // passed. The last argument is 1 for writing, where ReadFile passes 0.
            double v = m_[i];
            set = io.UpdateParam("ARRAY", kKeys[i], kIdentity[i], v, 1) != 0;
        }
        double s = strength_;
        int on = normalize_ ? 1 : 0;
        // The first write that fails stops the ones after it and becomes the callback's result.
        return set && io.UpdateParam("SETTING", "Strength", 1.0, s, 1) != 0 &&
               io.UpdateParamBOOL("SETTING", "Normalize", 1, &on, 1) != 0;
    });
    io.SetParameterFile({});
    return ok;
}

std::string ColorMatrixModel::ScriptLine() const {
    std::string line = std::string(kCommand) + " Matrix=";
    // "%g" keeps six significant digits, so a replayed script can differ slightly from the matrix
    // in memory: 0.33333333 is written as 0.333333.
    for (std::size_t i = 0; i < 9; ++i) line += (i ? "," : "") + FormatReal("%g", m_[i]);
    line += std::string(" Normalize=") + (normalize_ ? "True" : "False");
    line += " Strength=" + FormatReal("%.2f", strength_);
    return line;
}

std::string ColorMatrixModel::ScriptToCmd(const std::string& script) {
    // "MatrixColor" has to come before "Matrix", which is its beginning.
    return ReplaceInOrder(script, {{"MatrixColor", "マトリクス色彩補正"},
                                   {"Matrix", "行列"},
                                   {"Normalize", "正規化"},
                                   {"True", "行う"},
                                   {"False", "行わない"},
                                   {"Strength", "強さ"}});
}

void ColorMatrixModel::SetScriptParam(const std::string& params) {
    std::vector<std::string> items;
    if (!CScript::Read(params, "Matrix", items)) items.clear();
    // Missing entries become 0, not the identity's value. The rows are taken as written, even when
    // normalizing is on.
    for (std::size_t i = 0; i < 9; ++i) m_[i] = i < items.size() ? LeadingReal(items[i]) : 0.0;
    normalize_ = CScript::Same(CScript::Read(params, "Normalize", std::string("True")), "True") != 0;
    strength_ = CScript::Read(params, "Strength", 1.0);
}

void ColorMatrixModel::SetImageParameters(const ImageParameters& params) {
    const ImageParameterValue m = params.get("matrix");
    if (m.is_float64_array()) {
        // A shorter array leaves the rest of the matrix as it was.
        const std::vector<double> a = m.get_float64_array();
        for (std::size_t i = 0; i < std::min<std::size_t>(9, a.size()); ++i) m_[i] = a[i];
    }
    const ImageParameterValue s = params.get("strength");
    // A missing strength reads as 0 here, whereas a script without one gets 1.
    strength_ = s.is_float64() ? s.get_float64() : 0.0;
}

int ColorMatrixModel::Apply(CZylImage& target, CZylImage* source, ImageProcExecuteContext* context,
                            int progress) const {
    const tagMATRIX m{m_[0], m_[1], m_[2], m_[3], m_[4], m_[5], m_[6], m_[7], m_[8]};
    lumivex::LentImage<CImgColorCorrect> lent(target);
    return lent->Do(&m, strength_, ToneOffset::NONE, 0.0f, 0, lent.Arg(source ? source : &target), context, progress);
}

int ColorMatrixHost::SetScriptParamOnEdit(std::string& param) {
    // The check looks at the image that will be read, which is the undo image when it has planes.
    const auto& source = GetUndoImage() && GetUndoImage()->GetPlanes() > 0 ? GetUndoImage() : GetImage();
    if (!source || !source->IsColor()) return 0;
    return ImageDialogCore::SetScriptParamOnEdit(param);
}

int ColorMatrixHost::ScriptProc(std::string& param) {
    // Refused before the base class sees the script, so a monochrome image reports 0 with nothing
    // parsed.
    if (!GetImage() || !GetImage()->IsColor()) return 0;
    (void)ImageDialogCore::ScriptProc(param);
    return ReplayImageProc(param);
}

int ColorMatrixHost::ImageProc(Context* context, int final) {
    if (!GetImage()) return 0;
    CZylImage* source = GetUndoImage() && GetUndoImage()->GetPlanes() > 0 ? GetUndoImage().get() : nullptr;
    (void)model_.Apply(*GetImage(), source, context, final);
    return 1;
}

void ColorMatrixHost::ScriptToCmd(std::string& script, std::string& display) {
    display = ColorMatrixModel::ScriptToCmd(script);
}

int ColorMatrixHost::SetCmd() {
    script_ = model_.ScriptLine();
    ScriptToCmd(script_, cmdText_);
    return 1;
}

}  // namespace lumivex::dlg
