// The front's TIFF, JPEG, PNG, BMP and GIF writers.
#include "WriteSupport.h"

#include "qorios/ImageWriters.h"
#include "qorios/ReadParam.h"
#include "qorios/WriteParam.h"
#include "qorios/ZylImageIO.h"

#include "qorimg/ZylImage.h"

#include "qorpng/Png.h"
#include "qortif/Tiff.h"

#include <algorithm>
#include <filesystem>
#include <string>
#include <system_error>
#include <vector>

using namespace lumivex::write;

namespace {

// The option-set procedure: convert when the data type differs, write,
// record.
//
// The PNG writer writes physical values; a converted copy carries the scale
// that maps its display-level values back to the data, so `storedValues`
// drops it and the file holds the mapped values.
template <class Call>
int OptionSetWrite(CZylImage* image, const std::string& path, const CWriteParam* param, ImageDataType target,
                   Level level, Call write, const std::string& format, bool recordFormat = true,
                   bool storedValues = false) {
    const Window window = MainWindow();
    std::unique_ptr<CImage> copy;
    if (target != DataTypeNone && image->GetBitsPixel() != target) {
        const int code = ConvertCopy(image, target, false, level, window, copy);
        if (code != R::kOk) {
            ShowCodeUnlessQuiet(param, code, "");
            return 0;
        }
        if (storedValues) {
            copy->SetBscale(1.0);
            copy->SetBzero(0.0);
        }
    }
    CImage* out = copy ? copy.get() : image;
    const int code = Guarded([&] { return write(out, window); });
    if (code == R::kOk) RecordSaved(image, path, recordFormat ? format.c_str() : nullptr);
    return ShownOrZero(param, code, path);
}

// The plain procedure: the wait cursor, and every message shown.
template <class Call>
int PlainWrite(CZylImage* image, const std::string& path, ImageDataType target, Level level, Call write,
               const std::string& format, bool recordFormat = true, bool storedValues = false) {
    WaitCursor cursor;
    return OptionSetWrite(image, path, nullptr, target, level, write, format, recordFormat, storedValues);
}

int OwnTiffType(const CImage* image) {
    // The image's type as a TIFF sample type; one outside the list cannot
    // equal a target.
    const int t = image->GetBitsPixel();
    return t == 8 || t == 16 || t == 32 || t == -32 || t == -64 ? t : 0;
}

}  // namespace

namespace lumivex::write {

int OwnFileDepth(const CImage* image, const std::string& path) {
    if (!image || path.empty() || image->GetOrgFileName().empty()) return 0;
    std::error_code ec;
    if (!std::filesystem::equivalent(image->GetOrgFileName(), path, ec)) return 0;
    // The header read opens the file: a name that is no regular file is
    // never opened.
    if (CZylImageIO::PathRefusal(path)) return 0;
    CZylImage header;
    CReadParam options;
    options.SetFileTypeDefaulted(path);
    if (!CZylImageIO::ReadHeaderFile(&header, path, &options, 0)) return 0;
    return header.GetSourceType();
}

Level SaveBackLevel(const CImage* image, int ownDepth, ImageDataType target, Level rendering) {
    if (target != DataTypeInt8 && target != DataTypeInt16) return rendering;
    // A file of real samples holds values between the integers; a depth that
    // cuts them off keeps nothing of the data, so its values are rendered.
    if (ownDepth <= 0) return rendering;
    if (image->GetBscale() != 1.0 || image->GetBzero() != 0.0) return rendering;
    const double top = target == DataTypeInt8 ? 255.0 : 65535.0;
    try {
        for (int p = 0; p < std::max(image->GetPlanes(), 1); ++p) {
            const auto [low, high] = image->GetMinMaxRaw(p);
            if (!(low >= 0.0 && high <= top)) return rendering;
        }
    } catch (const std::bad_alloc&) {
        // Pixels out of reach here fail the conversion too, with its code.
        return rendering;
    } catch (const lumivex::CLumivexException&) {
        return rendering;
    }
    return Level::Raw;
}

namespace {

struct Depth {
    bool real = false;
    int bits = 0;
};

Depth DepthOf(int sourceType) {
    if (sourceType == -32 || sourceType == -64) return {true, -sourceType};
    return {false, sourceType};
}

// Whether every value of the file's depth has one in the written depth.
bool DepthHolds(int written, int file) {
    const Depth w = DepthOf(written), f = DepthOf(file);
    if (f.bits <= 0 || w.bits <= 0) return true;
    if (f.real) return w.real && w.bits >= f.bits;
    // A float's significand takes integers of 24 bits, a double's of 53.
    if (w.real) return f.bits <= (w.bits == 32 ? 16 : 32);
    return w.bits >= f.bits;
}

std::string DepthText(int sourceType) {
    const Depth d = DepthOf(sourceType);
    return std::to_string(d.bits) + (d.real ? " ビット浮動小数点" : " ビット整数");
}

}  // namespace

bool AcceptSaveLoss(int own, const std::string& path, int writtenDepth, WaitCursor* cursor) {
    if (own == 0) return true;
    std::vector<std::string> losses;
    if (!DepthHolds(writtenDepth, own))
        losses.push_back(DepthText(own) + "のデータ (" + DepthText(writtenDepth) + "で保存されます)");
    switch (CZylImageIO::GetFileType(path)) {
        case T::kTiff: {
            CTiff::Extras extras;
            if (CTiff::ReadExtras(path, extras) == R::kOk) {
                if (extras.extraSamples) losses.emplace_back("アルファチャンネル");
                if (extras.images > 1)
                    losses.push_back("2 ページ目以降 (全 " + std::to_string(extras.images) + " ページ)");
            }
            break;
        }
        case T::kPng: {
            CPng::Extras extras;
            if (CPng::ReadExtras(path, extras) == R::kOk && extras.transparency)
                losses.emplace_back("透明度 (アルファチャンネル)");
            break;
        }
        default: break;
    }
    if (losses.empty()) return true;
    std::string text = path + "\n\nこのファイルを上書きすると、次の内容が失われます。\n";
    for (const std::string& loss : losses) text += "\n・" + loss;
    text += "\n\n上書き保存しますか？";
    if (cursor) cursor->Down();
    const int answer =
        lumivex::FileIoMessage(text, lumivex::MB_YESNO | lumivex::MB_ICONWARNING | lumivex::MB_DEFBUTTON2);
    if (cursor) cursor->Up();
    return answer == lumivex::IDYES;
}

}  // namespace lumivex::write

// --- TIFF ---

int CZylImageIO::WriteTiffFile(CZylImage* image, const std::string& path, CWriteParam* param) {
    if (!CheckInput(image, path, param, T::kTiff)) return 0;
    const int compress = param->m_nTiffCompress, order = param->m_nTiffByteOrder;
    const auto target = static_cast<ImageDataType>(param->m_nTiffBitsPixel);
    return OptionSetWrite(
        image, path, param, target, SaveBackLevel(image, OwnFileDepth(image, path), target, Level::Cooked),
        [&](CImage* out, Window w) { return CTiff::Write(out, path, compress, order, w, kSaving); },
        CTiff::GetFileFormatString(TiffTag(compress), TiffMark(order)));
}

int CZylImageIO::WriteTiffFile(CZylImage* image, const std::string& path, int showDialog) {
    if (!IsUsable(image, path)) return 0;
    int bits = 8, compress = 0, order = 0;
    // The file's header is read once per save: the dialog's depth, the loss
    // question and the conversion level all take it from here.
    const int own = OwnFileDepth(image, path);
    if (showDialog) {
        const auto ui = lumivex::GetFileWriteUi();
        lumivex::SaveTiffChoice c{IsEightOrSixteen(own) ? own : ReadIntIn("SaveTiffBitsPixel", 8, IsEightOrSixteen),
                                  ReadIntIn("SaveTiffCompress", 0, IsTiffCompress),
                                  ReadIntIn("SaveTiffByteOrder", 0, IsByteOrder)};
        if (!ui.askSaveTiff || !ui.askSaveTiff(c)) return 0;
        if (!AcceptSaveLoss(own, path, c.bitsPixel, nullptr)) return 0;
        StoreInt("SaveTiffBitsPixel", c.bitsPixel);
        StoreInt("SaveTiffCompress", c.compress);
        StoreInt("SaveTiffByteOrder", c.byteOrder);
        bits = c.bitsPixel, compress = c.compress, order = c.byteOrder;
    } else if (ReadFlag("SaveRegFileFormat", 1)) {
        bits = ReadIntIn("SaveTiffBitsPixel", 8, [](int v) { return IsSourceType(v) && v != 0; });
        compress = ReadIntIn("SaveTiffCompress", 0, IsTiffCompress);
        order = ReadIntIn("SaveTiffByteOrder", 0, IsByteOrder);
    } else {
        bits = image->GetSourceType();
        compress = CTiff::GetCompressionType(image->GetOrgFileFormat());
        order = CTiff::GetByteOrderType(image->GetOrgFileFormat());
    }
    // An unknown source keeps the image's own type.
    ImageDataType target = DataTypeNone;
    if (bits != OwnTiffType(image) && IsSourceType(bits)) target = lumivex::DataTypeOfSourceType(bits);
    return PlainWrite(
        image, path, target, SaveBackLevel(image, own, target, CZylImageIO::GetBitsLevel(image)),
        [&](CImage* out, Window w) { return CTiff::Write(out, path, compress, order, w, kSaving); },
        CTiff::GetFileFormatString(TiffTag(compress), TiffMark(order)));
}

// --- PNG ---

int CZylImageIO::WritePngFile(CZylImage* image, const std::string& path, CWriteParam* param) {
    if (!CheckInput(image, path, param, T::kPng)) return 0;
    const int level = PngLevel(param->m_nPngCompression), interlace = param->m_bPngInterlace ? 1 : 0;
    const int bits = param->m_nPngBitsPixel;
    const auto target = static_cast<ImageDataType>(bits);
    return OptionSetWrite(
        image, path, param, target, SaveBackLevel(image, OwnFileDepth(image, path), target, Level::Cooked),
        [&](CImage* out, Window w) { return CPng::Write(out, path, level, interlace, bits, w, kSaving); }, "PNG", true,
        true);
}

int CZylImageIO::WritePngFile(CZylImage* image, const std::string& path, int showDialog) {
    if (!IsUsable(image, path)) return 0;
    int compression = ReadInt("SavePngCompression", 5);
    int interlace = 0;
    ImageDataType target = DataTypeInt8;
    // The file's header is read once per save: the dialog's depth, the loss
    // question and the conversion level all take it from here.
    const int own = OwnFileDepth(image, path);
    if (showDialog) {
        const auto ui = lumivex::GetFileWriteUi();
        const int bits16 = IsEightOrSixteen(own) ? (own == 16 ? 1 : 0) : (ReadInt("SavePngBitDepth", 0) != 0 ? 1 : 0);
        lumivex::SavePngChoice c{compression, ReadFlag("SavePngInterlace", 0), bits16};
        if (!ui.askSavePng || !ui.askSavePng(c)) return 0;
        if (!AcceptSaveLoss(own, path, c.bits16 ? 16 : 8, nullptr)) return 0;
        StoreInt("SavePngCompression", c.compression);
        StoreFlag("SavePngInterlace", c.interlace);
        StoreInt("SavePngBitDepth", c.bits16 ? 1 : 0);
        compression = c.compression, interlace = c.interlace ? 1 : 0;
        target = c.bits16 ? DataTypeInt16 : DataTypeInt8;
    } else if (ReadFlag("SaveRegFileFormat", 1)) {
        interlace = ReadFlag("SavePngInterlace", 0);
        target = ReadInt("SavePngBitDepth", 0) != 0 ? DataTypeInt16 : DataTypeInt8;
    } else {
        interlace = CPng::GetInterlaceMode(image->GetOrgFileFormat());
        const int source = image->GetSourceType();
        // An unknown source is written with 8 bits, PNG's own default.
        target = IsSourceType(source) && source != 0 ? lumivex::DataTypeOfSourceType(source) : DataTypeInt8;
    }
    const int level = PngLevel(compression), bits = PngBitsOf(target);
    return PlainWrite(
        image, path, target, SaveBackLevel(image, own, target, CZylImageIO::GetBitsLevel(image)),
        [&](CImage* out, Window w) { return CPng::Write(out, path, level, interlace, bits, w, kSaving); }, "PNG", true,
        true);
}

// --- JPEG ---

namespace {

int JpegCall(CImage* out, const std::string& path, int quality, int progressive, Window w) {
    const auto writers = lumivex::GetFormatWriters();
    if (!writers.writeJpeg) return R::kNotSupported;
    return ReplaceThrough(path, [&](const std::string& file) {
        return writers.writeJpeg(out, file, quality * 10, progressive, w, kSaving);
    });
}

}  // namespace

int CZylImageIO::WriteJpegFile(CZylImage* image, const std::string& path, CWriteParam* param) {
    if (!CheckInput(image, path, param, T::kJpeg)) return 0;
    const int quality = param->m_nJpegQuality, progressive = param->m_bJpegProgressive ? 1 : 0;
    // An 8-bit image is unsigned whatever its flag says.
    return OptionSetWrite(
        image, path, param, DataTypeInt8, GetBitsLevel(image),
        [&](CImage* out, Window w) { return JpegCall(out, path, quality, progressive, w); },
        lumivex::JpegFormatText(progressive));
}

int CZylImageIO::WriteJpegFile(CZylImage* image, const std::string& path, int showDialog) {
    if (!IsUsable(image, path)) return 0;
    int quality = ReadIntIn("SaveJpegQuality", 7, IsJpegQuality);
    int progressive = 0;
    if (showDialog) {
        const auto ui = lumivex::GetFileWriteUi();
        lumivex::SaveJpegChoice c{quality, ReadFlag("SaveJpegProgressive", 0)};
        if (!ui.askSaveJpeg || !ui.askSaveJpeg(c)) return 0;
        StoreInt("SaveJpegQuality", c.quality);
        StoreFlag("SaveJpegProgressive", c.progressive);
        quality = c.quality, progressive = c.progressive ? 1 : 0;
    } else if (ReadFlag("SaveRegFileFormat", 1)) {
        progressive = ReadFlag("SaveJpegProgressive", 0);
    } else {
        const auto w = lumivex::GetFormatWriters();
        progressive = w.jpegProgressiveMode && w.jpegProgressiveMode(image->GetOrgFileFormat()) ? 1 : 0;
    }
    return PlainWrite(
        image, path, DataTypeInt8, GetBitsLevel(image),
        [&](CImage* out, Window w) { return JpegCall(out, path, quality, progressive, w); },
        lumivex::JpegFormatText(progressive));
}

// --- BMP ---

namespace {

int BmpCall(CImage* out, const std::string& path, int bits, Window w) {
    const auto writers = lumivex::GetFormatWriters();
    if (!writers.writeBmp) return R::kNotSupported;
    return ReplaceThrough(path, [&](const std::string& file) { return writers.writeBmp(out, file, bits, w, kSaving); });
}

}  // namespace

int CZylImageIO::WriteBmpFile(CZylImage* image, const std::string& path, CWriteParam* param) {
    if (!CheckInput(image, path, param, T::kBmp)) return 0;
    const int bits = param->m_nBmpBitsPixel;
    return OptionSetWrite(
        image, path, param, DataTypeNone, Level::Raw,
        [&](CImage* out, Window w) { return BmpCall(out, path, bits, w); }, lumivex::BmpFormatText());
}

int CZylImageIO::WriteBmpFile(CZylImage* image, const std::string& path, int showDialog) {
    if (!IsUsable(image, path)) return 0;
    int bits = ReadIntIn("SaveBmpBits", 24, [](int v) { return v == 8 || v == 24; });
    if (showDialog) {
        if (const int own = OwnFileDepth(image, path); own == 8 || own == 24) bits = own;
        const auto ui = lumivex::GetFileWriteUi();
        if (!ui.askSaveBmp || !ui.askSaveBmp(bits)) return 0;
        StoreInt("SaveBmpBits", bits);
    } else if (!ReadFlag("SaveRegFileFormat", 1)) {
        bits = BmpBitsOfSource(image->GetSourceType());
    }
    return PlainWrite(
        image, path, DataTypeNone, Level::Raw, [&](CImage* out, Window w) { return BmpCall(out, path, bits, w); },
        lumivex::BmpFormatText());
}

// --- GIF ---

namespace {

int GifCall(CImage* out, const std::string& path, int kind, Window w) {
    const auto writers = lumivex::GetFormatWriters();
    if (!writers.writeGif) return R::kNotSupported;
    return ReplaceThrough(path, [&](const std::string& file) { return writers.writeGif(out, file, kind, w, kSaving); });
}

int GifWrite(CZylImage* image, const std::string& path, const CWriteParam* param, int kind) {
    const char* text = lumivex::GifFormatText(kind);
    return OptionSetWrite(
        image, path, param, DataTypeNone, Level::Raw,
        [&](CImage* out, Window w) { return GifCall(out, path, kind, w); }, text ? text : "", text != nullptr);
}

}  // namespace

int CZylImageIO::WriteGifFile(CZylImage* image, const std::string& path, CWriteParam* param) {
    if (!CheckInput(image, path, param, T::kGif)) return 0;
    return GifWrite(image, path, param, param->m_nGifType);
}

int CZylImageIO::WriteGifFile(CZylImage* image, const std::string& path, int showDialog) {
    if (!IsUsable(image, path)) return 0;
    int kind = ReadInt("SaveGifType", 2);
    if (showDialog) {
        const auto ui = lumivex::GetFileWriteUi();
        if (!ui.askSaveGif || !ui.askSaveGif(kind)) return 0;
        StoreInt("SaveGifType", kind);
    } else if (!ReadFlag("SaveRegFileFormat", 1)) {
        const auto w = lumivex::GetFormatWriters();
        kind = w.gifType ? w.gifType(image->GetOrgFileFormat()) : 0;
    }
    WaitCursor cursor;
    return GifWrite(image, path, nullptr, kind);
}
