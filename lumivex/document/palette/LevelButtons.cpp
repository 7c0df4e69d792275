#include "lumivex/LevelButtons.h"

#include "qordcm/PrcAutoLevel.h"
#include "platform/CLocaleText.h"
#include "qorreg/Registry.h"

#include <cstdio>

namespace lumivex {

namespace {

struct Stored {
    int low = 0, high = 0, plane = 0, levelColor = 0;
};

// Which values of the method the section holds.
Stored Existing(CPrcAutoLevel& p, int method) {
    Stored s;
    switch (method) {
        case CImgAutoLevel::MEAN: p.IsRegByMean(&s.low, &s.high, &s.plane); break;
        case CImgAutoLevel::MEDIAN: p.IsRegByMedian(&s.low, &s.high, &s.plane); break;
        case CImgAutoLevel::HISTOGRAM: p.IsRegByHistogram(&s.low, &s.high, &s.plane, &s.levelColor); break;
        default: p.IsRegByNormal(&s.low, &s.high, &s.plane); break;
    }
    if (method != CImgAutoLevel::HISTOGRAM) s.levelColor = 1;  // not a value of these methods
    return s;
}

}  // namespace

std::string LevelButtonSection(int button) {
    char text[64];
    std::snprintf(text, sizeof text, kLevelButtonSectionFormat, button);
    return text;
}

void PrepareLevelButtonSettings(bool reset) {
    for (int i = 0; i < kLevelButtonCount; ++i) {
        const LevelButtonDefault& d = kLevelButtonDefaults[i];
        const std::string section = LevelButtonSection(i);
        CPrcAutoLevel p;
        p.SetRegKey(section);
        int method = d.method;
        const bool hasMethod = !reset && CRegistry::Read0(section, "Method", d.method, &method, CRegistry::TYPE_INT);
        if (!hasMethod) method = d.method;
        Stored has;
        if (!reset) has = Existing(p, method);
        if (reset || !hasMethod || !has.low || !has.high || !has.plane || !has.levelColor) {
            double low = d.low, high = d.high;
            int plane = d.plane, levelColor = d.levelColor;
            if (!reset) {
                double storedLow = 0.0, storedHigh = 0.0;
                int storedPlane = 0, storedColor = 0;
                p.ReadReg(&storedLow, &storedHigh, &storedPlane, &storedColor, method);
                if (has.low) low = storedLow;
                if (has.high) high = storedHigh;
                if (has.plane) plane = storedPlane;
                if (method == CImgAutoLevel::HISTOGRAM && has.levelColor) levelColor = storedColor;
            }
            (void)p.WriteReg(low, high, plane, levelColor, method);
        }
        std::string title;
        if (reset || !CRegistry::Read(section, kLevelButtonTitle, std::string(), title))
            (void)CRegistry::Write(section, kLevelButtonTitle, std::string(d.title));
    }
}

std::string LevelButtonCaption(int button) {
    if (button < 0 || button >= kLevelButtonCount) return std::string();
    std::string title;
    (void)CRegistry::Read(LevelButtonSection(button), kLevelButtonTitle,
                          std::string(kLevelButtonDefaults[button].title), title);
    return title;
}

std::string ShortLevelNumber(double value) {
    std::string t = text::format_c("%f", value);
    const std::size_t point = t.find('.');
    if (point == std::string::npos) return t;
    std::size_t end = t.size();
    while (end > point + 2 && t[end - 1] == '0') --end;
    t.resize(end);
    return t;
}

LevelButtonRecord ReadLevelButton(int button) {
    LevelButtonRecord r;
    if (button < 0 || button >= kLevelButtonCount) return r;
    r.title = LevelButtonCaption(button);
    CPrcAutoLevel p;
    p.SetRegKey(LevelButtonSection(button));
    p.ReadReg(&r.low, &r.high, &r.plane, &r.levelColor, &r.method);
    return r;
}

void WriteLevelButton(int button, const LevelButtonRecord& record) {
    if (button < 0 || button >= kLevelButtonCount) return;
    const std::string section = LevelButtonSection(button);
    (void)CRegistry::Write(section, kLevelButtonTitle, record.title);
    CPrcAutoLevel p;
    p.SetRegKey(section);
    (void)p.WriteReg(record.low, record.high, record.plane, record.levelColor, record.method);
}

LevelButtonSummary SummarizeLevelButton(const LevelButtonRecord& r) {
    LevelButtonSummary s;
    s.title = r.title;
    const bool ratio = r.method < 1 || r.method > 3;
    static const char* const kMethods[4] = {"割合", "標準偏差(平均)", "標準偏差(中央値)", "ヒストグラム"};
    s.method = kMethods[ratio ? 0 : r.method];
    s.shadow = ShortLevelNumber(ratio ? r.low * 100.0 : r.low);
    s.highlight = ShortLevelNumber(ratio ? r.high * 100.0 : r.high);
    s.shadowUnit = s.highlightUnit = ratio ? "%" : r.method == 3 ? "" : "σ";
    s.colour = r.plane == 0 ? "輝度で調整" : "RGB各プレーンで調整";
    if (r.method != 3)
        s.correction = "－";
    else
        s.correction = r.levelColor == 0 || r.levelColor == 2 ? "あり" : "なし";
    return s;
}

void LevelButtonSettingsModel::Begin() {
    for (int i = 0; i < kLevelButtonCount; ++i) saved_[i] = ReadLevelButton(i);
}

void LevelButtonSettingsModel::Rename(int button, const std::string& title) {
    if (button < 0 || button >= kLevelButtonCount) return;
    (void)CRegistry::Write(LevelButtonSection(button), kLevelButtonTitle, title);
}

void LevelButtonSettingsModel::Reset() { PrepareLevelButtonSettings(true); }

void LevelButtonSettingsModel::Cancel() const {
    for (int i = 0; i < kLevelButtonCount; ++i) WriteLevelButton(i, saved_[i]);
}

std::array<LevelButtonSummary, kLevelButtonCount> LevelButtonSettingsModel::Rows() const {
    std::array<LevelButtonSummary, kLevelButtonCount> rows;
    for (int i = 0; i < kLevelButtonCount; ++i) rows[i] = SummarizeLevelButton(ReadLevelButton(i));
    return rows;
}

std::string LevelButtonSettingsModel::AutoLevelTitle(int button) {
    return text::format_c("レベルボタン%d設定", button + 1);
}

}  // namespace lumivex
