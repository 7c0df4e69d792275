// The bars of the main window: the status bar with its progress bar, the
// tool bars and the edit palette, the side bar, and the MDI child frame.
//
// Every bar reads General\ColorScheme once, when it is made (0: the dark
// scheme that the program paints itself).
#pragma once

#include "lumivex_frame/Export.h"
#include "lumivex/FrameRules.h"
#include "lumivex/FrameTables.h"

#include <QDockWidget>
#include <QImage>
#include <QMdiSubWindow>
#include <QStatusBar>
#include <QToolBar>

#include <functional>
#include <string>
#include <vector>

class QLabel;
class QProgressBar;
class QPushButton;
class QStackedWidget;

namespace lumivex {

// Two text panes; the progress bar, hidden until shown, lies over pane 0.
class LUMIVEX_FRAME_EXPORT CQorStatusBar : public QStatusBar {
    Q_OBJECT
public:
    // Pane 1's width: the default of a text pane widened by 64 pixels.
    static constexpr int kDefaultPaneWidth = 100;
    static constexpr int kPane1Extra = 64;

    explicit CQorStatusBar(QWidget* parent = nullptr);

    void SetPaneText(int pane, const QString& text);
    QString PaneText(int pane) const;
    QLabel* Pane(int pane) const;

    void ShowProgress(bool show);
    bool IsProgressShown() const noexcept { return progressShown_; }
    // 0 ... 100.
    void SetProgressRange();
    // The previous position, or -1 without a progress control.
    int SetProgressPos(int pos);
    QProgressBar* Progress() const noexcept { return progress_; }
    int GetColorScheme() const noexcept { return scheme_; }

protected:
    // Follows pane 0 when the layout moves or sizes it.
    bool eventFilter(QObject* watched, QEvent* e) override;

private:
    void PlaceProgress();

    int scheme_;
    QLabel* panes_[2] = {};
    QProgressBar* progress_ = nullptr;
    int progressPane_ = 0;
    bool progressShown_ = false;
};

// The tool bars' own 16 x 15 images: one strip per bar, a cell per button
// in button order (separators take none), pure red where the image is
// transparent; the edit palette's two swatch cells are pure green inside a
// dark frame.
LUMIVEX_FRAME_EXPORT QImage MakeToolBarStrip(const ToolBarDef& def, bool hot);
// The icon size of the bars and menus for a widget's screen (CResScale of
// the tool-bar kind and General\ToolbarImageSizeX/Y).
LUMIVEX_FRAME_EXPORT QSize ToolBarIconSize(const QWidget* widget);
// A cell of a strip as an icon image: red transparent, scaled to size.
LUMIVEX_FRAME_EXPORT QImage ToolBarCell(const QImage& strip, int cell, QSize size);
// A swatch cell re-coloured: pure green becomes the colour, pure red the
// button face.
LUMIVEX_FRAME_EXPORT QImage RecolourSwatch(const QImage& cell, QColor colour, QColor face);

// A tool bar of the main window made from its table row; its buttons are the
// frame's command actions.
class LUMIVEX_FRAME_EXPORT CQorToolBar : public QToolBar {
    Q_OBJECT
public:
    // action(id) gives the frame's action of a command.
    CQorToolBar(const ToolBarDef& def, const std::function<QAction*(int)>& action, QWidget* parent);
    const ToolBarDef& Def() const noexcept { return def_; }
    // The command identifiers of the buttons in order, 0 for a separator.
    std::vector<int> ButtonIds() const;

private:
    const ToolBarDef& def_;
    int scheme_;
};

// The tool palette: a floating dock that cannot dock, its buttons in rows.
class LUMIVEX_FRAME_EXPORT CBarEdit : public QDockWidget {
    Q_OBJECT
public:
    CBarEdit(const ToolBarDef& def, const std::function<QAction*(int)>& action, QWidget* parent);
    std::vector<int> ButtonIds() const;
    const ToolBarDef& Def() const noexcept { return def_; }

    Colour GetDrawColor() const noexcept { return drawColour_; }
    Colour GetBackColor() const noexcept { return backColour_; }
    void SetDrawColor(Colour c) noexcept { drawColour_ = c; }
    void SetBackColor(Colour c) noexcept { backColour_ = c; }
    // Paints the two swatches into their buttons' icons; only a swatch whose
    // command is enabled is painted. False when neither was.
    bool DrawColorSwatches();

private:
    const ToolBarDef& def_;
    std::vector<QAction*> buttons_;
    QImage strip_;
    Colour drawColour_ = 0xFFFFFF;
    Colour backColour_ = 0x000000;
    int scheme_;
};

// The quick access bar: a navigation pane with the folder headers stacked at
// the bottom, the selected folder's name as the title at the top and the
// folder's page between. Width and folder are kept in Dialog\Sidebar.
class LUMIVEX_FRAME_EXPORT CSideBar : public QDockWidget {
    Q_OBJECT
public:
    static constexpr const char* kSection = "Dialog\\Sidebar";

    explicit CSideBar(QWidget* parent);

    // Removes every folder and adds the three pages.
    void FillPages();
    int AppendFolder(const QString& name, QWidget* page);
    void ClearFolders();
    // An index outside the folders is ignored; selecting the selected folder
    // does nothing. With animate the page slides in from the bottom.
    void SelectFolder(int index, bool animate);
    int SelectedFolder() const noexcept { return selected_; }
    int FolderCount() const;
    QString FolderName(int index) const;
    QString Title() const;
    QWidget* Page(int index) const;
    QPushButton* Header(int index) const;
    QWidget* GuidePage() const noexcept { return guide_; }

    // The stored width and folder at creation: the width when it lies within
    // 4 .. parentWidth - 4, else the default; the folder of the stored name,
    // else the first.
    int StoredWidth(int parentWidth) const;
    int DefaultWidth() const;
    // Writes InitialFolder and SidebarWidth.
    void SaveSettings() const;

private:
    QWidget* pane_ = nullptr;
    QLabel* title_ = nullptr;
    QStackedWidget* pages_ = nullptr;
    QWidget* headerBox_ = nullptr;
    std::vector<QPushButton*> headers_;
    std::vector<QString> names_;
    QWidget* channel_ = nullptr;
    QWidget* history_ = nullptr;
    QWidget* guide_ = nullptr;
    int selected_ = -1;
};

// The program's small icon, for the main window and the child windows.
LUMIVEX_FRAME_EXPORT QIcon ProgramIcon();

// A document's child window: its caption from the caption builder. Its
// system menu's close keeps Ctrl+F4 but not Ctrl+W, which the File menu's
// "閉じる" holds (both would make it an ambiguous shortcut that neither
// takes); the system menu's close is marked with the property
// kSystemCloseProperty.
class LUMIVEX_FRAME_EXPORT CChildFrame : public QMdiSubWindow {
    Q_OBJECT
public:
    static constexpr const char* kSystemCloseProperty = "lumivexSystemClose";

    explicit CChildFrame(QWidget* parent = nullptr);
    // A document without image (null) keeps the title it has; otherwise the
    // caption is built and set when it changed.
    void UpdateFrameTitle(const ChildCaptionInfo* info);
    int GetColorScheme() const noexcept { return scheme_; }

private:
    int scheme_;
};

}  // namespace lumivex

using lumivex::CBarEdit;
using lumivex::CChildFrame;
using lumivex::CQorStatusBar;
using lumivex::CQorToolBar;
using lumivex::CSideBar;
