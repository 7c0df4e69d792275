// The FITS header of an image: its cards in file order, and the camera
// metadata kept beside them.
//
// Cards are narrow texts of printable ASCII, without line ends; a card read
// from a file is 80 characters, a card added by the program is whatever the
// caller gave, cut to 80 where an operation says so. Padding to 80 is the
// FITS writer's business. Lengths and cuts count bytes. The narrow forms
// store the caller's bytes as they are; Read and the UTF-16 forms turn every
// character that is not printable ASCII into "?".
//
// The keyword field of a card is its first 8 characters. A keyword argument
// becomes that field by taking its first 8 characters and padding them with
// blanks; a card has the keyword when its field is equal byte for byte (case
// counts, nothing is trimmed).
//
// The UTF-16 forms (const char16_t*) cut a keyword to 8 and a card to 80
// code units before that; a null pointer counts as an empty text. Their
// results come back as UTF-16.
//
// Failures never throw: reads report 0 (or an empty text) and leave their
// outputs unchanged unless said otherwise, bad indexes change nothing.
// A header belongs to one image and is used by one thread at a time.
#pragma once

#include "qorcim/Export.h"

#include "platform/ADate.h"
#include "qorcim/CFAPattern.h"

#include <array>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

// A rational camera value; (-1, 1) means unknown.
struct QORCIM_EXPORT tagFRational {
    double numerator = -1.0;
    double denominator = 1.0;
};

class QORCIM_EXPORT CHeader {
public:
    CHeader();
    // A deep copy of *source (an empty header for a null source).
    explicit CHeader(const CHeader* source);
    CHeader(const CHeader& source);
    CHeader(CHeader&&) noexcept = default;
    CHeader& operator=(const CHeader& source);
    CHeader& operator=(CHeader&&) noexcept = default;
    ~CHeader();

    // Replaces the cards and every metadata member by copies of the
    // source's; nothing for a null source or the header itself.
    CHeader& CopyData(const CHeader* source);

    // --- Cards ---

    int GetCount() const noexcept;
    std::vector<std::string> Records() const;
    // The card, or an empty text for an index outside the list.
    std::string GetAt(int index) const;
    std::u16string GetAtT(int index) const;
    // Replaces the card by the first 80 characters of the text; nothing for
    // an index outside the list.
    void SetAt(int index, const std::string& card);
    void SetAt(int index, const char16_t* card);
    // Appends the first 80 characters of the text.
    void Add(const std::string& card);
    void Add(const char16_t* card);
    // Makes the text card `index` (the narrow form keeps it whole); an index
    // past the end first fills the gap with empty cards. A negative index
    // does nothing.
    void InsertAt(int index, const std::string& card);
    void InsertAt(int index, const char16_t* card);
    // 1 when the card was removed, 0 for an index outside the list.
    int DeleteAt(int index);
    // Removes every card of the keyword (9 characters or longer) together
    // with the continuation cards right after it (first 10 characters blank,
    // or a shorter all-blank card). An empty keyword (or a null one) removes
    // every card.
    void DeleteAll(const std::string& keyword);
    void DeleteAll(const char16_t* keyword);
    // Index of the first card with the keyword, or -1. A card shorter than 8
    // characters has the keyword only when both are all blanks.
    int Find(const std::string& keyword) const;
    int Find(const char16_t* keyword) const;

    // Typed value reads. The value is read from the 11th character on,
    // blanks skipped: a decimal integer within 32 bits, a real number (its
    // exponent introduced by E, e, D or d), or a quoted string whose doubled
    // quotes stand for one quote (blanks before the closing quote are kept).
    // The string reads empty their output as soon as the keyword is found;
    // the UTF-16 string read always assigns its output.
    [[nodiscard]] int GetHeaderInt(const std::string& keyword, int& out) const;
    [[nodiscard]] int GetHeaderInt(const char16_t* keyword, int* out) const;
    [[nodiscard]] int GetHeaderDouble(const std::string& keyword, double& out) const;
    [[nodiscard]] int GetHeaderDouble(const char16_t* keyword, double* out) const;
    [[nodiscard]] int GetHeaderString(const std::string& keyword, std::string& out) const;
    [[nodiscard]] int GetHeaderString(const char16_t* keyword, std::u16string& out) const;

    // Removes every HISTORY card with its continuation cards.
    void CleanupHistoryAll();
    // Removes this program's history blocks whose id is in the set (all of
    // them for an empty set); other HISTORY cards stay in their places.
    void CleanupHistoryForLumivex(const std::set<std::string>& ids);

    // Appends the header cards of a FITS file (up to its END card, which is
    // not added) to the target's cards. False when the file cannot be
    // opened or read, or ends before an END card, or holds no END card
    // within MAX_HEADER_BLOCKS blocks; the cards of the whole blocks read
    // before stay in the target.
    [[nodiscard]] static bool Read(const std::filesystem::path& path, CHeader& target);
    // Header blocks (2880 bytes, 36 cards) that Read looks through for END.
    static constexpr int MAX_HEADER_BLOCKS = 10000;

    // --- Camera metadata ---

    void SetISO(std::uint16_t iso) noexcept { iso_ = iso; }
    std::uint16_t GetISO() const noexcept { return iso_; }
    void SetLightSource(const std::string& text) { lightSource_ = text; }
    const std::string& GetLightSource() const noexcept { return lightSource_; }
    void SetCameraMaker(const std::string& text) { cameraMaker_ = text; }
    const std::string& GetCameraMaker() const noexcept { return cameraMaker_; }
    void SetCameraModel(const std::string& text) { cameraModel_ = text; }
    const std::string& GetCameraModel() const noexcept { return cameraModel_; }

    // Non-zero when the white-balance gains applied at shooting are set.
    void SetWBShootingGain(int flag) noexcept { wbShootingGain_ = flag; }
    int IsWBShootingGain() const noexcept { return wbShootingGain_; }
    // Gains of the four Bayer sites (index 0 to 3) and the eight honeycomb
    // positions (0 to 7); an index outside them sets nothing and reads 0.
    void SetWBShootingGainBayer(int index, double gain) noexcept;
    void SetWBShootingGainBayer(const double* gains);  // 4 values
    double GetWBShootingGainBayer(int index) const noexcept;
    void GetWBShootingGainBayer(double* gains) const;  // 4 values
    void SetWBShootingGainHoneyComb(int index, double gain) noexcept;
    void SetWBShootingGainHoneyComb(const double* gains);  // 8 values
    double GetWBShootingGainHoneyComb(int index) const noexcept;
    void GetWBShootingGainHoneyComb(double* gains) const;  // 8 values

    void SetCFAPattern(CFAPattern pattern) noexcept { cfaPattern_ = pattern; }
    std::optional<CFAPattern> GetCFAPattern() const noexcept { return cfaPattern_; }
    void SetGain(float gain) noexcept { gain_ = gain; }
    std::optional<float> GetGain() const noexcept { return gain_; }
    void SetTemperature(float temperature) noexcept { temperature_ = temperature; }
    std::optional<float> GetTemperature() const noexcept { return temperature_; }

    // --- Row order of the FITS file the pixels came from ---

    // Whether line 0 of the image is the last row of the FITS file its
    // pixels were read from (a bottom-up read); unknown for pixels that were
    // not read from a FITS file. A FITS save writes the rows in this order,
    // whatever the setting says by then, so that a file read and saved again
    // keeps its rows and the pixel coordinates of its plate solution.
    void SetFitsRowsBottomUp(bool bottomUp) noexcept { fitsRowsBottomUp_ = bottomUp; }
    std::optional<bool> GetFitsRowsBottomUp() const noexcept { return fitsRowsBottomUp_; }

    // --- Values the read rounded ---

    // The sample type of the file the pixels were read from (8, 16, 32:
    // integers, -32, -64: reals) when the image's type does not hold some of
    // its values (stored x BSCALE + BZERO), so that the file's own value of
    // such a pixel cannot be had from the image; 0 when every value came in
    // exactly (or the pixels were not read from a file). A save over that file would change those
    // values; a save records the file as holding the image's values again.
    void SetReadRounding(int sourceType) noexcept { readRounding_ = sourceType; }
    int GetReadRounding() const noexcept { return readRounding_; }

    // The card ("BSCALE = 'abc'", as the file wrote it) whose scale or
    // offset left none of the file's stored values in the image the read
    // made: a BSCALE of 0 (a value the reader cannot read as a number is
    // taken as 0) makes every value the BZERO, one beyond the real range
    // leaves no finite value. Empty when the values came from the stored
    // ones (or the pixels were not read from a file). A save over that file
    // would write the image's values over its stored ones; a save records
    // the file as holding the image's values again.
    void SetReadScaleLoss(std::string card) { readScaleLoss_ = std::move(card); }
    const std::string& GetReadScaleLoss() const noexcept { return readScaleLoss_; }

    // The integer sample type (8, 16, 32) of the FITS file whose stored
    // values a real image holds as they are, NaN where the file's BLANK
    // marks a pixel undefined (only a real pixel holds NaN); 0 for any other
    // image. The conversion that follows the read judges what it rounds as
    // that type's integers under the scale, not as real samples, and clears
    // it.
    void SetStoredIntegerType(int bitpix) noexcept { storedIntegerType_ = bitpix; }
    int GetStoredIntegerType() const noexcept { return storedIntegerType_; }

    // --- Undefined pixels of an integer image ---

    // The stored value that marks the undefined pixels of an integer image
    // made for a FITS save (CFits::SetBlankPixels sets it with the BLANK
    // card it adds); nothing for any other image. The program's integer
    // pixels are all defined (only a real pixel holds NaN), so a BLANK card
    // a header carries from its file says nothing of pixels that have been
    // converted or computed since: the FITS writer writes BLANK from this
    // value alone, never from the card.
    void SetUndefinedMark(std::optional<std::int64_t> stored) noexcept { undefinedMark_ = stored; }
    std::optional<std::int64_t> GetUndefinedMark() const noexcept { return undefinedMark_; }

    // Kept as 1 over a number of seconds (below one second) or as seconds
    // over 1; (-1, 1) unless the numerator is above -1 and the denominator
    // above 0.
    void SetExposureShutterSpeed(tagFRational speed) noexcept;
    void GetExposureShutterSpeed(tagFRational* speed) const noexcept;
    // "1/250 sec." or "2 sec." (whole parts, cut); empty when unknown.
    void GetExposureShutterSpeed(std::string& text) const;
    // Stored as given when the denominator is above 0, else (-1, 1).
    void SetExposureFNumber(tagFRational fnumber) noexcept;
    void GetExposureFNumber(tagFRational* fnumber) const noexcept;
    // "f/5.6"; empty when unknown.
    void GetExposureFNumber(std::string& text) const;
    void SetFocalLength(tagFRational length) noexcept;
    void GetFocalLength(tagFRational* length) const noexcept;

    // --- Observation facts from the cards (1 and the output, or 0) ---

    [[nodiscard]] int GetExposureTime(double* seconds) const;  // EXPTIME
    [[nodiscard]] int GetFocLen(double* length) const;         // FOC-LEN
    [[nodiscard]] int GetFRatio(double* ratio) const;          // F-RATIO
    // Degrees Celsius: DET-TMP (kelvin), else CCD-TEMP.
    [[nodiscard]] int GetCoolingTemperature(double* celsius) const;
    // INSTRUME, else DETECTOR: the quoted text of up to 20 characters,
    // trimmed; 1 with an empty text for a card too short to hold one.
    [[nodiscard]] int GetDetector(std::string& name) const;

    // Start, end and middle of the exposure (UT) from DATE-OBS with its "T"
    // time or UT-STR, UT-END, UT, TIME-OBS and EXPTIME; as records or as
    // Julian days.
    [[nodiscard]] int GetDateTime(tagADATE* date) const;
    [[nodiscard]] int GetDateTime(double* jd) const;
    [[nodiscard]] int GetEndDateTime(tagADATE* date) const;
    [[nodiscard]] int GetEndDateTime(double* jd) const;
    [[nodiscard]] int GetMidDateTime(tagADATE* date) const;
    [[nodiscard]] int GetMidDateTime(double* jd) const;
    // Start and middle in the computer's standard time zone.
    [[nodiscard]] int GetDateTimeByLst(tagADATE* date) const;
    [[nodiscard]] int GetMidDateTimeByLst(tagADATE* date) const;

    // Writes DATE-OBS, UT and EXPTIME (and, when the IO setting
    // FitsUT-STR_END is on, UT-STR and UT-END) for an exposure between two
    // Julian days (UT). 0, and nothing written, for a date before 1900.
    [[nodiscard]] int SetMidDateTime(double startJd, double endJd, double exposure);
    // The same, then EXP1TIME and COADD of a combined exposure.
    [[nodiscard]] int SetMidDateTime(double startJd, double endJd, double exposure, int frames, double frameExposure);

private:
    const std::string* FindCard(const std::string& keyword) const;
    // Where a card of the keyword goes: over the first such card, else right
    // after the card of `after` (when given and present), else at the end.
    void PutCard(const std::string& keyword, const std::string& card, const char* after = nullptr);
    [[nodiscard]] int ReadDateTime(bool end, tagADATE* date) const;

    std::vector<std::string> cards_;
    tagFRational shutterSpeed_;
    tagFRational fNumber_;
    std::uint16_t iso_ = 0;
    std::string lightSource_;
    tagFRational focalLength_;
    std::string cameraMaker_;
    std::string cameraModel_;
    int wbShootingGain_ = 0;
    std::array<double, 4> wbBayer_{1.0, 1.0, 1.0, 1.0};
    std::array<double, 8> wbHoneyComb_{1.0, 1.0, 1.0, 1.0, 1.0, 1.0, 1.0, 1.0};
    std::optional<CFAPattern> cfaPattern_;
    std::optional<float> gain_;
    std::optional<float> temperature_;
    std::optional<bool> fitsRowsBottomUp_;
    int readRounding_ = 0;
    std::string readScaleLoss_;
    int storedIntegerType_ = 0;
    std::optional<std::int64_t> undefinedMark_;
};

namespace lumivex {

// The text as a FITS file may hold it: each byte outside printable ASCII
// (0x20 to 0x7E) becomes "?", one byte for one, so lengths and cuts stay
// where they were. Every card and history line written to a file passes
// through it; the card list itself keeps the bytes it was given.
QORCIM_EXPORT std::string PrintableCardText(std::string_view text);

}  // namespace lumivex
