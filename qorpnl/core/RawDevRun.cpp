/*
 * Runs one development from checks to report: it brings the engine's lists in line with the panes,
 * develops the frames, rates their guiding, stacks the usable ones and writes a log.
 * RunRawDevelopment drives the sequence, and the small functions before it build the names, paths
 * and messages it needs. Progress and questions go through the host, while the engine keeps the
 * image records between runs. The base name chosen after developing ties the result image to its
 * log, and it changes again if the result is renamed.
 */
#include "qorpnl/RawDevRun.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <ctime>
#include <filesystem>
#include <fstream>

#include "qorbtc/RawDevLog.h"
#include "qorimg/ImgEvaluateGuideError.h"
#include "qorios/ReadParam.h"
#include "qorios/WriteParam.h"
#include "qorios/ZylImageIO.h"
#include "qorpnl/RawDevSettings.h"

#include "platform/FileSystemName.h"
#include "platform/FreeName.h"

namespace lumivex::pnl {

const char* const kNoCatalogueText =
    "GSC-ACT星表がインストールされていません。\r\nコントロールパネルの「プログラムと機能」からSkyrell12の\r\n"
    "変更を実行して、「拡張恒星カタログ」の「GSC-ACT」をインストールしてください。";
const char* const kNoLightsText =
    "コンポジットに使用できる画像がありません。\r\n「ライト」リストのチェック状態をご確認ください。";
const char* const kNoOutputFolderText = "結果画像の保存先のパスが取得できませんでした。";
const char* const kDevelopedOntoListedText =
    "以下のファイルには現像結果が保存されますが、処理する画像としても指定されています。\n%s\n"
    "保存先のファイルが処理に使うファイルと重ならないようにしてください。";

namespace {

// printf in the "C" locale's decimal point whatever the process locale.
template <class... Args>
std::string Format(const char* format, Args... args) {
    // The finished text holds at most 511 bytes and snprintf cuts the rest, so texts of unbounded
    // length, such as lists of paths, are joined as strings instead.
    char buffer[512];
    std::snprintf(buffer, sizeof buffer, format, args...);
    std::string text = buffer;
    const char point = *std::localeconv()->decimal_point;
    if (point != '.') std::replace(text.begin(), text.end(), point, '.');
    return text;
}

// Strips spaces and dots from both ends but keeps those inside: " a.b. " gives "a.b". For a text
// of nothing else the two ends cross, and the b < e test turns that into an empty string.
std::string Trim(const std::string& s) {
    const auto keep = [](char c) { return c != ' ' && c != '.'; };
    const auto b = std::find_if(s.begin(), s.end(), keep);
    const auto e = std::find_if(s.rbegin(), s.rend(), keep).base();
    return b < e ? std::string(b, e) : std::string();
}

std::string ReplaceAll(std::string s, const std::string& from, const std::string& to) {
    // The search goes on behind the inserted text. CombineCheckTexts replaces a line break by one
    // that is followed by a space, and rescanning that would never end.
    for (std::size_t at = 0; (at = s.find(from, at)) != std::string::npos; at += to.size())
        s.replace(at, from.size(), to);
    return s;
}

}  // namespace

// A single text is returned as it is, without a bullet. Several each get a bullet and a blank line
// between them, and the breaks after the last one are taken off.
std::string CombineCheckTexts(const std::vector<std::string>& texts) {
    if (texts.size() == 1) return texts[0];
    std::string out;
    // The wide space after each inner line break sets continuation lines under the text, not under
    // the bullet.
    for (const std::string& t : texts) out += "・" + ReplaceAll(t, "\r\n", "\r\n\u3000") + "\r\n\r\n";
    while (!out.empty() && (out.back() == '\r' || out.back() == '\n')) out.pop_back();
    return out;
}

// The source's extension becomes part of the name, so a.cr2 and a.tif in one pane do not share an
// output. With folder "/out/" and extension ".fits", "/in/a.cr2" gives "/out/a_cr2.fits". No
// separator or dot is added, so folder must end in its separator and extension must begin with its
// dot.
std::string DevelopedOutputPath(const std::string& folder, const std::string& source, const std::string& extension) {
    const std::filesystem::path p(source);
    std::string ext = p.extension().string();
    if (!ext.empty() && ext[0] == '.') ext.erase(0, 1);
    return folder + Trim(p.stem().string()) + "_" + Trim(ext) + extension;
}

// A raw light decides the name whatever the first three flags say. Those flags matter only when no
// raw light is present, and anyNonRaw only beside a raw one.
std::string RunStepName(bool developOnly, bool developPending, bool undevelopedLights, bool anyRaw, bool anyNonRaw) {
    std::string step = developOnly || developPending || undevelopedLights ? "前処理" : "コンポジット準備";
    if (anyRaw) step = anyNonRaw ? "現像処理＆前処理" : "現像処理";
    return step;
}

// Candidate 0 is first and the later ones come from numbered(l). Each is looked at in the folder
// with testExtension attached, so a file of the same base name but another extension does not make
// it taken. An empty result means that no name was found, which the caller must handle.
std::string FreeBaseName(const std::string& folder, const std::string& first,
                         const std::function<std::string(int)>& numbered, const std::string& testExtension,
                         int incMax) {
    if (incMax <= 0) return {};
    return lumivex::platform::FirstFreeName(
        [&](unsigned l) { return l == 0 ? first : numbered(static_cast<int>(l)); }, 0,
        [&](const std::string& name) { return lumivex::platform::LookAtName(folder + name + testExtension); },
        static_cast<unsigned>(incMax));
}

// Variant 0 has no number at its end. For 12 frames, stamp S and variant 2 the name is
// "Dev-012-S-002".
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

// The failures are not counted separately but are total - ok, so a caller that lowers total also
// lowers the failures shown. An error text goes before the counts.
std::string RunSummary(int ok, int total, const std::string& error, int excluded) {
    std::string summary = Format("成功(%d)、失敗(%d)：合計(%d)", ok, total - ok, total);
    if (excluded > 0) summary += Format("\nガイド状態で除外(%d)", excluded);
    return error.empty() ? summary : error + "\n\n" + summary;
}

// At most kUnwrittenNamed paths are named and the others are only counted, which keeps the message
// short for a long run. Without unwritten outputs the first sentence stands alone.
std::string ValueLossStopText(const std::string& loss, const std::vector<std::string>& unwritten) {
    std::string text = loss + "があるため、保存せずに処理を中止しました。";
    if (unwritten.empty()) return text;
    text += "\n次の画像は保存していません。\n";
    const std::size_t named = std::min(unwritten.size(), kUnwrittenNamed);
    for (std::size_t i = 0; i < named; ++i) text += "\n" + unwritten[i];
    if (unwritten.size() > named) text += Format("\nほか%d枚", int(unwritten.size() - named));
    return text;
}

std::string DevelopFailureText(int ok, int total, const std::string& step) {
    return ok >= 1 ? Format("%d / %d 枚の画像の%sが出来ませんでした。", total - ok, total, step.c_str())
                   : Format("１枚も%sが出来ませんでした。", step.c_str());
}

// Code 2 fills the first of the equal stages and code 3 the last; other codes give 0. With 4
// stages each spans 25, so 5 of 10 done is 12 for code 2 and 75 + 12.5, cut to 87, for code 3. A
// total of 0 counts as no progress, which avoids the division.
int EngineProgressPercent(int code, std::int64_t done, std::int64_t total, int stages) {
    if (stages < 1) stages = 1;
    const double span = 100.0 / stages;
    const double part = total ? double(done) / double(total) * span : 0.0;
    if (code == 2) return int(part);
    if (code == 3) return int((100.0 - span) + part);
    return 0;
}

// A total of 0, or a current beyond the total, shows as 0 percent. The number is cut but the
// caption is rounded: 2 of 3 sets percent to 66 and writes 67%.
std::string StepCaption(const std::string& step, double current, double total, int* percent) {
    const double p = total >= current && total > 0 ? current / total * 100.0 : 0.0;
    if (percent) *percent = int(p);
    return Format("%s中(%.0f%%)...", step.c_str(), p);
}

// Lists the outputs that would land on an input of any pane, not just the pane they come from.
// Both sides are compared in the form FileSystemName gives, so different spellings that it makes
// equal are caught. An output that several inputs lead to is listed once.
std::vector<std::string> DevelopedOntoListed(const RunInputs& inputs, const std::string& folder,
                                             const std::string& extension) {
    std::vector<std::string> listed;
    for (const auto& pane : inputs.paths)
        for (const std::string& path : pane) listed.push_back(platform::FileSystemName(path));
    std::vector<std::string> found;
    for (const auto& pane : inputs.paths)
        for (const std::string& path : pane) {
            const std::string out = DevelopedOutputPath(folder, path, extension);
            if (std::find(listed.begin(), listed.end(), platform::FileSystemName(out)) != listed.end() &&
                std::find(found.begin(), found.end(), out) == found.end())
                found.push_back(out);
        }
    return found;
}

// Brings each engine list in line with its pane and returns how many records were added. Records
// whose path is still listed are left alone, so frames developed by an earlier run keep their
// state and output path. Paths are compared exactly here, with case.
int SyncEngineLists(CImgRawDev& engine, const RunInputs& inputs, const CRawDevImgInfo& defaults, int devOutFileType,
                    int compositMethod, const std::string& folder) {
    int added = 0;
    for (int type = 0; type < kPaneCount; ++type) {
        // A pane that uses the library holds one library record in place of its files, whatever
        // the list held before.
        if (inputs.useLibrary[std::size_t(type)]) {
            (void)engine.RemoveAll(type);
            CRawDevImgInfo library;
            library.nInIOType = RAWDEV_IMG_IO_DARKLIBRARY;
            if (engine.AddImage(type, &library) >= 0) ++added;
            continue;
        }
        const std::vector<std::string>& paths = inputs.paths[std::size_t(type)];
        // Counting down keeps the indexes still to be visited valid after a removal.
        for (std::int64_t i = engine.GetCount(type); i-- > 0;) {
            CRawDevImgInfo record;
            if (!engine.GetRawDevImgInfo(type, i, &record)) continue;
            const bool listed = std::find(paths.begin(), paths.end(), record.strInPath) != paths.end();
            // The library record goes too, since the pane is back to using files.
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
            // With an output type that cannot be saved the path is skipped, and the engine never
            // sees that frame.
            if (!GetParamFromOutFileOutExt(devOutFileType, &extension, &record.writeParam, nullptr)) continue;
            record.strOutPath = DevelopedOutputPath(folder, path, extension);
            if (engine.AddImage(type, &record) >= 0) ++added;
        }
    }
    return added;
}

}  // namespace lumivex::pnl

namespace lumivex::pnl {

// The form is year, month and day, an underscore, then hours, minutes and seconds in local time,
// so names built on it sort by time. An empty string means that the time could not be converted.
std::string RunTimestamp() {
    const std::time_t now = std::time(nullptr);
    std::tm local{};
    if (!localtime_r(&now, &local)) return {};
    char buffer[32];
    return std::strftime(buffer, sizeof buffer, "%Y%m%d_%H%M%S", &local) ? std::string(buffer) : std::string();
}

namespace {

// The master's output path when its write record goes to a file.
void SetMasterOutput(CRawDevImgInfo& write, int fileType, const std::string& folder, const std::string& name) {
    std::string extension;
    if (write.nOutIOType != RAWDEV_IMG_IO_FILE) return;
    if (!GetParamFromOutFileOutExt(fileType, &extension, &write.writeParam, nullptr) || extension.empty()) return;
    // The path is cut at 4096 bytes. On the returns above, strOutPath is left as it was.
    write.strOutPath = (folder + name + extension).substr(0, 4096);
}

// Tells through read whether the 0.0 it returns is a measurement or a missing one. A file that
// does not load, an empty image and a lack of memory all count as unread, so one huge frame does
// not end the run; other exceptions pass through. The read pointer must not be null.
double GuideOfFile(const std::shared_ptr<CVmManager>& manager, const std::string& path, bool* read) try {
    CZylImage image;
    CReadParam param;
    param.SetFileTypeDefaulted(path);
    int autoLevel = 0;
    *read =
        CZylImageIO::ReadFile(manager, &image, path, &param, DataTypeReal32, &autoLevel, 0, 0) == 1 && !image.IsEmpty();
    if (!*read) return 0.0;
    int success = 0;
    return CImgEvaluateGuideError::Evaluate(&image, &success, nullptr);
} catch (const std::bad_alloc&) {
    *read = false;
    return 0.0;
}

}  // namespace

// The early returns come from failed checks or a declined consistency question. Past those, result
// is 1 even when developing failed or was aborted, so a caller has to look at error, aborted and
// resultPath as well. The engine, settings and developPending pointers must be set, while log and
// cancel may be null.
RunOutcome RunRawDevelopment(RunContext& c, IRunHost& host, bool developOnly) {
    // Values an output's type cannot hold are asked about once a run; No
    // stops it before that output.
    const CZylImageIO::OneValueLossQuestion lossAsked;
    RunOutcome out;
    CImgRawDev& engine = *c.engine;
    RawDevSettings& s = *c.settings;
    CImgRawDevCompositParam& cp = s.compositInfo.param;
    const bool movingObject = cp.nPosAlign == 2 || cp.nPosAlign == 3;

    // Checks.
    std::vector<std::string> problems;
    // The checks are gathered first, so the user reads all the problems in one message.
    if (movingObject && host.MovingObjectByName() && !c.catalogueInstalled) problems.push_back(kNoCatalogueText);
    if (c.inputs.paths[0].empty()) problems.push_back(kNoLightsText);
    if (c.folder.empty()) problems.push_back(kNoOutputFolderText);
    if (!problems.empty()) {
        host.Inform(CombineCheckTexts(problems));
        return out;
    }
    const std::string& folder = c.folder;
    // A developed frame over a listed one would be read in its place: every
    // pane's frames are developed into the folder, in an order of the
    // engine's own.
    if (std::string extension; GetParamFromOutFileOutExt(s.nDevOutFileType, &extension, nullptr, nullptr)) {
        // This has to come before anything is developed, as an input overwritten by an output
        // could not be read again.
        const std::vector<std::string> onto = DevelopedOntoListed(c.inputs, folder, extension);
        if (!onto.empty()) {
            std::string list;
            for (const std::string& path : onto) list += path + "\n";
            std::string text = kDevelopedOntoListedText;
            // The list goes in by replace because Format would cut it at its buffer size.
            host.Inform(text.replace(text.find("%s"), 2, list));
            return out;
        }
    }

    // The engine's masters.
    if (c.cancel) *c.cancel = 0;
    if (c.log) c.log->RemoveAll();
    CRawDevMakeCorrectSet& m = s.makeCorrectSet;
    (void)engine.SetMakeCorrectParam(1, m.darkMake);
    (void)engine.SetWriteDarkImageParam(nullptr);
    SetMasterOutput(m.darkWrite, m.nDarkFileType, folder, m.strDarkFileName);
    // The engine gets the write record only when it has a path; otherwise the null passed just
    // before stays in force. The flat and cool masters are handled the same way.
    if (!m.darkWrite.strOutPath.empty()) (void)engine.SetWriteDarkImageParam(&m.darkWrite);
    (void)engine.SetMakeCorrectParam(2, m.flatMake);
    (void)engine.SetMakeCorrectParam(3, m.flatDarkMake);
    (void)engine.SetWriteFlatImageParam(nullptr);
    SetMasterOutput(m.flatWrite, m.nFlatFileType, folder, m.strFlatFileName);
    if (!m.flatWrite.strOutPath.empty()) (void)engine.SetWriteFlatImageParam(&m.flatWrite);
    (void)engine.SetMakeCorrectParam(4, m.pixelMapMake);
    (void)engine.SetCoolImageCorrectCool(m.fCoolValue);
    (void)engine.SetWriteCoolImageParam(nullptr);
    SetMasterOutput(m.coolWrite, m.nCoolFileType, folder, m.strCoolFileName);
    if (!m.coolWrite.strOutPath.empty()) (void)engine.SetWriteCoolImageParam(&m.coolWrite);

    (void)SyncEngineLists(engine, c.inputs, s.defaultImgInfo, s.nDevOutFileType, cp.nMethod, folder);
    // The lists are already in line with the panes when this is asked, so a No leaves them so. No
    // processing dialog has been opened yet, hence none needs closing.
    if (!host.ConsistencyAccepted()) return out;

    // The processing dialog.
    int one = 1;
    std::string title = developOnly ? "前処理実行" : "実行", caption = "画像処理中...";
    host.Frame(46, nullptr, &one);
    host.Frame(48, nullptr, &title);
    host.Frame(49, nullptr, &caption);
    host.Frame(52, nullptr, nullptr);
    const int incMax = std::max(1, s.nIncMax);
    // A reference to the caller's flag: clearing it after a successful development is what lets
    // the next run reuse the developed frames.
    bool& pending = *c.developPending;

    // The step.
    const bool guideStep = !developOnly || pending;
    const bool developed = developOnly || pending || engine.GetUnDisposedLightImage() >= 1;
    bool anyRaw = false, anyOther = false;
    // The scan ends as soon as both kinds have been seen, since further frames cannot change the
    // step's name.
    for (std::int64_t i = 0; i < engine.GetCount(0) && !(anyRaw && anyOther); ++i) {
        CRawDevImgInfo r;
        if (!engine.GetRawDevImgInfo(0, i, &r) || r.strInPath.empty()) continue;
        (CZylImageIO::IsRawFile(r.strInPath) ? anyRaw : anyOther) = true;
    }
    // The third argument comes down to whether there are undeveloped lights, as the other two
    // causes are passed on their own.
    const std::string step = RunStepName(developOnly, pending, developed && !developOnly && !pending, anyRaw, anyOther);
    bool composite = !developOnly;

    // Develop.
    std::int64_t ok = 0, total = 0;
    // The user's No to clipping a developed frame or a master stopped the
    // engine as its abort does.
    const eRAWDEVRESULT r = engine.DevelopmentAll(step, pending ? 1 : 0, &ok, &total, nullptr);
    // A No to value loss is handled as an abort whatever the engine returned, so the switch below
    // has one path for both.
    const bool refused = CZylImageIO::OneValueLossQuestion::Refused();
    switch (refused ? RAWDEVRESULT_ABORT : r) {
        case RAWDEVRESULT_ERROR:
            if (developOnly) {
                out.error = DevelopFailureText(int(ok), int(total), step);
            } else if (ok >= 1) {
                // A Yes lowers total to ok, and the later checks then treat the missing frames as
                // not asked for. With 8 of 10 developed total becomes 8, so stacking 8 is complete
                // and the summary shows no failures.
                if (host.AskYesNo(DevelopFailureText(int(ok), int(total), step) +
                                  Format("%d枚のみでコンポジットを行いますか。", int(ok))))
                    total = ok;
                else
                    composite = false;
            } else {
                out.error = DevelopFailureText(0, int(total), step) + "コンポジット処理は出来ません。";
                composite = false;
            }
            break;
        case RAWDEVRESULT_ABORT:
            // What was left unwritten is said once the result's name is known.
            if (!refused) out.error = "中断ボタンが押されました。";
            // The composite flag stays as it is here; the stacking step tests aborted itself.
            out.aborted = true;
            break;
        case RAWDEVRESULT_NOMEMORY:
            out.error = DevelopFailureText(int(ok), int(total), step);
            if (!developOnly) {
                out.error +=
                    "\nメモリが不足しています。環境設定の仮想メモリサイズ設定を確認してください。\nコンポジット処理を中"
                    "断します。";
                composite = false;
            }
            host.Inform(out.error);
            break;
        // Only full success clears the flag. After an error or an abort it stays raised, and the
        // next run develops everything again.
        case RAWDEVRESULT_OK: pending = false; break;
        default:
            out.error = step + "結果が不正です。";
            composite = false;
            break;
    }

    // The names of the log and the result.
    std::string base = "RawDev";
    std::string compositExtension;
    const bool compositWritable =
        GetParamFromOutFileOutExt(s.nCompositOutFileType, &compositExtension, nullptr, nullptr) != 0;
    if (developOnly) {
        // A develop-only run writes no stacked image, so the name has to be free for the log file
        // alone.
        const std::string name = FreeBaseName(
            folder, DevLogName(int(ok), c.stamp, 0), [&](int l) { return DevLogName(int(ok), c.stamp, l); }, ".txt",
            incMax);
        if (!name.empty())
            base = name;
        else if (c.log)
            c.log->WriteLog(1, Format("%s結果のログファイル名の作成が出来ませんでした。「%s」を使用します。",
                                      step.c_str(), "RawDev"));
    } else if (compositWritable) {
        // Tested with the image's extension, because this is the name under which the stack is
        // first written, before it is renamed by its measured guiding.
        const std::string name = FreeBaseName(
            folder, CompositName(c.stamp, 0), [&](int l) { return CompositName(c.stamp, l); }, compositExtension,
            incMax);
        if (!name.empty())
            base = name;
        else if (c.log)
            c.log->WriteLog(
                1,
                Format("コンポジット結果の画像ファイル名とログファイル名の作成が出来ませんでした。「%s」を使用します。",
                       "RawDev"));
    }

    // The stacked image is added to the list because the abort keeps it from being written. This
    // waits until here because its path needs the base name.
    if (refused) {
        std::vector<std::string> unwritten = engine.GetRefusedOutputs();
        if (!developOnly && compositWritable && cp.nMethod != -1)
            unwritten.push_back(folder + base + compositExtension);
        out.error = ValueLossStopText(CZylImageIO::OneValueLossQuestion::RefusedLoss(), unwritten);
    }

    // Usable frames.
    int usable = 0, developedCount = 0;
    if (guideStep) {
        const std::int64_t lights = engine.GetCount(0);
        // These two methods use every developed frame without rating its guiding. Both counts are
        // equal then, so nothing is reported as excluded.
        if (cp.nMethod == 6 || cp.nMethod == 7) {
            for (std::int64_t i = 0; i < lights; ++i) {
                CRawDevImgInfo rec;
                if (engine.GetRawDevImgInfo(0, i, &rec) && rec.bDisposed) ++usable;
            }
            developedCount = usable;
        } else {
            const std::string guideCaption = developed ? "ガイド状態を評価" : "コンポジット準備";
            auto progress = [&](double current) {
                int percent = 0;
                std::string text = StepCaption(guideCaption, current, double(lights), &percent);
                host.Frame(49, nullptr, &text);
                host.Frame(51, nullptr, &percent);
                host.Frame(52, nullptr, nullptr);
                host.Frame(54, nullptr, nullptr);
            };
            progress(0);
            // Cancel is read before each frame, so a frame already being rated is finished first.
            for (std::int64_t l = 0; l < lights && !(c.cancel && *c.cancel); ++l) {
                CRawDevImgInfo rec;
                if (!engine.GetRawDevImgInfo(0, l, &rec) || !rec.bDisposed) continue;
                bool read = false;
                double g = GuideOfFile(c.manager, rec.strOutPath, &read);
                // An unreadable frame enters neither count and its use flag is not touched, so it
                // does not appear as excluded for its guiding.
                if (!read) continue;
                ++developedCount;
                std::string source = rec.strInPath;
                if (developed) {
                    // The host is given the measured value of a frame before it is asked for that
                    // frame's ratio with code 13.
                    host.Frame(12, &source, &g);
                    progress(double(l));
                }
                double v = 1.0;
                // Without an answer from the host the ratio counts as 1.0.
                if (!host.Frame(13, &source, &v)) v = 1.0;
                // The limit itself still passes: at 1.2 a frame with 1.2 is used and one with 1.3
                // is not. With bGuideQuality off every readable frame is used.
                const bool use = !s.bGuideQuality || v <= s.fGuideQualityLimit;
                (void)engine.SetUseForComposit(0, l, use ? 1 : 0);
                usable += use ? 1 : 0;
            }
        }
    }
    out.usable = usable;
    out.excluded = std::max(0, developedCount - usable);

    // Stack.
    std::string resultPath;
    // This replaces an earlier error text, and the report shows it in a message of its own.
    // Aborted runs keep their reason.
    if (!developOnly && !out.aborted && usable < 1) {
        out.error = "コンポジットに使用できる画像がありません。\nガイド状態をご確認ください。";
    } else if (composite && !out.aborted && cp.nMethod != -1) {
        bool matched = true;
        // If the object is not matched, the stacking is skipped and out.error stays as it was.
        if (movingObject && host.MovingObjectByName()) matched = host.MovingObjectMatching();
        if (matched && compositWritable) {
            // A copy, so the path, options and development values set for this run do not get into
            // the settings.
            CImgRawDevCompositImgInfo work = s.compositInfo;
            work.SetImgRawDevParam(s.defaultImgInfo.devParam);
            work.nIO = 0;
            work.bDevelopAfterComposit = 1;
            std::string extension;
            (void)GetParamFromOutFileOutExt(s.nCompositOutFileType, &extension, &work.writeParam, nullptr);
            work.strPath = folder + base + extension;
            std::int64_t stacked = 0;
            // Starting from ERROR sends an output that the engine does not accept into the failure
            // branch below.
            eRAWDEVRESULT cr = RAWDEVRESULT_ERROR;
            if (engine.AddCompositOutImage(&work)) cr = engine.ContinueComposit(&stacked, nullptr, nullptr);
            // Frames left out for their guiding are not missing.
            const bool complete = stacked == total || stacked == usable;
            // A refusal while developing set aborted and cannot reach this point, so one seen here
            // came from the stacking.
            if (CZylImageIO::OneValueLossQuestion::Refused()) {
                out.error = ValueLossStopText(CZylImageIO::OneValueLossQuestion::RefusedLoss(), {work.strPath});
                out.aborted = true;
            } else if (cr == RAWDEVRESULT_ERROR || (cr == RAWDEVRESULT_OK && !complete)) {
                out.error = stacked >= 1 ? Format("コンポジット処理が出来ませんでした(%d / %d)。", int(total - stacked),
                                                  int(total))
                                         : std::string("１枚もコンポジット処理が出来ませんでした。");
            } else if (cr == RAWDEVRESULT_ABORT) {
                out.error = "中断ボタンが押されました。";
                out.aborted = true;
            } else if (cr != RAWDEVRESULT_OK) {
                out.error = "コンポジット処理結果が不正です。";
            } else {
                // Name and list the result.
                host.DeselectAll();
                host.Frame(16, nullptr, nullptr);
                int count = 0, serial = incMax;
                // The serial follows the count the host reports: after 4 results the next name
                // begins with 005. Without a count it is fixed at incMax.
                if (host.Frame(18, nullptr, &count))
                    serial = count + 1;
                else if (c.log)
                    c.log->WriteLog(
                        0, Format("結果画像の通し番号が得られなかったため、通し番号を%dに固定しました", serial));
                std::string longText, shortName;
                (void)GetCompositMethodString(&work, &longText, &shortName);
                bool read = false;
                double G = GuideOfFile(c.manager, work.strPath, &read);
                if (!read) G = 0.0;
                resultPath = work.strPath;
                bool renamed = false;
                std::error_code lastError;
                // Variant 0 is tried first, then -001 and so on. Taken names are skipped without
                // setting lastError, so a code of 0 in the log line below means that every name
                // was taken.
                for (int l = 0; l < incMax && !renamed; ++l) {
                    const std::string name = ResultName(serial, usable, shortName, G, l);
                    const std::string target = folder + name + extension;
                    std::error_code ec;
                    // Never over another result; a name that cannot be
                    // looked at fails the rename, which gives the reason.
                    if (lumivex::platform::LookAtName(target) == lumivex::platform::NameLook::Taken) continue;
                    std::filesystem::rename(work.strPath, target, ec);
                    if (ec) {
                        lastError = ec;
                        continue;
                    }
                    if (c.log)
                        c.log->WriteLog(0, Format("コンポジット結果画像のファイル名を変更(%s -> %s)",
                                                  work.strPath.c_str(), target.c_str()));
                    resultPath = target;
                    // The log is named from base, so it follows the result to its new name. If no
                    // rename works, both keep the earlier one.
                    base = name;
                    renamed = true;
                }
                if (!renamed && c.log)
                    c.log->WriteLog(
                        1, Format("コンポジット結果画像のファイル名を変更できませんでした(%d:%s)。「%s」を使用します。",
                                  lastError.value(), lastError.message().c_str(), base.c_str()));
                out.resultLine = ResultLine(serial, usable, longText, G);
                host.Frame(17, &resultPath, &out.resultLine);
                out.resultPath = resultPath;
            }
        }
    }

    // Report.
    int zero = 0;
    // There is no return between opening the dialog and this point, so aborted and failed runs
    // come through here too.
    host.Frame(10, &zero, nullptr);
    host.Frame(53, nullptr, nullptr);
    out.ok = int(ok);
    out.total = int(total);
    // Frames excluded for guiding are mentioned only when a result was written.
    out.summary = RunSummary(out.ok, out.total, out.error, out.resultPath.empty() ? 0 : out.excluded);
    std::string logText = out.summary + "\n\n";
    if (c.log)
        for (std::int64_t i = 0; i < c.log->GetCount(); ++i) logText += c.log->GetLogString(i) + "\n";
    const std::string logPath = folder + base + ".txt";
    // An existing file of this name is replaced, as happens to the fallback name on repeated runs.
    // The path is handed out only after a successful flush, so a set logPath means that the text
    // was written.
    if (std::ofstream file{logPath, std::ios::trunc}) {
        file << logText;
        if (file.flush()) out.logPath = logPath;
    }
    if (!developOnly && !out.aborted && usable < 1) host.Inform(out.error);
    // A refusal is said also where every frame was developed: the result
    // was not written.
    if (total - ok >= 1 || CZylImageIO::OneValueLossQuestion::Refused()) host.Inform(out.summary);
    out.result = 1;
    return out;
}

}  // namespace lumivex::pnl
