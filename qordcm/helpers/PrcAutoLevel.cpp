/*
 * Adjusts the levels of an image automatically by one of four methods, taking the limits from a
 * passed record or else from the registry, and records the step in the image's history. Do picks
 * the method and calls the matching DoBy function, which fetches the limits again and hands them
 * to the base class CImgAutoLevel. The static Do lends an image to a temporary worker by swapping
 * contents. The registry functions share helpers driven by one MethodValues entry per method, and
 * call EnsureKey first so that the key is not empty. RegisterPrcAutoLevel makes the same step
 * available by name, and RunRecorded fits it into the history.
 */
#include "qordcm/PrcAutoLevel.h"

#include "platform/CLocaleText.h"
#include "qorcim/EnumManager.h"
#include "qorcim/ImageHistoryCommitter.h"
#include "qorcim/ImageHistoryNode.h"
#include "qordcm/NumberText.h"
#include "qorimg/ImageProcExecuteContext.h"
#include "qorimg/ImageProcRegistry.h"
#include "qorreg/Registry.h"

#include <algorithm>
#include <cctype>
#include <cstring>

namespace {

using lumivex::CRegistry;

// Registry key used when none has been set, see EnsureKey.
constexpr const char* kDefaultKey = "PrcAutoLevel";
constexpr const char* kOperation = "auto_level_adjustment";

// The value names and defaults of one method.
struct MethodValues {
    // Each method has its own three value names, so the limits set for one survive a change to
    // another.
    const char* low;
    const char* high;
    const char* plane;
    double lowDefault;
    double highDefault;
    // 1 is what GetCmd writes as "RGB", 0 what it writes as "Brightness".
    int planeDefault;
};

// The limits here, in the registry and in tagAutoLevel are on one scale; only the history holds
// them multiplied by 100, so 0.0005 is recorded as 0.05.
constexpr MethodValues kNormal{"Min", "Max", "Plane", 0.0005, 0.9995, 1};
constexpr MethodValues kMean{"MinByMean", "MaxByMean", "PlaneByMean", 1.0, 3.0, 1};
constexpr MethodValues kMedian{"MinByMedian", "MaxByMedian", "PlaneByMedian", 1.0, 3.0, 1};
constexpr MethodValues kHistogram{"MinByHistogram", "MaxByHistogram", "PlaneByHistogram", 1.1, 4.5, 0};
// Only the histogram method has this fourth value, which is why it is read and written apart from
// MethodValues.
constexpr const char* kLevelColorValue = "ColorAdjustByHistogram";

// An unknown method number falls back to kNormal, in step with the default branch in Do, so the
// limits and the calculation stay matched.
const MethodValues& ValuesOf(int method) {
    switch (method) {
        case CImgAutoLevel::MEAN: return kMean;
        case CImgAutoLevel::MEDIAN: return kMedian;
        case CImgAutoLevel::HISTOGRAM: return kHistogram;
        default: return kNormal;
    }
}

void ReadValues(const std::string& key, const MethodValues& v, double* low, double* high, int* plane) {
    // The locals start from the defaults and are copied out afterwards, so each output pointer may
    // be null on its own.
    double lo = v.lowDefault, hi = v.highDefault;
    int pl = v.planeDefault;
    (void)CRegistry::Read0(key, v.low, v.lowDefault, &lo);
    (void)CRegistry::Read0(key, v.high, v.highDefault, &hi);
    (void)CRegistry::Read0(key, v.plane, v.planeDefault, &pl, CRegistry::TYPE_BOOL);
    if (low) *low = lo;
    if (high) *high = hi;
    if (plane) *plane = pl;
}

// Both values are written before the results are combined, so a failure of the first does not hold
// back the second. This form leaves the stored plane setting alone.
int WriteValues(const std::string& key, const MethodValues& v, double low, double high) {
    const int a = CRegistry::Write(key, v.low, low);
    const int b = CRegistry::Write(key, v.high, high);
    return a && b;
}

int WriteValues(const std::string& key, const MethodValues& v, double low, double high, int plane) {
    const int a = WriteValues(key, v, low, high);
    // Any nonzero plane is stored as 1.
    const int b = CRegistry::Write(key, v.plane, plane != 0 ? 1 : 0, CRegistry::TYPE_BOOL);
    return a && b;
}

// Tells whether a value is stored: the result of the read is the answer, and the text itself is
// thrown away.
int Stored(const std::string& key, const char* name) {
    std::string text;
    return CRegistry::Read0(key, name, std::string(), text);
}

void IsValues(const std::string& key, const MethodValues& v, int* low, int* high, int* plane) {
    if (low) *low = Stored(key, v.low);
    if (high) *high = Stored(key, v.high);
    if (plane) *plane = Stored(key, v.plane);
}

bool EqualNoCase(const std::string& a, const char* b) {
    const std::size_t n = std::strlen(b);
    // Equal lengths are required first, so the loop can index both strings without running past
    // either end. The casts to unsigned char are needed because tolower is undefined for negative
    // char values.
    if (a.size() != n) return false;
    for (std::size_t i = 0; i < n; ++i)
        if (std::tolower(static_cast<unsigned char>(a[i])) != std::tolower(static_cast<unsigned char>(b[i])))
            return false;
    return true;
}

std::string Trim(const std::string& s) {
    const char* blanks = " \t\r\n";
    const std::size_t first = s.find_first_not_of(blanks);
    // A string of blanks alone gives an empty result, which GetAutoLevelStruct takes as "use the
    // default". Past this test the search from the end is certain to find a character.
    if (first == std::string::npos) return {};
    return s.substr(first, s.find_last_not_of(blanks) - first + 1);
}

// "%f" with the trailing zeros cut, and one "0" put back after a bare point.
std::string CommandNumber(double value) {
    // "%f" gives six decimals: 0.9995 becomes "0.999500" and then "0.9995", while 3.0 becomes
    // "3.000000", then "3." and finally "3.0". Values too small for six decimals come out as
    // "0.0".
    std::string text = lumivex::text::format_c("%f", value);
    if (text.find('.') != std::string::npos) {
        while (!text.empty() && text.back() == '0') text.pop_back();
        if (!text.empty() && text.back() == '.') text.push_back('0');
    }
    return text;
}

// The search goes on behind the inserted text. ScriptToCmd replaces "RGB" by a text that itself
// starts with "RGB", and searching from the same place again would never end. `from` must not be
// empty.
void ReplaceAll(std::string& text, const std::string& from, const std::string& to) {
    for (std::size_t at = text.find(from); at != std::string::npos; at = text.find(from, at + to.size()))
        text.replace(at, from.size(), to);
}

// Merging of successive steps is on unless the setting turns it off.
bool ReadSimplify() {
    int on = 1;
    (void)CRegistry::Read("History", "Simplify", 1, &on, CRegistry::TYPE_BOOL);
    return on != 0;
}

}  // namespace

// An empty key means that none has been chosen; EnsureKey puts in the default at first use, so a
// caller can still set its own before that.
CPrcAutoLevel::CPrcAutoLevel() { SetRegKey(std::string()); }

CPrcAutoLevel::~CPrcAutoLevel() = default;

void CPrcAutoLevel::EnsureKey() {
    if (GetRegKey().empty()) SetRegKey(kDefaultKey);
}

void CPrcAutoLevel::Do(lumivex::ImageProcExecuteContext* context, const tagAutoLevel* record) {
    EnsureKey();
    // An empty image gets no levels and no history entry.
    if (IsEmpty()) return;

    // levelColor must start at 0, because ReadReg sets it only for the histogram method.
    int method = 0, plane = 0, levelColor = 0;
    double low = 0.0, high = 0.0;
    if (record) {
        method = record->nMethod, plane = record->bPlane, levelColor = record->nLevelColor;
        low = record->dMin, high = record->dMax;
    } else {
        // A null record is passed on as null, so the DoBy function reads the registry a second
        // time; these values serve the choice of method and the history.
        ReadReg(&low, &high, &plane, &levelColor, &method);
    }
    lumivex::ImageParameters params;
    params.set("method", static_cast<CImgAutoLevel::Method>(method));
    params.set("plane", plane != 0);
    // The operation registered in RegisterPrcAutoLevel divides by 100 again, so the two places
    // have to change together.
    params.set("min", low * 100.0);
    params.set("max", high * 100.0);
    if (method == HISTOGRAM) params.set("level_color", static_cast<CImgAutoLevel::LevelColor>(levelColor));

    auto step = UnaryProcessingScope(kOperation, this, params, context ? context->processing_context() : nullptr);

    switch (method) {
        case MEAN: DoByMean(context, record); break;
        case MEDIAN: DoByMedian(context, record); break;
        case HISTOGRAM: DoByHistogram(context, record); break;
        default: DoByNormal(context, record); break;
    }

    // Successive automatic levels are one step of the history when the
    // user simplifies it: the last one's parameters replace the earlier.
    const auto head = HistoryNode();
    if (ReadSimplify() && head && head->name() == kOperation && step.is_allow()) {
        if (head->params() != params) {
            // The head is cloned instead of changed in place, so anyone else holding the old node
            // still sees the old parameters. The fresh uuid matters to RunRecorded, which compares
            // uuids to find out whether the history has moved on.
            auto merged = head->clone();
            merged->refresh_uuid();
            merged->params() = params;
            History()->reset(merged);
        }
        return;
    }
    step.commit();
}

// The image's contents sit in `worker` during the run, so `image` must not be used by others
// meanwhile. They are swapped back on an exception too; otherwise they would be destroyed together
// with the worker.
void CPrcAutoLevel::Do(CZylImage* image, lumivex::ImageProcExecuteContext* context, const tagAutoLevel* record) {
    if (!image) return;
    CPrcAutoLevel worker;
    worker.SetRegKey(image->GetRegKey());
    worker.Swap(image);
    try {
        worker.Do(context, record);
    } catch (...) {
        worker.Swap(image);
        throw;
    }
    worker.Swap(image);
    // The worker may have filled in the default key, and the image takes it over.
    image->SetRegKey(worker.GetRegKey());
}

void CPrcAutoLevel::DoByNormal(lumivex::ImageProcExecuteContext* context, const tagAutoLevel* record) {
    EnsureKey();
    double low = 0.0, high = 0.0;
    int plane = 0;
    if (record)
        low = record->dMin, high = record->dMax, plane = record->bPlane;
    else
        ReadRegByNormal(&low, &high, &plane);
    CImgAutoLevel::DoByNormal(low, high, plane, context);
    // The level queries below need an image with planes, so an empty one stops here.
    if (IsEmpty()) return;
    // Levels keep only the decimals that a 1/1024 step of the range shows.
    const int planes = GetPlanes() == 1 ? 1 : 3;
    for (int p = 0; p < planes && p < GetPlanes(); ++p) {
        // A range of 65536 gives a step of 64, and a range of 1.0 a step of about 0.001.
        const double step = GetLevelRange(p) / 1024.0;
        const double lo = CFltPtrCtrl::V(GetLevelMin(p), step);
        const double hi = CFltPtrCtrl::V(GetLevelMax(p), step);
        (void)SetLevel(p, lo, hi);
    }
}

// Mean, median and histogram levels are left as the base class sets them; only DoByNormal rounds
// its result afterwards.
void CPrcAutoLevel::DoByMean(lumivex::ImageProcExecuteContext* context, const tagAutoLevel* record) {
    EnsureKey();
    double low = 0.0, high = 0.0;
    int plane = 0;
    if (record)
        low = record->dMin, high = record->dMax, plane = record->bPlane;
    else
        ReadRegByMean(&low, &high, &plane);
    CImgAutoLevel::DoByMean(low, high, plane, context);
}

void CPrcAutoLevel::DoByMedian(lumivex::ImageProcExecuteContext* context, const tagAutoLevel* record) {
    EnsureKey();
    double low = 0.0, high = 0.0;
    int plane = 0;
    if (record)
        low = record->dMin, high = record->dMax, plane = record->bPlane;
    else
        ReadRegByMedian(&low, &high, &plane);
    CImgAutoLevel::DoByMedian(low, high, plane, context);
}

void CPrcAutoLevel::DoByHistogram(lumivex::ImageProcExecuteContext* context, const tagAutoLevel* record) {
    EnsureKey();
    double low = 0.0, high = 0.0;
    int plane = 0, levelColor = 0;
    if (record)
        low = record->dMin, high = record->dMax, plane = record->bPlane, levelColor = record->nLevelColor;
    else
        ReadRegByHistogram(&low, &high, &plane, &levelColor);
    // The number comes from the record or the registry and is cast to the enum without a range
    // check.
    CImgAutoLevel::DoByHistogram(low, high, plane, static_cast<LevelColor>(levelColor), context);
}

// Reads the limits of whichever method is stored as current. `levelColor` is written only for the
// histogram method, so the caller has to initialise it.
void CPrcAutoLevel::ReadReg(double* low, double* high, int* plane, int* levelColor, int* method) {
    EnsureKey();
    int m = 0;
    (void)CRegistry::Read0(Key(), "Method", 0, &m, CRegistry::TYPE_INT);
    if (method) *method = m;
    if (m == HISTOGRAM)
        ReadRegByHistogram(low, high, plane, levelColor);
    else
        ReadValues(Key(), ValuesOf(m), low, high, plane);
}

// Reads the limits of the given method and ignores the stored "Method". Here levelColor is set to
// 0 for the methods that have none.
void CPrcAutoLevel::ReadReg(double* low, double* high, int* plane, int* levelColor, int method) {
    EnsureKey();
    if (levelColor) *levelColor = 0;
    if (method == HISTOGRAM)
        ReadRegByHistogram(low, high, plane, levelColor);
    else
        ReadValues(Key(), ValuesOf(method), low, high, plane);
}

// Also stores the method as the current one, which ReadReg, GetCmd and a Do without a record then
// use.
int CPrcAutoLevel::WriteReg(double low, double high, int plane, int levelColor, int method) {
    EnsureKey();
    const int a = CRegistry::Write(Key(), "Method", method, CRegistry::TYPE_INT);
    const int b = method == HISTOGRAM ? WriteRegByHistogram(low, high, plane, levelColor)
                                      : WriteValues(Key(), ValuesOf(method), low, high, plane);
    return a && b;
}

// Stores only the two limits; the current method, the plane setting and the level colour keep
// their values.
int CPrcAutoLevel::WriteReg(double low, double high, int method) {
    EnsureKey();
    return WriteValues(Key(), ValuesOf(method), low, high);
}

// This and the three functions after it read the values of their own method, whichever one is
// stored as current.
void CPrcAutoLevel::ReadRegByNormal(double* low, double* high, int* plane) {
    EnsureKey();
    ReadValues(Key(), kNormal, low, high, plane);
}
void CPrcAutoLevel::ReadRegByMean(double* low, double* high, int* plane) {
    EnsureKey();
    ReadValues(Key(), kMean, low, high, plane);
}
void CPrcAutoLevel::ReadRegByMedian(double* low, double* high, int* plane) {
    EnsureKey();
    ReadValues(Key(), kMedian, low, high, plane);
}
void CPrcAutoLevel::ReadRegByHistogram(double* low, double* high, int* plane, int* levelColor) {
    EnsureKey();
    ReadValues(Key(), kHistogram, low, high, plane);
    int c = 0;
    (void)CRegistry::Read0(Key(), kLevelColorValue, 0, &c, CRegistry::TYPE_INT);
    if (levelColor) *levelColor = c;
}

int CPrcAutoLevel::WriteRegByNormal(double low, double high, int plane) {
    EnsureKey();
    return WriteValues(Key(), kNormal, low, high, plane);
}
int CPrcAutoLevel::WriteRegByNormal(double low, double high) {
    EnsureKey();
    return WriteValues(Key(), kNormal, low, high);
}
int CPrcAutoLevel::WriteRegByMean(double low, double high, int plane) {
    EnsureKey();
    return WriteValues(Key(), kMean, low, high, plane);
}
int CPrcAutoLevel::WriteRegByMean(double low, double high) {
    EnsureKey();
    return WriteValues(Key(), kMean, low, high);
}
int CPrcAutoLevel::WriteRegByMedian(double low, double high, int plane) {
    EnsureKey();
    return WriteValues(Key(), kMedian, low, high, plane);
}
int CPrcAutoLevel::WriteRegByMedian(double low, double high) {
    EnsureKey();
    return WriteValues(Key(), kMedian, low, high);
}
// All writes are attempted, and the result is nonzero only if every one succeeded.
int CPrcAutoLevel::WriteRegByHistogram(double low, double high, int plane, int levelColor) {
    EnsureKey();
    const int a = WriteValues(Key(), kHistogram, low, high, plane);
    const int b = CRegistry::Write(Key(), kLevelColorValue, levelColor, CRegistry::TYPE_INT);
    return a && b;
}
int CPrcAutoLevel::WriteRegByHistogram(double low, double high) {
    EnsureKey();
    return WriteValues(Key(), kHistogram, low, high);
}

// The IsReg functions report, for each value, whether it is stored, not what it holds; a 0 means
// that reading it would give the default.
void CPrcAutoLevel::IsRegByNormal(int* low, int* high, int* plane) {
    EnsureKey();
    IsValues(Key(), kNormal, low, high, plane);
}
void CPrcAutoLevel::IsRegByMean(int* low, int* high, int* plane) {
    EnsureKey();
    IsValues(Key(), kMean, low, high, plane);
}
void CPrcAutoLevel::IsRegByMedian(int* low, int* high, int* plane) {
    EnsureKey();
    IsValues(Key(), kMedian, low, high, plane);
}
void CPrcAutoLevel::IsRegByHistogram(int* low, int* high, int* plane, int* levelColor) {
    EnsureKey();
    IsValues(Key(), kHistogram, low, high, plane);
    if (levelColor) *levelColor = Stored(Key(), kLevelColorValue);
}

void CPrcAutoLevel::IsReg(int* low, int* high, int* plane, int* levelColor, int* method) {
    EnsureKey();
    int m = 0;
    const int stored = CRegistry::Read0(Key(), "Method", 0, &m, CRegistry::TYPE_INT);
    // The caller receives whether a method is stored, while its number `m` only selects whose
    // values are checked.
    if (method) *method = stored;
    if (levelColor) *levelColor = 0;
    if (m == HISTOGRAM)
        IsRegByHistogram(low, high, plane, levelColor);
    else
        IsValues(Key(), ValuesOf(m), low, high, plane);
}

int CPrcAutoLevel::Reset() {
    EnsureKey();
    // Puts each method's limits back to the table defaults, so values kept for methods not in use
    // are lost as well. The &= lets the later writes run even after one has failed.
    int ok = CRegistry::Write(Key(), "Method", 0, CRegistry::TYPE_INT);
    ok &= WriteValues(Key(), kMean, kMean.lowDefault, kMean.highDefault, kMean.planeDefault);
    ok &= WriteValues(Key(), kMedian, kMedian.lowDefault, kMedian.highDefault, kMedian.planeDefault);
    ok &= WriteRegByHistogram(kHistogram.lowDefault, kHistogram.highDefault, kHistogram.planeDefault, 0);
    ok &= WriteValues(Key(), kNormal, kNormal.lowDefault, kNormal.highDefault, kNormal.planeDefault);
    return ok;
}

void CPrcAutoLevel::GetAutoLevelStruct(tagAutoLevel* record) {
    if (!record) return;
    int levelColor = 0;
    ReadReg(&record->dMin, &record->dMax, &record->bPlane, &levelColor, &record->nMethod);
    // The level colour has meaning only for the histogram method and is kept at 0 for the others.
    record->nLevelColor = record->nMethod == HISTOGRAM ? levelColor : 0;
}

void CPrcAutoLevel::GetAutoLevelStruct(const std::string& method, const std::string& plane, const std::string& low,
                                       const std::string& high, tagAutoLevel* record) {
    if (!record) return;
    // Any other name, including the "Percent" that GetCmd writes, stands for NORMAL.
    int m = NORMAL;
    if (EqualNoCase(method, "Histogram"))
        m = HISTOGRAM;
    else if (EqualNoCase(method, "Mean"))
        m = MEAN;
    else if (EqualNoCase(method, "Median"))
        m = MEDIAN;
    record->nMethod = m;
    record->bPlane = EqualNoCase(plane, "RGB") ? 1 : 0;
    // The defaults depend on the method, so it has to be settled first. A blank lower limit gives
    // 0.0005 for NORMAL but 1.1 for HISTOGRAM.
    const MethodValues& v = ValuesOf(m);
    const std::string lo = Trim(low), hi = Trim(high);
    record->dMin = lo.empty() ? v.lowDefault : lumivex::text::strtod_c(lo.c_str());
    record->dMax = hi.empty() ? v.highDefault : lumivex::text::strtod_c(hi.c_str());
}

// Describes the stored settings, not the last run. With the defaults of kNormal stored, the result
// is "AutoLevel Method=Percent ColorCorrect=RGB Shadow=0.0005 HighLight=0.9995"; the limits are
// not multiplied by 100 here, and the level colour is not included.
std::string CPrcAutoLevel::GetCmd() {
    tagAutoLevel record;
    GetAutoLevelStruct(&record);
    const char* method = "Percent";
    if (record.nMethod == MEAN)
        method = "Mean";
    else if (record.nMethod == MEDIAN)
        method = "Median";
    else if (record.nMethod == HISTOGRAM)
        method = "Histogram";
    return std::string("AutoLevel Method=") + method + " ColorCorrect=" + (record.bPlane ? "RGB" : "Brightness") +
           " Shadow=" + CommandNumber(record.dMin) + " HighLight=" + CommandNumber(record.dMax);
}

std::string CPrcAutoLevel::ScriptToCmd(const std::string& command) {
    static const char* const kWords[][2] = {
        {"AutoLevel", "自動レベル調整"}, {"Method", "方法"},           {"ColorCorrect", "カラー画像"},
        {"Shadow", "シャドウ"},          {"HighLight", "ハイライト"},  {"Mean", "標準偏差(平均値)"},
        {"Median", "標準偏差(中央値)"},  {"Percent", "割合"},          {"Histogram", "ヒストグラム"},
        {"RGB", "RGB各プレーンで調整"},  {"Brightness", "輝度で調整"},
    };
    std::string text = command;
    // The replacement is purely textual and hits a word wherever it occurs: "Method=Mean" becomes
    // "方法=標準偏差(平均値)". A new entry must not match text that an earlier one has put in.
    for (const auto& w : kWords) ReplaceAll(text, w[0], w[1]);
    return text;
}

namespace lumivex {

void RegisterAutoLevelEnums() {
    // The static initialiser runs once even with several threads, so the function can be called
    // both while the library loads and from RegisterPrcAutoLevel.
    static const bool registered = [] {
        // A definition made elsewhere first (tests, the operation
        // catalogue) keeps its place; these entries then go nowhere.
        EnumManager::define<CImgAutoLevel::Method>("AutoLevelMethod")
            ->add("NORMAL", CImgAutoLevel::NORMAL)
            .add("MEAN", CImgAutoLevel::MEAN)
            .add("MEDIAN", CImgAutoLevel::MEDIAN)
            .add("HISTOGRAM", CImgAutoLevel::HISTOGRAM)
            .add("ALL", CImgAutoLevel::ALL);
        EnumManager::define<CImgAutoLevel::LevelColor>("AutoLevelColor")
            ->add("LEVEL_COLOR", CImgAutoLevel::LEVEL_COLOR)
            .add("LEVEL", CImgAutoLevel::LEVEL)
            .add("COLOR", CImgAutoLevel::COLOR)
            .add("NON", CImgAutoLevel::NON);
        return true;
    }();
    (void)registered;
}

namespace {

// The automatic levels record their method and colour by name: registered
// while the library loads, so that every saved history can name them.
__attribute__((constructor(200))) void QorDcmRegisterAutoLevelEnums() { RegisterAutoLevelEnums(); }

// A run by name holds the run's own record open on the image, which the
// step's record would nest in and never commit. The step records its
// effective parameters (the stored settings it read, so that a replay gives
// the same levels) and merges with a previous step; so when that record is
// the only one open, the step runs over an independent copy of the history
// and the image's history then takes the copy's head. Inside any other
// record the step records nothing, as every nested operation.
void RunRecorded(CZylImage* image, ImageProcExecuteContext* context, const CPrcAutoLevel::tagAutoLevel* record) {
    // This copy of the pointer keeps the original history alive while the clone takes its place in
    // the image.
    const auto history = image->History();
    if (!history || history->current_depth() != 1) {
        CPrcAutoLevel::Do(image, context, record);
        return;
    }
    const auto before = history->node();
    image->History() = history->clone();
    try {
        CPrcAutoLevel::Do(image, context, record);
    } catch (...) {
        // The original history goes back before the exception travels on, so a failed run leaves
        // no trace of the clone.
        image->History() = history;
        throw;
    }
    // The head has to be fetched while the clone is still in place; after the next line it could
    // not be reached through the image.
    const auto after = image->History()->node();
    image->History() = history;
    // An unchanged uuid means that the step recorded nothing new, for example because it merged
    // with equal parameters, and the original history is then left alone.
    if (after && (!before || after->uuid() != before->uuid())) history->reset(after);
}

}  // namespace

bool RegisterPrcAutoLevel() {
    // The enum names come first, since the parameter set below refers to both enum types.
    RegisterAutoLevelEnums();
    auto& registry = ImageProcSpecificationManager::Instance();
    // An operation already registered under this name is kept, and false tells the caller that
    // nothing was added.
    if (registry.is_defined(kOperation)) return false;
    using T = ImageParameterValue::Type;
    ImageProcParameterSet set;
    set.def("method", T::Enum, typeid(CImgAutoLevel::Method), ImageParameterValue());
    set.def_nullable("plane", T::Bool);
    set.def_nullable("min", T::Float64);
    set.def_nullable("max", T::Float64);
    set.def("level_color", T::Enum, typeid(CImgAutoLevel::LevelColor), ImageParameterValue());
    registry.add_unary(
        kOperation, set,
        [](CZylImage* image, const ImageParameters& params, ImageProcExecuteContext* context) {
            if (!image || image->IsEmpty()) return ImageProcExecResult::UnexpectedImage;
            // Without a method the other parameters are ignored and a null record is passed on, so
            // the run uses the stored settings.
            const auto method = params.get("method").get_enum<CImgAutoLevel::Method>();
            CPrcAutoLevel::tagAutoLevel record;
            if (method) {
                record.nMethod = *method;
                const auto plane = params.get("plane");
                record.bPlane = plane.is_bool() ? int(plane.get_bool()) : 1;
                const auto lo = params.get("min"), hi = params.get("max");
                const MethodValues& defaults = ValuesOf(record.nMethod);
                // Undoes the scaling of the history: a recorded 0.05 becomes 0.0005 again. A
                // missing limit takes the default of the chosen method, not the stored setting.
                record.dMin = lo.is_float64() ? lo.get_float64() / 100.0 : defaults.lowDefault;
                record.dMax = hi.is_float64() ? hi.get_float64() / 100.0 : defaults.highDefault;
                const auto colour = params.get("level_color").get_enum<CImgAutoLevel::LevelColor>();
                record.nLevelColor = colour ? int(*colour) : 0;
            }
            // Only a lack of memory is turned into a result code; other exceptions go on to the
            // caller.
            try {
                RunRecorded(image, context, method ? &record : nullptr);
            } catch (const std::bad_alloc&) {
                return ImageProcExecResult::MemoryError;
            }
            return ImageProcExecResult::Success;
        },
        ImageProcSpecificationManager::EditMode::Editable);
    // The step records (and merges) itself.
    registry.discard_history_commit(kOperation);
    return true;
}

}  // namespace lumivex
