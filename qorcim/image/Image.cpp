// Construction, copies, moves, allocation and release of the image object,
// and the camera-maker test.
#include "qorcim/Image.h"

#include "qorcim/ImageHistoryNodes.h"
#include "qorcim/LumivexException.h"
#include "platform/FileSystemName.h"

#include <array>
#include <iostream>
#include <new>
#include <stdexcept>
#include <string_view>
#include <utility>

namespace {

// The generating step has no parameters because the size is not known yet. It still gives the new
// image a history with a head.
std::shared_ptr<lumivex::ZylImageProcHistory> NewImageHistory() {
    return lumivex::ZylImageProcHistory::create(
        std::make_shared<lumivex::GenerateImageNode>("Image", lumivex::ImageParameters(), nullptr));
}

// A clone of the history, or a history without head for an image that has
// none (one whose contents were moved away).
std::shared_ptr<lumivex::ZylImageProcHistory> CloneHistory(const std::shared_ptr<lumivex::ZylImageProcHistory>& h) {
    return h ? h->clone() : lumivex::ZylImageProcHistory::create(nullptr);
}

// The pixel store of a sized image. A negative plane count would make the
// level vectors too long: the shape is refused before the store is asked.
std::unique_ptr<CVmImage> NewStore(const std::shared_ptr<CVmManager>& manager, std::int64_t bits, int width, int height,
                                   int planes, const CImage::ProgressPtr& progress) {
    if (planes < 0) throw std::length_error("CImage: negative plane count");
    return std::make_unique<CVmImage>(manager, bits, width, height, planes, progress);
}

// Changes ASCII letters only, whatever the locale; the bytes of multi-byte characters pass through
// as they are.
char LowerAscii(char c) noexcept { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; }

}  // namespace

// A null target means no progress display. The overloads that take a target and a caption come
// through here and then call the one that takes a ProgressPtr.
CImage::ProgressPtr CImage::MakeProgress(ProgressTarget target, const char* caption) {
    if (!target) return nullptr;
    return lumivex::ProgressWin::Create(target, caption, false);
}

// --- Construction ---

CImage::CImage() : m_pHeader(std::make_unique<CHeader>()), m_History(NewImageHistory()) { InitHistogramCull(); }

// A single plane makes a two-dimensional image, any other count a three-dimensional one. With
// planes = 3 the dimension is 3 and each level vector has three entries: minimum, maximum and
// range 0, gamma 1.
CImage::CImage(const std::shared_ptr<CVmManager>& manager, ImageDataType type, int width, int height, int planes,
               double bscale, double bzero, bool bSigned, const ProgressPtr& progress)
    : m_BitsPixel(type),
      m_bSigned(bSigned),
      m_nDimension(planes == 1 ? 2 : 3),
      m_Axes{width, height, planes},
      m_fBscale(bscale),
      m_fBzero(bzero),
      m_pVmImage(NewStore(manager, StoreBits(type), width, height, planes, progress)),
      m_LevelMin(static_cast<std::size_t>(planes), 0.0),
      m_LevelMax(static_cast<std::size_t>(planes), 0.0),
      m_LevelRange(static_cast<std::size_t>(planes), 0.0),
      m_LevelGamma(static_cast<std::size_t>(planes), 1.0),
      m_pHeader(std::make_unique<CHeader>()),
      m_History(lumivex::ZylImageProcHistory::create_by_construct(width, height, planes, lumivex::ImageParameters())) {
    InitHistogramCull();
    CreateHistogramCull(width, height);
}

CImage::CImage(const std::shared_ptr<CVmManager>& manager, ImageDataType type, int width, int height, int planes,
               double bscale, double bzero, bool bSigned, ProgressTarget target, const char* caption)
    : CImage(manager, type, width, height, planes, bscale, bzero, bSigned, MakeProgress(target, caption)) {}

// Duplicates the pixel store with the requested residence; a source without a store gives a copy
// without one. The cull ratio and minimum are left out of the list on purpose of the body below,
// which sets them up anew, whereas CopyDetails takes them from the source.
CImage::CImage(const CImage& src, const ProgressPtr& progress, CVmImage::Residence residence)
    : m_BitsPixel(src.m_BitsPixel),
      m_bSigned(src.m_bSigned),
      m_nDimension(src.m_nDimension),
      m_Axes(src.m_Axes),
      m_fBscale(src.m_fBscale),
      m_fBzero(src.m_fBzero),
      m_pVmImage(src.m_pVmImage ? std::make_unique<CVmImage>(*src.m_pVmImage, progress, residence) : nullptr),
      m_LevelMin(src.m_LevelMin),
      m_LevelMax(src.m_LevelMax),
      m_LevelRange(src.m_LevelRange),
      m_LevelGamma(src.m_LevelGamma),
      m_bOwnLevel(src.m_bOwnLevel),
      m_bSaveableFormat(src.m_bSaveableFormat),
      m_bSaveableFile(src.m_bSaveableFile),
      m_OrgFileName(src.m_OrgFileName),
      m_OrgFilePath(src.m_OrgFilePath),
      m_OrgFileFormat(src.m_OrgFileFormat),
      m_SourceType(src.m_SourceType),
      m_nOrgPlanes(src.m_nOrgPlanes),
      m_bOrgBayerImage(src.m_bOrgBayerImage),
      m_bOrgHoneyCombImage(src.m_bOrgHoneyCombImage),
      m_bOrgDevelopmentImage(src.m_bOrgDevelopmentImage),
      m_nOrgWidth(src.m_nOrgWidth),
      m_nOrgHeight(src.m_nOrgHeight),
      m_bBayerImage(src.m_bBayerImage),
      m_bHoneyCombImage(src.m_bHoneyCombImage),
      m_bDevelopmentImage(src.m_bDevelopmentImage),
      m_pHeader(std::make_unique<CHeader>()),
      m_HistogramCullRand(src.m_HistogramCullRand),
      m_History(CloneHistory(src.m_History)) {
    // A source whose contents were moved away has no header. The copy then keeps the new empty
    // one, so its own pointer is never null.
    if (src.m_pHeader) *m_pHeader = *src.m_pHeader;
    // A copy follows the current settings, not the source's, and continues
    // the source's random sequence for its own grid.
    InitHistogramCull();
    CreateHistogramCull(GetWidth(), GetHeight());
}

CImage::CImage(const CImage& src, ProgressTarget target, const char* caption)
    : CImage(src, MakeProgress(target, caption)) {}

// Every member moves (or, for plain values and the random state, copies).
CImage::CImage(CImage&& src) noexcept = default;

CImage& CImage::operator=(const CImage& src) {
    // CopyImageInternal empties this image first, so assigning an image to itself would destroy
    // the source before it is read. Unlike CopyImage, a failed allocation reaches the caller as an
    // exception.
    if (&src != this) CopyImageInternal(src, nullptr);
    return *this;
}

CImage& CImage::operator=(CImage&& src) noexcept {
    // Moving an image onto itself changes nothing (a vector moved onto itself
    // would lose its elements).
    if (&src == this) return *this;
    // The members are listed by hand, so a new member of the class has to be added here and, where
    // it applies, to the copy constructor, CopyProperties and ResetReadFacts. Afterwards the
    // source has no store, header or history, while its plain values such as the axes remain; code
    // that may meet such an image has to test those pointers.
    m_BitsPixel = src.m_BitsPixel;
    m_bSigned = src.m_bSigned;
    m_nDimension = src.m_nDimension;
    m_Axes = src.m_Axes;
    m_fBscale = src.m_fBscale;
    m_fBzero = src.m_fBzero;
    m_pVmImage = std::move(src.m_pVmImage);
    m_LevelMin = std::move(src.m_LevelMin);
    m_LevelMax = std::move(src.m_LevelMax);
    m_LevelRange = std::move(src.m_LevelRange);
    m_LevelGamma = std::move(src.m_LevelGamma);
    m_bOwnLevel = src.m_bOwnLevel;
    m_bSaveableFormat = src.m_bSaveableFormat;
    m_bSaveableFile = src.m_bSaveableFile;
    m_OrgFileName = std::move(src.m_OrgFileName);
    m_OrgFilePath = std::move(src.m_OrgFilePath);
    m_OrgFileFormat = std::move(src.m_OrgFileFormat);
    m_SourceType = src.m_SourceType;
    m_nOrgPlanes = src.m_nOrgPlanes;
    m_bOrgBayerImage = src.m_bOrgBayerImage;
    m_bOrgHoneyCombImage = src.m_bOrgHoneyCombImage;
    m_bOrgDevelopmentImage = src.m_bOrgDevelopmentImage;
    m_nOrgWidth = src.m_nOrgWidth;
    m_nOrgHeight = src.m_nOrgHeight;
    m_bBayerImage = src.m_bBayerImage;
    m_bHoneyCombImage = src.m_bHoneyCombImage;
    m_bDevelopmentImage = src.m_bDevelopmentImage;
    m_pHeader = std::move(src.m_pHeader);
    m_HistogramCullRand = src.m_HistogramCullRand;
    m_fHistogramCullRatio = src.m_fHistogramCullRatio;
    m_nHistogramCullMin = src.m_nHistogramCullMin;
    m_HistogramCullXRef = std::move(src.m_HistogramCullXRef);
    m_HistogramCullYRef = std::move(src.m_HistogramCullYRef);
    m_History = std::move(src.m_History);
    return *this;
}

CImage::~CImage() {
    try {
        Empty();
    } catch (...) {
        // releasing never fails in a way a destructor could report
    }
}

// Exchanges everything by three moves, without copying pixels. Swapping an image with itself works
// too: the middle assignment returns at once and the last one puts the contents back.
void CImage::Swap(CImage& other) noexcept {
    CImage temporary(std::move(*this));
    *this = std::move(other);
    other = std::move(temporary);
}

// Exchanges the pixel stores alone; levels, header and history stay with their images. Type, sign,
// dimension and axes must agree, because each store has to fit the description of the image that
// receives it. Scale and zero are neither compared nor exchanged. When false is returned, both
// images are unchanged.
bool CImage::SwapPixels(CImage& other) noexcept {
    if (!m_pVmImage || !other.m_pVmImage || m_BitsPixel != other.m_BitsPixel || m_bSigned != other.m_bSigned ||
        m_nDimension != other.m_nDimension || m_Axes != other.m_Axes)
        return false;
    std::swap(m_pVmImage, other.m_pVmImage);
    return true;
}

// --- Copies ---

void CImage::CopyDetails(const CImage& src) {
    // The callers set the axes first, since the grid below is sized by GetWidth and GetHeight. The
    // pixel store and the history are not handled here; each caller provides its own.
    m_LevelMin = src.m_LevelMin;
    m_LevelMax = src.m_LevelMax;
    m_LevelRange = src.m_LevelRange;
    m_LevelGamma = src.m_LevelGamma;
    // Flags, file texts, source facts, camera flags, header cards, ratio and
    // minimum; the signed flag and scale the callers have set already.
    CopyProperties(src);
    m_HistogramCullRand = src.m_HistogramCullRand;
    // The grid is this image's own, drawn from the copied random state.
    if (GetWidth() > 0 && GetHeight() > 0)
        CreateHistogramCull(GetWidth(), GetHeight());
    else
        DeleteHistogramCull();
}

// src must be another image, because Empty comes first; both callers check this. If copying the
// store throws, the shape and scale are already those of src, but there are no pixels, no levels
// and no history steps.
CImage& CImage::CopyImageInternal(const CImage& src, const ProgressPtr& progress) {
    Empty();
    m_BitsPixel = src.m_BitsPixel;
    m_bSigned = src.m_bSigned;
    m_nDimension = src.m_nDimension;
    m_Axes = src.m_Axes;
    m_fBscale = src.m_fBscale;
    m_fBzero = src.m_fBzero;
    if (src.m_pVmImage) {
        // Installed only once every block is copied: a failed copy leaves
        // this image empty, never with a store that has no blocks.
        auto store = std::make_unique<CVmImage>();
        store->CopyImage(*src.m_pVmImage, progress);
        m_pVmImage = std::move(store);
    }
    CopyDetails(src);
    // The clone takes the place of the history object that Empty cleared. A pointer to the old
    // object taken before the copy does not see the new steps.
    m_History = CloneHistory(src.m_History);
    return *this;
}

bool CImage::CopyImage(const CImage& src, const ProgressPtr& progress) {
    // Copying an image onto itself counts as done. Otherwise false means that memory ran out, and
    // by then the old contents are gone; other exceptions pass through to the caller.
    if (&src == this) return true;
    try {
        CopyImageInternal(src, progress);
    } catch (const std::bad_alloc&) {
        return false;
    }
    return true;
}

bool CImage::CopyImage(const CImage& src, ProgressTarget target, const char* caption) {
    return CopyImage(src, MakeProgress(target, caption));
}

// Copies what describes the image, but not its type, dimension, axes, levels, pixels or history.
void CImage::CopyProperties(const CImage& src) {
    if (&src == this) return;
    m_bSigned = src.m_bSigned;
    m_fBscale = src.m_fBscale;
    m_fBzero = src.m_fBzero;
    m_bOwnLevel = src.m_bOwnLevel;
    m_bSaveableFormat = src.m_bSaveableFormat;
    m_bSaveableFile = src.m_bSaveableFile;
    m_OrgFileName = src.m_OrgFileName;
    m_OrgFilePath = src.m_OrgFilePath;
    m_OrgFileFormat = src.m_OrgFileFormat;
    m_SourceType = src.m_SourceType;
    m_nOrgPlanes = src.m_nOrgPlanes;
    m_bOrgBayerImage = src.m_bOrgBayerImage;
    m_bOrgHoneyCombImage = src.m_bOrgHoneyCombImage;
    m_bOrgDevelopmentImage = src.m_bOrgDevelopmentImage;
    m_nOrgWidth = src.m_nOrgWidth;
    m_nOrgHeight = src.m_nOrgHeight;
    m_bBayerImage = src.m_bBayerImage;
    m_bHoneyCombImage = src.m_bHoneyCombImage;
    m_bDevelopmentImage = src.m_bDevelopmentImage;
    // Without a header in the source, this image keeps the cards it has. Otherwise an existing
    // header object is assigned in place, so its address stays valid.
    if (src.m_pHeader) {
        if (!m_pHeader) m_pHeader = std::make_unique<CHeader>();
        *m_pHeader = *src.m_pHeader;
    }
    m_fHistogramCullRatio = src.m_fHistogramCullRatio;
    m_nHistogramCullMin = src.m_nHistogramCullMin;
    // These references were drawn for the source's size. CopyDetails replaces them with a grid of
    // this image's own, or deletes them when the image has no area.
    m_HistogramCullXRef = src.m_HistogramCullXRef;
    m_HistogramCullYRef = src.m_HistogramCullYRef;
}

// --- Allocation and release ---

bool CImage::AllocImage(const std::shared_ptr<CVmManager>& manager, const ProgressPtr& progress) {
    // The type and axes must be set before the call, as the new store is built from them. It is
    // held in a local pointer first: when memory runs out, false is returned and the old store is
    // still in place.
    std::unique_ptr<CVmImage> store;
    try {
        store =
            std::make_unique<CVmImage>(manager, StoreBits(m_BitsPixel), GetWidth(), GetHeight(), GetPlanes(), progress);
    } catch (const std::bad_alloc&) {
        return false;
    }
    // The old pixels go only now that the new ones exist.
    m_pVmImage = std::move(store);
    if (GetWidth() > 0 && GetHeight() > 0) CreateHistogramCull(GetWidth(), GetHeight());
    return true;
}

bool CImage::AllocImage(const std::shared_ptr<CVmManager>& manager, ProgressTarget target, const char* caption) {
    return AllocImage(manager, MakeProgress(target, caption));
}

bool CImage::AllocImage(const ProgressPtr& progress) {
    // This form takes the manager from the present store, so it can replace pixels but cannot make
    // the first ones; after EmptyImage it returns false.
    if (!m_pVmImage) return false;
    // Holding the manager here keeps it alive until the new store has been built.
    const std::shared_ptr<CVmManager> manager = m_pVmImage->VmManager();
    if (!manager) return false;
    return AllocImage(manager, progress);
}

bool CImage::AllocImage(ProgressTarget target, const char* caption) {
    return AllocImage(MakeProgress(target, caption));
}

// Releases the pixels, levels, histogram grid and history steps. Type, axes, scale and the facts
// about the source file stay; ResetReadFacts is what sets those back.
void CImage::Empty() {
    m_pVmImage.reset();
    m_LevelMin.clear();
    m_LevelMax.clear();
    m_LevelRange.clear();
    m_LevelGamma.clear();
    // The destructor also calls this for images whose contents were moved away, where the header
    // and the history are null.
    if (m_pHeader) m_pHeader->DeleteAll(std::string());
    DeleteHistogramCull();
    // This clears the history object itself, so anyone else holding the same pointer sees it empty
    // as well. Copies of the image are not affected, because CloneHistory gave them their own.
    if (m_History) m_History->clear();
}

// Only the pixels go; levels, header, grid and history stay. A new store then needs the AllocImage
// overload that is given a manager.
void CImage::EmptyImage() { m_pVmImage.reset(); }

void CImage::ResetReadFacts() {
    // The values of the member initialisers (Image.h).
    m_BitsPixel = DataTypeNone;
    // A default changed in the header has to be changed here too. The pixel store, levels, grid
    // and history are left alone.
    m_bSigned = true;
    m_nDimension = -1;
    m_Axes = {0, 0, 0};
    m_fBscale = 1.0;
    m_fBzero = 0.0;
    m_bOwnLevel = false;
    m_bSaveableFormat = false;
    m_bSaveableFile = false;
    m_OrgFileName.clear();
    m_OrgFilePath.clear();
    m_OrgFileFormat.clear();
    m_SourceType = SourceTypeNone;
    m_nOrgPlanes = 0;
    m_bOrgBayerImage = false;
    m_bOrgHoneyCombImage = false;
    m_bOrgDevelopmentImage = false;
    m_nOrgWidth = 0;
    m_nOrgHeight = 0;
    m_bBayerImage = false;
    m_bHoneyCombImage = false;
    m_bDevelopmentImage = false;
    // The header object stays where it is: callers may hold its address.
    if (m_pHeader)
        *m_pHeader = CHeader();
    else
        m_pHeader = std::make_unique<CHeader>();
}

// Takes over the type, shape and details of src with a new store, but not its pixel values. src
// must be another image, since Empty runs before it is read.
bool CImage::Create(const CImage& src, const ProgressPtr& progress) {
    Empty();
    m_BitsPixel = src.m_BitsPixel;
    m_bSigned = src.m_bSigned;
    m_nDimension = src.m_nDimension;
    m_Axes = src.m_Axes;
    m_fBscale = src.m_fBscale;
    m_fBzero = src.m_fBzero;
    if (src.m_pVmImage) {
        const std::shared_ptr<CVmManager> manager = src.m_pVmImage->VmManager();
        // A store can be left without its manager, and then no new store can be made. That is
        // reported by an exception, while lack of memory gives false; in both cases this image has
        // already been emptied.
        if (!manager) throw lumivex::CVmManagerHandleDeletedError();
        try {
            m_pVmImage = std::make_unique<CVmImage>(manager, StoreBits(src.m_BitsPixel), src.GetWidth(),
                                                    src.GetHeight(), src.GetPlanes(), progress);
        } catch (const std::bad_alloc&) {
            return false;
        }
    }
    // A source without pixels ends here. The type, shape and scale have been taken over by now,
    // but the levels and the history are still empty.
    if (!m_pVmImage) return false;
    CopyDetails(src);
    lumivex::ImageParameters params;
    // The steps of src are not carried over, so the levels copied from it are recorded as
    // parameters of the new history's first step, next to the size.
    params.set("level_min", src.m_LevelMin);
    params.set("level_max", src.m_LevelMax);
    params.set("gamma", src.m_LevelGamma);
    m_History =
        lumivex::ZylImageProcHistory::create_by_construct(src.GetWidth(), src.GetHeight(), src.GetPlanes(), params);
    return true;
}

bool CImage::Create(const CImage& src, ProgressTarget target, const char* caption) {
    return Create(src, MakeProgress(target, caption));
}

// Goes through the copy constructor, so the result has the pixels and a clone of the history, and
// its histogram grid follows the current settings.
std::unique_ptr<CImage> CImage::Clone(const ProgressPtr& progress) const {
    return std::make_unique<CImage>(*this, progress);
}

std::unique_ptr<CImage> CImage::Clone(ProgressTarget target, const char* caption) const {
    return Clone(MakeProgress(target, caption));
}

std::unique_ptr<CImage> CImage::CloneWithoutImage(const ProgressPtr& progress) const {
    auto image = std::make_unique<CImage>();
    // Null stands for lack of memory or for an image without pixels; a deleted manager throws
    // instead. The result's history begins with a new generating step.
    if (!image->Create(*this, progress)) return nullptr;
    return image;
}

std::unique_ptr<CImage> CImage::CloneWithoutImage(ProgressTarget target, const char* caption) const {
    return CloneWithoutImage(MakeProgress(target, caption));
}

std::unique_ptr<CImage> CImage::CloneWithoutImage(ImageDataType type, const ProgressPtr& progress) const {
    auto image = std::make_unique<CImage>();
    // Sign, scale and zero come from this image even when the requested type differs from its own.
    // A caller that needs other values sets them on the result.
    image->m_bSigned = m_bSigned;
    image->m_nDimension = m_nDimension;
    image->m_Axes = m_Axes;
    image->m_fBscale = m_fBscale;
    image->m_fBzero = m_fBzero;
    // CopyDetails does not copy the type, so the requested one is still in force after it.
    image->m_BitsPixel = type;
    if (m_pVmImage) {
        const std::shared_ptr<CVmManager> manager = m_pVmImage->VmManager();
        if (!manager) throw lumivex::CVmManagerHandleDeletedError();
        try {
            image->m_pVmImage =
                std::make_unique<CVmImage>(manager, StoreBits(type), GetWidth(), GetHeight(), GetPlanes(), progress);
        } catch (const std::bad_alloc&) {
            std::cerr << "std::bad_alloc occurred." << std::endl;
            return nullptr;
        }
    }
    if (!image->m_pVmImage) {
        std::cerr << "m_pVmImage is nullptr" << std::endl;
        return nullptr;
    }
    image->CopyDetails(*this);
    // Unlike the overload without a type, this one keeps the processing steps made so far.
    image->m_History = CloneHistory(m_History);
    return image;
}

std::unique_ptr<CImage> CImage::CloneWithoutImage(ImageDataType type, ProgressTarget target,
                                                  const char* caption) const {
    return CloneWithoutImage(type, MakeProgress(target, caption));
}

// --- Source file ---

void CImage::SetOrgFileName(const std::string& name) {
    // Without a working folder the name stays as it is, resolved when used.
    std::string path = lumivex::platform::FileSystemName(name);
    // Both members change only after the path has been worked out. If that throws, the old name
    // and the old path still belong together.
    m_OrgFileName = name;
    m_OrgFilePath = std::move(path);
}

// --- Camera maker ---

bool CImage::IsCcd() const {
    // Makers of consumer cameras; every other maker (or none) is taken for
    // an astronomical camera. Matched at the start of the text, ignoring case.
    static constexpr std::array<std::string_view, 10> consumer = {
        "canon", "nikon", "sony", "fujifilm", "olympus", "om digital", "pentax", "ricoh", "konica", "casio",
    };
    // The header is null once the contents were moved away; that is treated like a missing maker.
    if (!m_pHeader) return true;
    std::string maker = m_pHeader->GetCameraMaker();
    // Lowers the local string only; the text in the header keeps its case. The entries of the list
    // must be lower case to match.
    for (char& c : maker) c = LowerAscii(c);
    // The length test skips entries longer than the maker text, so an empty text matches none and
    // the result is true. Only position 0 is compared: a leading blank is enough to prevent a
    // match.
    for (std::string_view candidate : consumer)
        if (maker.size() >= candidate.size() && maker.compare(0, candidate.size(), candidate) == 0) return false;
    return true;
}
