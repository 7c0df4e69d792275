// The image exchange with the RC-Astro program: levels, the private folder,
// the normalised input file, the output read back and the stars document.
#include "qord01/RcAstroExchange.h"

#include "qorcim/Header.h"
#include "qorcim/VmImage.h"
#include "qordcm/LumivexDocInterface.h"
#include "qordcm/QorDoc.h"
#include "qorfts/Fits.h"
#include "qorimg/ImgGeometry.h"
#include "qorimg/ImgLevels.h"
#include "qorimg/ZylImage.h"
#include "qorios/ReadParam.h"
#include "qorios/ZylImageIO.h"
#include "qorreg/Registry.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <limits>
#include <system_error>

namespace lumivex::rcastro {

namespace {

namespace fs = std::filesystem;

constexpr int kFitsFileType = 3;

// Every plane's minimum and maximum within 1e-12 of plane 0's.
bool UniformLevels(const LevelSnapshot& levels) {
    // The loop starts at plane 1, so a single plane counts as uniform. It indexes maximum by the
    // size of minimum; callers make sure with Fits that the lists are equally long. Gamma is not
    // compared, as it plays no part in the scaling.
    for (std::size_t p = 1; p < levels.minimum.size(); ++p)
        if (std::fabs(levels.minimum[p] - levels.minimum[0]) > 1e-12 ||
            std::fabs(levels.maximum[p] - levels.maximum[0]) > 1e-12)
            return false;
    return true;
}

// A float row of the image for writing; null when it cannot be reached.
float* FloatRow(CZylImage& image, int y, int plane) {
    return image.GetImageAdr(0, y, plane, CZylImage::ModeWrite, nullptr);
}

// The stored samples of a row, read by the image's pixel type.
const std::uint8_t* RawRow(const CImage& image, int y, int plane) {
    // Returns raw bytes, so callers step by BytesPerPixel and decode every sample with GetPixel.
    // They also test for null before using the row.
    return image.GetVmImage()->GetImageAdr(0, y, plane, true, false, nullptr);
}

bool Exists(const std::string& path) {
    struct stat st {};
    return !path.empty() && ::lstat(path.c_str(), &st) == 0;
}

}  // namespace

// --- Levels ---------------------------------------------------------------------

bool LevelSnapshot::Fits(const CImage& image) const {
    // A negative plane count is raised to 0 first, because the conversion to size_t would turn it
    // into a huge number. An empty snapshot fits an image without planes, which is why callers
    // that need plane 0 also test minimum.empty().
    const auto n = static_cast<std::size_t>(std::max(image.GetPlanes(), 0));
    return minimum.size() == n && maximum.size() == n && gamma.size() == n;
}

// The three lists get one entry per plane even where the image stores fewer levels: missing ones
// become minimum 0, maximum 1 and gamma 1. The result therefore fits the image it was taken from.
// A null image gives an empty snapshot.
LevelSnapshot TakeLevelSnapshot(const CImage* image) {
    LevelSnapshot s;
    if (!image) return s;
    for (int p = 0; p < image->GetPlanes(); ++p) {
        const auto i = static_cast<std::size_t>(p);
        s.minimum.push_back(i < image->GetLevelMin().size() ? image->GetLevelMin(p) : 0.0);
        s.maximum.push_back(i < image->GetLevelMax().size() ? image->GetLevelMax(p) : 1.0);
        s.gamma.push_back(i < image->GetLevelGamma().size() ? image->GetLevelGamma(p) : 1.0);
    }
    return s;
}

void ApplyLevelSnapshot(CZylImage* image, const LevelSnapshot& snapshot) {
    // A snapshot with another number of planes is ignored as a whole, so levels are never set for
    // part of the planes.
    if (!image || !snapshot.Fits(*image)) return;
    for (int p = 0; p < image->GetPlanes(); ++p) {
        const auto i = static_cast<std::size_t>(p);
        // Plane by plane in order: plane 0's setting moves the colour planes
        // along, which their own settings then overwrite.
        image->SetLevel(p, snapshot.minimum[i], snapshot.maximum[i], snapshot.gamma[i]);
    }
    image->SetOwnLevel(true);
}

void ResetDisplayLevels(CZylImage* image) {
    if (!image) return;
    for (int p = 0; p < image->GetPlanes(); ++p) {
        image->SetLevel(p, 0.0, 1.0, 1.0);
    }
    image->SetOwnLevel(true);
}

// Finds one range for all planes that leaves room above the brightest pixel. With a lowest level
// minimum of 0 and a brightest pixel of 0.5, the upper end is 4 * 0.5 = 2.0, so that pixel is
// normalised to 0.25. Since the planes end up with equal limits, normalising takes its uniform
// path. Gamma is kept from the image.
LevelSnapshot ComputeHeadroomLevels(const CZylImage* image) {
    LevelSnapshot s = TakeLevelSnapshot(image);
    if (!image || s.minimum.empty()) return s;
    // The lower end is the smallest level minimum, not the darkest pixel, so pixels below it
    // become negative when normalised.
    const double lower = *std::min_element(s.minimum.begin(), s.minimum.end());
    double top = -std::numeric_limits<double>::infinity();
    if (!image->IsEmpty()) {
        const int bytes = CImage::BytesPerPixel(image->GetBitsPixel());
        for (int p = 0; p < image->GetPlanes(); ++p)
            for (int y = 0; y < image->GetHeight(); ++y) {
                const std::uint8_t* row = RawRow(*image, y, p);
                if (!row) continue;
                for (int x = 0; x < image->GetWidth(); ++x) {
                    const double v = image->GetPixel(row + std::ptrdiff_t(x) * bytes);
                    // NaN and infinite samples are skipped; one infinite pixel would otherwise
                    // make the whole range infinite.
                    if (std::isfinite(v) && v > top) top = v;
                }
            }
    }
    // Covers an empty image and one without a finite pixel. The next line then widens the range:
    // with lower at 0, top becomes 1 and the upper end 4. MakeNormalisedCopy and DenormaliseImage
    // reject a range that is not above zero.
    if (!std::isfinite(top)) top = lower;
    if (lower >= top) top = lower + 1.0;
    const double upper = lower + 4.0 * (top - lower);
    std::fill(s.minimum.begin(), s.minimum.end(), lower);
    std::fill(s.maximum.begin(), s.maximum.end(), upper);
    return s;
}

// --- The private folder ---------------------------------------------------------

RcAstroWorkFolder::RcAstroWorkFolder() {
    // A constructor cannot return a result, so failure shows as an empty folder_. InputPath,
    // OutputPath and Inside then return empty strings.
    const char* tmp = std::getenv("TMPDIR");
    // An unset or empty TMPDIR means /tmp. Trailing slashes are cut so that the name is joined
    // with exactly one, and the size test keeps a lone slash from being reduced to nothing.
    std::string base = tmp && *tmp ? tmp : "/tmp";
    while (base.size() > 1 && base.back() == '/') base.pop_back();
    std::string pattern = base + "/lumivex-rcastro-XXXXXX";
    // mkdtemp replaces the X characters in place, so it needs the string's own writable buffer,
    // and pattern holds the real name afterwards.
    if (!::mkdtemp(pattern.data())) return;  // mode 0700
    std::error_code ec;
    // Inside compares canonical paths as text. If the temporary directory is reached through a
    // link, the unresolved name would never be a prefix of a resolved one. A folder that cannot be
    // resolved is removed again.
    const fs::path canonical = fs::canonical(pattern, ec);
    if (ec) {
        ::rmdir(pattern.c_str());
        return;
    }
    folder_ = canonical.string();
}

// Everything left in the folder goes with the object, so the outputs must have been read before it
// is destroyed. The error code form of remove_all reports failures without throwing.
RcAstroWorkFolder::~RcAstroWorkFolder() {
    if (folder_.empty()) return;
    std::error_code ec;
    // remove_all does not follow links: a link the program left points
    // nowhere we delete.
    fs::remove_all(folder_, ec);
}

std::string RcAstroWorkFolder::InputPath() const { return folder_.empty() ? std::string() : folder_ + "/rci.fits"; }
std::string RcAstroWorkFolder::OutputPath() const { return folder_.empty() ? std::string() : folder_ + "/rco.fits"; }

// Returns the resolved path of an existing file below the folder, or an empty string. Links and
// dot segments are resolved before the comparison, so what counts is where the path really leads.
// A path that does not exist cannot be resolved and also gives an empty string.
std::string RcAstroWorkFolder::Inside(const std::string& path) const {
    if (folder_.empty() || path.empty()) return {};
    std::error_code ec;
    const fs::path canonical = fs::canonical(path, ec);
    if (ec) return {};
    const std::string text = canonical.string();
    // The prefix alone is not enough: for a folder /tmp/a, the path /tmp/ab/x starts with the same
    // text, and the test for a slash right after it rules that out. The length test excludes the
    // folder itself and keeps that index valid.
    if (text.size() <= folder_.size() + 1 || text.compare(0, folder_.size(), folder_) != 0 ||
        text[folder_.size()] != '/')
        return {};
    return text;
}

// --- File names -----------------------------------------------------------------

std::string MakeStarsPath(const std::string& outputPath) {
    // Puts -stars before the extension: /t/rco.fits becomes /t/rco-stars.fits. A name without an
    // extension gets .fits.
    const std::size_t slash = outputPath.find_last_of('/');
    const std::size_t nameStart = slash == std::string::npos ? 0 : slash + 1;
    std::size_t dot = outputPath.find_last_of('.');
    // A dot before the last slash belongs to a directory, not to the file: /a.b/out becomes
    // /a.b/out-stars.fits.
    if (dot == std::string::npos || dot < nameStart) dot = outputPath.size();
    const std::string extension = dot < outputPath.size() ? outputPath.substr(dot) : std::string(".fits");
    return outputPath.substr(0, dot) + "-stars" + extension;
}

// Looks at the file name alone, without case and without its extension. RCO-Stars.FITS matches,
// but rco.fits in a directory called x-stars does not.
bool IsStarsFileName(const std::string& path) {
    const std::size_t slash = path.find_last_of('/');
    std::string name = slash == std::string::npos ? path : path.substr(slash + 1);
    const std::size_t dot = name.find_last_of('.');
    if (dot != std::string::npos) name.resize(dot);
    for (char& c : name) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return name.find("-stars") != std::string::npos;
}

bool EqualsNoCase(const std::string& a, const std::string& b) {
    return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
               // tolower is undefined for negative values other than EOF, and bytes above 127 are
               // negative where char is signed, hence the casts.
               return std::tolower(static_cast<unsigned char>(x)) == std::tolower(static_cast<unsigned char>(y));
           });
}

// --- Input ----------------------------------------------------------------------

bool ClampNegativePixels(CZylImage* image) {
    // Works on float rows, so the image must already be Real32. NaN is not less than zero and
    // stays. If a row cannot be reached the result is false, with the rows before it already
    // changed.
    if (!image || image->IsEmpty()) return false;
    for (int p = 0; p < image->GetPlanes(); ++p)
        for (int y = 0; y < image->GetHeight(); ++y) {
            float* row = FloatRow(*image, y, p);
            if (!row) return false;
            for (int x = 0; x < image->GetWidth(); ++x)
                if (row[x] < 0.0f) row[x] = 0.0f;
        }
    return true;
}

// Maps each plane's levels to 0 to 1 in a float copy and leaves the source alone. With equal
// levels the whole copy is shifted and scaled at once, and values above 1 survive. With differing
// levels every plane is scaled by its own range and always limited to 0 to 1, whatever clamp says.
// Any failure gives null.
std::unique_ptr<CZylImage> MakeNormalisedCopy(const std::shared_ptr<CVmManager>& manager, const CZylImage* image,
                                              const LevelSnapshot& levels, bool clamp) {
    if (!image || image->IsEmpty() || !levels.Fits(*image) || levels.minimum.empty()) return nullptr;
    const double min0 = levels.minimum[0];
    const double range0 = levels.maximum[0] - min0;
    // Written as a negated comparison so that a NaN range is refused together with zero and
    // negative ones.
    if (!(range0 > 0.0)) return nullptr;

    std::unique_ptr<CZylImage> copy;
    if (image->GetPlanes() == 1 || UniformLevels(levels)) {
        copy = std::make_unique<CZylImage>();
        if (!copy->CopyImage(*image, {}, nullptr)) return nullptr;
        // A float copy is float already; converting it would copy it again.
        if (copy->GetBitsPixel() != DataTypeReal32 &&
            !copy->ChangeBits(DataTypeReal32, false, ImageChangeBitsLevel::Raw))
            return nullptr;
        // Each records its own step on the copy, which goes with it.
        CImgCalculation::Run(*copy, min0, CImgCalculation::SUB, 1, copy.get(), nullptr, 0);
        // The minimum has to be subtracted before this division. With levels 100 to 300, a pixel
        // of 150 becomes 50 and then 50 / 200 = 0.25.
        CImgCalculation::Run(*copy, range0, CImgCalculation::DIV, 0, copy.get(), nullptr, 0);
        if (clamp && !ClampNegativePixels(copy.get())) return nullptr;
    } else {
        const int w = image->GetWidth(), h = image->GetHeight(), planes = image->GetPlanes();
        copy = std::make_unique<CZylImage>(manager ? manager : image->VmManager(), DataTypeReal32, w, h, planes, 1.0,
                                           0.0, 1);
        if (copy->IsEmpty()) return nullptr;
        const int bytes = CImage::BytesPerPixel(image->GetBitsPixel());
        std::vector<float> line(static_cast<std::size_t>(w));
        for (int p = 0; p < planes; ++p) {
            const auto i = static_cast<std::size_t>(p);
            const double minimum = levels.minimum[i];
            const double range = levels.maximum[i] - minimum;
            // The check at the top covers plane 0 alone, so the other planes are tested here
            // before they are divided by.
            if (!(range > 0.0)) return nullptr;
            for (int y = 0; y < h; ++y) {
                // The source row is read into a buffer first: two block
                // addresses are never held at once.
                const std::uint8_t* src = RawRow(*image, y, p);
                if (!src) return nullptr;
                for (int x = 0; x < w; ++x) {
                    double v = (image->GetPixel(src + std::ptrdiff_t(x) * bytes) - minimum) / range;
                    // This test comes first so that NaN is settled as 1. A value of 1.3 also
                    // becomes 1, and -0.2 becomes 0 on the next line.
                    if (!(v <= 1.0)) v = 1.0;  // NaN too
                    if (v < 0.0) v = 0.0;
                    line[static_cast<std::size_t>(x)] = static_cast<float>(v);
                }
                float* dst = FloatRow(*copy, y, p);
                if (!dst) return nullptr;
                std::copy(line.begin(), line.end(), dst);
            }
        }
    }
    // The copied levels describe the old pixel values. After scaling, 0 to 1 is the range that
    // fits.
    ResetDisplayLevels(copy.get());
    return copy;
}

// Writes the normalised copy as the program's input. The steps on the copy, the row order mark and
// the dropped history, must be done before the header is written. True means that header, pixels
// and closing all succeeded.
bool WriteRcAstroInput(const std::shared_ptr<CVmManager>& manager, const CZylImage* image, const std::string& path,
                       const LevelSnapshot& levels, bool clamp) {
    if (!image || path.empty()) return false;
    std::unique_ptr<CZylImage> copy = MakeNormalisedCopy(manager, image, levels, clamp);
    if (!copy) return false;
    MarkRowOrderTopDown(copy.get());
    // The program reads pixels only: the copy's own steps are not worth
    // cards in its file, nor the digest of its payload that they would carry.
    copy->History() = nullptr;
    // The file is new, in the call's private folder, and read at once by
    // the program: it needs neither the replacing save nor its flush to
    // disk, which cost more than the writing itself on a large image.
    const int created = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
    // O_EXCL makes the creation fail if the name is already taken, even by a link, so a second
    // input cannot be written to the same path. Creating the file here also gives it mode 0600
    // before any pixels go in.
    if (created < 0) return false;
    (void)::close(created);
    CFitsFile file;
    if (!file.OpenWrite(path)) return false;
    const bool written = CFits::WriteHeader(copy.get(), file) == 0 && CFits::WriteImage(copy.get(), file, 1, 1, 0) == 0;
    // Close stands first so that it runs even after a failed write; the other way round, the short
    // circuit would skip it.
    return file.Close() && written;
}

// --- Row order ------------------------------------------------------------------

int GetRowOrder(const CImage* image) {
    // Answers 1 for top-down, 2 for bottom-up and 0 when the header is missing, has no ROWORDER or
    // holds another text.
    if (!image || !image->GetHeader()) return 0;
    std::string value;
    if (!image->GetHeader()->GetHeaderString("ROWORDER", value)) return 0;
    const auto first = value.find_first_not_of(' ');
    if (first == std::string::npos) return 0;
    // Blanks around the value are cut and the case is levelled, so a stored value of top-down with
    // trailing blanks still counts as 1. The all-blank case has returned already, so both searches
    // find a position.
    value = value.substr(first, value.find_last_not_of(' ') - first + 1);
    for (char& c : value) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    if (value == "TOP-DOWN") return 1;
    if (value == "BOTTOM-UP") return 2;
    return 0;
}

void MarkRowOrderTopDown(CImage* image) {
    if (!image || !image->GetHeader()) return;
    // The old cards are deleted before the new one is added, so a mark copied from the source
    // image cannot contradict it.
    image->GetHeader()->DeleteAll(std::string("ROWORDER "));
    image->GetHeader()->Add(std::string("ROWORDER= 'TOP-DOWN'           / Row order of the image"));
}

// The option on the read parameters wins, and the registry is asked only without it. As the result
// of that read is ignored, value starts at 0 to stand for not set.
bool IsFitsBottomUp(const CReadParam& options) {
    if (options.IsBottomUp()) return true;
    int value = 0;
    (void)CRegistry::Read("IO", "FitsBottomUp", 0, &value, CRegistry::TYPE_BOOL);
    return value != 0;
}

// Swaps rows from the outside in: with 5 rows, 0 with 4 and 1 with 3, while the middle row stays.
// A row that cannot be reached ends the work with false and may leave the image partly flipped.
bool FlipImageVertically(CZylImage* image) {
    if (!image || image->IsEmpty()) return false;
    const int w = image->GetWidth(), h = image->GetHeight();
    std::vector<float> a(static_cast<std::size_t>(w)), b(static_cast<std::size_t>(w));
    // Row pairs through buffers: one block address at a time.
    for (int p = 0; p < image->GetPlanes(); ++p)
        for (int y = 0; y < h / 2; ++y) {
            float* top = FloatRow(*image, y, p);
            if (!top) return false;
            std::copy(top, top + w, a.begin());
            float* bottom = FloatRow(*image, h - 1 - y, p);
            if (!bottom) return false;
            std::copy(bottom, bottom + w, b.begin());
            std::copy(a.begin(), a.end(), bottom);
            // The address of the upper row is fetched again because fetching the lower row in
            // between may have made the first one invalid.
            top = FloatRow(*image, y, p);
            if (!top) return false;
            std::copy(b.begin(), b.end(), top);
        }
    return true;
}

// --- Output ---------------------------------------------------------------------

bool ReadRcAstroOutput(const std::shared_ptr<CVmManager>& manager, CZylImage* image, const std::string& path) {
    if (!image) return false;
    CReadParam options;
    options.SetFileType(kFitsFileType);
    int autoLevel = 0;
    if (!CZylImageIO::ReadFile(manager, image, path, &options, DataTypeReal32, &autoLevel, 0, 0)) return false;
    // Later steps access the pixels as float rows, so any other pixel type is refused here.
    if (image->IsEmpty() || image->GetBitsPixel() != DataTypeReal32) return false;
    const int order = GetRowOrder(image);
    const bool bottomUp = IsFitsBottomUp(options);
    // The reader has reversed the rows when the setting asks and the file
    // is not marked top-down; what counts is the file's own declaration.
    if ((bottomUp && order != 1) != (order == 2)) return FlipImageVertically(image);
    return true;
}

// Undoes MakeNormalisedCopy: multiply by the range, then add the minimum, so 0.25 with levels 100
// to 300 returns to 150. The levels argument must be the one used for the input, while
// displayLevels sets how the result is shown and may differ. A failure can leave some of the
// pixels already converted.
bool DenormaliseImage(CZylImage* image, const LevelSnapshot& levels, const LevelSnapshot& displayLevels) {
    if (!image || image->IsEmpty() || !levels.Fits(*image) || !displayLevels.Fits(*image) || levels.minimum.empty())
        return false;
    const double min0 = levels.minimum[0];
    const double range0 = levels.maximum[0] - min0;
    if (!(range0 > 0.0)) return false;
    // The same test as in MakeNormalisedCopy, so both directions choose the same kind of scaling
    // for the same levels.
    if (image->GetPlanes() == 1 || UniformLevels(levels)) {
        CImgCalculation::Run(*image, range0, CImgCalculation::MUL, 0, image, nullptr, 0);
        CImgCalculation::Run(*image, min0, CImgCalculation::ADD, 0, image, nullptr, 0);
    } else {
        for (int p = 0; p < image->GetPlanes(); ++p) {
            const auto i = static_cast<std::size_t>(p);
            const double minimum = levels.minimum[i];
            const double range = levels.maximum[i] - minimum;
            if (!(range > 0.0)) return false;
            for (int y = 0; y < image->GetHeight(); ++y) {
                float* row = FloatRow(*image, y, p);
                if (!row) return false;
                for (int x = 0; x < image->GetWidth(); ++x)
                    row[x] = static_cast<float>(double(row[x]) * range + minimum);
            }
        }
    }
    // The file was read with levels of its own, so the display levels are set once the pixels are
    // back in their old range.
    ApplyLevelSnapshot(image, displayLevels);
    return true;
}

bool ReadAndDenormaliseOutput(const std::shared_ptr<CVmManager>& manager, CZylImage* image, const std::string& path,
                              const LevelSnapshot& levels, const LevelSnapshot& displayLevels) {
    if (!image) return false;
    return ReadRcAstroOutput(manager, image, path) && DenormaliseImage(image, levels, displayLevels);
}

// --- Stars and clean-up ---------------------------------------------------------

std::string FindStarsOutput(const RcAstroWorkFolder& folder, const std::vector<std::string>& outputs,
                            const std::string& mainOutput) {
    // Tries three sources in order of certainty: an announced file with -stars in its name, then
    // the name derived from the main output, then any other announced file. An empty result means
    // that no stars file was found.
    const std::string main = folder.Inside(mainOutput);
    auto candidate = [&](const std::string& announced) -> std::string {
        // The main output is excluded twice: here by its name, ignoring case, and below by its
        // resolved path, which catches another spelling of the same file. Files outside the folder
        // or missing from it drop out through Inside.
        if (announced.empty() || EqualsNoCase(announced, mainOutput)) return {};
        const std::string inside = folder.Inside(announced);
        if (inside.empty() || inside == main) return {};
        return inside;
    };
    for (const std::string& o : outputs) {
        const std::string inside = candidate(o);
        if (!inside.empty() && IsStarsFileName(inside)) return inside;
    }
    // Covers a program that wrote the file without announcing it: for rco.fits this looks for
    // rco-stars.fits.
    const std::string stars = folder.Inside(MakeStarsPath(mainOutput));
    if (!stars.empty()) return stars;
    for (const std::string& o : outputs) {
        const std::string inside = candidate(o);
        if (!inside.empty()) return inside;
    }
    return {};
}

bool OpenStarsDocument(const std::shared_ptr<CVmManager>& manager, const std::string& starsPath,
                       const std::string& title, const LevelSnapshot& levels, const LevelSnapshot& displayLevels,
                       CLumivexDocInterface** slot) {
    CZylImage image;
    // The file is read and scaled in a local image before a document exists, so a bad file leaves
    // no empty document behind.
    if (!ReadAndDenormaliseOutput(manager, &image, starsPath, levels, displayLevels)) return false;
    CLumivexDocInterface* doc = nullptr;
    CQorDoc::ImagePtr docImage;
    if (!CQorDoc::MakeNewDocument(manager, image.GetBitsPixel(), image.GetWidth(), image.GetHeight(), image.GetPlanes(),
                                  QORDOC_IMAGEREAD_NORMAL, title, &doc, docImage, 1) ||
        !doc || !docImage)
        return false;
    if (!docImage->CopyImage(image, {}, nullptr)) {
        // The document is already open at this point, so it has to be closed when its pixels
        // cannot be filled in.
        doc->OnCloseDocument();
        return false;
    }
    docImage->SetOrgFileName(title);
    doc->SetPathName(title, false);
    // The title is not a saved file, so the document is marked as modified to show that its
    // content exists only in memory.
    doc->SetModifiedFlag(true);
    doc->UpdateAllViews(0);
    // The caller's slot is filled on success alone and keeps its old value after any failure.
    if (slot) *slot = doc;
    return true;
}

// Removes the additional outputs and spares the main one, recognised both by name and by resolved
// path. Announced paths that lead outside the folder are skipped, since Inside returns nothing for
// them.
void DeleteRcAstroOutputs(const RcAstroWorkFolder& folder, const std::vector<std::string>& outputs,
                          const std::string& mainOutput) {
    const std::string main = folder.Inside(mainOutput);
    for (const std::string& o : outputs) {
        if (o.empty() || EqualsNoCase(o, mainOutput)) continue;
        const std::string inside = folder.Inside(o);
        if (!inside.empty() && inside != main) (void)::unlink(inside.c_str());
    }
    // The derived stars name is tried as well, in case the program wrote that file without listing
    // it.
    const std::string stars = MakeStarsPath(mainOutput);
    if (stars != mainOutput) {
        const std::string inside = folder.Inside(stars);
        if (!inside.empty()) (void)::unlink(inside.c_str());
    }
}

}  // namespace lumivex::rcastro
