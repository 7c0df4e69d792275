// The channel palette of the side bar: for the target document it shows
// the histogram of the displayed image with its display levels, sets the
// minimum, maximum and gamma by the slider, the edits and the up-down
// buttons, applies the six level buttons with their undo memory, chooses
// the displayed and the processed channel (the channel selector), reads
// out the pixel under the pointer, and starts the selection-mask commands.
// It changes display levels only and records nothing.
//
// CBarDlgContainer holds a panel of the side bar at its own size, centred
// horizontally in the page.
#pragma once

#include "lumivex_app/Export.h"

#include "lumivex/ChannelSelectorLayout.h"
#include "lumivex/DocumentServices.h"
#include "lumivex/PaletteReadout.h"
#include "lumivex/PaletteRules.h"

#include <QImage>
#include <QWidget>

#include <array>
#include <functional>
#include <memory>
#include <string>

class CHistogramWnd;
class CLumivexDoc;
class QLabel;
class QLineEdit;
class QPushButton;
class QToolButton;

namespace lumivex {

class CMinMaxSlider;
class ImageDialogCore;

class LUMIVEX_APP_EXPORT CBarDlgContainer : public QWidget {
public:
    // 1033 the channel palette, 1039 the history panel; the panel is owned.
    CBarDlgContainer(int id, QWidget* panel, QWidget* parent = nullptr);
    int Id() const noexcept { return id_; }
    QWidget* Panel() const noexcept { return panel_; }
    QSize sizeHint() const override;

protected:
    void resizeEvent(QResizeEvent*) override;

private:
    int id_;
    QWidget* panel_;
};

// What the palette asks of the program.
struct ChannelPaletteHooks {
    // The document the palette works on (the active one, or the preview
    // dialog's); null when none.
    std::function<CLumivexDoc*()> targetDocument;
    // The open preview dialog; null when none.
    std::function<ImageDialogCore*()> previewDialog;
    // The idle processing once, so that the enabled states follow at once.
    std::function<void()> idle;
    // "設定...": the level-button settings dialog (the captions are read
    // again afterwards); empty: the button is disabled.
    std::function<void()> levelButtonSettings;
    // 0 "選択マスク作成...", 1 "選択マスク設定..." on the document.
    std::function<void(CLumivexDoc&, int)> maskCommand;
    // The mask boxes: code 101 (use) or 102 (reverse) of main-window
    // message 0x4A0 with the document.
    std::function<void(CLumivexDoc&, int)> toggleMask;
};

// The owner-painted channel selector: its picture is drawn into a cached
// image when the state changes and only copied on paint.
class LUMIVEX_APP_EXPORT CChannelSelector : public QWidget {
    Q_OBJECT
public:
    explicit CChannelSelector(QWidget* parent = nullptr);
    // Lays out the rows in the present size and shrinks to whole rows.
    void Attach();
    SelectorState& State() noexcept { return state_; }
    const SelectorState& State() const noexcept { return state_; }
    const SelectorLayout& Layout() const noexcept { return layout_; }
    int GetHeightAdjust() const noexcept { return layout_.heightAdjust; }
    void Redraw();
    const QImage& Picture() const noexcept { return picture_; }

signals:
    // Something was hit: pressed, and released there.
    void Pressed();
    void Clicked(const lumivex::SelectorHit& hit);

protected:
    void paintEvent(QPaintEvent*) override;
    void mousePressEvent(QMouseEvent* e) override;
    void mouseReleaseEvent(QMouseEvent* e) override;

private:
    SelectorState state_;
    SelectorLayout layout_;
    QImage picture_;
    QFont rowFont_;
};

// The pixel readout, painted from CChannelPalettePixelInfo.
class LUMIVEX_APP_EXPORT CPaletteReadoutView : public QWidget {
public:
    explicit CPaletteReadoutView(QWidget* parent = nullptr);
    CChannelPalettePixelInfo& Info() noexcept { return info_; }
    void Redraw();
    const QImage& Picture() const noexcept { return picture_; }

protected:
    void paintEvent(QPaintEvent*) override;

private:
    CChannelPalettePixelInfo info_;
    QImage picture_;
};

class LUMIVEX_APP_EXPORT CChannelPaletteBar : public QWidget, public CBarChannelPalette {
public:
    // Control ids of the template.
    enum Item {
        kRangeMin = 11850,
        kRangeMax = 11851,
        kHistogram = 11852,
        kSlider = 11853,
        kEditMin = 11854,
        kSpinMin = 11855,
        kZoomIn = 11856,
        kZoomOut = 11857,
        kEditMax = 11858,
        kSpinMax = 11859,
        kLevel0 = 11860,
        kUndo = 11866,
        kClear = 11867,
        kSettings = 11868,
        kReadout = 11869,
        kSelector = 11870,
        kMakeMask = 11871,
        kChooseMask = 11872,
        kEditGamma = 11873,
        kSpinGamma = 11874
    };

    explicit CChannelPaletteBar(ChannelPaletteHooks hooks, QWidget* parent = nullptr);
    ~CChannelPaletteBar() override;

    CLumivexDoc* GetTargetDocument() const;
    void RefreshFromDocument(bool forceHistogram, int histogramFlag);
    void RefreshState();
    void UpdateLevels(bool full, bool fromSlider, bool forceHistogram = false, int histogramFlag = 1);
    void SetLevelMemory(bool on);
    // The main frame's refresh: light re-reads the channel mode and the
    // levels only.
    void UpdateChannelPalette(bool forceHistogram, bool light, int histogramFlag);
    // The requests of the processing dialogs (message 1185, 201 to 203).
    void OnPaletteRequest(std::intptr_t wParam);
    // 0x10BB: every level button from the default table.
    void ResetLevelButtons();
    void LoadCaptions();
    // The level-button settings dialog as it comes; "設定..." stays
    // disabled without one.
    void SetLevelButtonSettings(std::function<void()> open);
    // "設定..." runs the level-button settings dialog registered by class
    // name, whose reset reaches this palette (0x10BB); false, and the
    // button disabled, when none is registered.
    bool UseLevelButtonDialog();
    // The palette's message target: 0x10BB resets the level buttons.
    msg::WindowHandle MessageHandle() const noexcept;

    // The level buttons and their undo.
    void ApplyLevelButton(int button);
    void UndoLevels();

    // The readout of CBarChannelPalette.
    void ShowPixelInfo(Point pixel, int colour, double step, const double (&raw)[3], const int (&display)[3],
                       double luminance, double displayLuminance) override;
    void ClearPixelInfo() override;
    // Asks the view for its eyedropper sample at the point (view message
    // 1144) and marks the value on the histogram; a refused sample leaves
    // the marker as it is, a pointer gone from the view erases it.
    void ShowHistogramMarker(msg::WindowHandle view, bool inside, Point client) override;
    void UpdatePixelInfoMode();

    QWidget* Item(int id) const;
    CHistogramWnd* Histogram() const noexcept { return histogram_; }
    CChannelSelector* Selector() const noexcept { return selector_; }
    CPaletteReadoutView* Readout() const noexcept { return readout_; }
    double LevelMin() const noexcept { return m_dLevelMin; }
    double LevelMax() const noexcept { return m_dLevelMax; }
    double Gamma() const noexcept { return m_dGamma; }

protected:
    void showEvent(QShowEvent*) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void Build();
    void ApplyLevels();
    void ExchangeEdits(bool save);
    void OnSlider(unsigned message, int value);
    void OnEdit(int which);
    void OnSpin(int which, int delta);
    void OnSelector(const SelectorHit& hit);
    void SetHistogramImages(CLumivexDoc* doc);
    void SendToFirstView(CLumivexDoc& doc, std::uint32_t message, std::intptr_t wParam);
    void Idle();
    PaletteInputs Inputs() const;
    ImageDialogCore* PreviewDialog() const;

    ChannelPaletteHooks hooks_;
    std::unique_ptr<msg::MessageTarget> target_;
    CChannelSelector* selector_ = nullptr;
    QLabel* rangeMin_ = nullptr;
    QLabel* rangeMax_ = nullptr;
    CMinMaxSlider* slider_ = nullptr;
    QLineEdit* edtMin_ = nullptr;
    QLineEdit* edtMax_ = nullptr;
    QLineEdit* edtGamma_ = nullptr;
    QPushButton* zoomIn_ = nullptr;
    QPushButton* zoomOut_ = nullptr;
    std::array<QToolButton*, 3> spins_{};
    CHistogramWnd* histogram_ = nullptr;
    std::array<QPushButton*, 6> level_{};
    QPushButton* undo_ = nullptr;
    QPushButton* clear_ = nullptr;
    QPushButton* settings_ = nullptr;
    QPushButton* makeMask_ = nullptr;
    QPushButton* chooseMask_ = nullptr;
    CPaletteReadoutView* readout_ = nullptr;
    std::string m_strRangeMax, m_strRangeMin;
    bool m_bCreated = false;
    double m_dLevelMin = 0.0, m_dLevelMax = 255.0, m_dGamma = 1.0;
};

}  // namespace lumivex
