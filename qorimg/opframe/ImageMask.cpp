// Selections as per-line spans, masks of windows, files and selections, and
// the notifications of mask changes.
#include "qorimg/ImageMask.h"

#include "qorimg/ImageProcRegistry.h"
#include "qorimg/ImgSupport.h"
#include "qorimg/ZylImage.h"

#include "qorcim/VmManager.h"
#include "qorcim/WindowMessage.h"

#include <cmath>
#include <iostream>
#include <new>
#include <utility>

namespace lumivex {
namespace {

// The hook is a function-local static, built on first use, so it can be set even while other
// static objects are still being initialised. The returned reference is the one stored object,
// which both the setter and the callers use.
UiNotifier::MessageHook& MessageHookSlot() {
    static UiNotifier::MessageHook hook;
    return hook;
}
UiNotifier::CursorHook& CursorHookSlot() {
    static UiNotifier::CursorHook hook;
    return hook;
}

// The main frame refreshes the captions of its image windows on this.
void NotifyMainWindow() {
    const msg::WindowHandle main = img::GetThreadMainWindow();
    if (main) msg::send_message(main, WM_MASK_CHANGED, 1, 0);
}

constexpr const char* kSizeMismatch = "マスク画像のサイズが画像サイズに一致しません。";
constexpr const char* kNotMono = "マスク画像はモノクロでなければなりません。";
constexpr const char* kNoMemory = "メモリが不足しています。「環境設定」の仮想メモリの設定を確認してください。";
constexpr const char* kMaskCaption = "画像マスク作成中...";
constexpr const char* kSelectionCaption = "選択範囲作成中...";

// Ties the wait cursor to a scope: each early return or exception in the functions that hold one
// still sends the matching end call. Nested holders are not counted here, so the hook sees each
// begin and end.
struct WaitCursor {
    WaitCursor() { UiNotifier::BeginWaitCursor(); }
    ~WaitCursor() { UiNotifier::EndWaitCursor(); }
};

}  // namespace

void UiNotifier::SetMessageHook(MessageHook hook) { MessageHookSlot() = std::move(hook); }
void UiNotifier::SetCursorHook(CursorHook hook) { CursorHookSlot() = std::move(hook); }

// Without a hook the text goes to standard error and the icon value is dropped.
void UiNotifier::Message(const std::string& text, int icon) {
    if (MessageHookSlot()) {
        MessageHookSlot()(text, icon);
    } else {
        std::cerr << text << '\n';
    }
}

void UiNotifier::BeginWaitCursor() {
    if (CursorHookSlot()) CursorHookSlot()(true);
}
void UiNotifier::EndWaitCursor() {
    if (CursorHookSlot()) CursorHookSlot()(false);
}

}  // namespace lumivex

// --- CImageSelection ---

int CImageSelection::SetHeight(int height) {
    m_Lines.assign(height >= 0 ? std::size_t(height) + 1 : 0, Span{});
    m_nHeight = height;
    // An in value of -1 marks a wholly selected line and -2 an unselected one, so a new table
    // starts with all of its lines selected. A real span must not start at either value, or
    // GetBool reads it as the marker.
    for (auto& span : m_Lines) span = Span{-1, 0};
    m_bHaveLines = 0;
    return 1;
}

int CImageSelection::SetAllLine(int line, int selected) {
    if (!Addressable(line)) return 0;
    m_Lines[std::size_t(line)] = selected ? Span{-1, 0} : Span{-2, 0};
    m_bHaveLines = 1;
    return 1;
}

int CImageSelection::SetInOut(int line, int in, int out) {
    if (!Addressable(line)) return 0;
    m_Lines[std::size_t(line)] = Span{in, out};
    m_bHaveLines = 1;
    return 1;
}

int CImageSelection::SetBox(CRect rect) {
    m_Type = lumivex::SelectionType::BOX;
    m_Rect = rect;
    // SetHeight leaves the lines fully selected, so they are cleared first; otherwise the rows
    // above and below the rectangle would stay selected.
    for (int y = 0; y <= m_nHeight; ++y) SetAllLine(y, 0);
    int ok = 1;
    for (int y = rect.top; y < rect.bottom; ++y)
        if (!SetInOut(y, rect.left, rect.right)) ok = 0;
    return ok;
}

int CImageSelection::SetEllipse(CRect rect) {
    m_Type = lumivex::SelectionType::ELLIPSE;
    m_Rect = rect;
    for (int y = 0; y <= m_nHeight; ++y) SetAllLine(y, 0);
    const int cx = (rect.left + rect.right) / 2;
    const int cy = (rect.top + rect.bottom) / 2;
    int ok = 1;
    for (int y = rect.top; y < rect.bottom; ++y) {
        // The row's distance from the centre is scaled to -1..1 and the half width follows from
        // the circle equation. For a rectangle 0,0,100,40 the centre is 50,20; row 10 gives t =
        // -0.5, f = 0.75 and half = 43, so the span is 7 to 93. Row 0 gives f = 0 and keeps the
        // single column 50.
        const double t = double(y - cy) / double(rect.bottom - cy);
        const double f = 1.0 - t * t;
        int in = cx;
        int out = cx;
        if (f > 0) {
            const int half = int(std::sqrt(f) * double(rect.right - cx));
            in = cx - half;
            out = cx + half;
        }
        if (!SetInOut(y, in, out)) ok = 0;
    }
    return ok;
}

// The markers are tested before the range, and both ends of a span count as inside: 10 to 20 holds
// x = 20 but not 21. The selection's reverse flag is not applied here; MakeSelectionMask does
// that.
int CImageSelection::GetBool(int line, int x) const {
    if (!Addressable(line)) return 0;
    const Span& span = m_Lines[std::size_t(line)];
    if (span.in == -1) return 1;
    if (span.in == -2) return 0;
    return span.in <= x && x <= span.out ? 1 : 0;
}

void CImageSelection::SetNoSelection() {
    m_Lines.clear();
    m_bHaveLines = 0;
}

void CImageSelection::SetAllSelection() { SetNoSelection(); }

// --- CImageMask ---

CImageMask::CImageMask(CImageMask&& source) noexcept
    : m_pMask(std::move(source.m_pMask)),
      m_bWindowMask(source.m_bWindowMask),
      m_bUseMask(source.m_bUseMask),
      m_bReverse(source.m_bReverse),
      m_MaskFile(source.m_MaskFile),
      m_dBlurSize(source.m_dBlurSize) {}

CImageMask& CImageMask::operator=(const CImageMask& source) {
    // Without this test a self-assignment would drop the mask in the next step, before it could be
    // copied.
    if (this == &source) return *this;
    m_pMask.reset();
    if (source.m_pMask) {
        if (source.HaveWindowMask()) {
            // A window mask stays the same image object in both masks, so a change to that image
            // shows in both. Other masks are cloned and then live apart; if memory runs out, the
            // copy has no mask but still takes the settings.
            m_pMask = source.m_pMask;
        } else {
            try {
                m_pMask = std::shared_ptr<CZylImage>(source.m_pMask->Clone());
            } catch (const std::bad_alloc&) {
                m_pMask.reset();
            }
        }
    }
    m_bWindowMask = source.m_bWindowMask;
    m_bUseMask = source.m_bUseMask;
    m_bReverse = source.m_bReverse;
    m_MaskFile = source.m_MaskFile;
    m_dBlurSize = source.m_dBlurSize;
    return *this;
}

CImageMask& CImageMask::operator=(CImageMask&& source) noexcept {
    if (this == &source) return *this;
    m_pMask = std::move(source.m_pMask);
    source.m_pMask.reset();
    m_bWindowMask = source.m_bWindowMask;
    m_bUseMask = source.m_bUseMask;
    m_bReverse = source.m_bReverse;
    m_MaskFile = source.m_MaskFile;
    m_dBlurSize = source.m_dBlurSize;
    return *this;
}

CImageMask::~CImageMask() { DeleteMask(); }

void CImageMask::SetMask(const ImagePtr& /*image*/, const ImagePtr& mask) {
    DeleteMask();
    m_pMask = mask;
    // This flag makes later copies share the image instead of cloning it. It is set after
    // DeleteMask, which clears it when it drops a window or file mask.
    m_bWindowMask = 1;
    m_bUseMask = 1;
    lumivex::NotifyMainWindow();
}

int CImageMask::SetMask(CZylImage* image, const std::string& path) {
    const std::shared_ptr<CVmManager> manager = image ? image->VmManager() : nullptr;
    const CSize size{image ? image->GetWidth() : 0, image ? image->GetHeight() : 0};
    return SetMask(manager, size, path);
}

int CImageMask::SetMask(const std::shared_ptr<CVmManager>& /*manager*/, CSize size, const std::string& path) {
    lumivex::WaitCursor cursor;
    // The old mask goes before the file is opened, so a file that cannot be read or does not fit
    // leaves no mask at all.
    DeleteMask();
    std::shared_ptr<CZylImage> opened;
    try {
        opened = std::make_shared<CZylImage>();
    } catch (const std::bad_alloc&) {
        return 0;
    }
    const lumivex::ImageParameters params;
    const auto result = lumivex::execute_open_image("open", opened.get(), std::filesystem::path(path), params, nullptr);
    if (result != lumivex::ImageProcExecResult::Success) return 0;
    if (opened->GetWidth() != size.cx || opened->GetHeight() != size.cy) {
        lumivex::UiNotifier::Message(lumivex::kSizeMismatch, 64);
        return 0;
    }
    if (opened->GetPlanes() != 1) {
        lumivex::UiNotifier::Message(lumivex::kNotMono, 64);
        return 0;
    }
    m_pMask = std::move(opened);
    m_MaskFile = path;
    m_bUseMask = 1;
    m_bReverse = 0;
    m_bWindowMask = 0;
    lumivex::NotifyMainWindow();
    return 0;
}

int CImageMask::MakeSelectionMask(CZylImage* image, CImageSelection* selection, double blur) {
    lumivex::WaitCursor cursor;
    // The radius is read before DeleteMask, which sets m_dBlurSize to -1 when it drops a selection
    // mask. With a stored radius of 5 and blur 0, 5 is saved here and put back after the deletion.
    const double radius = blur > 0 ? blur : m_dBlurSize;
    DeleteMask();
    if (radius > 0) m_dBlurSize = radius;
    if (!image || !selection) return 0;
    const auto manager = image->VmManager();
    const int width = image->GetWidth();
    const int height = image->GetHeight();
    const auto main = lumivex::img::GetThreadMainWindow();
    try {
        CZylImage work(manager, DataTypeReal32, width, height, 1, 1.0, 0.0, 0, main, lumivex::kMaskCaption);
        // An image without its pixel store is treated like a failed allocation, so both end in the
        // one handler below. A zero width or height is not an error.
        if (!work.GetVmImage() && width > 0 && height > 0) throw std::bad_alloc();
        work.ShowProgressInit(1, lumivex::kSelectionCaption, height);
        work.SetLevel(0, 0.0, 1.0);
        const bool reverse = selection->m_bReverse != 0;
        for (int y = 0; y < height; ++y) {
            float* line = work.GetImageAdr(0, y, 0, CZylImage::ModeWrite, nullptr);
            for (int x = 0; x < width; ++x) {
                bool b = selection->GetBool(y, x) != 0;
                // The reversal is written into the pixels, which is why m_bReverse is cleared at
                // the end; leaving it set would ask for a second inversion.
                if (reverse) b = !b;
                line[x] = b ? 1.0f : 0.0f;
            }
            work.ShowProgress(1);
        }
        work.ShowProgressEnd();
        auto mask = std::make_shared<CImgFilterBlur>(manager, DataTypeReal32, width, height, 1, 1.0, 0.0, 0, main,
                                                     lumivex::kMaskCaption);
        if (!mask->GetVmImage() && width > 0 && height > 0) throw std::bad_alloc();
        mask->SetLevel(0, 0.0, 1.0);
        mask->GaussianFilter(m_dBlurSize, 0, 0.0, 0.0, 0, 255.0, 0.0, &work, nullptr, 1);
        m_pMask = std::move(mask);
    } catch (const std::bad_alloc&) {
        lumivex::UiNotifier::Message(lumivex::kNoMemory, 0);
        m_pMask.reset();
        return 0;
    }
    m_bReverse = 0;
    return 1;
}

// Dropping a window or file mask notifies the main window, after the pointer, path and flag are
// cleared. Dropping a selection mask sends nothing but forgets its blur radius. The use flag is
// left as it is.
void CImageMask::DeleteMask() {
    if (HaveWindowMask() || HaveFileMask()) {
        m_pMask.reset();
        m_MaskFile.clear();
        m_bWindowMask = 0;
        lumivex::NotifyMainWindow();
    } else if (HaveSelectionMask()) {
        m_pMask.reset();
        m_dBlurSize = -1.0;
    }
    m_bReverse = 0;
}

void CImageMask::SetReverse(int reverse) {
    m_bReverse = reverse;
    lumivex::NotifyMainWindow();
}

void CImageMask::SetUseMask(int use) {
    m_bUseMask = use;
    lumivex::NotifyMainWindow();
}
