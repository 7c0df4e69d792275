/*
 * Collects the catalogue stars that lie in regions touched by a circle on the sky. The circle is
 * first reduced to a list of small region numbers, using corner positions from an index held in
 * memory; then, for each data file, a table of offsets gives the byte run of each listed region,
 * and just those runs are read. Search drives both steps and needs pIndex and description set
 * beforehand. The stars it hands out live in stars_, so the pointer holds until the next Search or
 * the end of the object.
 */
#include "qorimp/GscCatalog.h"

#include "AstroCalc.h"
#include "qorreg/Registry.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <dlfcn.h>
#include <filesystem>
#include <mutex>
#include <new>

namespace {

// A large region is cut into n by n small regions, numbered consecutively from first.
struct LargeEntry {
    int first;
    int n;
};

// Entry i describes large region i + 1, so the order of the included rows matters as much as their
// values.
constexpr LargeEntry kLarge[GscRegionIndex::kLargeRegions] = {
#include "GscRegionTable.inc"
};

double Distance(double ra1, double dec1, double ra2, double dec2) {
    const tagAD a{ra1, dec1};
    const tagAD b{ra2, dec2};
    double angle = 0.0;
    double distance = 0.0;
    lumivex::astro::Deg2Point(&a, &b, &angle, &distance);
    return distance;
}

// Right-ascension difference reduced to [-180, 180).
double RaDiff(double a, double b) {
    // fmod keeps the sign of its first argument, so d lies within (-360, 360) and one correction
    // is enough: 350 against 10 gives 340, then -20.
    double d = std::fmod(a - b, 360.0);
    if (d < -180.0) d += 360.0;
    if (d >= 180.0) d -= 360.0;
    return d;
}

// A corner takes 12 bytes, so corners 0 to 3 fill the first 48 bytes of a region's record.
tagAD Corner(const unsigned char* record, int i) {
    tagAD p;
    lumivex::astro::FxToAd(record + 12 * i, &p);
    return p;
}

std::string FindInstalledIndex() {
    std::string configured;
    CRegistry::Read("Trabek2Lib", "IndexFile", std::string(), configured);
    // A configured path wins and is returned without a check that it exists; a wrong one shows up
    // later, when Load fails.
    if (!configured.empty()) return configured;
    namespace fs = std::filesystem;
    std::vector<fs::path> dirs;
    Dl_info info{};
    // The address of this very function tells which module holds the code, so an index beside a
    // shared library is found even if the host program sits elsewhere.
    if (dladdr(reinterpret_cast<void*>(&FindInstalledIndex), &info) && info.dli_fname)
        dirs.push_back(fs::path(info.dli_fname).parent_path());
    std::error_code ec;
    const fs::path exe = fs::read_symlink("/proc/self/exe", ec);
    if (!ec) dirs.push_back(exe.parent_path());
    for (const fs::path& dir : dirs) {
        for (const fs::path& candidate : {dir / "GSCINDEX.BIN", dir / ".." / "share" / "lumivex" / "GSCINDEX.BIN"}) {
            if (fs::is_regular_file(candidate, ec)) return candidate.lexically_normal().string();
        }
    }
    return {};
}

// Reads the 9538 offsets of an index file; false when the file is missing,
// short, or its offsets decrease or reach past `dataSize`.
bool ReadOffsets(const std::string& path, std::int64_t dataSize, std::vector<std::int64_t>& offsets) {
    FILE* f = std::fopen(path.c_str(), "rb");
    if (!f) return false;
    // One offset more than there are regions: the run of region s goes from offsets[s - 1] to
    // offsets[s], and the last region needs an end too.
    offsets.assign(GscRegionIndex::kSmallRegions + 1, 0);
    unsigned char buf[8 * 256];
    std::size_t got = 0;
    bool ok = true;
    while (got < offsets.size()) {
        const std::size_t want = std::min<std::size_t>(256, offsets.size() - got);
        if (std::fread(buf, 8, want, f) != want) {
            ok = false;
            break;
        }
        for (std::size_t i = 0; i < want; ++i) {
            std::uint64_t v = 0;
            // The bytes are stored lowest first; building the value from byte 7 down gives the
            // same result on a host of either byte order.
            for (int b = 7; b >= 0; --b) v = (v << 8) | buf[8 * i + b];
            offsets[got + i] = static_cast<std::int64_t>(v);
        }
        got += want;
    }
    std::fclose(f);
    if (!ok) return false;
    for (std::size_t i = 0; i < offsets.size(); ++i) {
        if (offsets[i] < 0 || offsets[i] > dataSize) return false;
        // Equal neighbours are allowed and mean a region without records.
        if (i > 0 && offsets[i] < offsets[i - 1]) return false;
    }
    return true;
}

}  // namespace

// Each row holds a zone's centre declination, its count of large regions and the number of the
// first one. Zones are 7.5 degrees high, and a row's first number is the previous first plus the
// previous count: 1 + 48 = 49, 49 + 47 = 96.
const GscRegionIndex::Zone GscRegionIndex::kZones[24] = {
    {3.75, 48, 1},     {11.25, 47, 49},   {18.75, 45, 96},   {26.25, 43, 141},  {33.75, 40, 184},  {41.25, 36, 224},
    {48.75, 32, 260},  {56.25, 27, 292},  {63.75, 21, 319},  {71.25, 15, 340},  {78.75, 9, 355},   {86.25, 3, 364},
    {-3.75, 48, 367},  {-11.25, 47, 415}, {-18.75, 45, 462}, {-26.25, 43, 507}, {-33.75, 40, 550}, {-41.25, 36, 590},
    {-48.75, 32, 626}, {-56.25, 27, 658}, {-63.75, 21, 685}, {-71.25, 15, 706}, {-78.75, 9, 721},  {-86.25, 3, 730},
};

// Large regions count from 1, so the argument must lie in 1 to kLargeRegions.
int GscRegionIndex::FirstSmallRegion(int largeRegion) { return kLarge[largeRegion - 1].first; }
int GscRegionIndex::Division(int largeRegion) { return kLarge[largeRegion - 1].n; }

bool GscRegionIndex::Load(const std::string& path) {
    FILE* f = std::fopen(path.c_str(), "rb");
    if (!f) return false;
    // The spare byte exposes a file that is too long: it reads as kFileSize + 1 bytes and is
    // refused like a short one.
    std::vector<unsigned char> bytes(kFileSize + 1);
    const std::size_t got = std::fread(bytes.data(), 1, bytes.size(), f);
    std::fclose(f);
    if (got != kFileSize) return false;
    bytes.resize(kFileSize);
    bytes_ = std::move(bytes);
    return true;
}

const GscRegionIndex* GscRegionIndex::Installed() {
    static std::mutex mutex;
    static std::unique_ptr<GscRegionIndex> index;
    static std::string loadedFrom;
    std::lock_guard lock(mutex);
    // The path is looked up on every call, so a changed setting takes effect at the next one. If
    // the new file fails to load, the caller gets null while the earlier index stays cached.
    const std::string path = FindInstalledIndex();
    if (path.empty()) return nullptr;
    if (index && loadedFrom == path) return index.get();
    auto fresh = std::make_unique<GscRegionIndex>();
    if (!fresh->Load(path)) return nullptr;
    // An index once handed out stays alive for the process: a reader may
    // still hold it while the setting names another file.
    static std::vector<std::unique_ptr<GscRegionIndex>> retired;
    if (index) retired.push_back(std::move(index));
    index = std::move(fresh);
    loadedFrom = path;
    return index.get();
}

GSC::~GSC() = default;

// Works in two levels: large regions are dropped by distance first, then the small regions of the
// remaining ones are tested. D is measured from the centre, so it acts as a radius. Without an
// index the list is empty.
std::vector<int> GSC::SelectRegions(const double centre[2], double D) const {
    std::vector<int> out;
    if (!pIndex) return out;
    const double ra = centre[0];
    const double dec = centre[1];
    // Near a pole the circle covers every right ascension; elsewhere its
    // right-ascension half-width grows as 1/cos of the farthest declination.
    const double reach = std::abs(dec) + D;
    // At declination 60 with D = 2 the reach is 62 and the half-width 2 / cos 62 = 4.26 degrees.
    // From a reach of 89 on, the right-ascension test is switched off.
    const bool raTest = reach < 89.0;
    const double raHalf = raTest ? D / std::cos(reach * M_PI / 180.0) : 180.0;
    for (const auto& zone : GscRegionIndex::kZones) {
        const double w = 360.0 / zone.regions;
        for (int i = 0; i < zone.regions; ++i) {
            const double cra = i * w + w / 2.0;
            const double r = Distance(cra, zone.centre, cra + w / 2.0, zone.centre + 3.75);
            if (Distance(ra, dec, cra, zone.centre) > r + D) continue;
            const int large = zone.first + i;
            const int n = GscRegionIndex::Division(large);
            const int first = GscRegionIndex::FirstSmallRegion(large);
            for (int s = first; s < first + n * n; ++s) {
                const unsigned char* rec = pIndex->Record(s);
                tagAD c[4];
                for (int k = 0; k < 4; ++k) c[k] = Corner(rec, k);
                // Circular mean of the corners off the poles, whose right
                // ascension means nothing.
                double sx = 0.0;
                double sy = 0.0;
                for (const tagAD& p : c) {
                    if (std::abs(p.lat) > 89.9999) continue;
                    sx += std::cos(p.lon * M_PI / 180.0);
                    sy += std::sin(p.lon * M_PI / 180.0);
                }
                double mra = std::atan2(sy, sx) * 180.0 / M_PI;
                if (mra < 0.0) mra += 360.0;
                const double mdec = (c[0].lat + c[2].lat) / 2.0;
                double radius = 0.0;
                // The radius reaches the farthest corner, so a region whose centre is more than
                // radius + D away has no corner inside the search circle.
                for (const tagAD& p : c) radius = std::max(radius, Distance(mra, mdec, p.lon, p.lat));
                if (Distance(ra, dec, mra, mdec) > radius + D) continue;
                // A region is dropped when all four corners lie beyond the same side of the
                // circle's bounding box. With declination 10 and D = 1, corners at 11.2 and 13 are
                // all above 11.
                bool allAbove = true;
                bool allBelow = true;
                bool allEast = true;
                bool allWest = true;
                for (const tagAD& p : c) {
                    allAbove = allAbove && p.lat > dec + D;
                    allBelow = allBelow && p.lat < dec - D;
                    const double dr = RaDiff(p.lon, ra);
                    allEast = allEast && dr > raHalf;
                    allWest = allWest && dr < -raHalf;
                }
                if (allAbove || allBelow) continue;
                if (raTest && (allEast || allWest)) continue;
                out.push_back(s);
            }
        }
    }
    return out;
}

// Returns 0 when memory runs out while stars are collected and 1 otherwise, even if nothing was
// found; then the pointer is null and the count 0.
int GSC::Search(GscStar** ppStars, int* pCount, const double centre[2], double dDiameter, double dLimitingMag) {
    *ppStars = nullptr;
    *pCount = 0;
    stars_.clear();
    // The small addition makes up for binary rounding: 1.15 * 100 comes out just under 115 and
    // would otherwise be cut to 114.
    const int L = static_cast<int>(std::trunc(std::floor(dLimitingMag * 100.0 + 0.000001)));
    const std::vector<int> regions = SelectRegions(centre, dDiameter);
    try {
        stars_.reserve(1000);
        for (const auto& entry : description.arrFiles) {
            // Ends the loop instead of skipping, which relies on the files being listed by rising
            // nMagnitude.
            if (entry->nMagnitude > L) break;
            const std::string dataPath = description.strFolder + entry->strDataFile;
            std::error_code ec;
            const auto dataSize = std::filesystem::file_size(dataPath, ec);
            // A file that can't be used is passed over, so a result of 1 may rest on part of the
            // catalogue.
            if (ec) continue;
            std::vector<std::int64_t> offsets;
            if (!ReadOffsets(description.strFolder + entry->strIndexFile, static_cast<std::int64_t>(dataSize), offsets))
                continue;
            std::unique_ptr<FILE, int (*)(FILE*)> file(std::fopen(dataPath.c_str(), "rb"), &std::fclose);
            if (!file) continue;
            FILE* f = file.get();
            unsigned char buf[20 * 100];
            for (int s : regions) {
                std::int64_t at = offsets[s - 1];
                const std::int64_t end = offsets[s];
                if (end - at < 20) continue;
                if (fseeko(f, at, SEEK_SET) != 0) continue;
                bool fainter = false;
                // Leaving a region at the first star beyond the limit relies on its records being
                // sorted from bright to faint.
                while (!fainter && end - at >= 20) {
                    const std::size_t want = static_cast<std::size_t>(std::min<std::int64_t>(100, (end - at) / 20));
                    const std::size_t got = std::fread(buf, 20, want, f);
                    for (std::size_t r = 0; r < got; ++r) {
                        const unsigned char* rec = buf + 20 * r;
                        // Signed hundredths of a magnitude, low byte first: bytes 0x39 0x05 make
                        // 1337, which is magnitude 13.37.
                        const auto mag = static_cast<std::int16_t>(rec[16] | (rec[17] << 8));
                        if (mag > L) {
                            fainter = true;
                            break;
                        }
                        // This test follows the magnitude test, so a record left out here can
                        // still end the region's run.
                        if (!(rec[19] & 1)) continue;
                        tagAD p;
                        lumivex::astro::FxToAd(rec + 4, &p);
                        if (stars_.size() == stars_.capacity()) stars_.reserve(stars_.size() + 1000);
                        stars_.push_back({p.lon, p.lat, static_cast<float>(mag / 100.0)});
                    }
                    if (got < want) break;
                    at += static_cast<std::int64_t>(got) * 20;
                }
            }
        }
    } catch (const std::bad_alloc&) {
        // A partial list is not handed out: the memory is released and the outputs keep the null
        // and 0 set at the start.
        stars_.clear();
        stars_.shrink_to_fit();
        return 0;
    }
    if (!stars_.empty()) {
        *ppStars = stars_.data();
        *pCount = static_cast<int>(stars_.size());
    }
    return 1;
}
