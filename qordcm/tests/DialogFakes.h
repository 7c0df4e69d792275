// Fakes of what the dialog bases talk to: a document with its selection and
// mask, views that hand out bands and record what they are sent, a main
// window that records its messages and answers the workflow bar's, a
// document list of fakes, and a scripted prompter for the message boxes.
#pragma once

#include "qordcm/DialogMessages.h"
#include "qordcm/LumivexDocInterface.h"
#include "qordcm/QorDoc.h"

#include "qorcst/MessageBoxModel.h"
#include "qorcst/Services.h"
#include "qorimg/ImageMask.h"
#include "qorimg/ImgSupport.h"
#include "qorimg/ZylImage.h"

#include <cstdlib>
#include <deque>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace dcmtest {

namespace msg = lumivex::msg;
namespace dcm = lumivex::dcm;

// One recorded message with its parameters as raw numbers. Where a parameter carried a pointer,
// the object behind it may be gone by the time a test reads the record, so compare such values but
// do not follow them.
struct Sent {
    std::uint32_t message;
    msg::WPARAM wParam;
    msg::LPARAM lParam;
};

// A view over an image of `height` lines that hands out `bands` bands from
// the top and answers its selection box (the whole image when none).
class FakeView : public msg::MessageTarget {
public:
    // The band count is used as a divisor when bands are handed out, so it must be at least 1.
    FakeView(int width, int height, int bands) : width_(width), height_(height), bands_(bands) {}
    CRect selection{};
    bool hasSelection = false;
    std::vector<CRect> updated;  // 1029 rectangles
    std::vector<Sent> other;     // 1030, 1035, 1036, 1045
    // Count of bands handed out since the last redraw began, which is also the index of the band
    // that comes next.
    int next = 0;
    std::function<void(int band)> onBand;  // runs while band n is handed out

    msg::LRESULT on_message(std::uint32_t m, msg::WPARAM w, msg::LPARAM l) override {
        switch (m) {
            // The sender passes the address of a CRect in wParam and reads the answer from there;
            // the return value says nothing about whether a selection exists.
            case dcm::WM_GET_SELECTION_RECT:
                *reinterpret_cast<CRect*>(w) = hasSelection ? selection : CRect{0, 0, width_, height_};
                return 0;
            // Restarts the bands from the top, so a redraw that begins halfway through another one
            // starts again at band 0.
            case dcm::WM_REDRAW_BEGIN:
                next = 0;
                other.push_back({m, w, l});
                return 0;
            case dcm::WM_REDRAW_NEXT_BAND: {
                const int h = (height_ + bands_ - 1) / bands_;
                const int top = std::min(next * h, height_);
                *reinterpret_cast<CRect*>(w) = CRect{0, top, width_, std::min(top + h, height_)};
                // Counted before the callback runs, so onBand gets 1 for the first band. The
                // callback may itself send a new redraw begin, which sets the count back to 0; the
                // return value is taken afterwards and then announces more bands.
                ++next;
                if (onBand) onBand(next);
                // 1 means that another band follows. The last band is returned together with 0, so
                // a caller has to process the rectangle before it looks at the result.
                return next < bands_ ? 1 : 0;
            }
            case dcm::WM_UPDATE_PREVIEW:
                // The rectangle is copied because it belongs to the sender. A message without one
                // is dropped and appears in neither list.
                if (w) updated.push_back(*reinterpret_cast<const CRect*>(w));
                return 0;
            default: other.push_back({m, w, l}); return 0;
        }
    }

private:
    int width_, height_, bands_;
};

// Stands in as the thread's main window from construction to destruction. The destructor clears
// the registration instead of restoring an earlier one, so keep one instance alive at a time.
class FakeMain : public msg::MessageTarget {
public:
    FakeMain() { lumivex::img::SetThreadMainWindow(handle()); }
    ~FakeMain() override { lumivex::img::SetThreadMainWindow({}); }
    std::vector<Sent> log;
    std::string barMask;
    int barMaskFlags = 0;
    CRect barSelection{};
    CLumivexDocInterface* previewTarget = nullptr;
    // With these defaults a rectangle of 8 by 16 dialog units becomes 8 * 6 / 4 = 12 by 16 * 13 /
    // 8 = 26 pixels.
    int dluX = 6, dluY = 13;  // pixels per 4 and per 8 dialog units

    // The wParam of each logged message m in order of arrival, so tests can check a sequence of
    // notification codes as well as their number.
    std::vector<msg::WPARAM> Codes(std::uint32_t m) const {
        std::vector<msg::WPARAM> out;
        for (const auto& s : log)
            if (s.message == m) out.push_back(s.wParam);
        return out;
    }
    int Count(std::uint32_t m) const {
        int n = 0;
        // The comparison yields 0 or 1, which is added directly.
        for (const auto& s : log) n += s.message == m;
        return n;
    }

    msg::LRESULT on_message(std::uint32_t m, msg::WPARAM w, msg::LPARAM l) override {
        // Logged before it is answered, so queries such as the mask or preview target requests
        // also show up in Codes and Count.
        log.push_back({m, w, l});
        switch (m) {
            // Two results go back through two pointers: the mask name through wParam and its flags
            // through lParam. Both must be valid, as neither is checked.
            case dcm::WM_GET_MASK_SETTING:
                *reinterpret_cast<std::string*>(w) = barMask;
                *reinterpret_cast<int*>(l) = barMaskFlags;
                return 0;
            case dcm::WM_GET_SELECTION_RECT: {
                // Here lParam is an input, two ints holding the image's width and height, from
                // which the whole-image answer is built when the bar has no selection.
                const int* size = reinterpret_cast<const int*>(l);
                // Only the horizontal extent decides, so the default rectangle counts as no
                // selection.
                const bool empty = barSelection.right <= barSelection.left;
                *reinterpret_cast<CRect*>(w) = empty ? CRect{0, 0, size[0], size[1]} : barSelection;
                return 0;
            }
            case dcm::WM_GET_PREVIEW_TARGET_DOC: *reinterpret_cast<CLumivexDocInterface**>(w) = previewTarget; return 0;
            // Converted in place. The product is formed before the division, which truncates: a
            // left edge of 5 units gives 30 / 4 = 7 pixels.
            case dcm::WM_MAP_DIALOG_RECT: {
                auto* r = reinterpret_cast<CRect*>(w);
                *r = CRect{r->left * dluX / 4, r->top * dluY / 8, r->right * dluX / 4, r->bottom * dluY / 8};
                return 0;
            }
            default: return 0;
        }
    }
};

// A document whose state is open for tests to set and inspect. The image getters return empty
// pointers and the edit calls do nothing, so code that needs pixels cannot be tested through it.
class FakeDoc : public CLumivexDocInterface {
public:
    // Not owned: the views must outlive any call that lists them or sends to them.
    std::vector<FakeView*> views;
    std::string title = "a.fts";
    int updates = 0;
    int channel = 0;
    // Kept apart from the selection object. ClearSelection resets this flag and leaves the
    // contents of selection as they were.
    bool selectionSet = false;
    CImageSelection selection;
    CImageMask mask;
    // The argument pairs of SendToViews in call order, recorded even when there is no view to send
    // to.
    std::vector<std::pair<int, int>> redraws;

    std::vector<WindowHandle> GetViews() const override {
        std::vector<WindowHandle> out;
        for (auto* v : views) out.push_back(v->handle());
        return out;
    }
    void UpdateAllViews(lumivex::msg::LPARAM) override { ++updates; }
    std::string GetTitle() const override { return title; }
    void SetTitle(const std::string& t) override { title = t; }
    bool IsModified() const override { return false; }
    void SetModifiedFlag(bool) override {}
    std::string GetPathName() const override { return {}; }
    void SetPathName(const std::string&, bool) override {}
    void OnCloseDocument() override {}
    ImagePtr GetImage() override { return {}; }
    ImagePtr GetPreviewImage() override { return {}; }
    void BeginFlowEdit(const ImagePtr&, const ImagePtr&) override {}
    void SetImage(const ImagePtr&) override {}
    void BeginFlowEdit(const ImagePtr&) override {}
    LRESULT NotifyAllocationPolicy() override { return 0; }
    // Passes the request to the views as a redraw begin, in list order. The result is the last
    // view's answer, or 0 without views.
    LRESULT SendToViews(int w, int l) override {
        redraws.emplace_back(w, l);
        LRESULT last = 0;
        for (auto* v : views) last = msg::send_message(v->handle(), dcm::WM_REDRAW_BEGIN, w, l);
        return last;
    }
    void RedrawViews(int) override {}
    bool IsFlowEditing() override { return false; }
    bool IsSelectionSet() const override { return selectionSet; }
    void ClearSelection() override { selectionSet = false; }
    CImageSelection& GetImageSelection() override { return selection; }
    CImageMask& GetMask() override { return mask; }
    int GetDispChannelPalette() const override { return channel; }
    void SetDispChannelPalette(int c) override { channel = c; }
    CReadParam& GetReadParam() override { std::abort(); }  // the bases never read it
};

// Answers the message boxes in order (then with `fallback`) and keeps their
// texts.
// The list of open documents, of one fake kind, that the code under test
// adds to through CQorDoc::MakeNewDocument.
template <class Doc>
class FakeDocFactory : public IQorDocFactory {
public:
    // Owns the documents. They are held by pointer, so addresses already given out stay valid when
    // the vector grows.
    std::vector<std::unique_ptr<Doc>> docs;
    std::vector<CLumivexDocInterface*> GetDocuments() const override {
        std::vector<CLumivexDocInterface*> out;
        for (const auto& d : docs) out.push_back(d.get());
        return out;
    }
    // Appends a default-constructed document and returns it without giving up ownership; the
    // caller must not delete it.
    CLumivexDocInterface* MakeDocument() override {
        docs.push_back(std::make_unique<Doc>());
        return docs.back().get();
    }
    // Does nothing, so a discarded document stays in docs and can still be examined.
    void DiscardDocument(CLumivexDocInterface*) override {}
    void InitialUpdateFrame(CLumivexDocInterface*) override {}
    msg::WindowHandle MainWindow() const override { return {}; }
};

// Replaces the message boxes for its lifetime. The installed handler captures this object's
// address, so the object has to stay where it was built until its destructor removes the handler.
class Prompter {
public:
    explicit Prompter(std::deque<int> answers = {}, int fallback = lumivex::IDOK)
        : answers_(std::move(answers)), fallback_(fallback) {
        lumivex::SetMessageHandler([this](const std::string& text, unsigned type) {
            texts.push_back(text);
            types.push_back(type);
            // Once the scripted answers run out, further boxes get the fallback. Their texts and
            // types are recorded all the same, so a test can detect unexpected boxes by the size
            // of texts.
            if (answers_.empty()) return fallback_;
            const int a = answers_.front();
            answers_.pop_front();
            return a;
        });
    }
    ~Prompter() { lumivex::SetMessageHandler({}); }
    std::vector<std::string> texts;
    std::vector<unsigned> types;  // the message-box type of each text

private:
    std::deque<int> answers_;
    int fallback_;
};

}  // namespace dcmtest
