// The control that shows the local operation-guide pages.
//
// Local pages (file URLs) open in the control; a link that leaves them opens
// in the desktop browser, never here. The members of a browser window's
// bars, modes and automation have nothing to act on in a page view and
// answer kNotImplemented.
#pragma once

#include "qorcst/Export.h"

#include <QTextBrowser>
#include <QUrl>

#include <functional>
#include <string>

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
    long GoSearch() { return kNotImplemented; }
    long get_StatusBar(bool*) const { return kNotImplemented; }
    long put_StatusBar(bool) { return kNotImplemented; }
    long get_ToolBar(int*) const { return kNotImplemented; }
    long put_ToolBar(int) { return kNotImplemented; }
    long get_MenuBar(bool*) const { return kNotImplemented; }
    long put_MenuBar(bool) { return kNotImplemented; }
    long get_AddressBar(bool*) const { return kNotImplemented; }
    long put_AddressBar(bool) { return kNotImplemented; }
    long get_FullScreen(bool*) const { return kNotImplemented; }
    long put_FullScreen(bool) { return kNotImplemented; }
    long get_TheaterMode(bool*) const { return kNotImplemented; }
    long put_TheaterMode(bool) { return kNotImplemented; }
    long get_Offline(bool*) const { return kNotImplemented; }
    long put_Offline(bool) { return kNotImplemented; }
    long get_Silent(bool*) const { return kNotImplemented; }
    long put_Silent(bool) { return kNotImplemented; }
    long get_RegisterAsBrowser(bool*) const { return kNotImplemented; }
    long put_RegisterAsBrowser(bool) { return kNotImplemented; }
    long get_RegisterAsDropTarget(bool*) const { return kNotImplemented; }
    long put_RegisterAsDropTarget(bool) { return kNotImplemented; }
    long get_Resizable(bool*) const { return kNotImplemented; }
    long put_Resizable(bool) { return kNotImplemented; }
    long get_StatusText(std::string*) const { return kNotImplemented; }
    long put_StatusText(const std::string&) { return kNotImplemented; }
    long ExecWB(int, int) { return kNotImplemented; }
    long QueryStatusWB(int, int*) { return kNotImplemented; }
    long ShowBrowserBar(const std::string&, bool) { return kNotImplemented; }
    long PutProperty(const std::string&, const std::string&) { return kNotImplemented; }
    long GetProperty(const std::string&, std::string*) { return kNotImplemented; }
    long Quit() { return kNotImplemented; }

private:
    void OnAnchor(const QUrl& url);
    QUrl home_;
};

}  // namespace lumivex
