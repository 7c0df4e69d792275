// The image set behind every batch composite dialog: an ordered list of the
// open documents and image files to be combined, with each one's check
// mark, observation time, quality measures, alignment against the reference
// image and reference points.
//
// A document item's reference points live in its document's image (the
// record's copies are a snapshot taken when the set collected it); a file
// item's live in its record and are put on every image read from the file.
// Each record keeps one alignment result per alignment method, in the order
// of CAlignment: 0 reference point, 1 automatic, 2 centroid, 3 matching.
//
// Images handed out are shared: a caller that keeps the pointer keeps the
// image, also after the set has read the next file into a fresh temporary
// image or dropped a cached one.
//
// User-interface thread only. Eval and AbortEval run the event pump, so the
// owning dialog's handlers (its abort button above all) run in the middle of
// an evaluation; they must not change the item list while it runs.
#pragma once

#include "qordbt_core/Export.h"

#include "qorcim/WindowMessage.h"
#include "qorimg/ZylColor.h"

#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

class CLumivexDocInterface;
class CReadParam;
class CVmManager;
class CZylImage;
class CZylImageDscIO;

// The number of alignment methods whose results a record keeps.
inline constexpr int kImageSetAlignMethods = 4;

struct QORDBT_CORE_EXPORT SImageSetItemCache {
    struct Slot {
        double dX = 0;
        double dY = 0;
        double dRot = 0;
        int bValid = 0;
    };
    int bOwnPoints = 0;
    std::array<CfPoint, 2> ptStd{CfPoint(-1, -1), CfPoint(-1, -1)};
    std::array<Slot, kImageSetAlignMethods> alignCache{};
};

struct QORDBT_CORE_EXPORT SImageSetItem {
    CLumivexDocInterface* pDoc = nullptr;  // null for a file item; not owned
    // A document's title, or a file's full path with its read-parameter tag.
    std::string strName;
    std::string strNote;  // "【履歴編集中】" while the document's history was edited
    double dTime = 0;     // mid-exposure Julian day, 0 when unknown
    double dEval = 0;
    double dFwhm = 0;
    double dSkySigma = 0;
    int bUsed = 1;
    double dX = 0;
    double dY = 0;
    double dRot = 0;
    double dScale = 1.0;
    int bAligned = 0;
    std::shared_ptr<SImageSetItemCache> pCache;  // shared by the item's copies
};

class QORDBT_CORE_EXPORT CImageSet {
public:
    using ImagePtr = std::shared_ptr<CZylImage>;
    // The file chooser: the flag, the thumbnail settings key and the
    // folder-expand key in, the chosen paths out (none: cancelled).
    using FileChooser =
        std::function<std::vector<std::string>(int flag, const std::string& thumbKey, const std::string& expandKey)>;
    using EventPump = std::function<void()>;

    explicit CImageSet(const std::shared_ptr<CVmManager>& manager);
    virtual ~CImageSet();
    CImageSet(const CImageSet&) = delete;
    CImageSet& operator=(const CImageSet&) = delete;

    void SetRegKey(const std::string& key) { m_strRegKey = key; }
    void SetRegKeyFolderExpand(const std::string& key) { m_strRegKeyFolderExpand = key; }
    void SetPreviewBKColor(std::uint32_t colour) { m_BkColor = colour; }
    std::uint32_t GetPreviewBKColor() const { return m_BkColor; }
    void SetRefIdx(int index) { m_nRefIdx = index; }
    int GetRefIdx() const { return m_nRefIdx; }
    int GetSize() const { return static_cast<int>(m_Items.size()); }
    // Every raw format's read settings are taken (and asked) again.
    void Init();

    // The chooser SelectFile opens (the Qt face installs the program's);
    // without one SelectFile answers as cancelled.
    void SetFileChooser(FileChooser chooser) { m_Chooser = std::move(chooser); }
    // What AbortEval runs to let pending events through; by default the
    // thread's waiting messages are dispatched.
    void SetEventPump(EventPump pump) { m_Pump = std::move(pump); }

    // --- Filling and editing ---

    // One document item per open document of the program, in their order.
    void CollectImage();
    // One file item, unless an item of that name (any case) exists; every
    // cached image is dropped.
    void AddFile(const std::string& name);
    // 1 when files were chosen and added; 0 on cancel or at the first
    // chosen file that cannot be read (the ones before it stay).
    int SelectFile(int flag);
    // Removes the item with its cache slot; the reference index follows its
    // item (-1 when the reference itself goes). No effect out of range.
    void DeleteImage(int index);
    void ClearImage();
    // Out of range: std::out_of_range.
    SImageSetItem& GetAt(int index);
    const SImageSetItem& GetAt(int index) const;
    void SetAt(std::int64_t index, const SImageSetItem& item);

    int IsUsed(int index) const;
    int IsAligned(int index) const;
    int IsDocument(int index) const;
    int IsFile(int index) const;
    int SetUsed(int index, int used);
    int GetUsedSize() const;
    std::string GetFile(int index) const;
    int HasFile() const;
    int SearchImage(const CZylImage* image) const;
    static ImagePtr GetDocumentImage(CLumivexDocInterface* doc);
    int GetRefImage(SImageSetItem& item) const;

    // --- Reading images ---

    // A document item's image, or the file read as 32-bit float: into a new
    // document (newDocument), into the item's cache slot (useCache; a cached
    // image comes back at once) or into the temporary image. Null on
    // failure, or with *cancelled = 1 when the raw read settings were
    // cancelled.
    ImagePtr GetImage(int index, int newDocument, CLumivexDocInterface** doc, int* cancelled, int useCache);
    ImagePtr GetViewImage(int index);
    ImagePtr GetImageHeader(int index);
    ImagePtr GetImageHeader(std::string name);
    bool IsRawImage(int index) const;
    // The image in the cache slot of an item (null when none).
    ImagePtr GetCachedImage(int index) const;

    // --- Reference points and alignment ---

    // Out of range: std::out_of_range.
    int GetStdPtNum(int index) const;
    int IsValidStdPt(int index, int point) const;
    CfPoint GetStdPt(int index, int point) const;
    int GetRefCenter(CfPoint& point);
    // 0 no fit, 1 shift, 2 shift and rotation (degrees).
    int GetFitPrm(int index, CZylImage* ref, double& dX, double& dY, double& dRot) const;
    void LoadAlignCache(int method);
    void SaveAlignCache(int method);
    void SaveAlignCache(int method, int index);

    // --- Evaluation ---

    // 1 completed, 0 aborted (the values evaluated so far stay).
    int Eval();
    void SetAbortEval(int abort) { m_bAbortEval = abort; }
    int AbortEval();

private:
    bool InRange(int index) const { return index >= 0 && index < GetSize(); }
    ImagePtr ReadInto(ImagePtr image, const std::string& path, CReadParam* param);
    void PutPoints(int index, CZylImage& image) const;
    void Progress(std::uintptr_t code, std::intptr_t arg) const;

    std::shared_ptr<CVmManager> m_pVmManager;
    lumivex::msg::WindowHandle m_hMainWnd;
    std::vector<SImageSetItem> m_Items;
    ImagePtr m_pTempImage;
    int m_bAbortEval = 0;
    int m_nRefIdx = -1;
    std::string m_strRegKey;
    std::string m_strRegKeyFolderExpand;
    std::unique_ptr<CZylImageDscIO> m_pDscIO;
    std::uint32_t m_BkColor = 0;
    std::vector<ImagePtr> m_Cache;
    FileChooser m_Chooser;
    EventPump m_Pump;
};
