// Helpers shared by the front's writers: settings, messages, the wait
// cursor, the conversion question and the converted copy.
#pragma once

#include "qorios/FileIoUi.h"
#include "qorios/ImageWriters.h"
#include "qorios/WriteParam.h"
#include "qorios/ZylImageIO.h"

#include "qorimg/ImgSupport.h"

#include "qorcim/FileReplace.h"
#include "qorcim/LumivexException.h"
#include "qorcst/MessageBoxModel.h"
#include "qorreg/Registry.h"

#include <algorithm>
#include <cstdint>
#include <memory>
#include <new>
#include <string>
#include <vector>

namespace lumivex::write {

namespace T = ImageFileType;
namespace R = FileIoResult;
using Level = ImageChangeBitsLevel;
using Window = lumivex::msg::WindowHandle;

inline constexpr const char* kSaving = "ファイルの保存中...";
inline constexpr const char* kConverting = "ビット数変換中...";
inline constexpr const char* kSection = "IO";

inline constexpr const char* kSbigNotSbig = "SBIG形式でないファイルをSBIG形式では保存できません。";
inline constexpr const char* kSbigOtherType = "読み込んだファイル形式以外のSBIG形式では保存できません。";
inline constexpr const char* kSbigChanged = "データ形式が変更されているため、SBIG形式では保存できません。";
inline constexpr const char* kSbigColor = "SBIG形式でカラーイメージを保存することはできません。";
inline constexpr const char* kMutohColor = "Mutoh形式でカラーイメージを保存することはできません。";

inline constexpr unsigned kSbigCompressionBit = 0x80000000u;

inline Window MainWindow() { return lumivex::img::GetThreadMainWindow(); }

inline void ShowCode(int code, const std::string& path) {
    lumivex::FileioMsgBox(MainWindow(), code, lumivex::ApplicationName(), path, lumivex::MB_ICONWARNING);
}

inline void ShowCodeUnlessQuiet(const CWriteParam* param, int code, const std::string& path) {
    if (!param || !param->m_bQuiet) ShowCode(code, path);
}

inline void ShowText(const char* text) { (void)lumivex::FileIoMessage(text, lumivex::MB_OK | lumivex::MB_ICONWARNING); }

// The wait cursor while a writer runs, down while a dialog shows.
class WaitCursor {
public:
    WaitCursor() { Set(true); }
    ~WaitCursor() {
        if (shown_) Set(false);
    }
    WaitCursor(const WaitCursor&) = delete;
    WaitCursor& operator=(const WaitCursor&) = delete;
    void Down() {
        if (shown_) Set(false);
    }
    void Up() {
        if (!shown_) Set(true);
    }

private:
    void Set(bool busy) {
        shown_ = busy;
        const auto ui = lumivex::GetFileIoUi();
        if (ui.waitCursor) ui.waitCursor(busy);
    }
    bool shown_ = false;
};

// --- Settings ---

inline int ReadInt(const char* name, int def) {
    int value = def;
    (void)CRegistry::Read(kSection, name, def, &value, CRegistry::TYPE_INT);
    return value;
}

// A stored value outside `valid` counts as missing: a damaged setting gives
// the default rather than a failed save.
template <class Valid>
inline int ReadIntIn(const char* name, int def, Valid valid) {
    const int value = ReadInt(name, def);
    return valid(value) ? value : def;
}

inline int ReadFlag(const char* name, int def) {
    int value = def;
    (void)CRegistry::Read(kSection, name, def, &value, CRegistry::TYPE_BOOL);
    return value ? 1 : 0;
}

inline void StoreInt(const char* name, int value) {
    // A setting that cannot be stored only loses the remembered choice; the
    // write itself goes on with the value.
    (void)CRegistry::Write(kSection, name, value, CRegistry::TYPE_INT);
}

inline void StoreFlag(const char* name, int value) {
    (void)CRegistry::Write(kSection, name, value ? 1 : 0, CRegistry::TYPE_BOOL);
}

inline bool IsDataType(int v) { return v == 0 || v == 8 || v == 16 || v == 32 || v == -32 || v == -64; }
inline bool IsFitsType(int v) { return v == 8 || v == 16 || v == 32 || v == -32 || v == -64; }
inline bool IsSourceType(int v) {
    switch (v) {
        case 0:
        case 1:
        case 2:
        case 4:
        case 8:
        case 12:
        case 14:
        case 16:
        case 24:
        case 32:
        case 64:
        case -32:
        case -64: return true;
        default: return false;
    }
}
inline bool IsWriteLevel(int v) { return v == 0 || v == 1 || v == 2 || v == 4; }
inline bool IsEightOrSixteen(int v) { return v == 8 || v == 16; }
inline bool IsLevelExpansion(int v) { return v == -1 || IsWriteLevel(v) || v == 3; }

// The sample depth (a source-type code: 8, 16, 24, -32 ...) of the file a
// save goes back to: when `path` names the file the image came from or was
// last saved to, the depth that file holds now, read from its header; 0 for
// any other target, or a file that does not read as its name's format. The
// options of such a save start at this depth, so that a return over the
// user's file keeps its depth; a save to a new name keeps the defaults.
// `isSigned`: the file's integer samples (wider than 8 bits) carry a sign.
// `readRounding`: the image's read rounded some of the file's values (the
// file's sample type, as CHeader::GetReadRounding keeps it); `readScaleLoss`:
// the card whose scale left none of the file's stored values in the image
// (CHeader::GetReadScaleLoss).
struct OwnFile {
    int depth = 0;
    bool isSigned = false;
    int readRounding = 0;
    std::string readScaleLoss;
};
OwnFile OwnFileFormat(const CImage* image, const std::string& path);
int OwnFileDepth(const CImage* image, const std::string& path);

// Whether integer samples of `target` over the file are written signed: a
// signed file stays signed.
bool SaveBackSigned(const OwnFile& own, ImageDataType target);

// Whether every stored value of every plane is one of `target` (signed or
// not), unscaled; real types hold every value.
bool ValuesFit(const CImage* image, ImageDataType target, bool sign);

// Whether the file holds the image's data, not a rendering of it: integer
// samples of the depth the image was read from.
bool HoldsData(const CImage* image, const OwnFile& own);

// The conversion level of a TIFF or PNG save of `target`, given the file's
// format as OwnFileFormat reports it. A save back onto the image's own file
// that came from integer samples, in an integer depth that holds every
// stored value (signed where the file is), writes the values themselves
// (the raw conversion a FITS save makes), so that the file keeps its data; a
// save to another file, values beyond the depth, and a scaled image get
// `rendering`.
Level SaveBackLevel(const CImage* image, const OwnFile& own, ImageDataType target, Level rendering);

// The loss question over `path`, each loss on a line of its own, No the
// default; true without losses or for Yes.
bool AskSaveLoss(const std::string& path, const std::vector<std::string>& losses, WaitCursor* cursor);

// Before a save of `writtenDepth` (a source-type code) replaces the image's
// own file, of `own` as OwnFileFormat reports it, with less than that file
// holds now (a narrower depth, data of its own beyond its depth (`valuesFit`
// false), its alpha plane or transparency, its later pages),
// the user is asked, with each loss named and No the default. True to write:
// the target is another file (`own` 0), nothing is lost, or the user said
// Yes.
bool AcceptSaveLoss(const OwnFile& own, const std::string& path, int writtenDepth, bool valuesFit, WaitCursor* cursor);
// The same with the losses of the written values named by the caller
// (`valueLosses`, asked where the depth holds the file's).
bool AcceptSaveLoss(const OwnFile& own, const std::string& path, int writtenDepth,
                    const std::vector<std::string>& valueLosses, WaitCursor* cursor);
bool AcceptSaveLoss(int own, const std::string& path, int writtenDepth, WaitCursor* cursor);
// The lines of `valueLosses` that AcceptSaveLoss names: all of them where
// the written depth holds the file's; none where it names the narrower
// depth in their place (which says nothing of what the conversion does to
// the values), nor for another target.
std::vector<std::string> SaveLossValueLines(const OwnFile& own, int writtenDepth,
                                            const std::vector<std::string>& valueLosses);

// The form of a save without the options over the image's own file: the
// file's own type and sign with the values themselves where they fit it,
// whatever the stored options say (they are for new files); else, where
// the file holds the image's data, the format's real type where it has one
// (`realForm`), else the file's type with the values rendered, which is a
// loss; a file that holds a rendering takes a rendering of its own depth.
// `own` false: another target, or a file of a kind this form does not keep
// (the stored options apply).
struct PlainSaveBack {
    bool own = false;
    ImageDataType target = DataTypeNone;
    bool sign = false;
    Level level = Level::Raw;
    std::vector<std::string> valueLosses;  // of this image's values
    std::vector<std::string> extraLosses;  // of the file, whatever is written
};
PlainSaveBack PlainSaveBackForm(const CImage* image, const OwnFile& own, const std::string& path, bool realForm);

// The loss question of a save without the options, over what `form` loses
// (the file's extras not again inside a batch that named them before its
// run); true to write.
bool ConfirmPlainSaveBack(const PlainSaveBack& form, const std::string& path, WaitCursor* cursor);

// Whether `path` names the file the image came from or was last saved to
// (a regular file).
bool IsOwnFile(const CImage* image, const std::string& path);

// What a save over the image's own FITS file at `path` cannot keep of the
// HDUs after its primary (they are not all measured whole), as one loss;
// empty when there are none or all go with the save.
std::vector<std::string> FitsExtensionsLost(const std::string& path);

// The question of a FITS save without the options over the image's own
// file whose extensions cannot all be kept (not again inside a batch that
// named them before its run); true to write.
bool ConfirmFitsExtensions(const CImage* image, const std::string& path, WaitCursor* cursor);

// The FITS write of `out` (the image or its converted copy) onto `path`;
// over the image's own file the HDUs after its primary go with it, unchanged,
// where they are measured whole. `error` gets the system's cause of a
// failed write (errno; 0 where none is known).
int WriteFitsKeepingExtensions(const CImage* image, CImage* out, const std::string& path, int bottomUp, Window window,
                               int* error);

// The loss of a save over the image's own file whose values the read
// rounded, or whose stored values a scale card left out of the image: the
// named losses, none for any other target or an exact read.
std::vector<std::string> ReadRoundingLosses(const OwnFile& own);
std::vector<std::string> ReadRoundingLosses(const CImage* image, const std::string& path);
// The question of a save over `path` about the values the image's read
// rounded (for the writers whose other questions do not name it); true to
// write: another target, nothing rounded, or Yes.
bool AcceptReadRounding(const CImage* image, const std::string& path, WaitCursor* cursor);

// The type of a FITS save without the options: over the image's own file
// the file's BITPIX (whose stored form the write keeps, or a real type for
// values off its grid); `stored` for any other target.
ImageDataType FitsSaveBackType(const CImage* image, const std::string& path, ImageDataType stored);

inline ImageDataType StoredFitsType(const CImage* image) {
    const int own = image->GetBitsPixel();
    const int stored = ReadIntIn("SaveFitsBitsPixel", own, IsDataType);
    return static_cast<ImageDataType>(stored);
}

// The FITS dialog's first type: over the image's own FITS file the type
// that file holds (`fileType`, its BITPIX, DataTypeNone for any other
// target), so that a save back keeps the file's sample type unless the user
// picks another; else the stored choice (else the image's own).
inline ImageDataType FirstFitsType(const CImage* image, ImageDataType fileType) {
    if (IsFitsType(static_cast<int>(fileType))) return fileType;
    return StoredFitsType(image);
}

// The type of a FITS save without the options: the remembered choice, or
// with SaveRegFileFormat off the type the image was read from (an unknown
// one the image's own), over the image's own file that file's BITPIX
// (FitsSaveBackType).
ImageDataType PlainFitsType(const CImage* image, const std::string& path);

// How many defined pixels of `image` come back from `copy`, its converted
// copy of the same size, moved by a unit or more (stored value times BSCALE
// plus BZERO in each): the fractions an integer type drops are less; -1
// where the two cannot be compared (sizes, pixels out of reach).
std::int64_t MovedValues(const CImage& image, const CImage& copy);

// Whether `copy`, a converted copy of `image` of the same size, takes the
// image's variation away, judged plane by plane on the pixels that make up
// the picture. A plane's picture is its defined pixels less its fill: an
// end of the plane (its minimum, its maximum, both where both repeat) that
// more than one pixel holds (an empty border, a patch clipped at the top of
// a type, a background clipped to 0); a value inside the range is picture
// however common. Where more than half of the picture is one value (counts
// of 0, 0.1, 0.2 ..., a bias averaged from a few whole-number frames), that
// value is set aside too and the rest judged on its own, until no value
// holds more than half of what is left. The values set aside stay apart: a
// copy that writes two of them as one takes the plane's variation away (a
// mask of 0 and 0.5). The picture's spread is the median absolute
// deviation from its median times 1.4826 (the standard deviation of
// normally spread values), which stays the bulk's while up to half of the
// picture lies far from it (an object over 45 % of a frame divided by its
// sky, 30 % of hot pixels), taken from at most 65,536 of the plane's pixels
// spread evenly over it (the picture's own where the plane's hold few of
// it). The copy takes the plane's variation away where the root mean
// square of (written - held) over the picture exceeds a quarter of that
// spread. Fractions cut from values that vary by many units are small
// against it (stars on a sky of 200 +- 8 or 1000 +- 20, that frame less its
// background clipped at 0 over 90 % of it, resampled beside a 40 % empty
// part, a nebula over 45 % of it, a debayered frame, the mean of 16
// whole-number frames, a blurred 16-bit frame, a dark subtracted to +-50);
// those of values that vary by less than a unit are the whole of it (a flat
// divided by its mean beside hot pixels, an empty border or a patch at
// 65,535, a frame divided by its sky, values near 1e-15, planes that vary
// by a tenth at levels of their own). A constant plane has no variation to
// lose. True where the two cannot be compared. A save that measures the
// same copy of the same image twice (the raw copy, judged before the level
// is chosen and then written) measures it once.
bool TakesVariationAway(const CImage& image, const CImage& copy);

// Whether the raw conversion to the integer `type` of that sign takes the
// image's variation away (TakesVariationAway of the copy a save makes:
// unsigned, that of a file without an offset, OffsetFreeCopy); false
// without a copy to judge, and for integer samples on a unit grid, which
// hold no fractions.
bool RawTakesVariationAway(const CImage* image, ImageDataType type, bool sign);

// What writing `copy`, the conversion of `image` to the integer `type`,
// changes of the image's values, as a save's question
// names it: the values the type does not hold where some value moves
// (MovedValues), and beside them the variation the whole units take from
// the values the copy keeps (those it does not put at an end of its range)
// where it takes that away too; else that variation alone where the copy
// takes it away (TakesVariationAway); else nothing. Measured, not
// foreseen: a level that spreads the values over the type's range moves
// them as surely as a clip does, and its steps, set by the whole range, can
// still be coarser than the picture's variation (a flat beside a hot pixel
// at 8 bits); one that spreads a small variation over fine steps keeps it.
std::vector<std::string> ConvertedValueLosses(const CImage* image, const CImage* copy, ImageDataType type);

// What is left to ask of ConvertedValueLosses where the conversion question
// of this save chose the level (`chosen`): nothing after 切り詰め (Raw),
// whose losses the question named; after 圧縮, which spreads the values
// over the type's steps as the user chose, the variation those steps still
// take away where they are coarser than the picture's (a flat beside a hot
// pixel at 8 bits), which the question named nothing of. Without a choice,
// every loss.
std::vector<std::string> UnnamedValueLosses(const CImage* image, const CImage* copy, ImageDataType type, bool chosen,
                                            Level level);

// What a file that has no value for undefined pixels (SBIG, Mutoh) makes
// of those of `image`, given `copy`, its converted copy of the same size:
// their count and the value the copy holds for them (the conversion gives
// an undefined pixel the type's highest), as a save's question names it;
// empty where the image has none.
std::vector<std::string> UndefinedPixelLosses(const CImage& image, const CImage& copy);

// The loss line of values the integer `type` does not hold, as a save's
// question names it.
std::string ValuesBeyond(ImageDataType type);

// What the conversion question's 切り詰め (the raw conversion to the
// integer `target` of that sign) loses of an image FitsRaw refuses, each a
// line as the question shows it: the values beyond the type and, where the
// copy takes it away from the values it keeps too (ConvertedValueLosses),
// the variation whole units lose; where they all lie `within` it, that
// variation alone.
std::vector<std::string> ClipLosses(const CImage* image, ImageDataType target, bool sign, bool within);

// A choice made with `losses` named (the conversion question's 切り詰め):
// within a CZylImageIO::OneValueLossQuestion scope it is the run's Yes for
// their kinds, so that the run's later saves of the same loss are not asked
// about again.
void AcceptInRun(const std::vector<std::string>& losses);

// Whether the run of the live CZylImageIO::OneValueLossQuestion scopes was
// refused: after the user's No to a loss a question of the run named, the
// run writes nothing more, whatever a later file would lose.
bool RunRefused();

// The question before a save over `path` (named whole) that converts at
// `level` without a conversion question of its own, the losses named with
// what the level does to them, No the default; true to write: nothing
// lost, or Yes. Within a CZylImageIO::OneValueLossQuestion scope a run asks
// once for each kind of loss (LossKind): a Yes covers the kinds its
// question named and no other, and after a No the run's later losses are
// refused unasked.
bool AcceptNewFileValueLosses(const std::string& path, ImageDataType type, const std::vector<std::string>& losses,
                              WaitCursor* cursor, Level level = Level::Raw);

// What a FITS write of `image` loses of its header's text: the bytes
// outside printable ASCII (text another program wrote, as UTF-8), which a
// FITS header cannot hold and the write puts out as "?", named with the
// keywords of their cards; empty when the header is printable.
std::vector<std::string> HeaderTextLosses(const CImage* image);

// The question before a FITS save over `path` (named whole) whose header
// text `losses` (HeaderTextLosses) names, No the default; true to write:
// nothing lost, or Yes. Within a CZylImageIO::OneValueLossQuestion scope
// the header text is one kind of loss, asked about once a run as the value
// question's kinds are; No there is the run's refusal.
bool AcceptHeaderTextLosses(const std::string& path, const std::vector<std::string>& losses, WaitCursor* cursor);

// --- Checks, conversion, records ---

inline bool IsUsable(const CImage* image, const std::string& path) {
    return image && !image->IsEmpty() && !path.empty();
}

// The option-set writers' input check: code 5 without a file name.
inline bool CheckInput(const CImage* image, const std::string& path, const CWriteParam* param, int type) {
    if (IsUsable(image, path) && param && CZylImageIO::CheckWriteParam(type, param)) return true;
    ShowCodeUnlessQuiet(param, R::kWriteError, "");
    return false;
}

// Whether the raw conversion to `type` (8, 16 or 32 bits) keeps every
// value: its one shift brings them all into the type's range (fractions of
// real samples aside), in the image's own steps or, for steps finer than
// one unit, in whole units (lumivex::cim::RawKeepsValues). Real types keep
// every value.
bool RawKeepsValues(const CImage* image, ImageDataType type);

// Whether every value of `image` lies in the range of the unsigned `type`
// (8 or 16 bits) as it stands, its whole part in 0 to 255 or 65535: what a
// file that holds its stored values alone, with no scale or offset (SBIG,
// Mutoh), keeps of it, since no shift can be written there
// (OffsetFreeCopy). False where the values cannot be measured.
bool UnshiftedKeepsValues(const CImage* image, ImageDataType type);

// The conversion's test: whether a raw conversion to `target` keeps the
// values, and with them the image's variation (RawTakesVariationAway, the
// copy of that sign measured where the image holds fractions). Signed
// (FITS, whose BZERO holds the conversion's shift): the width matters
// (RawKeepsValues); unsigned (the files without an offset): the range
// itself (UnshiftedKeepsValues).
inline bool FitsRaw(const CImage* image, ImageDataType target, bool sign) {
    const bool fits = sign ? RawKeepsValues(image, target) : UnshiftedKeepsValues(image, target);
    return fits && !RawTakesVariationAway(image, target, sign);
}

// The conversion question: the level, or -1 when the user cancelled.
// `chosen`: set where the question showed and the user chose the level.
// The question names what its 切り詰め loses (ClipLosses). Where the values
// lie within the type and whole units would take their variation away (a
// normalised flat, a ratio image), 圧縮, which keeps it, comes first
// whatever was chosen before; else the remembered choice does.
inline int AskLevel(const CImage* image, ImageDataType target, bool sign, const char* expansionName,
                    const char* modeName, bool askAllowed, WaitCursor* cursor, bool* chosen = nullptr) {
    if (chosen) *chosen = false;
    if (FitsRaw(image, target, sign)) return 0;
    const int expansion = ReadIntIn(expansionName, -1, IsLevelExpansion);
    if (expansion >= 0) return expansion;
    int choice = ReadInt(modeName, 0);
    if (!askAllowed) return choice ? 4 : 0;
    // FitsRaw refused values that lie within the type for the variation
    // whole units would take away.
    const bool within = sign ? RawKeepsValues(image, target) : UnshiftedKeepsValues(image, target);
    const std::vector<std::string> clipLosses = ClipLosses(image, target, sign, within);
    if (within) choice = 1;
    const auto ui = lumivex::GetFileWriteUi();
    if (cursor) cursor->Down();
    const int ok = ui.askChangeBits ? ui.askChangeBits(choice, clipLosses) : 0;
    if (cursor) cursor->Up();
    if (!ok) return -1;
    StoreInt(modeName, choice);
    if (chosen) *chosen = true;
    // 切り詰め taken with its losses named answers for them in a run.
    if (!choice) AcceptInRun(clipLosses);
    return choice ? 4 : 0;
}

// The level a conversion of the image to `type` takes: Auto (or a level
// without a name) settled as the conversion settles it
// (lumivex::cim::AutoLevel), Raw where the image's display window fits the
// type and the raw conversion keeps its values (RawKeepsValues), else
// Cooked. A save settles it before it looks at what the level loses, so
// that an Auto that clamps asks as Raw does; the copy it converts into has
// no window of its own to settle it on. A file without an offset takes the
// same level (its copy then drops the shift, OffsetFreeCopy).
inline Level SettledLevel(const CImage* image, ImageDataType type, bool sign, Level level) {
    if (level == Level::Raw || level == Level::Cooked || level == Level::CookedGmm || level == Level::MinMax)
        return level;
    return image->IsBitsChangeable(type, sign) && RawKeepsValues(image, type) ? Level::Raw : Level::Cooked;
}

// A converted copy of the image in `out`; 0 or code 6.
inline int ConvertCopy(CImage* image, ImageDataType type, bool sign, Level level, Window window,
                       std::unique_ptr<CImage>& out) {
    try {
        auto copy = std::make_unique<CImage>();
        if (!copy->ChangeBits(image, type, sign, SettledLevel(image, type, sign, level), window, kConverting))
            return R::kNoMemory;
        out = std::move(copy);
        return R::kOk;
    } catch (const std::bad_alloc&) {
        return R::kNoMemory;
    } catch (const lumivex::CLumivexException&) {
        return R::kNoMemory;
    }
}

// A format writer's code, with failures inside it turned into codes.
template <class Call>
inline int Guarded(Call call) {
    try {
        return call();
    } catch (const std::bad_alloc&) {
        return R::kNoMemory;
    } catch (const lumivex::CVmManagerException&) {
        return R::kNoMemory;
    } catch (const lumivex::CLumivexException&) {
        return R::kWriteError;
    }
}

// A registered writer's save through the atomic replace of every format:
// the writer fills a temporary file, which then takes the target's place
// with the replaced file's mode; a target the user may not write is refused
// before the writer runs, with the code a FITS save gives. The writer is
// given the temporary file and where its failure's cause goes; `error` (not
// null) gets the system's cause of a failure, the writer's or the replace's.
template <class Call>
inline int ReplaceThrough(const std::string& path, Call write, int* error) {
    int cause = 0;
    lumivex::FileReplace replace(path);
    int code = replace.status();
    if (code != R::kOk) {
        cause = replace.error();
    } else if ((code = write(replace.temporary().string(), &cause)) == R::kOk) {
        code = replace.Commit();
        cause = replace.error();
    }
    if (error) *error = code == R::kOk ? 0 : cause;
    return code;
}

inline void RecordSaved(CImage* image, const std::string& path, const char* format) {
    // The file holds what the image holds now.
    if (CHeader* header = image->GetHeader()) {
        header->SetReadRounding(0);
        header->SetReadScaleLoss({});
    }
    image->SetSaveableFormat(true);
    image->SetSaveableFile(true);
    image->SetOrgFileName(path);
    if (format) image->SetOrgFileFormat(format);
}

inline std::string Extension(const std::string& path) {
    std::string ext = CZylImageIO::GetExtension(path);
    if (!ext.empty() && ext.front() == '.') ext.erase(0, 1);
    return ext;
}

// The PNG writer's level: the option value minus one, within zlib's range.
inline int PngLevel(int compression) { return std::clamp(compression - 1, 0, 9); }

inline int PngBitsOf(ImageDataType type) {
    switch (type) {
        case DataTypeInt8: return 8;
        case DataTypeInt16: return 16;
        case DataTypeInt32:
        case DataTypeReal32: return 32;
        case DataTypeReal64: return 64;
        default: return 0;
    }
}

inline int TiffTag(int compress) { return compress == 1 ? 5 : compress == 2 ? 32773 : 1; }
inline int TiffMark(int order) { return order == 1 ? 0x4D4D : 0x4949; }

inline int BmpBitsOfSource(int source) {
    switch (source) {
        case 1:
        case 2:
        case 4:
        case 8:
        case 12:
        case 14:
        case 16:
        case 24: return source;
        case 32:
        case -32: return 32;
        case 64:
        case -64: return 64;
        default: return 0;
    }
}

// The SBIG checks; the subtype, or 0 after the refusal's message (shown
// unless quiet).
inline int SbigChecks(CImage* image, const std::string& path, bool quiet) {
    const auto w = lumivex::GetFormatWriters();
    const int subtype = w.sbigType ? w.sbigType(image) : 0;
    const char* refusal = nullptr;
    if (subtype == 0) {
        refusal = kSbigNotSbig;
    } else if (w.sbigIsType && !w.sbigIsType(subtype, Extension(path))) {
        refusal = kSbigOtherType;
    } else if (w.sbigIsWritable && !w.sbigIsWritable(image, subtype)) {
        refusal = kSbigChanged;
    } else if (image->IsColor()) {
        refusal = kSbigColor;
    }
    if (!refusal) return subtype;
    if (!quiet) ShowText(refusal);
    return 0;
}

// Whether the image's stored samples are the SBIG subtype's as they stand:
// its sample type, and no scale or offset, which the file would drop.
inline bool SbigHasTarget(const CImage* image, int subtype) {
    if (image->GetBscale() != 1.0 || image->GetBzero() != 0.0) return false;
    return subtype == 1 ? image->GetBitsPixel() == DataTypeInt8
                        : image->GetBitsPixel() == DataTypeInt16 && !image->IsSigned();
}

// A failure whose system cause is known (`error`, errno) names it after the
// file, as every failed save does.
inline int ShownOrZero(const CWriteParam* param, int code, const std::string& path, int error = 0) {
    if (code == R::kOk) return 1;
    if (param && param->m_bQuiet) return 0;
    if (error != 0 && !path.empty())
        (void)lumivex::FileIoMessage(lumivex::WriteFailureText(path, code, error), lumivex::MB_ICONWARNING);
    else
        ShowCode(code, path);
    return 0;
}

inline bool IsTiffCompress(int v) { return v >= 0 && v <= 2; }
inline bool IsByteOrder(int v) { return v == 0 || v == 1; }
inline bool IsJpegQuality(int v) { return v >= 1 && v <= 10; }

}  // namespace lumivex::write
