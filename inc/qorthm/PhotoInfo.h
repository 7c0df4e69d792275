// The model behind the thumbnail file browser: the image files of one folder,
// the photo information of each (file attributes, pixel size, exposure start
// and middle, exposure, F-number, temperature, ISO, light source, focal
// length, camera), the table of information columns, their formatted values
// and the order in which the views show the files.
//
// Nothing is read in advance: the folder listing records only what the
// directory gives; a header is read when a view first needs it. No user
// interface here: the views are the Qt face's.
#pragma once

#include "qorthm/Export.h"

#include "qorcim/Header.h"
#include "qorios/FileFilters.h"

#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

class CVmManager;
class CZylImage;

// One information column. The table is shared by every CPhotoInfo of the
// process; the views change the shown flag, width and availability.
struct tagPhotoInfoColumn {
    int nShow;        // shown in the photo-information list, tips and slides
    int nNoSlide;     // never drawn on a thumbnail slide
    int nSlideLabel;  // on a slide the value is preceded by the name
    int nSortable;    // offered in the sort menu
    int nAvailable;   // header enabled; header columns only once all are read
    int nId;          // stored in the settings and the sort settings
    int nRight;       // right-aligned header and cells
    int nWidth;       // pixels in the photo-information list
    const char* pszJapanese;
    const char* pszEnglish;
};

inline constexpr int kPhotoInfoColumnCount = 27;
// The process's column table, in table order.
QORTHM_EXPORT std::array<tagPhotoInfoColumn, kPhotoInfoColumnCount>& PhotoInfoColumns();

// Column ids: 1000 to 1999 from the directory listing, 2000 to 2999 from the
// image header.
namespace PhotoInfoColumn {
inline constexpr int kName = 1000, kExtension = 1001, kSize = 1002, kCreationTime = 1003, kLastAccessTime = 1004,
                     kLastWriteTime = 1005;
inline constexpr int kWidth = 2000, kHeight = 2001, kStartJst = 2002, kStartUtSec = 2003, kStartUtDay = 2004,
                     kStartJd = 2005, kStartMjd = 2006, kMidJst = 2007, kMidUtSec = 2008, kMidUtDay = 2009,
                     kMidJd = 2010, kMidMjd = 2011, kMidDifference = 2012, kExposureTime = 2013, kFNumber = 2014,
                     kTemperature = 2015, kIso = 2016, kLightSource = 2017, kFocalLength = 2018, kMaker = 2019,
                     kModel = 2020;
}  // namespace PhotoInfoColumn

// A 24-bit picture (blue, green, red bytes, rows top to bottom, each row
// padded to four bytes as the display DIB stores it); the Qt face wraps it
// in a QImage without copying.
struct CPhotoPicture {
    int width = 0;
    int height = 0;
    int stride = 0;
    std::vector<std::uint8_t> bits;
    bool IsEmpty() const noexcept { return width <= 0 || height <= 0; }
};

// State bits of an entry.
namespace PhotoInfoState {
inline constexpr std::uint8_t kInfoRead = 0x01, kThumbnailMade = 0x02, kThumbnailFailed = 0x40, kUnreadable = 0x80;
}  // namespace PhotoInfoState

// One listed file.
struct QORTHM_EXPORT CPhotoInfoData {
    std::uint8_t nState = 0;
    std::uint8_t nDrawnState = 0;  // as the thumbnail list last drew it
    std::uint8_t nShownState = 0;  // as the photo-information list last filled it
    std::shared_ptr<const CPhotoPicture> thumbnail;
    std::string strName;       // with extension, without folder
    std::string strExtension;  // without any "."
    std::uint64_t nSize = 0;
    // Nanoseconds since 1970-01-01 UT; 0 when the file system gives none.
    std::int64_t nCreationTime = 0;
    std::int64_t nLastAccessTime = 0;
    std::int64_t nLastWriteTime = 0;
    int nWidth = 0;
    int nHeight = 0;
    double fStart = 0.0;                       // Julian day (UT) of the exposure start
    double fMiddle = 0.0;                      // Julian day (UT) of the exposure middle
    double fMidDifference = kNoMidDifference;  // seconds from the view's row above
    tagFRational rExposureTime;
    tagFRational rFNumber;
    double fTemperature = -1000.0;  // -1000 or below: none
    std::uint16_t nIso = 0;
    std::string strLightSource;
    tagFRational rFocalLength;
    std::string strMaker;
    std::string strModel;

    static constexpr double kNoMidDifference = 1.7976931348623157e308;
};

// "1,234,567" from "1234567".
QORTHM_EXPORT std::string FormatThousands(const std::string& digits);

class QORTHM_EXPORT CPhotoInfo {
public:
    using ManagerPtr = std::shared_ptr<CVmManager>;

    explicit CPhotoInfo(ManagerPtr manager);

    // --- Owner's settings ---
    ManagerPtr m_pManager;
    CFileFilter m_FileFilter;
    int m_bIgnoreFilter = 0;
    int m_bSkipHidden = 0;
    std::string m_strFolder;
    int m_nCount = 0;
    int m_nThumbWidth = 0;
    int m_nThumbHeight = 0;
    std::vector<CPhotoInfoData> m_aData;
    int m_nFirstSelectableColumn = 0;
    int m_nColumnCount = kPhotoInfoColumnCount;
    std::array<int, kPhotoInfoColumnCount> m_aColumnOrder{};
    int m_bThumbListChanged = 0;
    int m_bInfoListChanged = 0;

    // --- Listing and reading ---

    // Lists m_strFolder: regular files the program can open, by the filter
    // unless m_bIgnoreFilter, without names starting with "." when
    // m_bSkipHidden; sorted by name without case (the directory's own order
    // is arbitrary). Reads no file content.
    void EnumFiles();
    // Folder, "/" unless it ends with one, and the name; empty for an entry
    // outside the list.
    std::string GetFullPath(int entry) const;
    // Reads the entry's header; 1 on success (state bit 0x01), 0 otherwise
    // (0x80). An entry outside the list gives 0 and changes nothing.
    int ReadPhotoInfo(int entry);
    void SetPhotoInfoFromImage(int entry, const CZylImage* image);
    // Header values of a file without an entry (the workers' form): 1 with
    // `data`'s information filled, 0 when the header cannot be read.
    static int ReadPhotoInfoOf(const std::string& path, const CFileFilter& filter, CPhotoInfoData* data);
    static void FillFromImage(const CZylImage* image, const CFileFilter& filter, CPhotoInfoData* data);

    // --- Pictures ---

    // Makes the entry's thumbnail, resampled to fit the thumbnail box less
    // a one-pixel border (enlarged as well as reduced); 1 on success (state
    // 0x02, and 0x01 with the information when it was not read yet), else
    // the state gains 0xC0.
    int MakeThumbnail(int entry);
    // The preview of the entry at a view position, reduced (never enlarged)
    // to fit the box; the entry's state is not changed. 1 when `out` holds
    // a picture.
    int MakePreviewBitmap(int position, int boxWidth, int boxHeight, CPhotoPicture* out);
    // The workers' form: the picture of a file fitted to a box. enlarge
    // selects the thumbnail's rule (always resampled, border of one pixel),
    // else the preview's. `info`, when given and not yet read, is filled
    // from the image. 1 on success, else the read's result or 0.
    static int MakePicture(const ManagerPtr& manager, const std::string& path, const CFileFilter& filter, int boxWidth,
                           int boxHeight, bool thumbnail, CPhotoPicture* out, CPhotoInfoData* info);

    // --- Columns and values ---

    // The formatted value of one column of one entry (empty outside the
    // list). withName prefixes the column's name, multiLine breaks between
    // date and time and ends with "\n", plain writes ASCII colons and no
    // thousands separators.
    std::string GetInfoText(int entry, int columnId, int withName, int multiLine, int english, int plain) const;
    int GetColumnCount(int shownOnly) const;
    int SetHeaderColumnAvailable(int available);
    int UpdateHeaderColumnAvailable();

    // --- Sorting ---

    std::vector<int> m_aViewOrder;  // entry index per view position; -1 free
    std::vector<int> m_aWorkOrder;
    int m_nSortMethod = 1;  // 1: headers on demand, a header sort falls back
    int m_bReSort = 1;
    int m_bThumbRedrawAll = 1;
    int m_bInfoRedrawAll = 1;
    int m_nSortColumn = 0;
    int m_nFileSortColumn = 0;
    int m_bAscending = 0;
    int m_bFileAscending = 0;

    void InitSortOrder();
    void ResetSortOrder();
    // Allocates the orders for the current entries, every slot free.
    void AllocSortOrder();
    void LoadSortSetting(const std::string& section);
    // The owner's sort command: the same column again toggles the direction.
    void SetSortColumn(int columnId);
    // Rebuilds the view order when a re-sort is pending: 1 when it did (or
    // there are no entries), 0 otherwise (also for a column that does not
    // sort, which keeps the name order).
    int Sort();
    void CalcMidTimeDifference();
    // The entry at a view position, -1 for none.
    int EntryAt(int position) const;

private:
    void SortByName();
    template <class Key, class Less>
    void ColumnPass(Key key, Less less);
};
