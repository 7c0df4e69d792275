/*
 * Connects the PSF command to its two ends: a measurement object made for each image, which
 * forwards to qorimg's PSF, and a window filled with the report's count, mean and median texts.
 * The window is handed to the caller's function if there is one and otherwise runs modally.
 */
#include "PsfDialog.h"

#include "qord01/qt/DlgPsf.h"
#include "qorimg/Psf.h"

#include <memory>

namespace lumivex {

namespace {

class ImagePsf final : public IPsf {
public:
    explicit ImagePsf(CZylImage& image) : psf_(&image) {}
    void Add(const Point& point) override { (void)psf_.Add(point); }
    int GetCount() const override { return psf_.GetCount(); }
    bool GetMeanPSF(double& radius) const override { return psf_.GetMeanPSF(&radius) != 0; }
    // The median sorts the stored widths.
    bool GetMedianPSF(double& radius) const override { return psf_.GetMedianPSF(&radius) != 0; }

private:
    // Mutable so that the const queries can call the PSF's reordering getter.
    mutable PSF psf_;
};

}  // namespace

PsfCommand ProgramPsfCommand(std::function<void(CDlgPsf&)> run) {
    PsfCommand command;
    command.makePsf = [](CZylImage& image) -> std::unique_ptr<IPsf> { return std::make_unique<ImagePsf>(image); };
    // Captures run by value, because the command outlives this call.
    command.showDialog = [run](const PsfReport& report) {
        CDlgPsf dlg;
        dlg.m_strCount = report.count;
        dlg.m_strMean = report.mean;
        dlg.m_strMedian = report.median;
        if (run)
            run(dlg);
        else
            (void)dlg.exec();
    };
    return command;
}

}  // namespace lumivex
