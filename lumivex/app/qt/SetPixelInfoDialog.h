// The pixel-information tool's settings dialog: the median and deviation
// columns, and the thresholds with the colours of the values at or above
// the maximum and at or below the minimum. Each threshold's edit shows its
// number in its colour; the colour buttons open the program's colour
// dialog (a chooser the tests may replace).
#pragma once

#include "lumivex_app/Export.h"

#include "lumivex/DialogRegistry.h"
#include "lumivex/qt/QorDialogAdaptor.h"

#include <functional>
#include <optional>

class QCheckBox;
class QPushButton;

namespace lumivex {

class CQorEditPixel;

class LUMIVEX_APP_EXPORT CDlgSetPixelInfo : public CQtDocumentDialog<ISetPixelInfoDialog> {
    Q_OBJECT
public:
    static constexpr unsigned kTemplate = 1020;
    static constexpr const char* kSection = "Dialog\\SetPixelInfo";
    // The colour chosen from a start colour; nothing when cancelled.
    using ColourChooser = std::function<std::optional<Colour>(Colour start, QWidget* parent)>;

    explicit CDlgSetPixelInfo(QWidget* parent = nullptr);

    void Setup(const PixelInfoDisplay& display) override;
    PixelInfoDisplay GetDisplay() const override { return display_; }
    void UpdateRegistry(int bSave, const char* section) override;
    void accept() override;

    void SetColourChooser(ColourChooser choose) { choose_ = std::move(choose); }
    QCheckBox* MedianBox() const noexcept { return median_; }
    QCheckBox* DeviationBox() const noexcept { return deviation_; }
    CQorEditPixel* MaximumEdit() const noexcept { return maximum_; }
    CQorEditPixel* MinimumEdit() const noexcept { return minimum_; }
    QPushButton* AboveColourButton() const noexcept { return aboveColour_; }
    QPushButton* BelowColourButton() const noexcept { return belowColour_; }

private:
    void ChooseColour(bool above);
    void RefreshColours();

    PixelInfoDisplay display_;
    ColourChooser choose_;
    QCheckBox* median_ = nullptr;
    QCheckBox* deviation_ = nullptr;
    CQorEditPixel* maximum_ = nullptr;
    CQorEditPixel* minimum_ = nullptr;
    QPushButton* aboveColour_ = nullptr;
    QPushButton* belowColour_ = nullptr;
};

}  // namespace lumivex
