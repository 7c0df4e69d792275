/*
 * Lists the image files of a folder, reads their header data, makes thumbnails and previews, and
 * turns each value into column text. EnumFiles builds the entries in name order; AllocSortOrder
 * must then size the view order before Sort can fill it, since the sorting passes do nothing when
 * the sizes differ. An entry is an index into that list, while a position is a place in the sorted
 * view, and EntryAt leads from one to the other. State bits on each entry record what was read,
 * made or failed. The column table is shared by all lists in the process.
 */
#include "qorthm/PhotoInfo.h"

#include "AstroDate.h"
#include "platform/CLocaleText.h"
#include "qordcm/PrcAutoLevel.h"
#include "qordcm/QorDoc.h"
#include "qordib/DibTypes.h"
#include "qordib/GlobalBlock.h"
#include "qorimg/ImgGeometry.h"
#include "qorimg/ZylImage.h"
#include "qorios/ReadParam.h"
#include "qorios/ZylImageIO.h"
#include "qorreg/Registry.h"

#include <fcntl.h>
#include <sys/stat.h>

#include <algorithm>
#include <cctype>
#include <cmath>
#include <ctime>
#include <filesystem>
#include <new>
#include <system_error>

using lumivex::text::format_c;
namespace fs = std::filesystem;
namespace col = PhotoInfoColumn;

// The table is built on the first call and can be changed through the reference, so a change made
// by one list is seen by all. Ids from 1000 on are file properties and those from 2000 on come
// from the image; the sorting and availability code relies on that split through the thousands
// digit.
std::array<tagPhotoInfoColumn, kPhotoInfoColumnCount>& PhotoInfoColumns() {
    static std::array<tagPhotoInfoColumn, kPhotoInfoColumnCount> table = {{
        {1, 1, 0, 1, 1, 1000, 0, 136, "名前", "Name"},
        {1, 1, 0, 1, 1, 1001, 0, 36, "種類", "Extension"},
        {1, 1, 0, 1, 1, 1002, 1, 70, "サイズ", "Size"},
        {0, 1, 0, 1, 1, 1003, 0, 124, "作成日時", "CreationTime"},
        {0, 1, 0, 1, 1, 1004, 0, 124, "アクセス日時", "LastAccessTime"},
        {1, 1, 0, 1, 1, 1005, 0, 124, "更新日時", "LastWriteTime"},
        {1, 1, 0, 1, 0, 2000, 1, 36, "幅", "Width"},
        {1, 1, 0, 1, 0, 2001, 1, 36, "高さ", "Height"},
        {1, 0, 0, 1, 0, 2002, 0, 124, "露出開始時刻(JST)", "StartTime(JST)"},
        {0, 0, 0, 1, 0, 2003, 0, 124, "露出開始時刻(UT,秒)", "StartTime(UT,sec.)"},
        {0, 0, 0, 1, 0, 2004, 0, 108, "露出開始時刻(UT,日)", "StartTime(UT,day)"},
        {0, 0, 0, 1, 0, 2005, 0, 118, "露出開始時刻(JD)", "StartTime(JD)"},
        {0, 0, 0, 1, 0, 2006, 0, 124, "露出開始時刻(MJD)", "StartTime(MJD)"},
        {0, 0, 0, 1, 0, 2007, 0, 124, "露出中央時刻(JST)", "MidTime(JST)"},
        {0, 0, 0, 1, 0, 2008, 0, 124, "露出中央時刻(UT,秒)", "MidTime(UT,sec.)"},
        {0, 0, 0, 1, 0, 2009, 0, 108, "露出中央時刻(UT,日)", "MidTime(UT,day)"},
        {0, 0, 0, 1, 0, 2010, 0, 118, "露出中央時刻(JD)", "MidTime(JD)"},
        {0, 0, 0, 1, 0, 2011, 0, 124, "露出中央時刻(MJD)", "MidTime(MJD)"},
        {0, 0, 0, 0, 0, 2012, 1, 128, "露出中央時刻の差", "Differential of MidTime"},
        {1, 0, 0, 1, 0, 2013, 1, 60, "露出時間", "ExposureTime"},
        {1, 0, 0, 1, 0, 2014, 1, 54, "Ｆ値", "F Number"},
        {1, 0, 0, 1, 0, 2015, 1, 80, "冷却温度(℃)", "Cooled Temperature(C)"},
        {0, 0, 0, 1, 0, 2016, 1, 30, "ISO", "ISO"},
        {0, 0, 0, 1, 0, 2017, 0, 60, "光源", "Light Source"},
        {0, 0, 0, 1, 0, 2018, 1, 86, "焦点距離(mm)", "Focus Length(mm)"},
        {0, 0, 0, 1, 0, 2019, 0, 152, "メーカー", "Maker"},
        {1, 0, 0, 1, 0, 2020, 0, 137, "機種名", "Model"},
    }};
    return table;
}

namespace {

std::string Lower(std::string s) {
    for (char& c : s) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return s;
}

// CompareNoCase: bytes compared with ASCII letters folded.
int CompareNoCase(const std::string& a, const std::string& b) {
    const std::size_t n = std::min(a.size(), b.size());
    for (std::size_t i = 0; i < n; ++i) {
        const int x = std::tolower(static_cast<unsigned char>(a[i]));
        const int y = std::tolower(static_cast<unsigned char>(b[i]));
        if (x != y) return x < y ? -1 : 1;
    }
    return a.size() < b.size() ? -1 : (a.size() > b.size() ? 1 : 0);
}

// A string of white space only has no first character to keep and gives an empty one; after that
// test the search from the back is sure to find something.
std::string Trim(const std::string& s) {
    const char* ws = " \t\r\n\f\v";
    const std::size_t b = s.find_first_not_of(ws);
    if (b == std::string::npos) return {};
    return s.substr(b, s.find_last_not_of(ws) - b + 1);
}

// Both parts go into one signed 64-bit count, which is negative before 1970. FileTimeText takes
// the value 0 as "no time".
std::int64_t Nanoseconds(const struct statx_timestamp& t) {
    return static_cast<std::int64_t>(t.tv_sec) * 1000000000 + t.tv_nsec;
}

// The local date and time of a file time, "-" when there is none.
std::string FileTimeText(std::int64_t ns, const char* separator, int plain) {
    if (ns == 0) return "-";
    std::time_t seconds = static_cast<std::time_t>(ns / 1000000000);
    // Division cuts toward zero, but a time before 1970 must round down: -1500000000 ns gives -1,
    // corrected to -2.
    if (ns < 0 && ns % 1000000000 != 0) --seconds;
    struct tm local {};
    if (!localtime_r(&seconds, &local)) return "-";
    // Plain text gets ASCII colons, other text full-width ones.
    return format_c("%4d/%02d/%02d", local.tm_year + 1900, local.tm_mon + 1, local.tm_mday) + separator +
           format_c(plain ? "%02d:%02d:%02d" : "%02d：%02d：%02d", local.tm_hour, local.tm_min, local.tm_sec);
}

// The calendar date of a Julian day moved by half a second, so that the
// seconds written without decimals carry into the minute, hour, day, month
// and year; in JST for the JST columns.
bool ShownDate(double jd, bool jst, tagADATE* out) {
    // An example of the shift: 12:59:59.7 becomes 13:00:00.2, so cutting the decimals later shows
    // 13:00:00 and not a 60th second.
    tagADATE date = lumivex::astro::JdToDate2(jd);
    tagADATE half{};
    half.year = 0;
    half.month = 0;
    half.day = 0;
    half.hour = 0;
    half.minute = 0;
    half.second = 0.5;
    half.zone = 0.0;
    lumivex::astro::ChangeDate(date, half, 0);
    // The zone changes after the half second is added, so a carry past midnight is already in the
    // date when the nine hours of JST are applied.
    if (jst) lumivex::astro::ChangeTimezone(date, 9.0);
    // Years before 1800 count as "no date". That covers a Julian day of 0, which lies in 4713 BC.
    // The output is left untouched then.
    if (date.year < 1800) return false;
    *out = date;
    return true;
}

// The floor matters because %02.0f rounds by itself: 59.2 seconds shifted to 59.7 would otherwise
// print as 60.
std::string DateTimeText(double jd, bool jst, const char* separator, int plain) {
    tagADATE d;
    if (!ShownDate(jd, jst, &d)) return "-";
    // The half second added above is cut off here, which rounds.
    return format_c("%4d/%02d/%02d", d.year, d.month, d.day) + separator +
           format_c(plain ? "%02d:%02d:%02.0f" : "%02d：%02d：%02.0f", d.hour, d.minute, std::floor(d.second));
}

std::string DayFractionText(double jd) {
    tagADATE d;
    // ShownDate only decides here whether there is a date. The text comes from the unshifted
    // Julian day, as its fraction is written with five decimals, steps of 0.864 seconds.
    if (!ShownDate(jd, false, &d)) return "-";
    int year = 0, month = 0;
    double day = 0;
    lumivex::astro::JdToDate(jd, &year, &month, &day);
    // The width of 8 pads the day to two digits before the point: 3.25 gives 03.25000.
    return format_c("%4d/%02d/%08.5f", year, month, day);
}

std::string MidDifferenceText(double d, int english) {
    // The exact comparison works because the mark is assigned, never calculated. It has to come
    // before the sign is taken off.
    if (d == CPhotoInfoData::kNoMidDifference) return "-";
    const char* sign = "+";
    if (d < 0) {
        sign = "-";
        d = -d;
    }
    if (d < 60) return format_c(english ? "%s%.1fs" : "%s%.1f秒", sign, d);
    if (d < 3600) {
        const int m = static_cast<int>(d / 60);
        return format_c(english ? "%s%dm%.1fs" : "%s%d分%.1f秒", sign, m, d - m * 60.0);
    }
    if (d < 86400) {
        const int h = static_cast<int>(d / 3600);
        const int m = static_cast<int>((d - h * 3600.0) / 60);
        return format_c(english ? "%s%dh%02dm%.1fs" : "%s%d時%02d分%.1f秒", sign, h, m, d - h * 3600.0 - m * 60.0);
    }
    const int days = static_cast<int>(d / 86400);
    const double r = d - days * 86400.0;
    const int h = static_cast<int>(r / 3600);
    const int m = static_cast<int>((r - h * 3600.0) / 60);
    return format_c(english ? "%s%dday%02dh%02dm%.1fs" : "%s%d日%02d時%02d分%.1f秒", sign, days, h, m,
                    r - h * 3600.0 - m * 60.0);
}

std::string ExposureText(const tagFRational& e, int english) {
    if (e.numerator < 0) return "-";
    std::string text;
    // A true fraction is kept as one, so 1 over 250 reads 1/250.0. A denominator of exactly 1
    // means the numerator is plain seconds.
    if (e.denominator != 1.0) {
        text = format_c("%.0f/%.1f", e.numerator, e.denominator);
    } else if (e.numerator < 1) {
        // Trailing zeros go, but one digit stays after the point: 0.5 runs from 0.50000 to 0.5,
        // and 0 from 0.00000 through "0." to 0.0.
        text = format_c("%.5f", e.numerator);
        while (!text.empty() && text.back() == '0') text.pop_back();
        if (!text.empty() && text.back() == '.') text += '0';
    } else {
        text = format_c("%.1f", e.numerator);
    }
    return text + (english ? "sec." : "秒");
}

}  // namespace

std::string FormatThousands(const std::string& digits) {
    std::string out;
    const std::size_t n = digits.size();
    for (std::size_t i = 0; i < n; ++i) {
        // A comma goes in wherever a multiple of three digits is left. For 1234567 that is before
        // index 1 and index 4, giving 1,234,567. The input must be digits only, as a sign would be
        // counted too.
        if (i > 0 && (n - i) % 3 == 0) out += ',';
        out += digits[i];
    }
    return out;
}

CPhotoInfo::CPhotoInfo(ManagerPtr manager) : m_pManager(std::move(manager)) {
    // Columns start in table order, each position pointing at the row with the same index.
    for (int i = 0; i < kPhotoInfoColumnCount; ++i) m_aColumnOrder[static_cast<std::size_t>(i)] = i;
    InitSortOrder();
}

// Builds the list anew, so entry numbers from before no longer hold. Only file properties are
// filled in here; header data and thumbnails come later, entry by entry.
void CPhotoInfo::EnumFiles() {
    m_aData.clear();
    m_nCount = 0;
    // With an error code the iterator does not throw: a folder that cannot be opened gives an
    // empty list, and an error on the way ends the loop with the files found so far.
    std::error_code ec;
    fs::directory_iterator it(fs::path(m_strFolder.empty() ? std::string(".") : m_strFolder), ec);
    const int selected = m_FileFilter.GetSelected();
    for (; !ec && it != fs::directory_iterator(); it.increment(ec)) {
        const fs::path& path = it->path();
        const std::string name = path.filename().string();
        if (name.empty() || name == "." || name == "..") continue;
        if (m_bSkipHidden && name[0] == '.') continue;
        // A separate error code, so that trouble with one file does not end the loop, which
        // watches ec.
        std::error_code sec;
        if (!it->is_regular_file(sec)) continue;  // folders, devices, dangling links
        const std::string full = path.string();
        if (!CZylImageIO::IsQOSupportedImage(full)) continue;
        std::string extension = CZylImageIO::GetExtension(full);
        // The extension is kept without its dot, the form the filter is asked with.
        extension.erase(std::remove(extension.begin(), extension.end(), '.'), extension.end());
        // The filter applies only to a selection from 1 up to the count. Selection 0, a negative
        // or a too large one lets every supported file through.
        if (!m_bIgnoreFilter && selected != 0 && selected > 0 && selected < m_FileFilter.GetExtCount() &&
            m_FileFilter.IsExtensionNum(selected, extension) != 1)
            continue;
        CPhotoInfoData data;
        data.strName = name;
        data.strExtension = extension;
        struct statx sx {};
        // If this call fails, the file is still listed, just without size and times.
        if (statx(AT_FDCWD, full.c_str(), 0, STATX_BASIC_STATS | STATX_BTIME, &sx) == 0) {
            data.nSize = sx.stx_size;
            // The mask tells which times the file system really supplied; one it lacks, often the
            // creation time, is not taken over.
            if (sx.stx_mask & STATX_BTIME) data.nCreationTime = Nanoseconds(sx.stx_btime);
            if (sx.stx_mask & STATX_ATIME) data.nLastAccessTime = Nanoseconds(sx.stx_atime);
            if (sx.stx_mask & STATX_MTIME) data.nLastWriteTime = Nanoseconds(sx.stx_mtime);
        }
        m_aData.push_back(std::move(data));
    }
    // The directory's order is arbitrary; the listing is by name.
    std::stable_sort(m_aData.begin(), m_aData.end(), [](const CPhotoInfoData& a, const CPhotoInfoData& b) {
        // Names equal but for case are ordered by their bytes, so A.fit always stands before a.fit
        // whatever order the directory gave.
        const int c = CompareNoCase(a.strName, b.strName);
        return c != 0 ? c < 0 : a.strName < b.strName;
    });
    m_nCount = static_cast<int>(m_aData.size());
}

// Takes an entry, not a position in the view. An entry out of range gives an empty path, which the
// reading methods turn into a failure.
std::string CPhotoInfo::GetFullPath(int entry) const {
    if (entry < 0 || entry >= static_cast<int>(m_aData.size())) return {};
    std::string path = m_strFolder;
    if (path.empty() || path.back() != '/') path += '/';
    return path + m_aData[static_cast<std::size_t>(entry)].strName;
}

// Copies what the image and its header know into the entry. Size is taken even without a header; a
// start or middle time the header lacks leaves the old value in place.
void CPhotoInfo::FillFromImage(const CZylImage* image, const CFileFilter& filter, CPhotoInfoData* data) {
    if (!image || !data) return;
    // The original size is asked for because MakePicture hands over an image already resampled to
    // its box.
    data->nWidth = image->GetOrgWidth();
    data->nHeight = image->GetOrgHeight();
    const CHeader* header = image->GetHeader();
    if (!header) return;
    double jd = 0;
    if (header->GetDateTime(&jd)) data->fStart = jd;
    if (header->GetMidDateTime(&jd)) data->fMiddle = jd;
    tagFRational r;
    header->GetExposureShutterSpeed(&r);
    // A shutter speed given as a fraction is preferred, and a negative numerator means there is
    // none. Then the exposure in seconds is stored over a denominator of 1, which ExposureText
    // prints as a decimal number.
    if (r.numerator > -1) {
        data->rExposureTime = r;
    } else {
        double seconds = 0;
        data->rExposureTime = header->GetExposureTime(&seconds) ? tagFRational{seconds, 1.0} : tagFRational{};
    }
    const bool ccd = image->IsCcd();
    double v = 0;
    // CCD frames and camera pictures keep these values under different header entries. Each branch
    // also resets the values its kind does not have, such as ISO here and the temperature below.
    if (ccd) {
        data->rFNumber = header->GetFRatio(&v) ? tagFRational{v, 1.0} : tagFRational{};
        // -1000 stands for "no temperature": GetInfoText shows "-" for it, and an ascending sort
        // puts such entries first.
        data->fTemperature = header->GetCoolingTemperature(&v) ? v : -1000.0;
        data->nIso = 0;
        data->strLightSource.clear();
        data->rFocalLength = header->GetFocLen(&v) ? tagFRational{v, 1.0} : tagFRational{};
        std::string detector;
        data->strModel = header->GetDetector(detector) ? detector : std::string();
        // The header of a CCD frame is not asked for a maker. It is worked out from the lower-case
        // name of the file type that the filter gives for the extension, and stays as it was when
        // no known name is found in it.
        std::string ext = Trim(data->strExtension);
        ext.erase(std::remove(ext.begin(), ext.end(), '.'), ext.end());
        ext = Trim(ext);
        std::string type;
        try {
            // With an empty filter there is no number to look up, so -1 is passed; an exception
            // from the lookup simply leaves the maker undecided.
            type = Lower(filter.GetExtName(filter.GetExtCount() > 0 ? filter.GetExtensionNum(ext) : -1));
        } catch (const std::exception&) {
            type.clear();
        }
        if (type.find("bitran") != std::string::npos)
            data->strMaker = "BITRAN";
        else if (type.find("sbig") != std::string::npos)
            data->strMaker = "SBIG";
        else if (type.find("mutoh") != std::string::npos && !data->strModel.empty())
            data->strMaker = "MUTOH";
    } else {
        header->GetExposureFNumber(&r);
        data->rFNumber = r.numerator > -1 ? r : tagFRational{};
        data->fTemperature = -1000.0;
        data->nIso = header->GetISO();
        data->strLightSource = header->GetLightSource();
        header->GetFocalLength(&r);
        // Stored without a test; GetInfoText checks numerator and denominator before it divides.
        data->rFocalLength = r;
        data->strModel = header->GetCameraModel();
        data->strMaker = header->GetCameraMaker();
    }
}

void CPhotoInfo::SetPhotoInfoFromImage(int entry, const CZylImage* image) {
    if (entry < 0 || entry >= static_cast<int>(m_aData.size())) return;
    FillFromImage(image, m_FileFilter, &m_aData[static_cast<std::size_t>(entry)]);
}

// Works on the data passed in and needs no list. Bits are only added to the state, and a return
// value other than 1 means that the header was not read.
int CPhotoInfo::ReadPhotoInfoOf(const std::string& path, const CFileFilter& filter, CPhotoInfoData* data) {
    if (!data) return 0;
    if (path.empty()) {
        data->nState |= PhotoInfoState::kUnreadable;
        return 0;
    }
    CReadParam param;
    param.SetFileTypeDefaulted(path);
    // Making the tagged name and splitting it again leaves a plain name together with matching
    // read options, as for a file picked from a list.
    std::string name = CQorDoc::MakeFileNameAndPrm(path, &param);
    CQorDoc::GetFileNameAndPrm(name, &param);
    std::unique_ptr<CZylImage> image(new (std::nothrow) CZylImage());
    if (!image) {
        data->nState |= PhotoInfoState::kUnreadable;
        return 0;
    }
    int result = 0;
    // An exception from a damaged file ends here as "unreadable", so the other entries can still
    // be read.
    try {
        result = CZylImageIO::ReadHeader(image.get(), name, &param, 0);
    } catch (const std::exception&) {
        result = 0;
    }
    if (result == 1) {
        FillFromImage(image.get(), filter, data);
        // MakePicture looks at this bit to avoid filling the data twice, and
        // UpdateHeaderColumnAvailable needs it on every entry.
        data->nState |= PhotoInfoState::kInfoRead;
    } else {
        data->nState |= PhotoInfoState::kUnreadable;
    }
    return result;
}

int CPhotoInfo::ReadPhotoInfo(int entry) {
    if (entry < 0 || entry >= static_cast<int>(m_aData.size())) return 0;
    return ReadPhotoInfoOf(GetFullPath(entry), m_FileFilter, &m_aData[static_cast<std::size_t>(entry)]);
}

namespace {

// The display picture of an image as the 24-bit DIB gives it, rows top down.
bool PictureFromImage(const CZylImage& image, CPhotoPicture* out) {
    const lumivex::GlobalBlock dib = image.GetDib(24);
    lumivex::ConstBlockLock lock(dib);
    if (!lock.data() || lock.size() < sizeof(BITMAPINFOHEADER)) return false;
    const auto bi = lumivex::dib::ReadStruct<BITMAPINFOHEADER>(lock.data());
    // In a DIB a negative height means the rows are stored top down, a positive one bottom up.
    const int w = bi.biWidth, h = bi.biHeight < 0 ? -bi.biHeight : bi.biHeight;
    if (w <= 0 || h <= 0 || bi.biBitCount != 24) return false;
    // DIB rows are padded to a multiple of four bytes: 5 pixels take 15 bytes and get 16.
    const std::size_t stride = (static_cast<std::size_t>(w) * 3 + 3) / 4 * 4;
    // Makes sure the block really holds all rows before they are copied. A 24-bit DIB has no
    // palette, so the pixels are taken to start right after the header.
    if (lock.size() < bi.biSize + stride * static_cast<std::size_t>(h)) return false;
    out->width = w;
    out->height = h;
    out->stride = static_cast<int>(stride);
    out->bits.resize(stride * static_cast<std::size_t>(h));
    const std::uint8_t* bits = lock.data() + bi.biSize;
    for (int y = 0; y < h; ++y) {
        // Turns bottom-up rows around: with three rows, output row 0 is read from stored row 2.
        const std::uint8_t* row = bits + stride * static_cast<std::size_t>(bi.biHeight > 0 ? h - 1 - y : y);
        std::copy(row, row + stride,
                  out->bits.begin() + static_cast<std::ptrdiff_t>(stride * static_cast<std::size_t>(y)));
    }
    return true;
}

// A picture far smaller than its file is read from every r-th pixel of
// every r-th row where the format's reduced read allows it (FITS, TIFF), so
// the memory it takes follows the box rather than the file: a 16000 x 12000
// float frame would otherwise be held whole, and once more as the copy the
// resampling reads. Twice the box's resolution is kept for the resampling
// that follows; a picture that needs less than four times fewer pixels per
// side is read whole.
void ReadReduced(const std::string& name, int boxWidth, int boxHeight, bool thumbnail, CReadParam* param) {
    // The options are changed only after all tests below have passed; any early return leaves the
    // file to be read whole.
    const int type = param->GetFileType();
    if (type != ImageFileType::kFits && type != ImageFileType::kTiff) return;
    // The header is read with the front's messages off: a file that cannot
    // be read is told by its entry's state, never by a box over the browser.
    CReadParam options;
    options.SetFileTypeDefaulted(name);
    CZylImage header;
    if (CZylImageIO::ReadHeader(&header, name, &options, 0) != 1) return;
    const int width = header.GetWidth(), height = header.GetHeight();
    if (width <= 0 || height <= 0) return;
    // Thumbnails keep one pixel free on each side, the same margin MakePicture takes off.
    const int margin = thumbnail ? 2 : 0;
    // For a 16000 x 12000 file and a 200 x 150 thumbnail the factors are 198/16000 and 148/12000;
    // the smaller, about 0.0123, is used, and twice that is set as the reduction.
    const double s = std::min(double(boxWidth - margin) / width, double(boxHeight - margin) / height);
    // Written as a negation so that a NaN is refused along with zero and negative factors, which a
    // box no larger than the margin gives.
    if (!(s > 0.0) || s >= 0.25) return;
    param->SetCullRatio(1);  // a scale factor below 1
    param->SetCullStdWidth(2.0 * s);
}

}  // namespace

// Runs the whole way from file to display picture: reduced read, conversion to float, resampling,
// levels, 24-bit rows. Returns 1 on success, the reader's own value if the read did not give 1,
// and 0 for other failures. info may be null; otherwise it gets the header data on the way.
int CPhotoInfo::MakePicture(const ManagerPtr& manager, const std::string& path, const CFileFilter& filter, int boxWidth,
                            int boxHeight, bool thumbnail, CPhotoPicture* out, CPhotoInfoData* info) {
    if (!out || path.empty()) return 0;
    CReadParam param;
    param.SetFileTypeDefaulted(path);
    std::string name = CQorDoc::MakeFileNameAndPrm(path, &param);
    CQorDoc::GetFileNameAndPrm(name, &param);
    try {
        // Must come before the read below, which takes the reduction from param.
        ReadReduced(name, boxWidth, boxHeight, thumbnail, &param);
        CImgResolution image;
        // The preview read and its conversion, both quiet: the conversion
        // of the front's own preview read tells a failure by a box.
        image.Init();
        const int read = CZylImageIO::ReadViewImageFile(manager, &image, name, &param, 0, 1, thumbnail ? 0 : 1);
        if (read != 1) return read;
        if (!CZylImageIO::ChangeBits(&image, DataTypeReal32, 1)) return 0;
        // The flag is asked of the reader class, not of the image, so it belongs directly after
        // the read.
        const int autoLevel = CZylImageIO::GetAutoLevel();
        // These are the dimensions as read, perhaps already reduced, so the scale is worked out
        // again from them.
        const double W = image.GetWidth(), H = image.GetHeight();
        if (W <= 0 || H <= 0) return 0;
        const double s =
            thumbnail ? std::min((boxWidth - 2) / W, (boxHeight - 2) / H) : std::min(boxWidth / W, boxHeight / H);
        // A thumbnail is resampled to its box in any case, even upwards; a preview is only ever
        // shrunk.
        if (thumbnail || s < 1.0) {
            // At least one pixel must be left: a 10000 x 20 strip in a 100-pixel thumbnail box has
            // a scale of 0.0098, and 20 rows would become 0.
            const int tw = std::max(1, static_cast<int>(W * s)), th = std::max(1, static_cast<int>(H * s));
            // The resampling reads from this copy while it writes the result into image.
            CZylImage copy(image);
            if (!image.Bicubic(&copy, tw, th, 0)) return 0;
        }
        // Levels are computed on the small picture, which is cheaper, and must be there before the
        // 24-bit picture is made from it.
        if (!image.HasOwnLevel() && autoLevel == 1) CPrcAutoLevel::Do(&image, nullptr, nullptr);
        if (!PictureFromImage(image, out)) return 0;
        // The image is open anyway, so its header data is taken along unless an earlier read
        // already supplied it.
        if (info && !(info->nState & PhotoInfoState::kInfoRead)) {
            FillFromImage(&image, filter, info);
            info->nState |= PhotoInfoState::kInfoRead;
        }
        return 1;
    } catch (const std::bad_alloc&) {
        return 0;
    } catch (const std::exception&) {
        return 0;
    }
}

// Takes an entry, and the reference to it must stay valid through the slow read, so the list may
// not be rebuilt meanwhile. The thumbnail is replaced only on success; whoever shares the old
// picture keeps it.
int CPhotoInfo::MakeThumbnail(int entry) {
    if (entry < 0 || entry >= static_cast<int>(m_aData.size())) return 0;
    CPhotoInfoData& d = m_aData[static_cast<std::size_t>(entry)];
    auto picture = std::make_shared<CPhotoPicture>();
    const int r = MakePicture(m_pManager, GetFullPath(entry), m_FileFilter, m_nThumbWidth, m_nThumbHeight, true,
                              picture.get(), &d);
    if (r != 1) {
        // Both bits are set, since the same read serves the picture and the header data.
        d.nState |= PhotoInfoState::kThumbnailFailed | PhotoInfoState::kUnreadable;
        return r;
    }
    d.thumbnail = std::move(picture);
    d.nState |= PhotoInfoState::kThumbnailMade;
    return 1;
}

// Takes a position in the sorted view, unlike MakeThumbnail. No data is passed on, so the entry's
// state stays as it is even when the preview fails.
int CPhotoInfo::MakePreviewBitmap(int position, int boxWidth, int boxHeight, CPhotoPicture* out) {
    const int entry = EntryAt(position);
    if (entry < 0 || !out) return 0;
    return MakePicture(m_pManager, GetFullPath(entry), m_FileFilter, boxWidth, boxHeight, false, out, nullptr) == 1 ? 1
                                                                                                                    : 0;
}

// Gives the text of one value, with "-" for most values that are missing. multiLine puts a line
// break between date and time and another at the end; plain leaves out thousands commas and
// full-width colons, which suits text for further processing.
std::string CPhotoInfo::GetInfoText(int entry, int columnId, int withName, int multiLine, int english,
                                    int plain) const {
    if (entry < 0 || entry >= static_cast<int>(m_aData.size())) return {};
    const CPhotoInfoData& d = m_aData[static_cast<std::size_t>(entry)];
    std::string text;
    const auto& table = PhotoInfoColumns();
    if (withName) {
        // The name is found by id in table order; an id outside the counted columns just gets no
        // name.
        for (int i = 0; i < m_nColumnCount && i < kPhotoInfoColumnCount; ++i)
            if (table[static_cast<std::size_t>(i)].nId == columnId) {
                text = english ? std::string(table[static_cast<std::size_t>(i)].pszEnglish) + " : "
                               : std::string(table[static_cast<std::size_t>(i)].pszJapanese) + " ： ";
                break;
            }
    }
    const char* sep = multiLine ? "\n" : " ";
    auto none = [](const std::string& s) { return s.empty() ? std::string("-") : s; };
    switch (columnId) {
        case col::kName: text += d.strName; break;
        case col::kExtension: text += d.strExtension; break;
        case col::kSize: {
            const std::string digits = format_c("%llu", static_cast<unsigned long long>(d.nSize));
            text += plain ? digits : FormatThousands(digits);
            break;
        }
        case col::kCreationTime: text += FileTimeText(d.nCreationTime, sep, plain); break;
        case col::kLastAccessTime: text += FileTimeText(d.nLastAccessTime, sep, plain); break;
        case col::kLastWriteTime: text += FileTimeText(d.nLastWriteTime, sep, plain); break;
        case col::kWidth:
        case col::kHeight: {
            const int v = columnId == col::kWidth ? d.nWidth : d.nHeight;
            // A width or height of 0 or above 9999 is shown as "-".
            text += v != 0 && v <= 9999 ? format_c("%d", v) : std::string("-");
            break;
        }
        case col::kStartJst: text += DateTimeText(d.fStart, true, sep, plain); break;
        case col::kStartUtSec: text += DateTimeText(d.fStart, false, sep, plain); break;
        case col::kMidJst: text += DateTimeText(d.fMiddle, true, sep, plain); break;
        case col::kMidUtSec: text += DateTimeText(d.fMiddle, false, sep, plain); break;
        case col::kStartUtDay: text += DayFractionText(d.fStart); break;
        case col::kMidUtDay: text += DayFractionText(d.fMiddle); break;
        // Only a positive Julian day counts as a date here.
        case col::kStartJd: text += d.fStart > 0 ? format_c("%.6f", d.fStart) : std::string("-"); break;
        case col::kMidJd: text += d.fMiddle > 0 ? format_c("%.6f", d.fMiddle) : std::string("-"); break;
        case col::kStartMjd:
            // MJD is the Julian day less 2400000.5, so 2460000.5 is shown as 60000.000000.
            text += d.fStart > 0 ? format_c("%.6f", lumivex::astro::GetMjd(d.fStart)) : std::string("-");
            break;
        case col::kMidMjd:
            text += d.fMiddle > 0 ? format_c("%.6f", lumivex::astro::GetMjd(d.fMiddle)) : std::string("-");
            break;
        case col::kMidDifference: text += MidDifferenceText(d.fMidDifference, english); break;
        case col::kExposureTime: text += ExposureText(d.rExposureTime, english); break;
        case col::kFNumber:
            // Stored as a fraction, so 28 over 10 gives f/2.80. Testing the denominator keeps a
            // zero out of the division.
            text += d.rFNumber.numerator > -1 && d.rFNumber.denominator > 0
                        ? format_c("f/%.2f", d.rFNumber.numerator / d.rFNumber.denominator)
                        : std::string("-");
            break;
        case col::kTemperature:
            text += d.fTemperature > -1000.0 ? format_c("%.1f", d.fTemperature) : std::string("-");
            break;
        case col::kIso: text += d.nIso != 0 ? format_c("%u", unsigned(d.nIso)) : std::string("-"); break;
        case col::kLightSource: text += none(d.strLightSource); break;
        case col::kFocalLength:
            text += d.rFocalLength.numerator >= 0 && d.rFocalLength.denominator > 0
                        ? format_c("%.3f", d.rFocalLength.numerator / d.rFocalLength.denominator)
                        : std::string("-");
            break;
        case col::kMaker: text += none(Trim(d.strMaker)); break;
        case col::kModel: text += none(Trim(d.strModel)); break;
        // An unknown id returns at once, without the closing line break.
        default: return text;
    }
    if (multiLine) text += "\n";
    return text;
}

int CPhotoInfo::GetColumnCount(int shownOnly) const {
    if (!shownOnly) return m_nColumnCount;
    int n = 0;
    for (int i = 0; i < m_nColumnCount && i < kPhotoInfoColumnCount; ++i)
        if (PhotoInfoColumns()[static_cast<std::size_t>(i)].nShow == 1) ++n;
    return n;
}

// Switches the columns with ids 2000 to 2999 and returns 1 only if one of them really changed,
// which lets a caller skip needless redrawing. The change goes into the shared table.
int CPhotoInfo::SetHeaderColumnAvailable(int available) {
    int changed = 0;
    auto& table = PhotoInfoColumns();
    for (int i = 0; i < m_nColumnCount && i < kPhotoInfoColumnCount; ++i) {
        // The order array maps a display position to a table row; entries that point outside the
        // table are passed over.
        const int index = m_aColumnOrder[static_cast<std::size_t>(i)];
        if (index < 0 || index >= kPhotoInfoColumnCount) continue;
        tagPhotoInfoColumn& c = table[static_cast<std::size_t>(index)];
        if (c.nId >= 2000 && c.nId <= 2999 && c.nAvailable != available) {
            c.nAvailable = available;
            changed = 1;
        }
    }
    return changed;
}

int CPhotoInfo::UpdateHeaderColumnAvailable() {
    // One file without header data is enough to switch these columns off. The test for an empty
    // list is needed because all_of is true when there is nothing to check.
    const bool all = !m_aData.empty() && std::all_of(m_aData.begin(), m_aData.end(), [](const CPhotoInfoData& d) {
        return (d.nState & PhotoInfoState::kInfoRead) != 0;
    });
    return SetHeaderColumnAvailable(all ? 1 : 0);
}

// --- Sorting ---

void CPhotoInfo::InitSortOrder() {
    // Besides emptying both orders this sets the sort choice back. No row in the table has the id
    // 0, so a column has to come from LoadSortSetting or SetSortColumn before Sort can use one.
    m_aViewOrder.clear();
    m_aWorkOrder.clear();
    m_nSortMethod = 1;
    m_nSortColumn = m_nFileSortColumn = 0;
    m_bAscending = m_bFileAscending = 0;
    m_bReSort = m_bThumbRedrawAll = m_bInfoRedrawAll = 1;
}

// Drops the order but keeps the chosen column and direction, so the next Sort gives the same kind
// of view.
void CPhotoInfo::ResetSortOrder() {
    m_aViewOrder.clear();
    m_aWorkOrder.clear();
    m_bReSort = m_bThumbRedrawAll = m_bInfoRedrawAll = 1;
}

void CPhotoInfo::AllocSortOrder() {
    ResetSortOrder();
    // Both arrays must have exactly one slot per entry, or the passes return at once; -1 marks a
    // slot not yet filled. Call this again whenever the list has changed its size.
    m_aViewOrder.assign(m_aData.size(), -1);
    m_aWorkOrder.assign(m_aData.size(), -1);
}

void CPhotoInfo::LoadSortSetting(const std::string& section) {
    using lumivex::CRegistry;
    CRegistry::Read("General", "ThumbnailDlg_SortMethod", 1, &m_nSortMethod, CRegistry::TYPE_INT);
    auto id = [&](const char* name) {
        std::string text;
        // Column ids are stored as text, with 1000, the name column, as the default. Text that is
        // no number becomes 0.
        CRegistry::Read(section, name, std::string("1000"), text);
        return static_cast<int>(std::strtol(text.c_str(), nullptr, 10));
    };
    m_nSortColumn = id("SortHeader0");
    m_nFileSortColumn = id("SortHeader1");
    CRegistry::Read(section, "SortAscend0", 0, &m_bAscending, CRegistry::TYPE_BOOL);
    CRegistry::Read(section, "SortAscend1", 0, &m_bFileAscending, CRegistry::TYPE_BOOL);
    // Method 1 accepts file columns only. A stored 2007 gives 2 when divided by 1000, so the file
    // column remembered beside it takes over with its own direction; 1005 gives 1 and stays.
    if (m_nSortMethod == 1 && m_nSortColumn / 1000 != 1) {
        m_nSortColumn = m_nFileSortColumn;
        m_bAscending = m_bFileAscending;
    }
}

void CPhotoInfo::SetSortColumn(int columnId) {
    // Choosing the same column again turns the direction round, while a new column takes over the
    // current direction.
    if (columnId == m_nSortColumn) m_bAscending = !m_bAscending;
    m_nSortColumn = columnId;
    // The last file column is remembered on its own, as the fallback when a header column cannot
    // be used.
    if (columnId / 1000 == 1) {
        m_nFileSortColumn = columnId;
        m_bFileAscending = m_bAscending;
    }
    m_bReSort = m_bThumbRedrawAll = m_bInfoRedrawAll = 1;
}

// Gives -1 for a position outside the view, for a slot not filled and for an entry the list no
// longer has, so callers need only test for a negative number.
int CPhotoInfo::EntryAt(int position) const {
    if (position < 0 || position >= static_cast<int>(m_aViewOrder.size())) return -1;
    const int e = m_aViewOrder[static_cast<std::size_t>(position)];
    return e >= 0 && e < static_cast<int>(m_aData.size()) ? e : -1;
}

// Every pass places its items by rank: equal keys keep the order of the
// input sequence, smallest first when ascending, largest first otherwise.
// That is what a stable sort with the strict comparison in the pass's
// direction gives, without the pass's quadratic count of comparisons.
template <class Key, class Less>
void CPhotoInfo::ColumnPass(Key key, Less less) {
    const std::size_t n = m_aData.size();
    if (n == 0 || m_aViewOrder.size() != n || m_aWorkOrder.size() != n) return;
    using K = decltype(key(m_aData[0]));
    // Each key is fetched once and kept beside its entry, so comparing does not build strings
    // again and again.
    std::vector<std::pair<K, int>> items;
    items.reserve(n);
    for (int e : m_aViewOrder)
        if (e >= 0 && e < static_cast<int>(n)) items.emplace_back(key(m_aData[static_cast<std::size_t>(e)]), e);
    const bool ascending = m_bAscending != 0;
    std::stable_sort(items.begin(), items.end(), [&](const auto& a, const auto& b) {
        // For descending order the arguments change places instead of the result being negated; a
        // negated comparison would call equal keys "less" and break the sort's rules. Keys 5, 7, 5
        // of entries a, b, c come out as b, a, c.
        return ascending ? less(a.first, b.first) : less(b.first, a.first);
    });
    m_aWorkOrder = m_aViewOrder;
    // Slots beyond the items placed stay -1, which EntryAt reports as no entry.
    std::fill(m_aViewOrder.begin(), m_aViewOrder.end(), -1);
    for (std::size_t i = 0; i < items.size(); ++i) m_aViewOrder[i] = items[i].second;
}

// Starts from the plain list order, so the result does not depend on an earlier sort. The pass
// follows the current direction.
void CPhotoInfo::SortByName() {
    const std::size_t n = m_aData.size();
    if (n == 0 || m_aViewOrder.size() != n || m_aWorkOrder.size() != n) return;
    for (std::size_t i = 0; i < n; ++i) m_aViewOrder[i] = static_cast<int>(i);
    ColumnPass([](const CPhotoInfoData& d) { return d.strName; },
               [](const std::string& a, const std::string& b) { return CompareNoCase(a, b) < 0; });
}

// Returns 1 for an empty list or a finished sort, and 0 when no new sort was asked for or the
// column is unknown. The request is used up in either case, so set m_bReSort again to sort once
// more.
int CPhotoInfo::Sort() {
    if (m_aData.empty()) return 1;
    if (!m_bReSort) return 0;
    m_bReSort = 0;
    // Entries are about to change places, so what was drawn for them no longer counts.
    for (CPhotoInfoData& d : m_aData) d.nDrawnState = d.nShownState = 0;
    // Going through the names first makes them the tie-breaker: the stable pass that follows
    // leaves files with equal keys in this order.
    SortByName();
    const std::size_t n = m_aData.size();
    auto text = [](const std::string& a, const std::string& b) { return CompareNoCase(a, b) < 0; };
    auto number = [](auto a, auto b) { return a < b; };
    // Fractions are compared by value, so 1 over 250 (0.004) and 0.5 over 1 fall in the right
    // order. A zero denominator counts as 0.
    auto ratio = [](const tagFRational& r) { return r.denominator == 0 ? 0.0 : r.numerator / r.denominator; };
    const int c = m_nSortColumn;
    if (c == col::kName) {
        if (m_aViewOrder.size() == n)
            for (std::size_t k = 0; k < n; ++k) m_aViewOrder[k] = static_cast<int>(m_bAscending ? n - 1 - k : k);
    } else if (c == col::kExtension) {
        ColumnPass([](const CPhotoInfoData& d) { return d.strExtension; }, text);
    } else if (c == col::kSize) {
        ColumnPass([](const CPhotoInfoData& d) { return d.nSize; }, number);
    } else if (c == col::kCreationTime) {
        ColumnPass([](const CPhotoInfoData& d) { return static_cast<std::uint64_t>(d.nCreationTime); }, number);
    } else if (c == col::kLastAccessTime) {
        ColumnPass([](const CPhotoInfoData& d) { return static_cast<std::uint64_t>(d.nLastAccessTime); }, number);
    } else if (c == col::kLastWriteTime) {
        ColumnPass([](const CPhotoInfoData& d) { return static_cast<std::uint64_t>(d.nLastWriteTime); }, number);
    } else if (c == col::kWidth) {
        ColumnPass([](const CPhotoInfoData& d) { return d.nWidth; }, number);
    } else if (c == col::kHeight) {
        ColumnPass([](const CPhotoInfoData& d) { return d.nHeight; }, number);
    } else if (c >= col::kStartJst && c <= col::kStartMjd) {
        ColumnPass([](const CPhotoInfoData& d) { return d.fStart; }, number);
    } else if (c >= col::kMidJst && c <= col::kMidMjd) {
        ColumnPass([](const CPhotoInfoData& d) { return d.fMiddle; }, number);
    } else if (c == col::kExposureTime) {
        ColumnPass([&](const CPhotoInfoData& d) { return ratio(d.rExposureTime); }, number);
    } else if (c == col::kFNumber) {
        ColumnPass([&](const CPhotoInfoData& d) { return ratio(d.rFNumber); }, number);
    } else if (c == col::kTemperature) {
        ColumnPass([](const CPhotoInfoData& d) { return d.fTemperature; }, number);
    } else if (c == col::kIso) {
        ColumnPass([](const CPhotoInfoData& d) { return d.nIso; }, number);
    } else if (c == col::kLightSource) {
        ColumnPass([](const CPhotoInfoData& d) { return d.strLightSource; }, text);
    } else if (c == col::kFocalLength) {
        ColumnPass([&](const CPhotoInfoData& d) { return ratio(d.rFocalLength); }, number);
    } else if (c == col::kMaker) {
        ColumnPass([](const CPhotoInfoData& d) { return d.strMaker; }, text);
    } else if (c == col::kModel) {
        ColumnPass([](const CPhotoInfoData& d) { return d.strModel; }, text);
    } else {
        return 0;
    }
    // Has to wait until the order is final, because each difference refers to the entry directly
    // above.
    CalcMidTimeDifference();
    return 1;
}

void CPhotoInfo::CalcMidTimeDifference() {
    const std::size_t n = m_aData.size();
    for (std::size_t k = 0; k < n && k < m_aViewOrder.size(); ++k) {
        const int e = m_aViewOrder[k];
        if (e < 0 || e >= static_cast<int>(n)) continue;
        CPhotoInfoData& d = m_aData[static_cast<std::size_t>(e)];
        // Set first, so the top entry and pairs where either date is missing lose any difference
        // left from an earlier order.
        d.fMidDifference = CPhotoInfoData::kNoMidDifference;
        if (k == 0) continue;
        const int p = m_aViewOrder[k - 1];
        if (p < 0 || p >= static_cast<int>(n)) continue;
        const CPhotoInfoData& up = m_aData[static_cast<std::size_t>(p)];
        if (d.fMiddle > 0 && up.fMiddle > 0) d.fMidDifference = (d.fMiddle - up.fMiddle) * 86400.0;
    }
}
