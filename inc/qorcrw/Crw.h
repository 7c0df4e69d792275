// The Canon raw reader: the kinds of Canon raw file and how a file's kind is
// recognised, the extension text, the reader's texts and its result codes.
// A class of static operations; paths are UTF-8.
#pragma once

#include "qorcrw/Export.h"

#include "qorcim/WindowMessage.h"
#include "qorraw/RawFrame.h"

#include <cstdint>
#include <filesystem>
#include <string>

class CImage;
namespace lumivex {
class RandomAccessFile;
}

class QORCRW_EXPORT CCrw {
public:
    CCrw() = default;
    virtual ~CCrw();

    // The kind of Canon raw file.
    enum Kind : int { KIND_NONE = -1, KIND_TIFF = 0, KIND_CRW = 1, KIND_CR2 = 2, KIND_CR3 = 3 };

    // The reader's texts (the string table's ids).
    enum Text : int {
        TEXT_FORMAT = 4600,           // "Canon %s"
        TEXT_READING = 4601,          // "Canon %s 読み込み中..."
        TEXT_DEVELOPING = 4603,       // "Canon %s 現像中..."
        TEXT_VIEW_FORMAT = 4604,      // "Canon %s ビューイメージ(JPG)"
        TEXT_DARK_SIZE = 4605,        // the dark frame's size differs
        TEXT_DARK_SUBTRACTING = 4607  // "Canon %s ダーク補正中..."
    };
    // The text of an id ("" for another id), with its %s filled with `kind`
    // where it has one.
    static std::string LoadText(int id, const std::string& kind = {});

    // 1 when the file is a TIFF-form raw of the EOS-1D family, else 0. The
    // file form restores the file's position.
    static int CheckTiffRaw(const std::filesystem::path& path);
    static int CheckTiffRaw(lumivex::RandomAccessFile& file);
    // The kind from the first 16 bytes (missing bytes count as zero).
    static int GetCanonRAWType(const std::filesystem::path& path);
    static int GetCanonRAWType(lumivex::RandomAccessFile& file);
    // The last three characters of the file name's extension, upper-cased
    // ("CR2", "CRW", "CR3").
    static std::string GetCrwExtension(const std::filesystem::path& path);

    // The reader's settings section.
    static constexpr const char* kSection = "Dialog\\LoadCrw";

private:
    friend struct CCrwFrameAccess;
    // The frame's operations with this reader's section and captions.
    static void UpdateRegistry(int save, tagImgRawToRgb_InterfaceDevParam* settings);
    // `kind` is the extension text of the dark caption ("CR2", ...).
    static void ProcDark(CImage* image, CImage* dark, int clamp, const std::string& kind,
                         lumivex::msg::WindowHandle progress, const char* title);
    static std::uint16_t EndianW(std::uint16_t v) { return lumivex::raw::EndianW(v); }
    static std::uint32_t EndianDW(std::uint32_t v) { return lumivex::raw::EndianDW(v); }
};
