/*
 * Creates image documents, read from a file or blank, through a factory that supplies the document
 * object and the list of open documents. The MakeNewDocument overloads end in the one taking a
 * factory, which titles the document, builds and attaches the image, sets the path name and then
 * calls InitialUpdateFrame; on failure it discards the document. Read options can travel in a file
 * name as a trailing tag, which MakeFileNameAndPrm appends and GetFileNameAndPrm takes off.
 * Overloads without a factory argument use one shared pointer, so SetDocumentFactory must come
 * before making documents.
 */
#include "qordcm/QorDoc.h"

#include "platform/CLocaleText.h"
#include "platform/FreeName.h"
#include "qordcm/LumivexDocInterface.h"
#include "qordcm/PrcAutoLevel.h"
#include "qorios/ReadParam.h"
#include "qorios/ZylImageIO.h"
#include "qorimg/ZylImage.h"

#include <filesystem>
#include <exception>
#include <new>
#include <system_error>

namespace {

// Not owned here: whoever sets the factory must keep it alive while it is in use. While it is null
// no document can be made, and every title and path counts as unique.
IQorDocFactory* g_factory = nullptr;

// The view message that hands a document's read options to its first view
// (the view keeps a copy in the document for Revert).
constexpr std::uint32_t kSetReadParam = 1044;

// Ties a file name suffix to the read options it stands for; the table is used in both directions.
struct Tag {
    const char* text;
    int type;
    int resolution;  // 0: any (USF)
};
constexpr int kTypeUsf = 12;
constexpr int kTypePhotoCd = 13;
constexpr Tag kTags[] = {
    {"<USF>", kTypeUsf, 0},       {"<PCD-16M>", kTypePhotoCd, 1}, {"<PCD-4M>", kTypePhotoCd, 2},
    {"<PCD-0>", kTypePhotoCd, 3}, {"<PCD-4P>", kTypePhotoCd, 4},  {"<PCD-16P>", kTypePhotoCd, 5},
};

// Folds only the ASCII letters and leaves the bytes of multibyte characters alone, so accented
// letters still compare by case.
char Lower(char c) { return c >= 'A' && c <= 'Z' ? char(c - 'A' + 'a') : c; }

bool EqualNoCase(const std::string& a, const std::string& b) {
    if (a.size() != b.size()) return false;
    for (std::size_t i = 0; i < a.size(); ++i)
        if (Lower(a[i]) != Lower(b[i])) return false;
    return true;
}

bool IsExistingFile(const std::string& path) {
    // With the error code overload, a failed lookup counts as no such file instead of throwing.
    std::error_code ec;
    return std::filesystem::is_regular_file(std::filesystem::u8path(path), ec);
}

// Shows the wait cursor for the life of the object.
class WaitCursor {
public:
    // Accepts a null factory, because MakeNewDocument creates this object before it checks the
    // factory. The destructor ends the cursor on every way out, early returns included.
    explicit WaitCursor(IQorDocFactory* factory) : factory_(factory) {
        if (factory_) factory_->BeginWaitCursor();
    }
    ~WaitCursor() {
        if (factory_) factory_->EndWaitCursor();
    }
    WaitCursor(const WaitCursor&) = delete;
    WaitCursor& operator=(const WaitCursor&) = delete;

private:
    IQorDocFactory* factory_;
};

// The image of a file-backed document; false when the file cannot be read
// (the reader has shown its message).
bool ReadImage(const CQorDoc::ManagerPtr& manager, const std::string& path, eQORDOC_IMAGEREAD mode, CReadParam& param,
               CQorDoc::ImagePtr& image, int& autoLevel) {
    image = std::make_shared<CZylImage>();
    const int ok = mode == QORDOC_IMAGEREAD_RAW
                       ? CZylImageIO::ReadFileRaw(manager, image.get(), path, &param, DataTypeReal32, &autoLevel, 1, 1)
                       : CZylImageIO::ReadFile(manager, image.get(), path, &param, DataTypeReal32, &autoLevel, 1, 1);
    // Success needs both the reader's flag and an image that holds data.
    return ok != 0 && !image->IsEmpty();
}

}  // namespace

IQorDocFactory::~IQorDocFactory() = default;

CQorDoc::~CQorDoc() = default;

void CQorDoc::SetDocumentFactory(IQorDocFactory* factory) { g_factory = factory; }

IQorDocFactory* CQorDoc::GetDocumentFactory() { return g_factory; }

// Type 13 with resolution 3 turns a.pcd into a.pcd plus the PCD-0 tag. A type or resolution not in
// the table returns the path unchanged.
std::string CQorDoc::MakeFileNameAndPrm(const std::string& path, const CReadParam* param) {
    if (!param) return path;
    for (const Tag& tag : kTags) {
        if (param->GetFileType() != tag.type) continue;
        if (tag.resolution != 0 && param->GetPcdResolution() != tag.resolution) continue;
        return path + tag.text;
    }
    return path;
}

// Splits a tagged name: the tag is cut from path and its meaning overwrites param. The PCD-0 tag
// gives type 13 and resolution 3, in upper or lower case. An unknown tag is cut off as well, but
// then param holds plain defaults. The result is 1 in every case.
int CQorDoc::GetFileNameAndPrm(std::string& path, CReadParam* param) {
    CReadParam defaults;
    const std::size_t cut = path.find('<');
    // "<" may be part of a Linux file name: a path that names a file as it
    // stands carries no tag.
    if (cut == std::string::npos || IsExistingFile(path)) {
        defaults.SetFileType(CZylImageIO::GetFileType(path));
        if (param) *param = defaults;
        return 1;
    }
    const std::string tag = path.substr(cut);
    path.erase(cut);
    for (const Tag& t : kTags) {
        if (!EqualNoCase(tag, t.text)) continue;
        defaults.SetFileType(t.type);
        if (t.resolution != 0) defaults.SetPcdResolution(t.resolution);
        break;
    }
    if (param) *param = defaults;
    return 1;
}

int CQorDoc::MakeNewDocument(const ManagerPtr& manager, ImageDataType type, int width, int height, int planes,
                             eQORDOC_IMAGEREAD mode, const std::string& pathOrTitle, CReadParam* param, int fromFile,
                             CLumivexDocInterface** doc, ImagePtr& image, int clear) {
    return MakeNewDocument(g_factory, manager, type, width, height, planes, mode, pathOrTitle, param, fromFile, doc,
                           image, clear);
}

int CQorDoc::MakeNewDocument(const ManagerPtr& manager, const std::string& path, eQORDOC_IMAGEREAD mode,
                             CReadParam* param, CLumivexDocInterface** doc, ImagePtr& image) {
    // Type and size are placeholders, since the image comes from the file.
    return MakeNewDocument(manager, DataTypeNone, 0, 0, 0, mode, path, param, 1, doc, image, 0);
}

int CQorDoc::MakeNewDocument(const ManagerPtr& manager, ImageDataType type, int width, int height, int planes,
                             eQORDOC_IMAGEREAD mode, CLumivexDocInterface** doc, ImagePtr& image, int clear) {
    return MakeNewDocument(manager, type, width, height, planes, mode, std::string(), nullptr, 0, doc, image, clear);
}

int CQorDoc::MakeNewDocument(const ManagerPtr& manager, ImageDataType type, int width, int height, int planes,
                             eQORDOC_IMAGEREAD mode, const std::string& title, CLumivexDocInterface** doc,
                             ImagePtr& image, int clear) {
    return MakeNewDocument(manager, type, width, height, planes, mode, title, nullptr, 0, doc, image, clear);
}

// Takes the memory manager, data type and dimensions from the model, but none of its pixels; the
// new image is not cleared either.
int CQorDoc::MakeNewDocument(const CZylImage* model, eQORDOC_IMAGEREAD mode, CLumivexDocInterface** doc,
                             ImagePtr& image) {
    if (!model) return 0;
    return MakeNewDocument(model->VmManager(), model->GetBitsPixel(), model->GetWidth(), model->GetHeight(),
                           model->GetPlanes(), mode, std::string(), nullptr, 0, doc, image, 0);
}

// Returns 1 and fills doc and image only on full success. On failure it returns 0 and leaves both
// as they were, with the half-made document discarded.
int CQorDoc::MakeNewDocument(IQorDocFactory* factory, const ManagerPtr& manager, ImageDataType type, int width,
                             int height, int planes, eQORDOC_IMAGEREAD mode, const std::string& pathOrTitle,
                             CReadParam* param, int fromFile, CLumivexDocInterface** doc, ImagePtr& image, int clear) {
    WaitCursor wait(factory);
    if (!factory) return 0;
    CLumivexDocInterface* made = factory->MakeDocument();
    if (!made) return 0;

    const std::string name = pathOrTitle.empty() ? std::string("NewImage.fts") : pathOrTitle;
    const std::string title = MakeTitle(factory, name, std::string(), std::string());
    made->SetTitle(title);
    made->SetModifiedFlag(false);

    CReadParam options;
    // Reading works on this copy, so the caller's options stay unchanged.
    if (param) options = *param;
    ImagePtr result;
    try {
        if (fromFile) {
            // Options without a type read by the name's extension.
            if (options.GetFileType() == 0) options.SetFileTypeDefaulted(name);
            int autoLevel = 0;
            if (!ReadImage(manager, name, mode, options, result, autoLevel)) {
                factory->DiscardDocument(made);
                return 0;
            }
            // The copy is taken before levels and gamma are applied, so the base handed to
            // BeginFlowEdit is the image as it was read.
            ImagePtr base(result->Clone());
            if (!base) throw std::bad_alloc();
            made->BeginFlowEdit(result, base);
            // Automatic levels apply only when the image brings no level of its own and the reader
            // asked for them.
            if (!result->HasOwnLevel() && autoLevel) CPrcAutoLevel::Do(result.get(), nullptr, nullptr);
            result->MakeGamma();
        } else {
            result = std::make_shared<CZylImage>(manager, type, width, height, planes, 1.0, 0.0, 0,
                                                 factory->MainWindow(), "画像作成中...");
            // An empty image means the pixels could not be set up; throwing sends this case
            // through the same cleanup as other failures.
            if (result->IsEmpty()) throw std::bad_alloc();
            // A blank image exists nowhere on disk, so its document counts as modified from the
            // start.
            made->SetModifiedFlag(true);
            result->SetSaveableFile(false);
            result->SetSaveableFormat(CZylImageIO::IsFileFormatSaveable(CZylImageIO::GetFileType(name)) != 0);
            made->SetImage(result);
        }
        result->SetProgressHandle(factory->MainWindow());
        // Clearing is for blank images only; it would wipe out pixels read from a file.
        if (!fromFile && clear) {
            for (int p = 0; p < result->GetPlanes(); ++p) {
                for (int y = 0; y < result->GetHeight(); ++y)
                    for (int x = 0; x < result->GetWidth(); ++x) result->SetPixelGrayRaw(x, y, 0.f, p);
                (void)result->SetLevel(p, 0.0, 255.0);
            }
        }
    } catch (const std::exception&) {
        // Lack of memory, or a memory manager that is gone.
        factory->DiscardDocument(made);
        return 0;
    }

    // Files opened through a tag (USF, Photo CD) or the type 14 reading
    // cannot be opened again by name, so they stay off the recent list.
    const int t = options.GetFileType();
    const bool recent = fromFile && t != 12 && t != 13 && t != 14;
    made->SetPathName(name, recent);
    // The path name brings its last element as title. A blank document's
    // name is no file, and its unique title stays, so that two new images
    // never share one.
    if (!fromFile) made->SetTitle(title);
    // The message carries the address of a local variable, so it must be handled before the call
    // returns; a posted message would find it gone.
    if (fromFile) {
        const auto views = made->GetViews();
        if (!views.empty())
            (void)lumivex::msg::send_message(views.front(), kSetReadParam,
                                             reinterpret_cast<lumivex::msg::WPARAM>(&options), 0);
    }
    // Comes after the image, path name and read options are in place, so the first update finds a
    // complete document.
    factory->InitialUpdateFrame(made);
    image = result;
    if (doc) *doc = made;
    return 1;
}

int CQorDoc::IsUniqueTitle(const std::string& title) { return IsUniqueTitle(g_factory, title); }

int CQorDoc::IsUniquePathName(const std::string& path) { return IsUniquePathName(g_factory, path); }

std::string CQorDoc::MakeTitle(const std::string& path, const std::string& suffix, const std::string& extension) {
    return MakeTitle(g_factory, path, suffix, extension);
}

// Compares without regard to ASCII case, so M31.fts and m31.FTS count as the same title.
int CQorDoc::IsUniqueTitle(const IQorDocFactory* factory, const std::string& title) {
    if (!factory) return 1;
    for (const CLumivexDocInterface* d : factory->GetDocuments())
        if (d && EqualNoCase(d->GetTitle(), title)) return 0;
    return 1;
}

int CQorDoc::IsUniquePathName(const IQorDocFactory* factory, const std::string& path) {
    if (!factory) return 1;
    for (const CLumivexDocInterface* d : factory->GetDocuments())
        if (d && EqualNoCase(d->GetPathName(), path)) return 0;
    return 1;
}

// Builds a title from the path's name, the suffix and the extension, numbering it when an open
// document already has it. For m31.fts with suffix _dark the candidates are m31_dark.fts,
// m31_dark1.fts, m31_dark2.fts and so on.
std::string CQorDoc::MakeTitle(const IQorDocFactory* factory, const std::string& path, const std::string& suffix,
                               const std::string& extension) {
    const std::size_t slash = path.find_last_of("/\\");
    const std::string folder = slash == std::string::npos ? std::string() : path.substr(0, slash + 1);
    std::string fname = slash == std::string::npos ? path : path.substr(slash + 1);
    std::string ext;
    // Only the part after the last dot is the extension: a.b.fts splits into a.b and fts.
    if (const std::size_t dot = fname.find_last_of('.'); dot != std::string::npos) {
        ext = fname.substr(dot + 1);
        fname.erase(dot);
    }
    // A given extension replaces the path's own and is passed without a dot, because the
    // candidates add one.
    if (!extension.empty()) ext = extension;
    const std::string base = fname + suffix;
    const auto candidate = [&](unsigned n) {
        return n == 0 ? folder + base + (ext.empty() ? std::string() : "." + ext)
                      : lumivex::text::format_c("%s%u.%s", base.c_str(), n, ext.c_str());
    };
    // Titles are the open documents' only; with every one of them taken,
    // the last is given all the same.
    constexpr unsigned kNumbered = 1001;
    // Numbers run from 0, the plain name, to 1001, which makes kNumbered + 1 candidates.
    const std::string title = lumivex::platform::FirstFreeName(
        candidate, 0,
        [&](const std::string& t) {
            return IsUniqueTitle(factory, t) ? lumivex::platform::NameLook::Free : lumivex::platform::NameLook::Taken;
        },
        kNumbered + 1);
    // An empty result means no candidate was free, so the title returned here can repeat one that
    // is open.
    return title.empty() ? candidate(kNumbered) : title;
}
