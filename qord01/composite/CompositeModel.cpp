#include "qord01/CompositeModel.h"

#include "qord01/ScriptText.h"
#include "qordcm/Script.h"
#include "qorimg/Alignment.h"
#include "qorimg/ImgInterpolation.h"

#include <algorithm>
#include <iterator>
#include <utility>
#include <vector>

namespace lumivex::dlg {

namespace {

struct MethodRow {
    int method;
    const char* script;
    const char* display;
};

constexpr MethodRow kMethods[CompositeModel::kMethodCount] = {
    {0, "Avr", "加算平均"},
    {1, "Add", "加算"},
    {2, "WeightedAvr", "加重平均"},
    {3, "Sub", "減算"},
    {4, "Mul", "乗算"},
    {5, "Div", "除算"},
    {6, "AbsSub", "差の絶対値"},
    {7, "Brighter", "比較明"},
    {8, "Dimmer", "比較暗"},
    {9, "Screen", "スクリーン"},
    {10, "Unscreen", "アンスクリーン"},
    {11, "NBR", "ノンブルーミング回転"},
};

const char* TrueFalse(int v) { return v ? "True" : "False"; }

std::string TrimQuotes(std::string s) {
    if (!s.empty() && s.front() == '"') s.erase(0, 1);
    if (!s.empty() && s.back() == '"') s.pop_back();
    return s;
}

// Missing items read 0.
void ReadList(const std::string& params, const char* key, double* out, int count) {
    std::vector<std::string> items;
    const int n = CScript::Read(params, key, items, count);
    for (int i = 0; i < count; ++i) out[i] = i < n && i < int(items.size()) ? LeadingReal(items[i]) : 0.0;
}

}  // namespace

int CompositeModel::MethodType2Index(int method) noexcept {
    for (int i = 0; i < kMethodCount; ++i)
        if (kMethods[i].method == method) return i;
    return -1;
}

int CompositeModel::Index2MethodType(int index) noexcept {
    return kMethods[std::clamp(index, 0, kMethodCount - 1)].method;
}

int CompositeModel::ScriptValueString2MethodType(const std::string& text) {
    int found = kMethods[0].method;
    for (const MethodRow& row : kMethods)
        if (CScript::Same(text, row.script)) found = row.method;
    return found;
}

std::string CompositeModel::ScriptValueString2Description(const std::string& text) {
    return DisplayName(ScriptValueString2MethodType(text));
}

std::string CompositeModel::ScriptName(int method) {
    const int i = MethodType2Index(method);
    return i < 0 ? "" : kMethods[i].script;
}

std::string CompositeModel::DisplayName(int method) {
    const int i = MethodType2Index(method);
    return i < 0 ? "" : kMethods[i].display;
}

bool CompositeModel::PathCarriable(const std::string& path) {
    if (path.empty()) return false;
    for (const char c : path)
        if (c == '"' || static_cast<unsigned char>(c) < 0x20 || c == 0x7f) return false;
    // The reader must give back the path, and every other key what a line
    // with a plain path gives.
    CompositeModel probe;
    probe.method = kMethodNbr;  // the line with the most keys
    const std::string plain = probe.ScriptLine("x");
    const std::string line = probe.ScriptLine(path);
    std::string cmd, withPath, withPlain;
    if (!CScript::SplitCmd(line, cmd, withPath) || !CScript::SplitCmd(plain, cmd, withPlain)) return false;
    if (ScriptFile(withPath) != path) return false;
    for (const char* key : {"Method", "Factor", "Shift", "Rotate", "Size", "UseLevel", "NBRThreshold", "DarkBandPixel",
                            "Interp", "Align", "Points", "Center"})
        if (CScript::Read(withPath, key) != CScript::Read(withPlain, key)) return false;
    return true;
}

std::string CompositeModel::ScriptLine(const std::string& path) const {
    std::string s = std::string(kCommand) + " ";
    s += "File=\"" + path + "\" ";
    s += "Method=" + ScriptName(method) + " ";
    if (RateUsed()) s += "Factor=" + RealText(rate) + " ";
    s += "Shift=" + RealText(shiftX) + "," + RealText(shiftY) + " Rotate=" + RealText(rotation) +
         ", Size = " + RealText(size) + " ";
    if (LevelUsed()) s += std::string("UseLevel=") + TrueFalse(useLevel) + " ";
    if (method == kMethodSub) s += std::string("KeepPositive=") + TrueFalse(keepPositive) + " ";
    if (method == kMethodNbr) {
        s += "NBRThreshold=" + RealText(saturationLevel) + " ";
        s += "DarkBandPixel=" + std::to_string(darkBandWidth) + " ";
    }
    s += "Interp=" + CInterp::GetEngString(static_cast<CInterp::Method>(interpolation)) + " ";
    s += "Align=" + CAlignment::GetEngString(alignment) + " ";
    s += "Points=" + RealText(points[0]) + "," + RealText(points[1]) + "," + RealText(points[2]) + "," +
         RealText(points[3]) + " Center=" + RealText(center[0]) + "," + RealText(center[1]) + " ";
    while (!s.empty() && s.back() == ' ') s.pop_back();
    return s;
}

std::string CompositeModel::ScriptToCmd(const std::string& line) {
    std::vector<std::pair<std::string, std::string>> pairs = {
        {"Composite", "コンポジット"},
        {"File", "ターゲット画像"},
        {"Method", "合成方法"},
        {"NBRThreshold", "飽和レベル"},
        {"DarkBandPixel", "ダークバンド幅"},
        {"Factor", "合成率"},
        {"Shift", "移動量"},
        {"Rotate", "角度"},
        {"Size", "サイズ"},
        {"UseLevel=True", "レベル調整した値=使用する"},
        {"UseLevel=False", "レベル調整した値=使用しない"},
        {"KeepPositive=True", "0以下=切り捨てる"},
        {"KeepPositive=False", "0以下=そのまま"},
        {"Interp", "補間"},
    };
    for (int m = CInterp::BILINEAR; m <= CInterp::NEAREST; ++m)
        pairs.emplace_back(CInterp::GetEngString(static_cast<CInterp::Method>(m)),
                           CInterp::GetString(static_cast<CInterp::Method>(m)));
    pairs.emplace_back("Align", "位置合わせ");
    for (int a = 0; a <= 3; ++a) pairs.emplace_back(CAlignment::GetEngString(a), CAlignment::GetString(a));
    pairs.emplace_back("Points", "基準点");
    pairs.emplace_back("Center", "回転中心");
    // A name is never replaced inside a longer one: the longer names first.
    std::vector<const MethodRow*> rows;
    for (const MethodRow& row : kMethods) rows.push_back(&row);
    std::stable_sort(rows.begin(), rows.end(), [](const MethodRow* a, const MethodRow* b) {
        return std::char_traits<char>::length(a->script) > std::char_traits<char>::length(b->script);
    });
    for (const MethodRow* row : rows) pairs.emplace_back(row->script, row->display);
    return ReplaceInOrder(line, pairs);
}

std::string CompositeModel::ScriptFile(const std::string& params) { return TrimQuotes(CScript::Read(params, "File")); }

void CompositeModel::SetScriptParam(const std::string& params) {
    method = ScriptValueString2MethodType(CScript::Read(params, "Method"));
    rate = CScript::Read(params, "Factor", 50.0);
    double shift[2];
    ReadList(params, "Shift", shift, 2);
    shiftX = shift[0];
    shiftY = shift[1];
    rotation = std::clamp(CScript::Read(params, "Rotate", 0.0), -360.0, 360.0);
    size = CScript::Read(params, "Size", 1.0);
    useLevel = CScript::Same(CScript::Read(params, "UseLevel"), "True") ? 1 : 0;
    if (method == kMethodSub) {
        const std::string keep = CScript::Read(params, "KeepPositive");
        keepPositive = CScript::Same(keep, "False") ? 0 : 1;
    }
    if (method == kMethodNbr) {
        saturationLevel = std::clamp(CScript::Read(params, "NBRThreshold", 95.0), 0.0, 100.0);
        darkBandWidth = std::clamp(CScript::Read(params, "DarkBandPixel", 0, 0), 0, 2);
    }
    const std::string interp = CScript::Read(params, "Interp");
    interpolation = 1;
    for (int m = CInterp::BILINEAR; m <= CInterp::NEAREST; ++m)
        if (interp == CInterp::GetEngString(static_cast<CInterp::Method>(m))) interpolation = m;
    const std::string align = CScript::Read(params, "Align");
    alignment = 0;
    for (int a = 0; a <= 3; ++a)
        if (align == CAlignment::GetEngString(a)) alignment = a;
    ReadList(params, "Points", points, 4);
    ReadList(params, "Center", center, 2);
}

}  // namespace lumivex::dlg
