// Which part of an image an operation may change.
//
// CImageSelection is a selected area (none, whole image, box or ellipse)
// held as one span of selected columns per line: in = -1 selects the whole
// line, in = -2 nothing, otherwise in <= x <= out. A selection without any
// written span stands for no selection, which every user treats as the whole
// image. CImageMask is the one-plane float image through which a processed
// result is blended with its source (CZylImage::ApplyMask): from another
// image window (shared), from a mask file or from a blurred selection.
//
// Mask changes that the interface shows (a window or file mask set,
// reversed, enabled or deleted) send message 0x48B (wParam 1, lParam 0) to
// the calling thread's main window. Messages to the user and the wait cursor
// go through the hooks of UiNotifier, which the interface installs; without
// them texts go to the standard error stream and the cursor does nothing.
#pragma once

#include "qorimg/Export.h"
#include "qorimg/ZylColor.h"
#include "qorimg/ImgFilterBlur.h"
#include "qorimg/ZylImage.h"

#include "qorcim/ImageProcessingContext.h"

#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <tuple>
#include <vector>

namespace lumivex {

// The message box and the wait cursor without a toolkit: hooks that the
// program sets to its own.
class QORIMG_EXPORT UiNotifier {
public:
    // Icon codes of the message box: 0 plain, 64 information.
    using MessageHook = std::function<void(const std::string& text, int icon)>;
    using CursorHook = std::function<void(bool waiting)>;

    static void SetMessageHook(MessageHook hook);
    static void SetCursorHook(CursorHook hook);
    static void Message(const std::string& text, int icon);
    static void BeginWaitCursor();
    static void EndWaitCursor();
};

// The message sent to the main window when a mask changes.
inline constexpr std::uint32_t WM_MASK_CHANGED = 0x48B;

}  // namespace lumivex

class QORIMG_EXPORT CImageSelection {
public:
    struct Span {
        int in = 0;
        int out = 0;
    };

    CImageSelection() = default;
    CImageSelection(const CImageSelection&) = default;
    CImageSelection& operator=(const CImageSelection&) = default;
    ~CImageSelection() = default;

    int SetHeight(int height);
    int SetAllLine(int line, int selected);
    int SetInOut(int line, int in, int out);
    int SetBox(CRect rect);
    int SetEllipse(CRect rect);
    std::tuple<lumivex::SelectionType, CRect> GetSelection() const { return {m_Type, m_Rect}; }
    int GetBool(int line, int x) const;
    float GetAlpha(int line, int x) const { return GetBool(line, x) ? 1.0f : 0.0f; }
    void SetNoSelection();
    void SetAllSelection();
    int IsNoSelection() const { return m_bHaveLines ? 0 : 1; }
    int IsAllSelection() const { return IsNoSelection(); }
    void SetReverse(int reverse) { m_bReverse = reverse; }
    int GetReverse() const { return m_bReverse; }

    std::vector<Span> m_Lines;
    int m_nHeight = 0;
    lumivex::SelectionType m_Type = lumivex::SelectionType::NONE;
    CRect m_Rect{};
    int m_bHaveLines = 0;
    int m_bReverse = 0;

private:
    bool Addressable(int line) const {
        return line >= 0 && line <= m_nHeight && static_cast<std::size_t>(line) < m_Lines.size();
    }
};

class QORIMG_EXPORT CImageMask {
public:
    using ImagePtr = std::shared_ptr<CZylImage>;

    CImageMask() = default;
    CImageMask(CImageMask&& source) noexcept;
    CImageMask(const CImageMask&) = delete;
    CImageMask& operator=(const CImageMask& source);
    CImageMask& operator=(CImageMask&& source) noexcept;
    ~CImageMask();

    // A window mask: `mask` is shared with another window; `image` unused.
    void SetMask(const ImagePtr& image, const ImagePtr& mask);
    // A file mask of the image's size, opened through the operation "open".
    // Always 0; HaveFileMask tells the outcome.
    int SetMask(CZylImage* image, const std::string& path);
    int SetMask(const std::shared_ptr<CVmManager>& manager, CSize size, const std::string& path);
    int MakeSelectionMask(CZylImage* image, CImageSelection* selection, double blur);
    void DeleteMask();
    void SetReverse(int reverse);
    void SetUseMask(int use);

    const ImagePtr& GetZylImage() const { return m_pMask; }
    int IsUseMask() const { return m_bUseMask; }
    int GetReverse() const { return m_bReverse; }
    double GetBlurSize() const { return m_dBlurSize; }
    const std::string& GetMaskFile() const { return m_MaskFile; }
    bool HaveWindowMask() const { return m_pMask && m_bWindowMask; }
    bool HaveFileMask() const { return m_pMask && !m_bWindowMask && !m_MaskFile.empty(); }
    bool HaveSelectionMask() const { return m_pMask && !m_bWindowMask && m_MaskFile.empty(); }
    bool HaveMask() const { return HaveWindowMask() || HaveFileMask(); }

    ImagePtr m_pMask;
    int m_bWindowMask = 0;
    int m_bUseMask = 1;
    int m_bReverse = 0;
    std::string m_MaskFile;
    double m_dBlurSize = -1.0;
};
