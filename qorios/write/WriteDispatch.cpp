// The writing half of the file front: dispatch by type code, the option
// checks and dialogs, the conversion question and the format writers.
#include "FitsGrid.h"
#include "WriteSupport.h"

#include "qorios/ImageWriters.h"
#include "qorios/WriteParam.h"
#include "qorios/ZylImageIO.h"

#include "qorios/FileIoUi.h"

#include "qorimg/ImgSupport.h"
#include "qorimg/ZylImage.h"

#include "platform/CLocaleText.h"
#include "qorcim/LumivexException.h"
#include "qorcst/MessageBoxModel.h"
#include "qorfts/Fits.h"
#include "qorpng/Png.h"
#include "qorreg/Registry.h"
#include "qortif/Tiff.h"

#include <algorithm>
#include <cmath>
#include <memory>
#include <new>
#include <optional>
#include <string>
#include <vector>

using namespace lumivex::write;

namespace {

// `error` gets the system's cause of a failed write.
int SbigSave(const lumivex::FormatWriters& w, CImage* out, const std::string& path, unsigned flags, Window window,
             int& error) {
    if (!w.writeSbig) return R::kNotSupported;
    return Guarded([&] {
        return ReplaceThrough(
            path,
            [&](const std::string& file, int* cause) { return w.writeSbig(out, file, flags, window, kSaving, cause); },
            &error);
    });
}

// The physical value of a stored one in the converted copy.
std::string PhysicalText(const CImage& copy, std::int64_t stored) {
    return lumivex::text::format_c("%.10g", static_cast<double>(stored) * copy.GetBscale() + copy.GetBzero());
}

// Before a save moves defined pixels of the converted copy a step to free a
// value for the undefined ones, the user is asked, with the loss named and
// No the default, as before any other loss of a save. True to write.
bool AcceptBlankMove(const std::string& path, const CImage& copy, const CFits::BlankMove& move, WaitCursor* cursor) {
    const std::string value = PhysicalText(copy, move.value);
    std::string text = path + "\n\n" + std::to_string(std::abs(static_cast<int>(copy.GetBitsPixel()))) +
                       " ビット整数で保存すると、次の内容が失われます。\n\n・値 " + value + " のピクセル " +
                       std::to_string(move.pixels) + " 個 (" + PhysicalText(copy, move.movedTo) +
                       " で保存されます。画像がこの型のすべての値を使っているため、" + value +
                       " を未定義ピクセルの値 (BLANK) に使います)\n\n保存しますか？";
    if (cursor) cursor->Down();
    const int answer =
        lumivex::FileIoMessage(text, lumivex::MB_YESNO | lumivex::MB_ICONWARNING | lumivex::MB_DEFBUTTON2);
    if (cursor) cursor->Up();
    return answer == lumivex::IDYES;
}

// The converted copy of a FITS save. FITS has a value for undefined
// pixels, so a NaN pixel stays undefined in an integer file (as BLANK)
// instead of becoming the type's highest value; the conversion question is
// about the defined values alone. Where the defined pixels leave no stored
// value free, a save that may ask (`ask`: the file named in its question)
// asks before one value moves a step, and kCancelled is its No; any other
// save leaves `out` empty and so writes the image's own real values, with
// every defined value as it is and NaN for the undefined ones.
int ReadyBlanks(CImage* image, const std::string* ask, WaitCursor* cursor, std::unique_ptr<CImage>& out);

bool IsIntegerType(ImageDataType type) {
    return type == DataTypeInt8 || type == DataTypeInt16 || type == DataTypeInt32;
}

// Where the raw conversion cannot bring every value into the type's range,
// the truncated copy takes its place, so that the values it keeps stay
// where they are.
int ConvertFitsCopy(CImage* image, ImageDataType type, Level level, Window window, const std::string* ask,
                    WaitCursor* cursor, std::unique_ptr<CImage>& out) {
    const bool real = type == DataTypeReal32 || type == DataTypeReal64;
    level = SettledLevel(image, type, true, level);
    // An image without a usable scale has no steps to keep: it converts.
    const GridCopyResult truncated = !real && level == Level::Raw && !RawKeepsValues(image, type)
                                         ? TruncatedCopy(image, type, window, out)
                                         : GridCopyResult::kOffGrid;
    const int code = truncated == GridCopyResult::kCopied     ? R::kOk
                     : truncated == GridCopyResult::kNoMemory ? R::kNoMemory
                                                              : ConvertCopy(image, type, true, level, window, out);
    if (code != R::kOk || real) return code;
    return ReadyBlanks(image, ask, cursor, out);
}

// Before a FITS save writes `copy` (ConvertFitsCopy's; empty where the
// image goes as it is), converted at `level`: where this save's own
// conversion question did not choose it (a remembered answer, a level set
// by hand or given), the values the copy would give back moved are named
// and asked about, as a clip is; where it did (`chosen`), what its answer
// left unnamed (UnnamedValueLosses). A save over the image's own file
// measures its copy alike: the file is the user's, and the question before
// it (`named`, its lines of the values, OwnFileNamedLosses) cannot know
// what the level chosen after it does to them. What that question named
// and the user answered is not asked again. True to write.
bool AcceptFitsConversion(const CImage* image, const CImage* copy, const std::string& path, ImageDataType type,
                          Level level, bool chosen, const std::vector<std::string>& named, WaitCursor* cursor) {
    if (!IsIntegerType(type)) return true;
    const Level settled = SettledLevel(image, type, true, level);
    std::vector<std::string> losses = UnnamedValueLosses(image, copy, type, chosen, settled);
    std::erase_if(losses, [&named](const std::string& loss) {
        return std::find(named.begin(), named.end(), loss) != named.end();
    });
    return AcceptNewFileValueLosses(path, type, losses, cursor, settled);
}

// The lines of the image's values that the question before a FITS save of
// `type` over the image's own file named: those of FitsTypeValueLosses, as
// the saves without the options' dialog ask them (AcceptFitsTypeLosses);
// after that dialog (`dialog`) as AcceptSaveLoss showed them, none where
// it named the narrower depth in their place. Empty for any other target.
std::vector<std::string> OwnFileNamedLosses(const CImage* image, const std::string& path, ImageDataType type,
                                            bool dialog) {
    std::vector<std::string> named = FitsTypeValueLosses(image, path, type);
    if (!dialog || named.empty()) return named;
    return SaveLossValueLines(OwnFileFormat(image, path), static_cast<int>(type), named);
}

// An unsigned 16 or 32-bit image, which FITS holds only as signed integers
// with the offset in BZERO: it goes as its raw signed copy (ConvertFitsCopy,
// as every integer save converts, the move folded into BZERO by the image's
// own BSCALE), also where a save keeps its type (-32) and so converts
// nothing else. Its values stay as they are: nothing to ask.
// `copy`, where no conversion made one, is that signed copy.
int ReadyUnsignedWide(CImage* image, Window window, WaitCursor* cursor, std::unique_ptr<CImage>& copy) {
    const ImageDataType type = image->GetBitsPixel();
    if (copy || (type != DataTypeInt16 && type != DataTypeInt32) || image->IsSigned()) return R::kOk;
    return ConvertFitsCopy(image, type, Level::Raw, window, nullptr, cursor, copy);
}

// The integer copy `out` of `image` readied for its undefined pixels, as
// ConvertFitsCopy says.
int ReadyBlanks(CImage* image, const std::string* ask, WaitCursor* cursor, std::unique_ptr<CImage>& out) {
    std::optional<CFits::BlankMove> move;
    if (!CFits::SetBlankPixels(*image, out.get(), false, &move)) {
        out.reset();
        return R::kNoMemory;
    }
    if (!move) return R::kOk;
    if (!ask) {
        out.reset();
        return R::kOk;
    }
    if (!AcceptBlankMove(*ask, *out, *move, cursor)) {
        out.reset();
        return R::kCancelled;
    }
    if (!CFits::SetBlankPixels(*image, out.get(), true)) {
        out.reset();
        return R::kNoMemory;
    }
    return R::kOk;
}

// A save of `type` back onto the image's own FITS file of that integer
// BITPIX keeps the file's stored form (its BSCALE, BZERO, unsigned form):
// the values on its grid, in `out` readied for the undefined pixels as any
// integer copy; values off the grid would change in that form, so they go
// in the real type that holds them (`out` empty: the image as it is). A
// -32 save over a scaled -32 file does the same with stored floats
// (KeepsRealGrid), its question having named what the real type changes. In
// another integer type the values go on the grid of that type that holds
// them all (OtherTypeGrid), readied the same way. Nothing for any other
// save, nor where no grid of another type holds the values: that save
// converts as its options say, its question having named the values it
// changes (FitsTypeValueLosses).
//
// A save of an integer type to any other file writes the values on the
// first grid of NewFileGrid that holds them all, readied the same way;
// where none does, it converts as its options say, asking about what that
// changes where no question of its own chose the conversion
// (AcceptFitsConversion).
//
// `chosenType`: the integer type was chosen in this save's own options. It
// is the type written: over the file's own BITPIX, values off its grid go
// through the conversion as they would to a new file (their fractions cut),
// not into a real type.
std::optional<int> FitsSaveBackCopy(CImage* image, const std::string& path, ImageDataType type, Window window,
                                    const std::string* ask, WaitCursor* cursor, std::unique_ptr<CImage>& out,
                                    bool chosenType) {
    if (type != DataTypeInt8 && type != DataTypeInt16 && type != DataTypeInt32 && type != DataTypeReal32)
        return std::nullopt;
    const std::optional<FitsGrid> grid = OwnFitsGrid(image, path);
    if (!grid) {
        if (type == DataTypeReal32 || IsOwnFile(image, path)) return std::nullopt;
        const std::optional<FitsGrid> fresh = NewFileGrid(image, type);
        if (!fresh) return std::nullopt;
        switch (GridCopy(image, *fresh, window, out)) {
            case GridCopyResult::kCopied: return ReadyBlanks(image, ask, cursor, out);
            case GridCopyResult::kNoMemory: return R::kNoMemory;
            case GridCopyResult::kOffGrid: return std::nullopt;
        }
    }
    if (type == DataTypeReal32) {
        if (!KeepsRealGrid(image, *grid)) return std::nullopt;
    } else if (grid->type != type) {
        const std::optional<FitsGrid> other = OtherTypeGrid(image, *grid, type);
        if (!other) return std::nullopt;
        switch (GridCopy(image, *other, window, out)) {
            case GridCopyResult::kCopied: return ReadyBlanks(image, ask, cursor, out);
            case GridCopyResult::kNoMemory: return R::kNoMemory;
            case GridCopyResult::kOffGrid: return std::nullopt;
        }
    }
    switch (GridCopy(image, *grid, window, out)) {
        case GridCopyResult::kCopied: return type == DataTypeReal32 ? R::kOk : ReadyBlanks(image, ask, cursor, out);
        case GridCopyResult::kNoMemory: return R::kNoMemory;
        case GridCopyResult::kOffGrid: break;
    }
    if (chosenType && type != DataTypeReal32) return std::nullopt;
    const ImageDataType real = ExactRealType(image);
    if (real == image->GetBitsPixel()) return R::kOk;
    return ConvertCopy(image, real, true, Level::Raw, window, out);
}

// The question of a FITS save of `type` whose options asked no question of
// their own: the values the read rounded and those the type would change
// over the image's own file, together; true to write.
bool AcceptFitsTypeLosses(const CImage* image, const std::string& path, ImageDataType type) {
    std::vector<std::string> losses = ReadRoundingLosses(image, path);
    for (std::string& loss : FitsTypeValueLosses(image, path, type)) losses.push_back(std::move(loss));
    return AskSaveLoss(path, losses, nullptr);
}

}  // namespace

// --- CWriteParam ---

void CWriteParam::Init() noexcept {
    m_bQuiet = 0;
    m_bShowDialog = 1;
    m_nFitsBitsPixel = DataTypeReal32;
    m_nFitsBitsLevel = Level::Raw;
    m_bFitsBottomUp = 0;
    m_nMutohBitsLevel = Level::Raw;
    m_nTiffBitsPixel = 8;
    m_nTiffCompress = 0;
    m_nTiffByteOrder = 0;
    m_nJpegQuality = 7;
    m_bJpegProgressive = 0;
    m_nBmpBitsPixel = SourceTypeInt24;
    m_nPngBitsPixel = 8;
    m_nPngCompression = 5;
    m_bPngInterlace = 0;
    m_nGifType = 2;
    m_bSbigCompression = 0;
    m_nSbigBitsLevel = Level::Raw;
    m_bLevelChosen = 0;
}

// --- Options ---

int CZylImageIO::CheckWriteParam(int type, const CWriteParam* p) {
    if (!p || !IsFileFormatSaveable(type)) return 0;
    switch (type) {
        case T::kBmp: return p->m_nBmpBitsPixel == 8 || p->m_nBmpBitsPixel == 24;
        case T::kFits: return IsFitsType(p->m_nFitsBitsPixel) && IsWriteLevel(static_cast<int>(p->m_nFitsBitsLevel));
        case T::kMutohMtf:
        case T::kMutohBin: return IsWriteLevel(static_cast<int>(p->m_nMutohBitsLevel));
        case T::kSbig: return IsWriteLevel(static_cast<int>(p->m_nSbigBitsLevel));
        case T::kTiff:
            return IsEightOrSixteen(p->m_nTiffBitsPixel) && p->m_nTiffCompress >= 0 && p->m_nTiffCompress <= 2 &&
                   (p->m_nTiffByteOrder == 0 || p->m_nTiffByteOrder == 1);
        case T::kJpeg: return p->m_nJpegQuality >= 1 && p->m_nJpegQuality <= 10;
        case T::kGif: return p->m_nGifType >= 0 && p->m_nGifType <= 3;
        case T::kPng:
            return IsEightOrSixteen(p->m_nPngBitsPixel) && p->m_nPngCompression >= 1 && p->m_nPngCompression <= 10;
        default: return 0;
    }
}

ImageChangeBitsLevel CZylImageIO::GetBitsLevel(const CImage* image) {
    const auto& gamma = image->GetLevelGamma();
    const int planes = image->GetPlanes();
    for (int p = 0; p < planes; ++p) {
        // A NaN differs from 1 as any other value does.
        if (static_cast<std::size_t>(p) >= gamma.size() || !(gamma[static_cast<std::size_t>(p)] == 1.0)) {
            return Level::CookedGmm;
        }
    }
    return Level::Cooked;
}

int CZylImageIO::SetWriteImageParam(CZylImage* image, const std::string& path, CWriteParam* param) {
    switch (GetFileType(path)) {
        case T::kBmp:
        case T::kDib: return SetWriteBmpParam(image, path, param);
        case T::kFits: return SetWriteFitsParam(image, path, param);
        case T::kMutohMtf:
        case T::kMutohBin: return SetWriteMutohParam(image, path, param);
        case T::kSbig: return SetWriteSbigParam(image, path, param);
        case T::kTiff: return SetWriteTiffParam(image, path, param);
        case T::kJpeg: return SetWriteJpegParam(image, path, param);
        case T::kGif: return SetWriteGifParam(image, path, param);
        case T::kPng: return SetWritePngParam(image, path, param);
        default: return 1;
    }
}

int CZylImageIO::SetWriteFitsParam(CZylImage* image, const std::string& path, CWriteParam* param) {
    if (!IsUsable(image, path) || !param) return 0;
    const auto ui = lumivex::GetFileWriteUi();
    lumivex::SaveFitsChoice choice{FirstFitsSaveType(image, path)};
    if (!ui.askSaveFits || !ui.askSaveFits(*image, choice)) return 0;
    int level = 0;
    bool chosen = false;
    if (choice.bitsPixel != DataTypeReal32 && choice.bitsPixel != DataTypeReal64) {
        level = AskLevel(image, choice.bitsPixel, true, "SaveFitsLevelExpansion", "SaveFitsChangeBitsMode", true,
                         nullptr, &chosen);
        if (level < 0) return 0;
    }
    StoreInt("SaveFitsBitsPixel", choice.bitsPixel);
    param->m_nFitsBitsPixel = choice.bitsPixel;
    param->m_nFitsBitsLevel = static_cast<Level>(level);
    param->m_bLevelChosen = chosen ? 1 : 0;
    param->m_bFitsBottomUp = SaveRowsBottomUp(image, ReadFlag("FitsBottomUp", 0));
    return 1;
}

int CZylImageIO::SetWriteMutohParam(CZylImage* image, const std::string& path, CWriteParam* param) {
    if (!IsUsable(image, path) || !param) return 0;
    int level = 0;
    bool chosen = false;
    if (!(image->GetBitsPixel() == DataTypeInt16 && !image->IsSigned())) {
        level = AskLevel(image, DataTypeInt16, false, "SaveMtfLevelExpansion", "SaveMtfChangeBitsMode", true, nullptr,
                         &chosen);
        if (level < 0) return 0;
    }
    param->m_nMutohBitsLevel = static_cast<Level>(level);
    param->m_bLevelChosen = chosen ? 1 : 0;
    return 1;
}

int CZylImageIO::SetWriteSbigParam(CZylImage* image, const std::string& path, CWriteParam* param) {
    if (!IsUsable(image, path) || !param) return 0;
    const int subtype = SbigChecks(image, path, param->m_bQuiet != 0);
    if (subtype == 0) return 0;
    int compress = 0;
    if (subtype != 1) {
        const auto ui = lumivex::GetFileWriteUi();
        lumivex::SaveSbigChoice choice{lumivex::SbigSubtypeText(subtype), ReadFlag("SaveSbigCompression", 0)};
        if (!ui.askSaveSbig || !ui.askSaveSbig(choice)) return 0;
        compress = choice.compress ? 1 : 0;
    }
    int level = 0;
    bool chosen = false;
    if (!SbigHasTarget(image, subtype)) {
        level = AskLevel(image, subtype == 1 ? DataTypeInt8 : DataTypeInt16, false, "SaveSbigLevelExpansion",
                         "SaveSbigChangeBitsMode", true, nullptr, &chosen);
        if (level < 0) return 0;
    }
    if (subtype != 1) StoreFlag("SaveSbigCompression", compress);
    param->m_bSbigCompression = compress;
    param->m_nSbigBitsLevel = static_cast<Level>(level);
    param->m_bLevelChosen = chosen ? 1 : 0;
    return 1;
}

int CZylImageIO::SetWriteTiffParam(CZylImage* image, const std::string& path, CWriteParam* param) {
    if (!IsUsable(image, path) || !param) return 0;
    const auto ui = lumivex::GetFileWriteUi();
    const int own = OwnFileDepth(image, path);
    lumivex::SaveTiffChoice c{IsEightOrSixteen(own) ? own : ReadIntIn("SaveTiffBitsPixel", 8, IsEightOrSixteen),
                              ReadIntIn("SaveTiffCompress", 0, [](int v) { return v >= 0 && v <= 2; }),
                              ReadIntIn("SaveTiffByteOrder", 0, [](int v) { return v == 0 || v == 1; })};
    if (!ui.askSaveTiff || !ui.askSaveTiff(c)) return 0;
    StoreInt("SaveTiffBitsPixel", c.bitsPixel);
    StoreInt("SaveTiffCompress", c.compress);
    StoreInt("SaveTiffByteOrder", c.byteOrder);
    param->m_nTiffBitsPixel = c.bitsPixel;
    param->m_nTiffCompress = c.compress;
    param->m_nTiffByteOrder = c.byteOrder;
    return 1;
}

int CZylImageIO::SetWriteJpegParam(CZylImage* image, const std::string& path, CWriteParam* param) {
    if (!IsUsable(image, path) || !param) return 0;
    const auto ui = lumivex::GetFileWriteUi();
    lumivex::SaveJpegChoice c{ReadIntIn("SaveJpegQuality", 7, [](int v) { return v >= 1 && v <= 10; }),
                              ReadFlag("SaveJpegProgressive", 0)};
    if (!ui.askSaveJpeg || !ui.askSaveJpeg(c)) return 0;
    StoreInt("SaveJpegQuality", c.quality);
    StoreFlag("SaveJpegProgressive", c.progressive);
    param->m_nJpegQuality = c.quality;
    param->m_bJpegProgressive = c.progressive ? 1 : 0;
    return 1;
}

int CZylImageIO::SetWriteBmpParam(CZylImage* image, const std::string& path, CWriteParam* param) {
    if (!IsUsable(image, path) || !param) return 0;
    const auto ui = lumivex::GetFileWriteUi();
    int bits = ReadIntIn("SaveBmpBitsPixel", 24, [](int v) { return v == 8 || v == 24; });
    if (const int own = OwnFileDepth(image, path); own == 8 || own == 24) bits = own;
    if (!ui.askSaveBmp || !ui.askSaveBmp(bits)) return 0;
    if (bits != 8 && bits != 24) return 0;
    StoreInt("SaveBmpBitsPixel", bits);
    param->m_nBmpBitsPixel = static_cast<ImageSourceType>(bits);
    return 1;
}

int CZylImageIO::SetWritePngParam(CZylImage* image, const std::string& path, CWriteParam* param) {
    if (!IsUsable(image, path) || !param) return 0;
    const auto ui = lumivex::GetFileWriteUi();
    // This family keeps the stored value one above the dialog's.
    const int own = OwnFileDepth(image, path);
    const int bits16 = IsEightOrSixteen(own) ? (own == 16 ? 1 : 0) : (ReadInt("SavePngBitPixel", 8) != 8 ? 1 : 0);
    lumivex::SavePngChoice c{ReadIntIn("SavePngCompression", 7, [](int v) { return v >= 1 && v <= 10; }) - 1,
                             ReadFlag("SavePngInterlace", 0), bits16};
    if (!ui.askSavePng || !ui.askSavePng(c)) return 0;
    StoreInt("SavePngCompression", c.compression + 1);
    StoreFlag("SavePngInterlace", c.interlace);
    StoreInt("SavePngBitPixel", c.bits16 ? 16 : 8);
    // The option value is the stored one, so that the write after OK is
    // within the valid range.
    param->m_nPngCompression = c.compression + 1;
    param->m_bPngInterlace = c.interlace ? 1 : 0;
    param->m_nPngBitsPixel = c.bits16 ? 16 : 8;
    return 1;
}

int CZylImageIO::SetWriteGifParam(CZylImage* image, const std::string& path, CWriteParam* param) {
    if (!IsUsable(image, path) || !param) return 0;
    const auto ui = lumivex::GetFileWriteUi();
    int kind = ReadInt("SaveGifType", 2);
    if (!ui.askSaveGif || !ui.askSaveGif(kind)) return 0;
    StoreInt("SaveGifType", kind);
    param->m_nGifType = kind;
    return 1;
}

// --- Dispatch ---

int CZylImageIO::WriteImageFile(CZylImage* image, const std::string& path, CWriteParam* param) {
    if (!param || RunRefused()) return 0;
    if (param->m_bShowDialog && !SetWriteImageParam(image, path, param)) return 0;
    const int type = GetFileType(path);
    if (!CheckWriteParam(type, param)) return 0;
    switch (type) {
        case T::kBmp: return WriteBmpFile(image, path, param);
        case T::kFits: return WriteFitsFile(image, path, param);
        case T::kMutohMtf: return WriteMutohFile(image, path, 1, param);
        case T::kMutohBin: return WriteMutohFile(image, path, 0, param);
        case T::kSbig: return WriteSbigFile(image, path, param);
        case T::kTiff: return WriteTiffFile(image, path, param);
        case T::kJpeg: return WriteJpegFile(image, path, param);
        case T::kGif: return WriteGifFile(image, path, param);
        case T::kPng: return WritePngFile(image, path, param);
        default: return 0;
    }
}

namespace {

// The plain family's dispatch; FITS by `fits`.
template <class Fits>
int PlainDispatch(CZylImage* image, const std::string& path, int showDialog, Fits fits) {
    using IO = CZylImageIO;
    if (RunRefused()) return 0;
    const int type = IO::GetFileType(path);
    switch (type) {
        case T::kBmp:
        case T::kDib: return IO::WriteBmpFile(image, path, showDialog);
        case T::kFits: return fits();
        case T::kMutohMtf: return IO::WriteMutohFile(image, path, 1, showDialog);
        case T::kMutohBin: return IO::WriteMutohFile(image, path, 0, showDialog);
        case T::kSbig: return IO::WriteSbigFile(image, path, showDialog);
        case T::kTiff: return IO::WriteTiffFile(image, path, showDialog);
        case T::kJpeg: return IO::WriteJpegFile(image, path, showDialog);
        case T::kGif: return IO::WriteGifFile(image, path, showDialog);
        case T::kPng: return IO::WritePngFile(image, path, showDialog);
        case T::kClipboard: return IO::WriteClipboard(image);
        case T::kBitran:
        case T::kPhotoCd:
        case T::kTwain: ShowCode(R::kNotSupported, path); return 0;
        default: ShowCode(R::kTypeNotHandled, path); return 0;
    }
}

}  // namespace

int CZylImageIO::WriteImageFile(CZylImage* image, const std::string& path, int showDialog) {
    return PlainDispatch(image, path, showDialog, [&] { return WriteFitsFile(image, path, showDialog); });
}

int CZylImageIO::WriteImageFileBpp(CZylImage* image, const std::string& path, ImageDataType type) {
    return PlainDispatch(image, path, 0, [&] { return WriteFitsFile(image, path, 0, type); });
}

int CZylImageIO::WriteClipboard(CZylImage* image) { return WriteClipboard(image, nullptr); }

int CZylImageIO::WriteClipboard(CZylImage* image, CWriteParam* param) {
    const auto w = lumivex::GetFormatWriters();
    const int code = !image || image->IsEmpty() ? R::kClipboardFailed
                     : w.writeClipboard
                         ? Guarded([&] { return w.writeClipboard(image, MainWindow(), "クリップボードに転送中..."); })
                         : R::kNotSupported;
    return ShownOrZero(param, code, "Clipboard");
}

// --- FITS ---

int CZylImageIO::WriteFitsFile(CZylImage* image, const std::string& path, CWriteParam* param) {
    if (!CheckInput(image, path, param, T::kFits)) return 0;
    if (!param->m_bQuiet && !ConfirmFitsExtensions(image, path, nullptr)) return 0;
    const ImageDataType target = param->m_nFitsBitsPixel;
    if (!AcceptFitsTypeLosses(image, path, target)) return 0;
    // A quiet set shows no failure, yet what its header loses is asked
    // about as any other loss of a save.
    if (!AcceptHeaderTextLosses(path, HeaderTextLosses(image), nullptr)) return 0;
    const Window window = MainWindow();
    std::unique_ptr<CImage> copy;
    const bool ask = param->m_bShowDialog && !param->m_bQuiet;
    if (const auto back = FitsSaveBackCopy(image, path, target, window, ask ? &path : nullptr, nullptr, copy, ask)) {
        if (*back == R::kCancelled) return 0;
        if (*back != R::kOk) {
            ShowCodeUnlessQuiet(param, *back, "");
            return 0;
        }
    } else if (target != DataTypeReal32) {
        const Level level =
            target == DataTypeReal64 || FitsRaw(image, target, true) ? Level::Raw : param->m_nFitsBitsLevel;
        const int code = ConvertFitsCopy(image, target, level, window, ask ? &path : nullptr, nullptr, copy);
        if (code == R::kCancelled) return 0;
        if (code != R::kOk) {
            ShowCodeUnlessQuiet(param, code, "");
            return 0;
        }
        // A 切り詰め the options' own conversion question chose stays as
        // chosen, its losses named there. A quiet set shows no failure, yet
        // values its conversion moves are a loss it asks about like any
        // other save.
        if (!AcceptFitsConversion(image, copy.get(), path, target, level, ask && param->m_bLevelChosen,
                                  OwnFileNamedLosses(image, path, target, false), nullptr))
            return 0;
    }
    if (const int code = ReadyUnsignedWide(image, window, nullptr, copy); code != R::kOk) {
        ShowCodeUnlessQuiet(param, code, "");
        return 0;
    }
    CImage* out = copy ? copy.get() : image;
    int error = 0;
    const int code =
        Guarded([&] { return WriteFitsKeepingExtensions(image, out, path, param->m_bFitsBottomUp, window, &error); });
    if (code == R::kOk) RecordSaved(image, path, "FITS");
    return ShownOrZero(param, code, path, error);
}

int CZylImageIO::WriteFitsFile(CImage* image, const std::string& path, int showDialog) {
    if (!IsUsable(image, path) || RunRefused()) return 0;
    if (showDialog) {
        const auto ui = lumivex::GetFileWriteUi();
        const OwnFile own = OwnFileFormat(image, path);
        lumivex::SaveFitsChoice choice{FirstFitsSaveType(image, path)};
        if (!ui.askSaveFits || !ui.askSaveFits(*image, choice)) return 0;
        // One question names every loss: a narrower depth, values another
        // integer type would change, values the read rounded, extensions
        // that cannot be kept.
        if (!AcceptSaveLoss(own, path, choice.bitsPixel, FitsTypeValueLosses(image, path, choice.bitsPixel), nullptr))
            return 0;
        StoreInt("SaveFitsBitsPixel", choice.bitsPixel);
        return DoWriteFitsFile(image, path, 1, choice.bitsPixel);
    }
    const ImageDataType target = PlainFitsType(image, path);
    if (!AcceptFitsTypeLosses(image, path, target)) return 0;
    return DoWriteFitsFile(image, path, 0, target);
}

int CZylImageIO::WriteFitsFile(CImage* image, const std::string& path, int showDialog, ImageDataType type) {
    if (showDialog) return WriteFitsFile(image, path, showDialog);
    if (!IsUsable(image, path) || RunRefused()) return 0;
    if (!AcceptFitsTypeLosses(image, path, type)) return 0;
    return DoWriteFitsFile(image, path, 0, type);
}

int CZylImageIO::DoWriteFitsFile(CImage* image, const std::string& path, int askAllowed, ImageDataType type) {
    if (!IsUsable(image, path)) return 0;
    WaitCursor cursor;
    // The save with the options asked about the file's extensions with its
    // other losses.
    if (!askAllowed && !ConfirmFitsExtensions(image, path, &cursor)) return 0;
    if (!AcceptHeaderTextLosses(path, HeaderTextLosses(image), &cursor)) return 0;
    const Window window = MainWindow();
    std::unique_ptr<CImage> copy;
    if (const auto back =
            FitsSaveBackCopy(image, path, type, window, askAllowed ? &path : nullptr, &cursor, copy, askAllowed != 0)) {
        if (*back == R::kCancelled) return 0;
        if (*back != R::kOk) {
            ShowCode(*back, "");
            return 0;
        }
    } else if (type != DataTypeReal32) {
        if (!IsFitsType(type)) {
            ShowCode(R::kWriteError, path);
            return 0;
        }
        int level = 0;
        bool chosen = false;
        if (type != DataTypeReal64) {
            level = AskLevel(image, type, true, "SaveFitsLevelExpansion", "ChangeBitsMode", askAllowed != 0, &cursor,
                             &chosen);
            if (level < 0) return 0;
        }
        const int code = ConvertFitsCopy(image, type, static_cast<Level>(level), window, askAllowed ? &path : nullptr,
                                         &cursor, copy);
        if (code == R::kCancelled) return 0;
        if (code != R::kOk) {
            ShowCode(code, "");
            return 0;
        }
        // Where the conversion question showed, its 切り詰め was the answer
        // to the losses it named.
        if (!AcceptFitsConversion(image, copy.get(), path, type, static_cast<Level>(level), chosen,
                                  OwnFileNamedLosses(image, path, type, askAllowed != 0), &cursor))
            return 0;
    }
    if (const int code = ReadyUnsignedWide(image, window, &cursor, copy); code != R::kOk) {
        ShowCode(code, "");
        return 0;
    }
    // Rows read from a FITS file go back in the order they were read in.
    const int bottomUp = SaveRowsBottomUp(image, ReadFlag("FitsBottomUp", 0));
    CImage* out = copy ? copy.get() : image;
    int error = 0;
    const int code = Guarded([&] { return WriteFitsKeepingExtensions(image, out, path, bottomUp, window, &error); });
    if (code == R::kOk) RecordSaved(image, path, "FITS");
    return ShownOrZero(nullptr, code, path, error);
}

std::vector<std::string> CZylImageIO::GetPlainSaveNewFileLosses(const CImage* image, const std::string& path) {
    using namespace lumivex::write;
    if (!IsUsable(image, path) || GetFileType(path) != T::kFits) return {};
    // Whatever the file, its header holds printable ASCII alone.
    std::vector<std::string> losses = HeaderTextLosses(image);
    const ImageDataType type = PlainFitsType(image, path);
    // Over the image's own file the save keeps the file's form or takes a
    // real type (GetPlainSaveLosses names what that changes); a grid that
    // holds every value writes them as they are.
    if (!IsIntegerType(type) || IsOwnFile(image, path) || NewFileGrid(image, type)) return losses;
    // The level the save converts at, asking nothing, and the copy it
    // writes, measured as the save measures it.
    const int level = AskLevel(image, type, true, "SaveFitsLevelExpansion", "ChangeBitsMode", false, nullptr);
    std::unique_ptr<CImage> copy;
    // The conversion only reads the image.
    if (ConvertFitsCopy(const_cast<CImage*>(image), type, static_cast<Level>(level), MainWindow(), nullptr, nullptr,
                        copy) != R::kOk)
        return losses;
    for (std::string& loss : ConvertedValueLosses(image, copy.get(), type)) losses.push_back(std::move(loss));
    return losses;
}

// --- SBIG and Mutoh ---

namespace {

// A conversion to the SBIG or Mutoh `target` (unsigned) at `level`: where
// no conversion question of this save chose it (`chosen` false), the values
// its copy would give back moved are named before anything is written, as
// for a new FITS file; whatever chose it, the undefined pixels the file
// cannot mark, which that question does not name. True to write.
bool AcceptConversion(const CImage* image, const CImage* copy, const std::string& path, ImageDataType target,
                      Level level, bool chosen, WaitCursor* cursor) {
    const Level settled = SettledLevel(image, target, false, level);
    // Their 圧縮 writes the rendering itself, no scale beside it: what the
    // question chose is what they hold.
    std::vector<std::string> losses;
    if (!chosen) losses = ConvertedValueLosses(image, copy, target);
    if (image && copy)
        for (std::string& loss : UndefinedPixelLosses(*image, *copy)) losses.push_back(std::move(loss));
    return AcceptNewFileValueLosses(path, target, losses, cursor, settled);
}

}  // namespace

int CZylImageIO::WriteSbigFile(CZylImage* image, const std::string& path, CWriteParam* param) {
    if (!CheckInput(image, path, param, T::kSbig)) return 0;
    const int subtype = SbigChecks(image, path, param->m_bQuiet != 0);
    if (subtype == 0) return 0;
    unsigned flags = static_cast<unsigned>(subtype);
    if (param->m_bSbigCompression) flags |= kSbigCompressionBit;
    const Window window = MainWindow();
    std::unique_ptr<CImage> copy;
    if (!SbigHasTarget(image, subtype)) {
        const ImageDataType target = subtype == 1 ? DataTypeInt8 : DataTypeInt16;
        const Level level = FitsRaw(image, target, false) ? Level::Raw : param->m_nSbigBitsLevel;
        const int code = OffsetFreeCopy(image, target, level, window, copy);
        if (code != R::kOk) {
            ShowCodeUnlessQuiet(param, code, "");
            return 0;
        }
        if (!AcceptConversion(image, copy.get(), path, target, level,
                              param->m_bShowDialog && !param->m_bQuiet && param->m_bLevelChosen, nullptr))
            return 0;
    }
    const auto w = lumivex::GetFormatWriters();
    CImage* out = copy ? copy.get() : image;
    int error = 0;
    const int code = SbigSave(w, out, path, flags, window, error);
    return ShownOrZero(param, code, path, error);
}

int CZylImageIO::WriteSbigFile(CZylImage* image, const std::string& path, int showDialog) {
    if (!IsUsable(image, path)) return 0;
    const int subtype = SbigChecks(image, path, false);
    if (subtype == 0) return 0;
    const auto w = lumivex::GetFormatWriters();
    int compress = 0;
    if (showDialog) {
        if (subtype != 1) {
            const auto ui = lumivex::GetFileWriteUi();
            lumivex::SaveSbigChoice choice{lumivex::SbigSubtypeText(subtype), ReadFlag("SaveSbigCompression", 0)};
            if (!ui.askSaveSbig || !ui.askSaveSbig(choice)) return 0;
            StoreFlag("SaveSbigCompression", choice.compress);
            compress = choice.compress ? 1 : 0;
        }
    } else {
        compress = w.sbigCompression && w.sbigCompression(image->GetOrgFileFormat()) ? 1 : 0;
    }
    unsigned flags = static_cast<unsigned>(subtype);
    if (compress) flags |= kSbigCompressionBit;
    WaitCursor cursor;
    const Window window = MainWindow();
    std::unique_ptr<CImage> copy;
    if (!SbigHasTarget(image, subtype)) {
        const ImageDataType target = subtype == 1 ? DataTypeInt8 : DataTypeInt16;
        int level = 0;
        bool chosen = false;
        if (showDialog) {
            level = AskLevel(image, target, false, "SaveFitsLevelExpansion", "ChangeBitsMode", true, &cursor, &chosen);
            if (level < 0) return 0;
        }
        const int code = OffsetFreeCopy(image, target, static_cast<Level>(level), window, copy);
        if (code != R::kOk) {
            ShowCode(code, path);
            return 0;
        }
        if (!AcceptConversion(image, copy.get(), path, target, static_cast<Level>(level), chosen, &cursor)) return 0;
    }
    CImage* out = copy ? copy.get() : image;
    int error = 0;
    const int code = SbigSave(w, out, path, flags, window, error);
    return ShownOrZero(nullptr, code, path, error);
}

// --- Mutoh ---

namespace {

int MutohWrite(CImage* image, CImage* out, const std::string& path, int kind, const CWriteParam* param) {
    const auto w = lumivex::GetFormatWriters();
    if (!w.writeMutoh) return ShownOrZero(param, R::kNotSupported, path);
    // The Mutoh writer tells no cause of its own; the replace's is named.
    int error = 0;
    const int code = Guarded([&] {
        return ReplaceThrough(
            path, [&](const std::string& file, int*) { return w.writeMutoh(out, file, kind); }, &error);
    });
    if (code == R::kOk) RecordSaved(image, path, lumivex::MutohFormatText(kind));
    return ShownOrZero(param, code, path, error);
}

// Whether the image's stored samples go into a Mutoh file as they stand:
// unsigned 16 bits with no scale or offset, which the file would drop.
bool IsUnsigned16(const CImage* image) {
    return image->GetBitsPixel() == DataTypeInt16 && !image->IsSigned() && image->GetBscale() == 1.0 &&
           image->GetBzero() == 0.0;
}

}  // namespace

int CZylImageIO::WriteMutohFile(CZylImage* image, const std::string& path, int kind, CWriteParam* param) {
    if (!CheckInput(image, path, param, T::kMutohMtf)) return 0;
    // Shown even when quiet: the caller learns why nothing was written.
    if (image->IsColor()) {
        ShowText(kMutohColor);
        return 0;
    }
    std::unique_ptr<CImage> copy;
    if (!IsUnsigned16(image)) {
        const Level level = FitsRaw(image, DataTypeInt16, false) ? Level::Raw : param->m_nMutohBitsLevel;
        const int code = OffsetFreeCopy(image, DataTypeInt16, level, MainWindow(), copy);
        if (code != R::kOk) {
            ShowCodeUnlessQuiet(param, code, "");
            return 0;
        }
        if (!AcceptConversion(image, copy.get(), path, DataTypeInt16, level,
                              param->m_bShowDialog && !param->m_bQuiet && param->m_bLevelChosen, nullptr))
            return 0;
    }
    return MutohWrite(image, copy ? copy.get() : image, path, kind, param);
}

int CZylImageIO::WriteMutohFile(CImage* image, const std::string& path, int kind, int showDialog) {
    if (!IsUsable(image, path)) return 0;
    if (image->IsColor()) {
        ShowText(kMutohColor);
        return 0;
    }
    WaitCursor cursor;
    std::unique_ptr<CImage> copy;
    if (!IsUnsigned16(image)) {
        int level = 0;
        bool chosen = false;
        if (showDialog) {
            level = AskLevel(image, DataTypeInt16, false, "SaveFitsLevelExpansion", "ChangeBitsMode", true, &cursor,
                             &chosen);
            if (level < 0) return 0;
        }
        const int code = OffsetFreeCopy(image, DataTypeInt16, static_cast<Level>(level), MainWindow(), copy);
        if (code != R::kOk) {
            ShowCode(code, "");
            return 0;
        }
        if (!AcceptConversion(image, copy.get(), path, DataTypeInt16, static_cast<Level>(level), chosen, &cursor))
            return 0;
    }
    return MutohWrite(image, copy ? copy.get() : image, path, kind, nullptr);
}
