/*
 * Keeps a list of dark frames in a text file and finds the one that suits a given frame, or a pair
 * to interpolate between. GetJustFileName looks for a match within the exposure and temperature
 * tolerances; if there is none and interpolation is on, the list is scored again by CalcScore and
 * the nearest darks at or below and at or above the frame are taken. Both searches write their
 * results into the same fScore field, so an index lookup must directly follow the scoring it
 * belongs to. Settings live in CRegistry, loaded on construction and saved on destruction, apart
 * from the list file.
 */
#include "qorthm/DarkLibrary.h"

#include "ListFile.h"

#include "platform/CLocaleText.h"
#include "qorcim/Header.h"
#include "qorcst/MessageBoxModel.h"
#include "qorcst/Services.h"
#include "qorios/ReadParam.h"
#include "qorios/WriteParam.h"
#include "qorios/ZylImageIO.h"
#include "qorreg/Registry.h"
#include "qorimg/ImgDark.h"

#include <cfloat>
#include <cmath>
#include <limits>
#include <stdexcept>

using lumivex::CRegistry;

namespace {

constexpr const char* kSection = "Prc\\DarkLibrary";

// Write puts each item on one line of the list, so Add and UpdateAt refuse a path or model that
// would break it.
bool LineSafe(const CDarkItem& item) {
    return !lumivex::thm::BreaksListLine(item.strFilePath) && !lumivex::thm::BreaksListLine(item.strModel);
}

}  // namespace

bool CPrcDarkLibrary::IsUnknown(double v) noexcept { return std::fabs(v - kUnknown) <= DBL_EPSILON; }

// Loads the settings only; the list has to be filled through Read or Add.
CPrcDarkLibrary::CPrcDarkLibrary(std::shared_ptr<CVmManager> manager) : pVmManager(std::move(manager)) { UpdateReg(0); }

// Takes over the items alone. The settings come from the store, not from other, so a range changed
// but not yet saved there is not carried along.
CPrcDarkLibrary::CPrcDarkLibrary(const CPrcDarkLibrary& other) : aItems(other.aItems) { UpdateReg(0); }

// Assigns the items only; this object keeps its own settings and slot images.
CPrcDarkLibrary& CPrcDarkLibrary::operator=(const CPrcDarkLibrary& other) {
    if (this != &other) aItems = other.aItems;
    return *this;
}

// Saves the settings but not the item list, which needs a call to Write. With several objects
// alive, the last one destroyed decides the stored settings.
CPrcDarkLibrary::~CPrcDarkLibrary() { UpdateReg(1); }

void CPrcDarkLibrary::UpdateReg(std::int32_t save) {
    if (save) {
        // Nothing to tell the user when the store refuses: the settings
        // only go back to their defaults next time.
        (void)CRegistry::Write(kSection, "ExpTimeRange", fExpTimeRange);
        (void)CRegistry::Write(kSection, "CoolingTempRange", fCoolingTempRange);
        (void)CRegistry::Write(kSection, "Interpolate", int(bInterpolate), CRegistry::TYPE_INT);
        (void)CRegistry::Write(kSection, "NoiseTwiceTemp", fNoiseTwiceTemp);
        return;
    }
    CRegistry::Read(kSection, "ExpTimeRange", 5.0, &fExpTimeRange);
    CRegistry::Read(kSection, "CoolingTempRange", 1.0, &fCoolingTempRange);
    int v = 0;
    CRegistry::Read(kSection, "Interpolate", 0, &v, CRegistry::TYPE_INT);
    bInterpolate = v;
    CRegistry::Read(kSection, "NoiseTwiceTemp", 7.0, &fNoiseTwiceTemp);
    v = 0;
    // The save branch does not write SaveDark, so a change to bSaveDark lasts only as long as this
    // object.
    CRegistry::Read(kSection, "SaveDark", 0, &v, CRegistry::TYPE_INT);
    bSaveDark = v;
}

std::int32_t CPrcDarkLibrary::Read() {
    std::vector<std::string> lines;
    // The old items are cleared only after the file has been read, so a failed read returns 0 and
    // leaves the list as it was.
    if (!lumivex::thm::ReadListLines(ListPath(), lines)) return 0;
    aItems.clear();
    std::string missing;
    for (const std::string& line : lines) {
        if (!line.empty() && line[0] == '#') continue;
        CDarkItem item;
        if (!ParseLine(line, &item)) continue;
        if (CZylImageIO::IsFileExist(item.strFilePath))
            aItems.push_back(item);
        else
            missing += CZylImageIO::GetFileName(item.strFilePath) + "\n";
    }
    // The file is rewritten only when an entry's image is missing. The rewrite comes from aItems,
    // so comment lines and lines ParseLine refused disappear from the file as well.
    if (!missing.empty()) {
        // The list is usable as read even when the rewrite fails.
        (void)Write();
        (void)lumivex::ShowMessage("以下のファイルが存在しないため、ダークライブラリから削除しました。\n" + missing,
                                   lumivex::MB_OK | lumivex::MB_ICONINFORMATION);
    }
    return 1;
}

// Writes the seven fields in the order ParseLine expects. %f keeps six decimals, so finer
// differences in exposure or temperature are lost on the way through the file. The outcome is
// recorded in writeError_ for WriteFailureText.
std::int32_t CPrcDarkLibrary::Write() const {
    std::vector<std::string> lines;
    lines.reserve(aItems.size());
    for (const CDarkItem& item : aItems)
        lines.push_back(lumivex::thm::JoinFields({item.strFilePath, item.strModel}) +
                        lumivex::text::format_c(", %d, %d, %d, %f, %f", item.nPlanes, item.nWidth, item.nHeight,
                                                item.fExpTime, item.fCoolTemp));
    return lumivex::thm::WriteListLinesAtomically(ListPath(), lines, &writeError_) ? 1 : 0;
}

std::string CPrcDarkLibrary::WriteFailureText() const {
    return lumivex::thm::ListNotWrittenText(ListPath(), writeError_);
}

// Fills the fields in order as far as the line goes and accepts it only with at least seven;
// fields after the seventh are ignored. On a result of 0 the item may be partly filled, so the
// caller should discard it.
std::int32_t CPrcDarkLibrary::ParseLine(const std::string& line, CDarkItem* item) const {
    if (!item) return 0;
    const std::vector<std::string> f = lumivex::thm::SplitFields(line);
    // A line of n fields has n - 1 commas; the reader counts the text after
    // the last comma as a field too, so seven fields need six commas.
    const auto n = f.size();
    if (n >= 1) item->strFilePath = f[0];
    if (n >= 2) item->strModel = f[1];
    if (n >= 3) item->nPlanes = lumivex::thm::LeadingInt(f[2]);
    if (n >= 4) item->nWidth = lumivex::thm::LeadingInt(f[3]);
    if (n >= 5) item->nHeight = lumivex::thm::LeadingInt(f[4]);
    if (n >= 6) item->fExpTime = lumivex::thm::LeadingDouble(f[5]);
    if (n >= 7) item->fCoolTemp = lumivex::thm::LeadingDouble(f[6]);
    // The score is search state and is not stored in the file.
    item->fScore = 0.0;
    return n >= 7 ? 1 : 0;
}

// Returns the new entry's index, or -1 if the item is refused. Duplicates are not looked for.
std::int64_t CPrcDarkLibrary::Add(const CDarkItem* item) {
    if (!item || !LineSafe(*item)) return -1;
    aItems.push_back(*item);
    return GetSize() - 1;
}

CDarkItem CPrcDarkLibrary::GetAt(std::int64_t index) const {
    if (index < 0 || index >= GetSize()) return {};
    return aItems[static_cast<std::size_t>(index)];
}

// The pointer leads into the vector, so adding, removing or reading items can invalidate it.
// Whoever edits through it must keep path and model to text that LineSafe accepts.
CDarkItem* CPrcDarkLibrary::GetPtr(std::int64_t index) {
    if (index < 0 || index >= GetSize()) return nullptr;
    return &aItems[static_cast<std::size_t>(index)];
}

// A negative index throws, while an index past the end, a null item or an item LineSafe refuses
// leaves the list unchanged without a report.
void CPrcDarkLibrary::UpdateAt(std::int64_t index, const CDarkItem* item) {
    if (index < 0) throw std::invalid_argument("dark library index is negative");
    if (index >= GetSize() || !item || !LineSafe(*item)) return;
    aItems[static_cast<std::size_t>(index)] = *item;
}

std::int32_t CPrcDarkLibrary::RemoveAt(std::int64_t index) {
    if (index < 0 || index >= GetSize()) return 0;
    aItems.erase(aItems.begin() + index);
    return 1;
}

// List order has an effect on searches, since the earlier of two equally scored entries wins. The
// result is 1 even when the entry was already first; Backward returns 0 when it cannot move.
std::int32_t CPrcDarkLibrary::Forward(std::int64_t index) {
    if (index >= 1 && index < GetSize()) std::swap(aItems[index - 1], aItems[index]);
    return 1;
}

std::int32_t CPrcDarkLibrary::Backward(std::int64_t index) {
    if (index < 0 || index >= GetSize() - 1) return 0;
    std::swap(aItems[index], aItems[index + 1]);
    return 1;
}

std::string CPrcDarkLibrary::GetLineString(std::int64_t index) const {
    if (index < 0 || index >= GetSize()) return {};
    const CDarkItem& item = aItems[static_cast<std::size_t>(index)];
    std::string line =
        lumivex::thm::PadChars(lumivex::thm::CutChars(CZylImageIO::GetFileName(item.strFilePath), 32), 32) + " " +
        lumivex::thm::PadChars(lumivex::thm::CutChars(item.strModel, 16), 16) + " ";
    // Both placeholders are as wide as the numbers they replace, 7 characters here and 5 for the
    // temperature, so the columns stay aligned.
    line += IsUnknown(item.fExpTime) ? std::string("   -.- ") : lumivex::text::format_c("%7.2f", item.fExpTime);
    line += "       ";
    line += IsUnknown(item.fCoolTemp) ? std::string("  -.-") : lumivex::text::format_c("%5.1f", item.fCoolTemp);
    return line;
}

// --- Search ---

CPrcDarkLibrary::FrameFacts CPrcDarkLibrary::GetFrameFacts(const CZylImage* frame) {
    FrameFacts f;
    if (!frame) return f;
    const CHeader* header = frame->GetHeader();
    if (header) {
        // CCD frames are identified by their detector and others by their camera model. Fits
        // compares this text exactly, so library entries must hold the same kind of name.
        if (frame->IsCcd()) {
            if (!header->GetDetector(f.model)) f.model.clear();
        } else {
            f.model = header->GetCameraModel();
        }
        // The header writes into v and the field is assigned only on success, so a missing value
        // keeps its FrameFacts default.
        double v = 0.0;
        if (header->GetExposureTime(&v)) f.exposure = v;
        v = 0.0;
        if (header->GetCoolingTemperature(&v)) f.temperature = v;
    }
    f.width = frame->GetWidth();
    f.height = frame->GetHeight();
    f.planes = frame->GetPlanes();
    return f;
}

bool CPrcDarkLibrary::Fits(const CDarkItem& item, const std::string& model, int width, int height, int planes) const {
    if (item.strModel != model) return false;
    // An entry with 0 planes matches a frame of any size; its width and height are not looked at.
    return item.nPlanes == 0 || (item.nPlanes == planes && item.nWidth == width && item.nHeight == height);
}

// A score of 0 marks an entry as no candidate, and the index lookups pass over it. Clearing first
// keeps scores from an earlier search out of this one.
void CPrcDarkLibrary::ClearSearchScore() {
    for (CDarkItem& item : aItems) item.fScore = 0.0;
}

// The penalty is the exposure difference in percent of the dark's exposure plus the temperature
// difference in degrees. A dark of 100 s at -10 against a frame of 102 s at -10.5 scores 10000 -
// (2 + 0.5) = 9997.5. A known exposure must not be 0 here; GetJustFileName skips such entries
// beforehand.
void CPrcDarkLibrary::SetSearchScore(std::int64_t index, double exposure, double temperature) {
    if (index < 0 || index >= GetSize()) return;
    CDarkItem& item = aItems[static_cast<std::size_t>(index)];
    // An unknown value takes the worst penalty a known one inside the
    // tolerance could have: it never outranks a measured match.
    const double expTerm =
        IsUnknown(item.fExpTime) ? fExpTimeRange : std::fabs(item.fExpTime - exposure) / item.fExpTime * 100.0;
    const double tempTerm = IsUnknown(item.fCoolTemp) ? fCoolingTempRange : std::fabs(item.fCoolTemp - temperature);
    item.fScore = 10000.0 - (expTerm + tempTerm);
}

std::int64_t CPrcDarkLibrary::GetMaxSearchScoreIdx() const {
    std::int64_t best = -1;
    // Starting at 0 with a strict comparison leaves out cleared entries; with no positive score
    // the result is -1.
    double bestScore = 0.0;
    for (std::size_t i = 0; i < aItems.size(); ++i) {
        // A NaN compares false and never wins; ties keep the earlier entry.
        if (aItems[i].fScore > bestScore) {
            bestScore = aItems[i].fScore;
            best = static_cast<std::int64_t>(i);
        }
    }
    return best;
}

std::int32_t CPrcDarkLibrary::GetJustFileName(const std::string& model, int width, int height, int planes,
                                              double exposure, double temperature, std::string& path,
                                              std::int32_t checkExists) {
    // An empty list returns before path is touched; after this point a result of 0 leaves path
    // empty.
    if (aItems.empty()) return 0;
    path.clear();
    ClearSearchScore();
    for (std::size_t i = 0; i < aItems.size(); ++i) {
        const CDarkItem& item = aItems[i];
        if (!Fits(item, model, width, height, planes)) continue;
        if (!IsUnknown(item.fExpTime)) {
            // A dark of 0 s matches nothing: its score would divide by 0.
            if (!(item.fExpTime > 0.0)) continue;
            // The tolerance holds of both exposures: the frame's lies within
            // the percentage of the dark's, and the dark's within the
            // percentage of the frame's, which is what the calibration
            // dialogs and batches expect of a match; a dark a little longer
            // than the frame does not slip through on its own wider window.
            const double d = item.fExpTime * fExpTimeRange / 100.0;
            if (!(item.fExpTime - d <= exposure && exposure <= item.fExpTime + d)) continue;
            // With a range of 5, a dark of 100 s covers 95 to 105 s and would admit a frame of
            // 95.1 s. The frame's own window ends at 95.1 + 4.755 = 99.855 s, so the dark is
            // rejected.
            const double f = exposure * fExpTimeRange / 100.0;
            if (!(exposure - f <= item.fExpTime && item.fExpTime <= exposure + f)) continue;
        }
        if (!IsUnknown(item.fCoolTemp)) {
            if (!(item.fCoolTemp - fCoolingTempRange <= temperature &&
                  temperature <= item.fCoolTemp + fCoolingTempRange))
                continue;
        }
        // Reached only by entries that passed each check; the others keep the 0 from
        // ClearSearchScore and cannot win.
        SetSearchScore(static_cast<std::int64_t>(i), exposure, temperature);
    }
    const std::int64_t best = GetMaxSearchScoreIdx();
    if (best < 0) return 0;
    // Existence is checked for the best entry alone. If its file is gone the result is 0, and the
    // second best is not tried.
    return GetFileName(best, path, checkExists);
}

// Doubles for each fNoiseTwiceTemp degrees and grows linearly with exposure. With the default of
// 7, a 60 s exposure scores 60 at 0 degrees, 120 at 7 and 30 at -7. fNoiseTwiceTemp must not be 0.
double CPrcDarkLibrary::CalcScore(double exposure, double temperature) const {
    return std::pow(2.0, temperature / fNoiseTwiceTemp) * exposure;
}

// Puts the fitting entries on the CalcScore scale, replacing the scores of a tolerance search. The
// result is 1 even when no entry fits, so callers must still check the indices they look up.
std::int32_t CPrcDarkLibrary::SetSearchScore(const std::string& model, int width, int height, int planes) {
    if (aItems.empty()) return 0;
    ClearSearchScore();
    for (CDarkItem& item : aItems) {
        if (!Fits(item, model, width, height, planes)) continue;
        // An unknown exposure makes the score 0, which takes the entry out of the under and over
        // lookups. An unknown temperature counts as 0 degrees, a factor of 1.
        const double e = IsUnknown(item.fExpTime) ? 0.0 : item.fExpTime;
        const double t = IsUnknown(item.fCoolTemp) ? 0.0 : item.fCoolTemp;
        item.fScore = CalcScore(e, t);
    }
    return 1;
}

// Finds the nearest score at or below the frame's: with scores 0, 30 and 50 and a target of 60 the
// result is index 2. The scores must come from the SetSearchScore overload that takes a model.
std::int64_t CPrcDarkLibrary::GetUnderSearchScoreIdx(double exposure, double temperature) const {
    const double target = CalcScore(exposure, temperature);
    std::int64_t best = -1;
    double bestDist = std::numeric_limits<double>::infinity();
    for (std::size_t i = 0; i < aItems.size(); ++i) {
        const double s = aItems[i].fScore;
        // The negated comparison also rejects a NaN score.
        if (std::fabs(s) <= DBL_EPSILON || !(s <= target)) continue;
        if (target - s < bestDist) {
            bestDist = target - s;
            best = static_cast<std::int64_t>(i);
        }
    }
    return best;
}

// Mirror of GetUnderSearchScoreIdx. A score equal to the target qualifies in both, and both keep
// the earliest entry, so they then return the same index.
std::int64_t CPrcDarkLibrary::GetOverSearchScoreIdx(double exposure, double temperature) const {
    const double target = CalcScore(exposure, temperature);
    std::int64_t best = -1;
    double bestDist = std::numeric_limits<double>::infinity();
    for (std::size_t i = 0; i < aItems.size(); ++i) {
        const double s = aItems[i].fScore;
        if (std::fabs(s) <= DBL_EPSILON || !(s >= target)) continue;
        if (s - target < bestDist) {
            bestDist = s - target;
            best = static_cast<std::int64_t>(i);
        }
    }
    return best;
}

// On failure path is left as it was.
std::int32_t CPrcDarkLibrary::GetFileName(std::int64_t index, std::string& path, std::int32_t checkExists) const {
    if (index < 0 || index >= GetSize()) return 0;
    const std::string& p = aItems[static_cast<std::size_t>(index)].strFilePath;
    if (checkExists && !CZylImageIO::IsFileExist(p)) return 0;
    path = p;
    return 1;
}

std::int32_t CPrcDarkLibrary::GetFileName(const CZylImage* frame, std::string& just, std::string& under,
                                          std::string& over) {
    if (aItems.empty() || !frame) return 0;
    const FrameFacts f = GetFrameFacts(frame);
    // On a direct match only just is filled. Otherwise this call has emptied it, so an empty just
    // with a result of 1 tells the caller to use under and over. None of the files is checked for
    // existence.
    if (GetJustFileName(f.model, f.width, f.height, f.planes, f.exposure, f.temperature, just, 0)) return 1;
    if (!bInterpolate) return 0;
    if (!SetSearchScore(f.model, f.width, f.height, f.planes)) return 0;
    const std::int64_t u = GetUnderSearchScoreIdx(f.exposure, f.temperature);
    const std::int64_t o = GetOverSearchScoreIdx(f.exposure, f.temperature);
    // A dark is needed on both sides; a frame below or above all scored darks is not extrapolated.
    if (u < 0 || o < 0) return 0;
    under = aItems[static_cast<std::size_t>(u)].strFilePath;
    over = aItems[static_cast<std::size_t>(o)].strFilePath;
    return 1;
}

// Returns the image held in one of two slots. The next call for the same slot reads into the same
// object, so a caller still holding the earlier pointer sees its contents change. An empty pointer
// means no dark could be supplied.
std::shared_ptr<CZylImage> CPrcDarkLibrary::GetImage(const std::shared_ptr<CZylImage>& frame, std::int32_t slot) {
    if (slot < 0 || slot > 1 || !frame) return {};
    const FrameFacts f = GetFrameFacts(frame.get());

    CReadParam param;
    if (!frame->IsCcd()) {
        param.SetRawDarkImage(nullptr);
        param.SetRawDark(1);
        // The dark is read with raw settings taken from the frame, so that both have the same kind
        // of pixel data: mosaic frames call for undeveloped data, others for gray or colour by
        // their dimension.
        if (frame->IsBayerImage() || frame->IsHoneyCombImage())
            param.SetRawType(RAW_READ_RAW);
        else
            param.SetRawType(frame->GetDimension() <= 2 ? RAW_READ_GRAY : RAW_READ_COLOR);
        param.SetRawColorAuto(frame->IsDevelopmentImage() ? 1 : 0);
    }
    auto read = [&](CZylImage* into, const std::string& path) {
        // The parameters are shared between reads, and the two darks of a pair may be of different
        // file types, so the type is set anew for each path.
        param.SetFileTypeDefaulted(path);
        int autoLevel = 0;
        return CZylImageIO::ReadFile(pVmManager, into, path, &param, DataTypeReal32, &autoLevel, 1, 1) != 0;
    };
    auto& image = pDarkImage[slot];

    std::string path;
    // A missing file or a failed read does not end the search here; it goes on to interpolation if
    // that is enabled.
    if (GetJustFileName(f.model, f.width, f.height, f.planes, f.exposure, f.temperature, path, 1)) {
        if (!image) image = std::make_shared<CZylImage>();
        if (read(image.get(), path)) return image;
    }
    if (!bInterpolate) return {};
    // This replaces the tolerance scores; under.fScore and over.fScore are handed to the
    // interpolation below and must be on the same scale as CalcScore.
    if (!SetSearchScore(f.model, f.width, f.height, f.planes)) return {};
    const std::int64_t u = GetUnderSearchScoreIdx(f.exposure, f.temperature);
    const std::int64_t o = GetOverSearchScoreIdx(f.exposure, f.temperature);
    if (u < 0 || o < 0) return {};
    const CDarkItem& under = aItems[static_cast<std::size_t>(u)];
    const CDarkItem& over = aItems[static_cast<std::size_t>(o)];
    if (!image) image = std::make_shared<CZylImage>();
    if (!read(image.get(), under.strFilePath)) return {};
    // One entry on both sides means its score equals the frame's, so there is no span to
    // interpolate over and the dark is used as read.
    if (u == o) return image;
    CZylImage overImage;
    if (!read(&overImage, over.strFilePath)) return {};
    {
        // The slot's image visits the interpolation and comes back.
        CImgDark dark;
        dark.Swap(image.get());
        const int done =
            dark.DoInterpolateByScore(&overImage, CalcScore(f.exposure, f.temperature), under.fScore, over.fScore, 1);
        // Swapping back comes before the result is checked, so the slot regains its image even
        // when the interpolation fails.
        dark.Swap(image.get());
        if (!done) return {};
    }
    // Reached only by interpolated darks, since those used as read have already returned.
    if (bSaveDark) (void)CZylImageIO::WriteImageFile(image.get(), "dark.fts", 0);  // a convenience copy only
    return image;
}
