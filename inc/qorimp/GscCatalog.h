// The installed star catalogue: its description file (CGscDescription) and
// the reader of its binary file pairs (GSC).
//
// The sky follows the region structure of the Guide Star Catalog 1.1: 24
// declination zones of 7.5 degrees, 732 large regions of equal right-
// ascension width within a zone, each cut into n x n small regions (9537 in
// all, numbered from 1). The region index (GscRegionIndex) holds the corners
// of every small region; it is a data file installed with the library.
//
// Catalogue files are outside input: an index that is short, decreasing or
// points past its data file skips that file pair as a missing one would,
// and no read goes past the end of a small region.
#pragma once

#include "qorimp/Export.h"

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

class QORIMP_EXPORT CGscFile {
public:
    virtual ~CGscFile();
    std::string strDataFile;
    std::string strIndexFile;
    int nMagnitude = 0;  // hundredths of a magnitude at which the band begins
    int nExtra = 0;
};

class QORIMP_EXPORT CGscDescription {
public:
    enum FormatType { GSC = 1, TYCHO = 2, USNO_A20 = 3 };

    CGscDescription() = default;
    CGscDescription(const CGscDescription&) = delete;
    CGscDescription& operator=(const CGscDescription&) = delete;
    ~CGscDescription();

    // False when the file cannot be opened or breaks a rule of its format;
    // the object is then partly filled and must not be used.
    bool Read(const std::string& path);
    void RemoveAll();

    int nFileVersion = -1;
    std::string strName;
    std::string strLocalName;
    int nFormatType = -1;
    std::string strId;
    int nMinMag = -99999;
    std::string strFolder;  // ends with "/"
    std::string strLabelFormat;
    int nFileCount = -1;
    std::vector<std::unique_ptr<CGscFile>> arrFiles;
};

struct GscStar {
    double ra = 0.0;
    double dec = 0.0;
    float mag = 0.0f;
};

// The corners of the 9537 small regions: record k (from 0) is small region
// k + 1, 56 bytes: four positions of three little-endian int32 (the unit
// vector x 2^30) and the right-ascension width as a double.
class QORIMP_EXPORT GscRegionIndex {
public:
    static constexpr int kSmallRegions = 9537;
    static constexpr int kLargeRegions = 732;
    static constexpr std::size_t kRecordSize = 56;
    static constexpr std::size_t kFileSize = kSmallRegions * kRecordSize;

    // The installed index (or the file named by the "IndexFile" setting of
    // section "Trabek2Lib"), loaded once; null when it cannot be read.
    static const GscRegionIndex* Installed();
    // True when `path` holds an index of the exact size.
    bool Load(const std::string& path);
    const unsigned char* Record(int smallRegion) const { return bytes_.data() + (smallRegion - 1) * kRecordSize; }

    struct Zone {
        double centre;
        int regions;
        int first;
    };
    static const Zone kZones[24];
    // First small region and division n of large region 1 to 732.
    static int FirstSmallRegion(int largeRegion);
    static int Division(int largeRegion);

private:
    std::vector<unsigned char> bytes_;
};

class QORIMP_EXPORT GSC {
public:
    GSC() = default;
    GSC(const GSC&) = delete;
    GSC& operator=(const GSC&) = delete;
    virtual ~GSC();

    // The usable stars of the small regions near the circle of diameter
    // `dDiameter` (degrees) about centre (ra, dec), down to `dLimitingMag`:
    // 1, or 0 when memory ran out. The list stays owned by this object.
    int Search(GscStar** ppStars, int* pCount, const double centre[2], double dDiameter, double dLimitingMag);
    // The small regions the search reads, by number, for the same circle.
    std::vector<int> SelectRegions(const double centre[2], double dDiameter) const;

    const GscRegionIndex* pIndex = nullptr;
    CGscDescription description;

private:
    std::vector<GscStar> stars_;
};
