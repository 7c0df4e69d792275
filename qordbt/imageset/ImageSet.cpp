/*
 * Keeps an ordered list of images, some belonging to open documents and some named by file, and
 * reads, evaluates and aligns them on request. Items enter through CollectImage, or through
 * SelectFile, which hands AddFile each path joined with its read parameters; the reading methods
 * split that string again. m_Items and m_Cache run in parallel, so a change in the length of one
 * must be made to the other. A document item is answered from its live image, while a file is read
 * into a cache slot, a new document or the single m_pTempImage. Index arguments are positions in
 * m_Items and shift when DeleteImage removes an entry.
 */
#include "qordbt/ImageSet.h"

#include "qordbt/BatchText.h"

#include "qorcim/Header.h"
#include "qorcim/Progress.h"
#include "qorcst/MessageBoxModel.h"
#include "qorcst/Services.h"
#include "qordcm/LumivexDocInterface.h"
#include "qordcm/PrcAutoLevel.h"
#include "qordcm/QorDoc.h"
#include "qordio/ZylImageDscIO.h"
#include "qorimg/ImgEvaluateFocus.h"
#include "qorimg/ZylImage.h"
#include "qorios/FileIoUi.h"
#include "qorios/ReadParam.h"
#include "qorios/ZylImageIO.h"

#include <cmath>
#include <new>
#include <numbers>
#include <stdexcept>

namespace {

namespace bt = lumivex::bt;

constexpr int kFileUnreadable = 12;
constexpr unsigned kFileMessageIcon = 48;

// A point counts as set when neither coordinate is negative, so (0, 0) is set and (-1, 5) is not.
bool IsSetPoint(const CPoint& point) { return point.x >= 0 && point.y >= 0; }

// Folds only ASCII letters, so "M31.FTS" matches "m31.fts", while other bytes must be identical
// whatever the locale.
bool SameName(const std::string& a, const std::string& b) {
    if (a.size() != b.size()) return false;
    for (std::size_t i = 0; i < a.size(); ++i) {
        auto lower = [](char c) { return c >= 'A' && c <= 'Z' ? char(c - 'A' + 'a') : c; };
        if (lower(a[i]) != lower(b[i])) return false;
    }
    return true;
}

void OutOfRangeBox(const char* text) { lumivex::ShowMessage(text, lumivex::MB_OK); }

void NoMemoryBox() {
    lumivex::ShowMessage(bt::LoadString(bt::IDS_OUT_OF_MEMORY), lumivex::MB_OK | lumivex::MB_ICONWARNING);
}

// ownPoints is 1 for files, whose points live in this cache and are put on images read in full,
// and 0 for documents, whose image carries its own.
std::shared_ptr<SImageSetItemCache> NewCache(int ownPoints) {
    auto cache = std::make_shared<SImageSetItemCache>();
    cache->bOwnPoints = ownPoints;
    return cache;
}

// Gives 0 for a missing image, a missing header or a header without a usable date, so callers need
// no test of their own.
double MidTime(const CZylImage* image) {
    double jd = 0;
    if (!image || !image->GetHeader() || !image->GetHeader()->GetMidDateTime(&jd)) return 0;
    return jd;
}

}  // namespace

CImageSet::CImageSet(const std::shared_ptr<CVmManager>& manager)
    : m_pVmManager(manager), m_pDscIO(std::make_unique<CZylImageDscIO>(manager)) {
    if (IQorDocFactory* factory = CQorDoc::GetDocumentFactory()) m_hMainWnd = factory->MainWindow();
}

CImageSet::~CImageSet() = default;

void CImageSet::Init() { m_pDscIO->Init(); }

// --- Filling and editing ---

CImageSet::ImagePtr CImageSet::GetDocumentImage(CLumivexDocInterface* doc) {
    if (!doc) return {};
    ImagePtr image = doc->GetImage();
    if (!image || image->IsEmpty()) return {};
    return image;
}

// Appends without clearing or looking for duplicates, so a second call would list the same
// documents again.
void CImageSet::CollectImage() {
    IQorDocFactory* factory = CQorDoc::GetDocumentFactory();
    if (!factory) return;
    for (CLumivexDocInterface* doc : factory->GetDocuments()) {
        SImageSetItem item;
        item.pDoc = doc;
        item.strName = doc->GetTitle();
        item.pCache = NewCache(0);
        // A document without a usable image still gets its item; just the time, note and points
        // keep their initial values.
        if (ImagePtr image = GetDocumentImage(doc)) {
            item.dTime = MidTime(image.get());
            if (doc->IsFlowEditing()) item.strNote = bt::kFlowEditingNote;
            for (int n = 0; n < 2; ++n)
                if (image->IsValidStdPt(n)) item.pCache->ptStd[std::size_t(n)] = image->GetStdPt(n);
        }
        m_Items.push_back(std::move(item));
        // The empty slot keeps m_Cache as long as m_Items.
        m_Cache.emplace_back();
    }
}

void CImageSet::AddFile(const std::string& name) {
    for (const auto& item : m_Items)
        if (SameName(item.strName, name)) return;
    SImageSetItem item;
    item.strName = name;
    // Only the header is read, for the time. A file whose header cannot be read is still added,
    // with time 0. The call also replaces m_pTempImage.
    item.dTime = MidTime(GetImageHeader(name).get());
    item.pCache = NewCache(1);
    m_Items.push_back(std::move(item));
    // Empties the existing slots as well as adding one, so files cached earlier are read again on
    // their next cached request.
    m_Cache.assign(m_Items.size(), nullptr);
}

// Returns 0 when there is no chooser, nothing was chosen or a file was refused. A name that
// AddFile finds already listed still counts as success.
int CImageSet::SelectFile(int flag) {
    if (!m_Chooser) return 0;
    const std::vector<std::string> paths = m_Chooser(flag, m_strRegKey + "\\Thumbnail", m_strRegKeyFolderExpand);
    if (paths.empty()) return 0;
    for (const std::string& path : paths) {
        const int type = CZylImageIO::GetFileType(path);
        if (type == 0 || !CZylImageIO::IsReadable(path)) {
            lumivex::FileioMsgBox(m_hMainWnd, kFileUnreadable, lumivex::ApplicationName(), path, kFileMessageIcon);
            return 0;
        }
        // Made anew for each file, so the type of one path does not carry over to the next.
        CReadParam param;
        param.SetFileTypeDefaulted(type);
        AddFile(CQorDoc::MakeFileNameAndPrm(path, &param));
    }
    return 1;
}

void CImageSet::DeleteImage(int index) {
    if (!InRange(index)) return;
    m_Items.erase(m_Items.begin() + index);
    m_Cache.erase(m_Cache.begin() + index);
    // The reference index has to follow its item: with the reference at 3, deleting 1 moves it to
    // 2, deleting 5 leaves it alone, and deleting 3 sets -1 for no reference.
    if (m_nRefIdx == index)
        m_nRefIdx = -1;
    else if (m_nRefIdx > index)
        --m_nRefIdx;
}

void CImageSet::ClearImage() {
    m_Items.clear();
    m_Cache.clear();
}

// The reference points into m_Items, so it must not be kept across a call that adds or removes
// items.
SImageSetItem& CImageSet::GetAt(int index) {
    if (!InRange(index)) throw std::out_of_range("CImageSet::GetAt");
    return m_Items[std::size_t(index)];
}

const SImageSetItem& CImageSet::GetAt(int index) const {
    if (!InRange(index)) throw std::out_of_range("CImageSet::GetAt");
    return m_Items[std::size_t(index)];
}

void CImageSet::SetAt(std::int64_t index, const SImageSetItem& item) {
    // Compared in 64 bits before any narrowing, so a huge index cannot wrap round to a legal
    // position.
    if (index < 0 || index >= std::int64_t(m_Items.size())) throw std::out_of_range("CImageSet::SetAt");
    m_Items[std::size_t(index)] = item;
}

int CImageSet::IsUsed(int index) const { return InRange(index) && m_Items[std::size_t(index)].bUsed ? 1 : 0; }

int CImageSet::IsAligned(int index) const { return InRange(index) && m_Items[std::size_t(index)].bAligned ? 1 : 0; }

int CImageSet::IsDocument(int index) const { return InRange(index) && m_Items[std::size_t(index)].pDoc ? 1 : 0; }

// Not the plain opposite of IsDocument: both give 0 for an index out of range.
int CImageSet::IsFile(int index) const { return InRange(index) && !m_Items[std::size_t(index)].pDoc ? 1 : 0; }

int CImageSet::SetUsed(int index, int used) {
    if (!InRange(index)) return 0;
    m_Items[std::size_t(index)].bUsed = used;
    return 1;
}

int CImageSet::GetUsedSize() const {
    int count = 0;
    for (const auto& item : m_Items) count += item.bUsed ? 1 : 0;
    return count;
}

std::string CImageSet::GetFile(int index) const {
    return IsFile(index) ? m_Items[std::size_t(index)].strName : std::string();
}

int CImageSet::HasFile() const {
    for (const auto& item : m_Items)
        if (!item.pDoc) return 1;
    return 0;
}

// Compares image addresses, and only those of documents, so an image read from a file item is not
// found.
int CImageSet::SearchImage(const CZylImage* image) const {
    if (!image) return -1;
    for (std::size_t i = 0; i < m_Items.size(); ++i)
        if (m_Items[i].pDoc && GetDocumentImage(m_Items[i].pDoc).get() == image) return int(i);
    return -1;
}

// Leaves the argument untouched when there is no valid reference. The copy shares pCache with the
// stored item, so points changed through it change in the set too.
int CImageSet::GetRefImage(SImageSetItem& item) const {
    if (!InRange(m_nRefIdx)) return 0;
    item = m_Items[std::size_t(m_nRefIdx)];
    return 1;
}

// --- Reading images ---

CImageSet::ImagePtr CImageSet::ReadInto(ImagePtr image, const std::string& path, CReadParam* param) {
    int autoLevel = 0;
    if (!CZylImageIO::ReadFile(m_pVmManager, image.get(), path, param, DataTypeReal32, &autoLevel, 1, 1)) return {};
    // Levels are computed only when the reader asks for it and the image has none of its own, so
    // levels stored with the image survive.
    if (!image->HasOwnLevel() && autoLevel) CPrcAutoLevel::Do(image.get(), nullptr, nullptr);
    return image;
}

// For a file item the points held in the set replace those the image was read with; a document's
// image is left as it is.
void CImageSet::PutPoints(int index, CZylImage& image) const {
    const auto& cache = m_Items[std::size_t(index)].pCache;
    if (!cache || !cache->bOwnPoints) return;
    image.SetStdPt(0, cache->ptStd[0]);
    image.SetStdPt(1, cache->ptStd[1]);
}

// For a file, newDocument takes precedence over useCache, and with neither the image goes to
// m_pTempImage; a document ignores both. An empty result with *cancelled at 1 means the raw
// settings step did not go through, and with 0 that something else failed.
CImageSet::ImagePtr CImageSet::GetImage(int index, int newDocument, CLumivexDocInterface** doc, int* cancelled,
                                        int useCache) {
    if (cancelled) *cancelled = 0;
    if (doc) *doc = nullptr;
    if (!InRange(index)) {
        OutOfRangeBox("out of range.");
        return {};
    }
    const SImageSetItem& item = m_Items[std::size_t(index)];
    if (item.pDoc) return GetDocumentImage(item.pDoc);

    // A copy, because GetFileNameAndPrm works on the string it is given and the item must keep the
    // joined name.
    std::string path = item.strName;
    CReadParam param;
    CQorDoc::GetFileNameAndPrm(path, &param);
    if (!m_pDscIO->SettingRawParam(path, &param, m_BkColor, 1)) {
        if (cancelled) *cancelled = 1;
        return {};
    }
    ImagePtr result;
    try {
        if (newDocument) {
            CLumivexDocInterface* made = nullptr;
            if (!CQorDoc::MakeNewDocument(m_pVmManager, path, QORDOC_IMAGEREAD_NORMAL, &param, &made, result))
                return {};
            if (doc) *doc = made;
        } else if (useCache) {
            ImagePtr& slot = m_Cache[std::size_t(index)];
            // This image received its points from PutPoints when it was first read, so it goes
            // back as it stands.
            if (slot) return slot;
            result = ReadInto(std::make_shared<CZylImage>(), path, &param);
            // A failed read leaves the slot empty, so the next request tries the file again.
            slot = result;
        } else {
            // A fresh temporary image: a pointer handed out by an earlier read
            // keeps its own image.
            m_pTempImage = ReadInto(std::make_shared<CZylImage>(), path, &param);
            result = m_pTempImage;
        }
    } catch (const std::bad_alloc&) {
        NoMemoryBox();
        return {};
    }
    if (result) PutPoints(index, *result);
    return result;
}

// Does not read anything: a slot stays empty until GetImage has read the file with useCache set,
// and documents do not use theirs.
CImageSet::ImagePtr CImageSet::GetCachedImage(int index) const {
    return InRange(index) ? m_Cache[std::size_t(index)] : nullptr;
}

CImageSet::ImagePtr CImageSet::GetViewImage(int index) {
    if (!InRange(index)) {
        OutOfRangeBox("out of range.");
        return {};
    }
    const SImageSetItem& item = m_Items[std::size_t(index)];
    if (item.pDoc) return GetDocumentImage(item.pDoc);
    std::string path = item.strName;
    CReadParam param;
    CQorDoc::GetFileNameAndPrm(path, &param);
    try {
        // A new object instead of a reused one, so pointers given out by earlier calls keep their
        // picture.
        m_pTempImage = std::make_shared<CZylImage>();
        int autoLevel = 0;
        if (!CZylImageIO::ReadViewImage(m_pVmManager, m_pTempImage.get(), path, &param, DataTypeReal32, &autoLevel, 1,
                                        0, 0)) {
            m_pTempImage.reset();
            return {};
        }
        if (!m_pTempImage->HasOwnLevel() && autoLevel) CPrcAutoLevel::Do(m_pTempImage.get(), nullptr, nullptr);
    } catch (const std::bad_alloc&) {
        m_pTempImage.reset();
        NoMemoryBox();
        return {};
    }
    return m_pTempImage;
}

CImageSet::ImagePtr CImageSet::GetImageHeader(int index) {
    if (!InRange(index)) {
        OutOfRangeBox("out of range.");
        return {};
    }
    const SImageSetItem& item = m_Items[std::size_t(index)];
    if (item.pDoc) return GetDocumentImage(item.pDoc);
    return GetImageHeader(item.strName);
}

// The name is taken by value because GetFileNameAndPrm works on it. The result shares m_pTempImage
// with the other temporary reads, so the set itself holds just the latest of them.
CImageSet::ImagePtr CImageSet::GetImageHeader(std::string name) {
    CReadParam param;
    CQorDoc::GetFileNameAndPrm(name, &param);
    try {
        m_pTempImage = std::make_shared<CZylImage>();
        if (!CZylImageIO::ReadHeader(m_pTempImage.get(), name, &param, 1)) m_pTempImage.reset();
    } catch (const std::bad_alloc&) {
        m_pTempImage.reset();
        NoMemoryBox();
    }
    return m_pTempImage;
}

bool CImageSet::IsRawImage(int index) const {
    if (!InRange(index)) {
        OutOfRangeBox("out of range.");
        return false;
    }
    std::string path = m_Items[std::size_t(index)].strName;
    CReadParam param;
    CQorDoc::GetFileNameAndPrm(path, &param);
    return CZylImageIO::IsRawFile(path) == 1;
}

// --- Reference points and alignment ---

int CImageSet::GetStdPtNum(int index) const {
    const SImageSetItem& item = GetAt(index);
    if (!item.pCache) return 0;
    if (item.pCache->bOwnPoints) return int(IsSetPoint(item.pCache->ptStd[0])) + int(IsSetPoint(item.pCache->ptStd[1]));
    // A document's count is asked of the live image, not of the points that CollectImage copied.
    ImagePtr image = GetDocumentImage(item.pDoc);
    return image ? image->GetStdPtNum() : 0;
}

int CImageSet::IsValidStdPt(int index, int point) const {
    const SImageSetItem& item = GetAt(index);
    if (!item.pCache || point < 0 || point > 1) return 0;
    return IsSetPoint(item.pCache->ptStd[std::size_t(point)]) ? 1 : 0;
}

CfPoint CImageSet::GetStdPt(int index, int point) const {
    const SImageSetItem& item = GetAt(index);
    // A missing point comes back as (0, 0), which also passes IsSetPoint, so ask IsValidStdPt
    // where the difference matters.
    if (!item.pCache || point < 0 || point > 1) return CfPoint(0, 0);
    return item.pCache->ptStd[std::size_t(point)];
}

int CImageSet::GetRefCenter(CfPoint& point) {
    if (!InRange(m_nRefIdx)) return 0;
    ImagePtr image = GetViewImage(m_nRefIdx);
    if (!image) return 0;
    point = image->GetStdCtr();
    return 1;
}

// Returns how much could be worked out: 0 for nothing, 1 for the shift, 2 for shift and rotation.
// The shift is the item's first point minus the reference's, so (105, 98) against (100, 100) gives
// 5 and -2.
int CImageSet::GetFitPrm(int index, CZylImage* ref, double& dX, double& dY, double& dRot) const {
    dX = dY = dRot = 0;
    if (!ref) return 0;
    // This alters the caller's image, and it has to happen before the reference points are read
    // below.
    if (!ref->IsValidStdCtr()) ref->SetDefaultCenter();
    const CfPoint ref0 = ref->GetStdPt(0), ref1 = ref->GetStdPt(1);
    const CfPoint pt0 = GetStdPt(index, 0), pt1 = GetStdPt(index, 1);
    if (!IsSetPoint(ref0) || !IsSetPoint(pt0)) return 0;
    dX = pt0.fx - ref0.fx;
    dY = pt0.fy - ref0.fy;
    if (!IsSetPoint(ref1) || !IsSetPoint(pt1)) return 1;
    const int rdx = ref0.x - ref1.x, rdy = ref0.y - ref1.y;
    const int idx = pt0.x - pt1.x, idy = pt0.y - pt1.y;
    // Two points in one place give no direction, so only the shift is reported.
    if ((rdx == 0 && rdy == 0) || (idx == 0 && idy == 0)) return 1;
    // Each angle is that of the line from the second point to the first, with y negated because
    // rows count downward. Reference points (200, 100) and (100, 100) give 0 degrees, item points
    // (200, 100) and (200, 200) give 90, so dRot becomes -90.
    dRot = (std::atan2(double(-rdy), double(rdx)) - std::atan2(double(-idy), double(idx))) / std::numbers::pi * 180.0;
    return 2;
}

// Replaces the current alignment of the items with the one saved for this method, including
// whether there is one; an item without a cache keeps what it has.
void CImageSet::LoadAlignCache(int method) {
    if (method < 0 || method >= kImageSetAlignMethods) return;
    for (auto& item : m_Items) {
        if (!item.pCache) continue;
        const auto& slot = item.pCache->alignCache[std::size_t(method)];
        item.dX = slot.dX;
        item.dY = slot.dY;
        item.dRot = slot.dRot;
        item.bAligned = slot.bValid;
    }
}

void CImageSet::SaveAlignCache(int method) {
    for (int i = 0; i < GetSize(); ++i) SaveAlignCache(method, i);
}

void CImageSet::SaveAlignCache(int method, int index) {
    if (method < 0 || method >= kImageSetAlignMethods || !InRange(index)) return;
    SImageSetItem& item = m_Items[std::size_t(index)];
    if (!item.pCache) return;
    auto& slot = item.pCache->alignCache[std::size_t(method)];
    slot.dX = item.dX;
    slot.dY = item.dY;
    slot.dRot = item.dRot;
    // LoadAlignCache copies this mark to bAligned.
    slot.bValid = 1;
}

// --- Evaluation ---

void CImageSet::Progress(std::uintptr_t code, std::intptr_t arg) const {
    if (m_hMainWnd) (void)lumivex::msg::send_message(m_hMainWnd, lumivex::WM_PROGRESS, code, arg);
}

int CImageSet::Eval() {
    const std::string& caption = bt::LoadString(bt::IDS_EVALUATING);
    Progress(lumivex::PROGRESS_BEGIN, reinterpret_cast<std::intptr_t>(caption.c_str()));
    const int n = GetSize();
    int last = -1;
    for (int i = 0; i < n; ++i) {
        // Read without document or cache, so one file's image replaces the last in m_pTempImage
        // and a long list does not pile up in memory. An item that cannot be read keeps its old
        // dEval.
        if (ImagePtr image = GetImage(i, 0, nullptr, nullptr, 0))
            m_Items[std::size_t(i)].dEval = CImgEvaluateFocus::Do(*image, nullptr, 0);
        const int percent = 100 * i / n;
        // Sends a position only when the whole percent changes: with 1000 images, once in ten. As
        // i stops at n - 1, the value ends below 100 and PROGRESS_END finishes the display.
        if (percent != last) {
            Progress(lumivex::PROGRESS_POS, percent);
            last = percent;
        }
        if (AbortEval()) {
            Progress(lumivex::PROGRESS_END, 0);
            return 0;
        }
    }
    Progress(lumivex::PROGRESS_END, 0);
    return 1;
}

// Waiting events are handled before the flag is read, because the click that sets m_bAbortEval
// arrives as one of them.
int CImageSet::AbortEval() {
    if (m_Pump)
        m_Pump();
    else
        lumivex::msg::dispatch_messages();
    return m_bAbortEval;
}
