// New image documents and their names, for dialogs, panels, batch classes
// and the program: a document read from a file, a blank one of a given type
// and size, or one shaped like an image; titles no open document has; and
// file names that carry how the file was read ("<USF>", "<PCD-16M>" ...).
//
// The documents come from the program's document template, which the
// program installs as an IQorDocFactory at start-up (the list of open
// documents: it makes a document with its child frame and first view and
// keeps the recent-file list). Without a factory (batch runs, tests of other
// libraries) no document is made, every title is unique and every
// operation that needs one answers FALSE. Each operation also has a form
// over an explicit factory, which the program's own list uses for itself.
//
// Titles and path names compare without regard to case of ASCII letters.
// User-interface thread only.
#pragma once

#include "qordcm_core/Export.h"

#include "qorcim/Image.h"
#include "qorcim/WindowMessage.h"

#include <memory>
#include <string>
#include <vector>

class CLumivexDocInterface;
class CReadParam;
class CVmManager;
class CZylImage;

// How a file-backed new document reads its image.
enum eQORDOC_IMAGEREAD : int {
    QORDOC_IMAGEREAD_NORMAL = 0,
    QORDOC_IMAGEREAD_RAW = 1,  // the undeveloped camera data
};

class QORDCM_CORE_EXPORT IQorDocFactory {
public:
    virtual ~IQorDocFactory();
    // The open documents of the image template, first opened first.
    virtual std::vector<CLumivexDocInterface*> GetDocuments() const = 0;
    // A new document with its frame and first view, owned by the factory;
    // null (after the framework's message) when either cannot be made.
    virtual CLumivexDocInterface* MakeDocument() = 0;
    // Takes a document made by MakeDocument out of the template and
    // destroys it with its frame, without questions.
    virtual void DiscardDocument(CLumivexDocInterface* doc) = 0;
    // The frame's first update; the frame is shown and activated.
    virtual void InitialUpdateFrame(CLumivexDocInterface* doc) = 0;
    // The window that images report progress to.
    virtual lumivex::msg::WindowHandle MainWindow() const = 0;
    virtual void BeginWaitCursor() {}
    virtual void EndWaitCursor() {}
};

class QORDCM_CORE_EXPORT CQorDoc {
public:
    using ImagePtr = std::shared_ptr<CZylImage>;
    using ManagerPtr = std::shared_ptr<CVmManager>;

    virtual ~CQorDoc();

    // The program's template; null removes it. The factory must outlive its
    // installation.
    static void SetDocumentFactory(IQorDocFactory* factory);
    static IQorDocFactory* GetDocumentFactory();

    // The path with the tag of its USF or Photo CD reading appended; other
    // types and resolutions append nothing.
    static std::string MakeFileNameAndPrm(const std::string& path, const CReadParam* param);
    // Resets the parameters, then splits the tag off at the first "<" and
    // takes its type and resolution (an unknown tag keeps the defaults); a
    // path without "<", or one that names an existing file as a whole,
    // keeps its name and takes the type of its extension. Always TRUE.
    static int GetFileNameAndPrm(std::string& path, CReadParam* param);

    // The full form: from a file (fromFile non-zero: read by ReadFile, or
    // ReadFileRaw for QORDOC_IMAGEREAD_RAW, as 32-bit float, automatically
    // levelled when the reader asks and the file has no levels) or blank
    // (type, size and planes; cleared to 0 with levels 0..255 when `clear`
    // is set). TRUE when the document exists with its image; a failed read
    // or allocation discards the half-made document and gives FALSE.
    static int MakeNewDocument(const ManagerPtr& manager, ImageDataType type, int width, int height, int planes,
                               eQORDOC_IMAGEREAD mode, const std::string& pathOrTitle, CReadParam* param, int fromFile,
                               CLumivexDocInterface** doc, ImagePtr& image, int clear);
    static int MakeNewDocument(const ManagerPtr& manager, const std::string& path, eQORDOC_IMAGEREAD mode,
                               CReadParam* param, CLumivexDocInterface** doc, ImagePtr& image);
    static int MakeNewDocument(const ManagerPtr& manager, ImageDataType type, int width, int height, int planes,
                               eQORDOC_IMAGEREAD mode, CLumivexDocInterface** doc, ImagePtr& image, int clear);
    static int MakeNewDocument(const ManagerPtr& manager, ImageDataType type, int width, int height, int planes,
                               eQORDOC_IMAGEREAD mode, const std::string& title, CLumivexDocInterface** doc,
                               ImagePtr& image, int clear);
    // Shaped like the model (its manager, none when it has no pixels).
    static int MakeNewDocument(const CZylImage* model, eQORDOC_IMAGEREAD mode, CLumivexDocInterface** doc,
                               ImagePtr& image);

    static int IsUniqueTitle(const std::string& title);
    static int IsUniquePathName(const std::string& path);
    // Drive and folder kept, the file name followed by the suffix, the
    // extension (the path's own when empty); when a document has that
    // title, "<name><n>.<ext>" for n = 1 ... 1001, the last one even when
    // it is taken.
    static std::string MakeTitle(const std::string& path, const std::string& suffix, const std::string& extension);

    // The same over a given factory (null: none).
    static int MakeNewDocument(IQorDocFactory* factory, const ManagerPtr& manager, ImageDataType type, int width,
                               int height, int planes, eQORDOC_IMAGEREAD mode, const std::string& pathOrTitle,
                               CReadParam* param, int fromFile, CLumivexDocInterface** doc, ImagePtr& image, int clear);
    static int IsUniqueTitle(const IQorDocFactory* factory, const std::string& title);
    static int IsUniquePathName(const IQorDocFactory* factory, const std::string& path);
    static std::string MakeTitle(const IQorDocFactory* factory, const std::string& path, const std::string& suffix,
                                 const std::string& extension);
};
