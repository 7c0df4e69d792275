// The control that shows the local operation-guide pages.
//
// Local pages (file URLs) open in the control; a link that leaves them opens
// in the desktop browser, never here. The members of a browser window's
// bars and modes are kept and reported; its commands act on the page shown.
#pragma once

#include "qorcst/Export.h"

#include <QTextBrowser>
#include <QUrl>

#include <functional>
#include <map>
#include <string>

class QMimeData;

namespace lumivex {

class QORCST_EXPORT CBrowserControl : public QTextBrowser {
    Q_OBJECT
public:
    // The result of the members that have no meaning here (E_NOTIMPL).
    static constexpr long kNotImplemented = static_cast<long>(0x80004001L);
    static constexpr long kOk = 0;
    // Ready states: complete once a page is shown.
    static constexpr int kReadyUninitialized = 0;
    static constexpr int kReadyComplete = 4;

    explicit CBrowserControl(QWidget* parent = nullptr);

    // The file URL of the program folder's page (relative path, "\" or "/"
    // separators), else of the same path in the folder above it.
    static std::string GetContentsUri(const std::string& relative);
    // The same below another folder (with a trailing "/").
    static std::string GetContentsUri(const std::string& relative, const std::string& folder);
    // Where links that leave the local pages go (empty: the desktop browser).
    static void SetExternalOpener(std::function<void(const QUrl&)> opener);

    // --- Navigation and state ---
    long Navigate(const std::string& url);
    long Navigate2(const std::string& url) { return Navigate(url); }
    long GoBack();
    long GoForward();
    // The home page is the first page shown.
    long GoHome();
    long Refresh();
    long Refresh2(int level);
    long Stop();
    std::string get_LocationURL() const;
    std::string get_LocationName() const;
    bool get_Busy() const { return false; }
    int get_ReadyState() const { return source().isEmpty() ? kReadyUninitialized : kReadyComplete; }
    bool get_Visible() const { return isVisible(); }
    void put_Visible(bool on) { setVisible(on); }
    int get_Left() const { return x(); }
    int get_Top() const { return y(); }
    int get_Width() const { return width(); }
    int get_Height() const { return height(); }
    void put_Left(int v) { move(v, y()); }
    void put_Top(int v) { move(x(), v); }
    void put_Width(int v) { resize(v, height()); }
    void put_Height(int v) { resize(width(), v); }

    // --- A browser window's bars, modes and automation ---
    // The bar, mode and registration flags are kept and reported, as the
    // hosted browser control keeps them; a page view has no bars of its
    // own to show. Full screen and theatre mode apply to the control when
    // it is a window of its own. Offline keeps every address outside the
    // local pages from being opened. Registered as a drop target, a local
    // file dropped on the control is shown.
    long GoSearch();
    // The page GoSearch goes to; without one, the home page.
    void SetSearchPage(const std::string& url) { searchPage_ = url; }
    long get_StatusBar(bool* on) const { return Report(statusBar_, on); }
    long put_StatusBar(bool on) { return Keep(statusBar_, on); }
    long get_ToolBar(int* value) const;
    long put_ToolBar(int value);
    long get_MenuBar(bool* on) const { return Report(menuBar_, on); }
    long put_MenuBar(bool on) { return Keep(menuBar_, on); }
    long get_AddressBar(bool* on) const { return Report(addressBar_, on); }
    long put_AddressBar(bool on) { return Keep(addressBar_, on); }
    long get_FullScreen(bool* on) const { return Report(fullScreen_, on); }
    long put_FullScreen(bool on);
    long get_TheaterMode(bool* on) const { return Report(theaterMode_, on); }
    long put_TheaterMode(bool on);
    long get_Offline(bool* on) const { return Report(offline_, on); }
    long put_Offline(bool on) { return Keep(offline_, on); }
    long get_Silent(bool* on) const { return Report(silent_, on); }
    long put_Silent(bool on) { return Keep(silent_, on); }
    long get_RegisterAsBrowser(bool* on) const { return Report(registerAsBrowser_, on); }
    long put_RegisterAsBrowser(bool on) { return Keep(registerAsBrowser_, on); }
    long get_RegisterAsDropTarget(bool* on) const { return Report(registerAsDropTarget_, on); }
    long put_RegisterAsDropTarget(bool on);
    long get_Resizable(bool* on) const { return Report(resizable_, on); }
    long put_Resizable(bool on) { return Keep(resizable_, on); }
    // The text of the link under the pointer, or the last one put.
    long get_StatusText(std::string* text) const;
    long put_StatusText(const std::string& text);

    // Commands of ExecWB and QueryStatusWB (the browser's command ids).
    static constexpr int kCmdPrint = 6;
    static constexpr int kCmdCopy = 12;
    static constexpr int kCmdSelectAll = 17;
    static constexpr int kCmdClearSelection = 18;
    static constexpr int kCmdZoom = 19;
    static constexpr int kCmdGetZoomRange = 20;
    static constexpr int kCmdRefresh = 22;
    static constexpr int kCmdStop = 23;
    static constexpr int kCmdOpticalZoom = 63;
    static constexpr int kCmdOpticalGetZoomRange = 64;
    // Execution options.
    static constexpr int kExecDefault = 0;
    static constexpr int kExecPromptUser = 1;
    static constexpr int kExecDontPromptUser = 2;
    // Command states.
    static constexpr int kStatusSupported = 1;
    static constexpr int kStatusEnabled = 2;
    static constexpr long kCommandNotSupported = static_cast<long>(0x80040100L);
    static constexpr long kCommandDisabled = static_cast<long>(0x80040101L);
    static constexpr long kInvalidArgument = static_cast<long>(0x80070057L);
    static constexpr long kFail = static_cast<long>(0x80004005L);
    // value: the command's argument in and its answer out (zoom level 0 to
    // 4, optical zoom in percent 10 to 1000, the zoom ranges as low | high
    // << 16); null for none.
    long ExecWB(int command, int option, int* value = nullptr);
    long QueryStatusWB(int command, int* status) const;
    // The explorer bars (search, favourites, history) are the browser
    // frame's panes; a control showing pages has none to show.
    long ShowBrowserBar(const std::string&, bool) { return kNotImplemented; }
    // The property bag of the control: any name, kept for this control's
    // life; an unknown name reads as empty.
    long PutProperty(const std::string& name, const std::string& value);
    long GetProperty(const std::string& name, std::string* value) const;
    // Closes the window that holds the control.
    long Quit();

protected:
    void dragEnterEvent(QDragEnterEvent* e) override;
    void dragMoveEvent(QDragMoveEvent* e) override;
    void dropEvent(QDropEvent* e) override;

private:
    static long Report(bool value, bool* out) {
        if (!out) return kInvalidArgument;
        *out = value;
        return kOk;
    }
    static long Keep(bool& field, bool value) {
        field = value;
        return kOk;
    }
    void OnAnchor(const QUrl& url);
    void OpenOutside(const QUrl& url) const;
    void ApplyWindowMode();
    // The local file a drag carries, else an empty URL.
    QUrl DroppedPage(const QMimeData* data) const;
    void Zoom(int percent);

    QUrl home_;
    std::string searchPage_;
    std::map<std::string, std::string> properties_;
    std::string statusText_;
    int toolBar_ = 0;
    int zoomPercent_ = 100;
    qreal baseFontSize_ = 0;
    bool statusBar_ = false;
    bool menuBar_ = false;
    bool addressBar_ = false;
    bool fullScreen_ = false;
    bool theaterMode_ = false;
    bool offline_ = false;
    bool silent_ = false;
    bool registerAsBrowser_ = false;
    bool registerAsDropTarget_ = true;
    bool resizable_ = false;
};

}  // namespace lumivex
