#include "qorpnl/RawDevRun.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <filesystem>

#include "qorios/WriteParam.h"
#include "qorios/ZylImageIO.h"
#include "qorpnl/RawDevSettings.h"

namespace lumivex::pnl {

const char* const kNoCatalogueText =
    "GSC-ACT星表がインストールされていません。\r\nコントロールパネルの「プログラムと機能」からSkyrell12の\r\n"
    "変更を実行して、「拡張恒星カタログ」の「GSC-ACT」をインストールしてください。";
const char* const kNoLightsText =
    "コンポジットに使用できる画像がありません。\r\n「ライト」リストのチェック状態をご確認ください。";
const char* const kNoOutputFolderText = "結果画像の保存先のパスが取得できませんでした。";

namespace {

// printf in the "C" locale's decimal point whatever the process locale.
template <class... Args>
std::string Format(const char* format, Args... args) {
    char buffer[512];
    std::snprintf(buffer, sizeof buffer, format, args...);
    std::string text = buffer;
    const char point = *std::localeconv()->decimal_point;
    if (point != '.') std::replace(text.begin(), text.end(), point, '.');
    return text;
}

std::string Trim(const std::string& s) {
    const auto keep = [](char c) { return c != ' ' && c != '.'; };
    const auto b = std::find_if(s.begin(), s.end(), keep);
    const auto e = std::find_if(s.rbegin(), s.rend(), keep).base();
    return b < e ? std::string(b, e) : std::string();
}

std::string ReplaceAll(std::string s, const std::string& from, const std::string& to) {
    for (std::size_t at = 0; (at = s.find(from, at)) != std::string::npos; at += to.size())
        s.replace(at, from.size(), to);
    return s;
}

}  // namespace

std::string CombineCheckTexts(const std::vector<std::string>& texts) {
    if (texts.size() == 1) return texts[0];
    std::string out;
    for (const std::string& t : texts) out += "・" + ReplaceAll(t, "\r\n", "\r\n\u3000") + "\r\n\r\n";
    while (!out.empty() && (out.back() == '\r' || out.back() == '\n')) out.pop_back();
    return out;
}

std::string DevelopedOutputPath(const std::string& folder, const std::string& source, const std::string& extension) {
    const std::filesystem::path p(source);
    std::string ext = p.extension().string();
    if (!ext.empty() && ext[0] == '.') ext.erase(0, 1);
    return folder + Trim(p.stem().string()) + "_" + Trim(ext) + extension;
}

std::string RunStepName(bool developOnly, bool developPending, bool undevelopedLights, bool anyRaw, bool anyNonRaw) {
    std::string step = developOnly || developPending || undevelopedLights ? "前処理" : "コンポジット準備";
    if (anyRaw) step = anyNonRaw ? "現像処理＆前処理" : "現像処理";
    return step;
}

std::string FreeBaseName(const std::string& folder, const std::string& first,
                         const std::function<std::string(int)>& numbered, const std::string& testExtension,
                         int incMax) {
    for (int l = 0; l < incMax; ++l) {
        const std::string name = l == 0 ? first : numbered(l);
        std::error_code ec;
        if (!std::filesystem::exists(folder + name + testExtension, ec)) return name;
    }
    return {};
}

std::string DevLogName(int developed, const std::string& stamp, int variant) {
    return variant == 0 ? Format("Dev-%03d-%s", developed, stamp.c_str())
                        : Format("Dev-%03d-%s-%03d", developed, stamp.c_str(), variant);
}

std::string CompositName(const std::string& stamp, int variant) {
    return variant == 0 ? "Cmp-" + stamp : Format("Cmp-%s-%03d", stamp.c_str(), variant);
}

std::string ResultName(int serial, int usable, const std::string& shortMethod, double guide, int variant) {
    const std::string suffix = variant == 0 ? std::string() : Format("-%03d", variant);
    return Format("%03d-C%03d-%s-G%03d", serial, usable, shortMethod.c_str(), int(std::floor(guide * 100 + 0.5))) +
           suffix;
}

std::string ResultLine(int serial, int usable, const std::string& longMethod, double guide) {
    return Format("%03d ： 枚数%03d / %s / ガイド状態%.2f", serial, usable, longMethod.c_str(), guide);
}

std::string RunSummary(int ok, int total, const std::string& error, int excluded) {
    std::string summary = Format("成功(%d)、失敗(%d)：合計(%d)", ok, total - ok, total);
    if (excluded > 0) summary += Format("\nガイド状態で除外(%d)", excluded);
    return error.empty() ? summary : error + "\n\n" + summary;
}

std::string DevelopFailureText(int ok, int total, const std::string& step) {
    return ok >= 1 ? Format("%d / %d 枚の画像の%sが出来ませんでした。", total - ok, total, step.c_str())
                   : Format("１枚も%sが出来ませんでした。", step.c_str());
}

int EngineProgressPercent(int code, std::int64_t done, std::int64_t total, int stages) {
    if (stages < 1) stages = 1;
    const double span = 100.0 / stages;
    const double part = total ? double(done) / double(total) * span : 0.0;
    if (code == 2) return int(part);
    if (code == 3) return int((100.0 - span) + part);
    return 0;
}

std::string StepCaption(const std::string& step, double current, double total, int* percent) {
    const double p = total >= current && total > 0 ? current / total * 100.0 : 0.0;
    if (percent) *percent = int(p);
    return Format("%s中(%.0f%%)...", step.c_str(), p);
}

int SyncEngineLists(CImgRawDev& engine, const RunInputs& inputs, const CRawDevImgInfo& defaults, int devOutFileType,
                    int compositMethod, const std::string& folder) {
    int added = 0;
    for (int type = 0; type < kPaneCount; ++type) {
        if (inputs.useLibrary[std::size_t(type)]) {
            (void)engine.RemoveAll(type);
            CRawDevImgInfo library;
            library.nInIOType = RAWDEV_IMG_IO_DARKLIBRARY;
            if (engine.AddImage(type, &library) >= 0) ++added;
            continue;
        }
        const std::vector<std::string>& paths = inputs.paths[std::size_t(type)];
        for (std::int64_t i = engine.GetCount(type); i-- > 0;) {
            CRawDevImgInfo record;
            if (!engine.GetRawDevImgInfo(type, i, &record)) continue;
            const bool listed = std::find(paths.begin(), paths.end(), record.strInPath) != paths.end();
            if (record.nInIOType == RAWDEV_IMG_IO_DARKLIBRARY || !listed) (void)engine.RemoveAt(type, i, 1);
        }
        for (const std::string& path : paths) {
            bool known = false;
            for (std::int64_t i = 0; i < engine.GetCount(type) && !known; ++i) {
                CRawDevImgInfo record;
                known = engine.GetRawDevImgInfo(type, i, &record) && record.strInPath == path;
            }
            if (known) continue;
            CRawDevImgInfo record = defaults;
            // The hyper even-odd lighten keeps the counts that the dark
            // takes below zero.
            if (compositMethod == 7) record.devParam.bDarkProtectedMinusCount = 1;
            record.nInIOType = RAWDEV_IMG_IO_FILE;
            record.strInPath = path;
            record.nOutIOType = RAWDEV_IMG_IO_FILE;
            std::string extension;
            if (!GetParamFromOutFileOutExt(devOutFileType, &extension, &record.writeParam, nullptr)) continue;
            record.strOutPath = DevelopedOutputPath(folder, path, extension);
            if (engine.AddImage(type, &record) >= 0) ++added;
        }
    }
    return added;
}

}  // namespace lumivex::pnl
