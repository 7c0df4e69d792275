/*
 * Reads a comma-separated camera list and answers lookups on it. The reader opens the text file
 * and turns one line at a time into its fields; the database pulls those records in a loop and
 * keeps two vectors, the cameras in file order and the vendors as runs with a count. Only the
 * counts tie the two together: a vendor's cameras start where the counts of the vendors before it
 * end. The reader must be opened before the first record is asked for, and its fields change with
 * each record read.
 */
#include "qordcm/Ccdlist.h"

#include "../shift/TextRules.h"

#include <cstdio>
#include <filesystem>
#include <system_error>

namespace {

using lumivex::dcm::LeadingInt;
using lumivex::dcm::LeadingReal;
using lumivex::dcm::SameIgnoringCase;
using lumivex::dcm::Trim;

std::string DisplayName(const std::string& model, int binning) {
    // A binning of 0 or 1 leaves the model name as it is; model "X" with binning 2 becomes "X
    // <2x2>".
    if (binning < 2) return model;
    char suffix[48];
    std::snprintf(suffix, sizeof suffix, " <%dx%d>", binning, binning);
    return model + suffix;
}

}  // namespace

// The folder of the running program is tried before the share folder next to it. The result is
// empty when neither holds a regular file, and an empty path makes Open() return 0.
std::string CCcdlist::DefaultPath() {
    namespace fs = std::filesystem;
    std::error_code ec;
    const fs::path exe = fs::read_symlink("/proc/self/exe", ec);
    if (ec) return {};
    for (const fs::path& candidate :
         {exe.parent_path() / "QORCCD.TXT", exe.parent_path() / ".." / "share" / "lumivex" / "QORCCD.TXT"}) {
        if (fs::is_regular_file(candidate, ec)) return candidate.lexically_normal().string();
    }
    return {};
}

CCcdlist::CCcdlist(std::string path) : m_path(std::move(path)) {}

CCcdlist::~CCcdlist() = default;

// The members are copied by hand, so one added to the class must be added here too, or the target
// keeps its old value.
CCcdlist& CCcdlist::operator=(const CCcdlist& other) {
    if (this == &other) return *this;
    CZylFile::operator=(other);
    m_path = other.m_path;
    m_line = other.m_line;
    m_firstLine = other.m_firstLine;
    m_maker = other.m_maker;
    m_model = other.m_model;
    m_binning = other.m_binning;
    m_chipW = other.m_chipW;
    m_chipH = other.m_chipH;
    m_pixelW = other.m_pixelW;
    m_pixelH = other.m_pixelH;
    m_bits = other.m_bits;
    m_maxElec = other.m_maxElec;
    m_adu = other.m_adu;
    m_noise = other.m_noise;
    return *this;
}

int CCcdlist::Open() {
    if (m_path.empty()) return 0;
    // Set again on each open, so that the byte order mark is looked for at the top of the file and
    // nowhere else.
    m_firstLine = true;
    return CZylFile::Open(m_path, modeRead | typeText);
}

void CCcdlist::Close() { CZylFile::Close(); }

// Zero means the end of the text or a line with fewer than eleven fields. A loop on the result
// therefore stops at the first blank or short line, while lines starting with # are passed over.
int CCcdlist::ReadNext() {
    for (;;) {
        if (!ReadString(m_line)) return 0;
        // The text reader keeps a UTF-8 mark; the first maker would carry it.
        if (m_firstLine && m_line.compare(0, 3, "\xEF\xBB\xBF") == 0) m_line.erase(0, 3);
        m_firstLine = false;
        if (!m_line.empty() && m_line.back() == '\r') m_line.pop_back();
        if (!m_line.empty() && m_line[0] == '#') continue;
        return ParseLine();
    }
}

int CCcdlist::ParseLine() {
    // The added comma closes the last field, so one search serves for each of them. "A,B" becomes
    // "A,B,", yields two fields and fails at the third; text after the eleventh field is ignored.
    // On failure the fields read so far have already replaced the old ones.
    const std::string text = m_line + ",";
    std::size_t start = 0;
    for (int field = 0; field < 11; ++field) {
        const std::size_t comma = text.find(',', start);
        if (comma == std::string::npos) return 0;
        const std::string value = Trim(text.substr(start, comma - start));
        start = comma + 1;
        switch (field) {
            case 0: m_maker = value; break;
            case 1: m_model = value; break;
            case 2: m_binning = LeadingInt(value); break;
            case 3: m_chipW = LeadingReal(value); break;
            case 4: m_chipH = LeadingReal(value); break;
            case 5: m_pixelW = LeadingReal(value); break;
            case 6: m_pixelH = LeadingReal(value); break;
            case 7: m_bits = LeadingInt(value); break;
            case 8: m_maxElec = LeadingInt(value); break;
            case 9: m_adu = LeadingReal(value); break;
            case 10: m_noise = LeadingReal(value); break;
        }
    }
    return 1;
}

CCcdlistDB::CCcdlistDB() = default;
CCcdlistDB::~CCcdlistDB() = default;

// Returns 0 and adds nothing if the list can't be opened. An opened list without records still
// gives 1.
int CCcdlistDB::Init(const std::string& path) {
    CCcdlist reader(path.empty() ? CCcdlist::DefaultPath() : path);
    if (!reader.Open()) return 0;
    reader.SetUTF8(true);
    // Only neighbouring records are compared. Makers in the order A, A, B, A give three vendors
    // with counts 2, 1 and 1, and the index arithmetic below relies on this grouping.
    std::string previous;
    while (reader.ReadNext()) {
        _CAM_CAMERA cam;
        cam.maker = reader.GetMaker();
        cam.model = reader.GetModel();
        cam.binning = reader.GetBinning();
        cam.display = DisplayName(cam.model, cam.binning);
        cam.chip_w = reader.GetChipW();
        cam.chip_h = reader.GetChipH();
        cam.pixel_w = reader.GetPixelW();
        cam.pixel_h = reader.GetPixelH();
        cam.bits = reader.GetBits();
        cam.max_elec = reader.GetMaxElec();
        cam.adu = reader.GetAdu();
        cam.noise = reader.GetNoise();
        // A first record with an empty maker still opens a (nameless) maker.
        if (m_vendors.empty() || !SameIgnoringCase(cam.maker, previous))
            m_vendors.push_back({cam.maker, 1});
        else
            ++m_vendors.back().count;
        // Has to be taken before cam is moved into the vector.
        previous = cam.maker;
        m_cameras.push_back(std::move(cam));
    }
    reader.Close();
    return 1;
}

// A count of -1 marks a bad index, since a real vendor has at least one camera.
_CAM_VENDOR CCcdlistDB::GetVendor(int vendor) const {
    if (vendor < 0 || vendor >= GetVendorNum()) return {"", -1};
    return m_vendors[vendor];
}

_CAM_CAMERA CCcdlistDB::GetCamera(int index) const {
    if (index < 0 || index >= GetCameraNum()) return {};
    return m_cameras[index];
}

// The first match in file order wins; without a match the result is a default record.
_CAM_CAMERA CCcdlistDB::GetCamera(const std::string& maker, const std::string& model) const {
    for (const auto& cam : m_cameras)
        if (SameIgnoringCase(cam.maker, maker) && SameIgnoringCase(cam.model, model)) return cam;
    return {};
}

int CCcdlistDB::GetCameraIndex(int vendor, int camera) const {
    if (vendor < 0 || vendor >= GetVendorNum()) return -1;
    // Widened so that a large camera number can't overflow before the range test. With counts 2, 1
    // and 1, vendor 2 and camera 0 give index 3.
    long long index = camera;
    for (int v = 0; v < vendor; ++v) index += m_vendors[v].count;
    return index < 0 || index >= GetCameraNum() ? -1 : static_cast<int>(index);
}

// The reverse of GetCameraIndex: first holds the list position where vendor v begins. Either
// output pointer may be null, and both targets stay untouched when 0 is returned.
int CCcdlistDB::GetListIndex(const std::string& maker, const std::string& model, int* vendor, int* camera) const {
    int first = 0;
    for (int v = 0; v < GetVendorNum(); ++v) {
        if (SameIgnoringCase(m_vendors[v].name, maker)) {
            for (int c = 0; c < m_vendors[v].count; ++c) {
                if (SameIgnoringCase(m_cameras[first + c].model, model)) {
                    if (vendor) *vendor = v;
                    if (camera) *camera = c;
                    return 1;
                }
            }
            return 0;  // only the first maker of the name is searched
        }
        first += m_vendors[v].count;
    }
    return 0;
}
