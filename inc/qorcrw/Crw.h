// The Canon raw reader: the kinds of Canon raw file and how a file's kind is
// recognised, the extension text, the reader's texts and its result codes.
// A class of static operations; paths are UTF-8.
#pragma once

#include "qorcrw/Export.h"

#include "qorcim/WindowMessage.h"
#include "qorraw/RawFrame.h"

#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

class CImage;
class CVmManager;
class CanonPropertyMap;
enum class BayerCFA : std::int32_t;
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

    // The facts a CIFF heap gives (all zero or empty at the start).
    struct tagCIFFInfo {
        std::string maker;
        std::string model;
        std::int64_t timestamp = 0;  // seconds since 1970, UTC
        bool timestampValid = true;  // false when the camera clock formed no local time
        double shutter[2] = {0, 0};  // numerator, denominator (seconds)
        double fnumber[2] = {0, 0};
        double focal[2] = {0, 0};  // millimetres
        std::uint16_t iso = 0;
    };
    // Sub-heaps deeper than this end the walk with 4.
    static constexpr int kMaxCiffDepth = 32;

    // Appends one card of exactly 80 characters ("%-80.80s").
    static void AddFitsHeader(CImage* image, const std::string& text);
    // The 80-character card itself.
    static std::string FitsCard(const std::string& text);

    // The shot facts behind the Canon card set; each card whose fact is
    // missing is left out.
    struct CanonShot {
        std::optional<std::int64_t> utc;  // the shot's time, seconds since 1970 UTC
        std::optional<double> exposure;   // seconds
        std::string model;
        double fnumber[2] = {0, 0};
        double focal[2] = {0, 0};
    };
    // SIMPLE ... FOC-LEN in their order, from the image at this moment.
    static void WriteCanonCards(CImage* image, const CanonShot& shot);
    // The camera's local calendar fields as a UTC instant, by the computer's
    // zone and daylight rule; none when they form no valid local time.
    static std::optional<std::int64_t> CameraClockToUtc(int year, int month, int day, int hour, int minute, int second);

    static int ParseCIFF(lumivex::RandomAccessFile& file, int big_endian, tagCIFFInfo* info, std::uint32_t start,
                         std::uint32_t length, int depth);
    static int ReadHeader_CRW(CImage* image, const std::filesystem::path& path);
    // Two significant digits (5.6, 11, 22).
    static double RoundAperture(double f);

    // The as-shot white-balance gains in the order of the 2 x 2 cell, or
    // the source's own order as each source says; 1 when found.
    static int GetWBGainFile(const std::filesystem::path& path, BayerCFA cfa, double* gains);
    static int GetWBGainFile_CRW(const std::filesystem::path& path, double* gains);
    static int GetWBGainFile_CIFF(lumivex::RandomAccessFile& file, int big_endian, std::uint32_t start,
                                  std::uint32_t length, double* gains);
    static int GetWBGainFile_CR2(const std::filesystem::path& path, BayerCFA cfa, double* gains);
    static int GetWBGainFile_CR3(const std::filesystem::path& path, BayerCFA cfa, double* gains);

    // Header reads: 0, or the reader's result code; kinds 0 to 2 take the
    // original size from the general decoder's size-only read.
    static int ReadHeader(CImage* image, const std::filesystem::path& path, lumivex::msg::WindowHandle progress,
                          const char* caption, int size_flag);
    static int ReadHeader_CR2(CImage* image, const std::filesystem::path& path);
    static int ReadHeader_CR3(CImage* image, const std::filesystem::path& path, int size_flag);
    // 1 when the original size was set from the CR3 structure.
    static int GetChipSize_CR3(CImage* image, const std::filesystem::path& path);

    // The embedded JPEG as an 8-bit three-plane view image: 0, 3, 6, 9 or 17.
    static int ReadViewImage(const std::shared_ptr<CVmManager>& vm, CImage* image, const std::filesystem::path& path,
                             lumivex::msg::WindowHandle progress, const char* caption, int unused);
    // 0 when the file's preview starts a JPEG, 3 when it cannot be opened,
    // else 17.
    static int IsReadViewImage(const std::filesystem::path& path, int unused);
    // The preview's locator per kind; 1 when found.
    static int ReadViewImage_CRW(lumivex::RandomAccessFile& file, std::uint32_t* offset, std::uint32_t* size);
    static int ReadViewImage_CR2(lumivex::RandomAccessFile& file, std::uint32_t* offset, std::uint32_t* size,
                                 int thumbnail);
    static int ReadViewImage_CR3(lumivex::RandomAccessFile& file, std::uint32_t* offset, std::uint32_t* size,
                                 int* chip_width, int* chip_height, int thumbnail);

    // The development helper's temporary file: the record's length, its
    // check against the file (0, or 4 for a record no file of that length
    // can hold), and the file turned into a float image of one plane for
    // GRAY (0.299 R + 0.587 G + 0.114 B) or three: 0, 4 or 6.
    static constexpr std::size_t kDevelopRecordBytes = 40;
    static int CheckDevelopRecord(std::uint32_t width, std::uint32_t height, std::uint64_t fileBytes);
    static int ReadDevelopFile(const std::shared_ptr<CVmManager>& vm, CImage* image, const std::filesystem::path& path,
                               RawReadType raw_type, lumivex::msg::WindowHandle progress);

    // Develops through the helper program into image: 0, 4, 6 or 24 (the
    // helper did not start, or ran past IO "RawHelperTimeout" and was
    // killed).
    static int Read_EDSDK(const std::shared_ptr<CVmManager>& vm, CImage* image, const std::filesystem::path& path,
                          RawReadType raw_type, lumivex::msg::WindowHandle progress, const char* caption);
    // The helper: the reader's "HelperPath" setting, else "qorcrx" (for a
    // program whose name begins like lumivex or test_, in any case) or
    // "qoxcrx" beside the running program.
    static std::filesystem::path HelperPath();
    static std::string HelperName(const std::string& programName);
    // One argument per field, never a shell; 0 when it ended, 24 when it did
    // not start or was killed at the time limit.
    static int RunHelper(const std::vector<std::string>& args);
    // The user's own folder of mode 0700 under $TMPDIR (else /tmp); empty
    // when it cannot be made or is not the user's alone.
    static std::filesystem::path PrivateTempFolder();

    // One read's arguments, as every path takes them.
    struct ReadArgs {
        std::shared_ptr<CVmManager> vm;
        CImage* image = nullptr;
        std::filesystem::path path;
        int colorInfo = 0;
        RawReadType rawType = RawReadType::COLOR;
        CImage* dark = nullptr;
        lumivex::msg::WindowHandle progress;
        const char* caption = nullptr;
    };
    // Reads and develops a Canon raw file (kinds 0 to 3; 17 for others) and
    // records one "open_canon" node when it succeeds.
    static int Read(const std::shared_ptr<CVmManager>& vm, CImage* image, const std::filesystem::path& path,
                    int color_info, RawReadType raw_type, CImage* dark, lumivex::msg::WindowHandle progress,
                    const char* caption);
    // 1 for a model of the 32-bit SDK's list, 0 for another, 2 when the
    // header names none.
    static int IsUse32BitEDSDK(const std::filesystem::path& path);
    static int Read_CRWCR2(const ReadArgs& a);
    // Reads through the front's raw helper (maker 16, operation 3): 0, 4
    // for any failure of the helper's own, 6, 24 (no helper), 26 or 27.
    static int Read_CRWCR2_Use32BitSDK(const ReadArgs& a);
    static int Read_CR3(const ReadArgs& a);
    static int ReadDC_CRWCR2(const ReadArgs& a);
    // The CR3 mosaic from LibRaw, cut to the camera's trim rectangle, or
    // when LibRaw cannot decode it from the outside DNG converter: 0, 3, 4,
    // 6, 7, 25 (LibRaw cannot decode it and no converter is set), 27 (the
    // converter failed), the DNG reader's codes or the cards' codes.
    static int ReadDNGConverter_CR3(const ReadArgs& a);
    // Stand-ins for the paths (empty members take the real ones), for runs
    // that must see which path a read takes.
    struct Paths {
        std::function<int(const ReadArgs&)> dc, cr3, sdk;
        std::function<std::unique_ptr<CanonPropertyMap>(const std::filesystem::path&)> properties;
    };
    static void SetPaths(Paths paths);

    // The text of a camera property value in the camera SDK's value forms;
    // none where the value gives no text at all. Reentrant.
    static std::optional<std::string> GetPropertyString_EDSDK(std::uint32_t id, std::uint32_t size, const void* value,
                                                              bool japanese);
    struct PropertyEntry {
        std::uint32_t id;
        std::uint32_t param;
        const char* name;
    };
    // The 54 properties of the comment cards, in card order.
    static const PropertyEntry* PropertyTable(std::size_t* count);

    // The reader's settings section.
    static constexpr const char* kSection = "Dialog\\LoadCrw";

private:
    static int SdkPath(const ReadArgs& a, bool cr3);
    friend struct CCrwFrameAccess;
    // The frame's operations with this reader's section and captions.
    static void UpdateRegistry(int save, tagImgRawToRgb_InterfaceDevParam* settings);
    // `kind` is the extension text of the dark caption ("CR2", ...).
    static void ProcDark(CImage* image, CImage* dark, int clamp, const std::string& kind,
                         lumivex::msg::WindowHandle progress, const char* title);
    static std::uint16_t EndianW(std::uint16_t v) { return lumivex::raw::EndianW(v); }
    static std::uint32_t EndianDW(std::uint32_t v) { return lumivex::raw::EndianDW(v); }
};
