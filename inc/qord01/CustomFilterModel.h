// The custom filter dialog without a toolkit: a 9 × 9 kernel with its
// divisor, normalise switch and protection set in four channel records
// (RGB, R, G, B), the kernel sum, the control rules, the validation, the
// settings under "Dialog\Custom", the script line "Custom" with its readable
// text and reader, the history step "custom_filter" (which the dialog
// records itself, with the reduced undivided kernel) and the call into
// CImgFilterMisc::Custom. The window-less host (CustomFilterHost) replays
// "Custom" lines and reads and writes the filter files.
//
// Divisors 0 and 1 leave the kernel undivided. The anti-black-ring rate
// defaults to 0 and a typed rate is kept as typed; the protection coupling
// never stops on a typed threshold.
#pragma once

#include "qord01_core/Export.h"

#include "qord01/CustomFilterFile.h"
#include "qord01/ProtectionSet.h"

#include "qorcim/ImageParameters.h"
#include "qordcm/ImageDialogCore.h"

#include <array>
#include <string>

class CZylImage;

namespace lumivex {
class ImageProcExecuteContext;
}

namespace lumivex::dlg {

// The operations the model calls, so that tests can record them.
class QORD01_CORE_EXPORT CustomFilterCalls {
public:
    virtual ~CustomFilterCalls();
    // kernel: 81 divided weights row by row, radius 4.
    virtual void Single(CZylImage& target, double* kernel, const ProtectionSet& p, CZylImage* source,
                        ImageProcExecuteContext* context, int run);
    virtual void PerChannel(CZylImage& target, double* const kernels[3], const ProtectionArrays& p, CZylImage* source,
                            ImageProcExecuteContext* context, int run);
};

class QORD01_CORE_EXPORT CustomFilterModel {
public:
    static constexpr const char* kCommand = "Custom";
    static constexpr const char* kOperation = "custom_filter";
    static constexpr const char* kSection = "Dialog\\Custom";
    static constexpr unsigned kMsgThresholdOrder = 8135;
    static constexpr unsigned kMsgDivideByZero = 8105;
    // The kernel cells' control ids, row by row.
    static const std::array<int, 81>& CellIds();

    CustomFilterRecords values;
    double sum = 1.0;
    double gap = 15.0;

    CustomFilterModel();

    CustomFilterSet& Current() noexcept { return values.current; }
    const CustomFilterSet& Current() const noexcept { return values.current; }

    // Every set and the working set back to the default; the channel stays.
    void Init();
    double GetSum() const;
    void UpdateSum() { sum = GetSum(); }

    // "Channel", then per suffix the cells "A%03d%03d<suffix>", "Scale",
    // "Regularize" and the protection values (rate default 0).
    void UpdateRegistry(int save);

    // --- Control rules on the working set (stored right after) ---
    void EditCell(int index, double value);
    void EditDivisor(double value);
    void SetNormalise(int on);
    bool UpdateThresholdMin(bool fromEdit);
    bool UpdateThresholdMax(bool fromEdit);
    // The typed rate, unbounded; the spin holds it to 0..100.
    void TypeBrighter(double v);
    void SpinBrighter(int delta);
    // Loads the channel's set and its sum; false for the channel shown.
    bool ChangeChannel(int channel);

    // 0 when the values may run, else the message id (8135 or 8105).
    unsigned CheckValues(int forPreview, bool colour) const;

    // The line without its trailing blank.
    std::string ScriptLine(bool colour) const;
    static std::string ScriptToCmd(const std::string& script);
    // Loads the settings, then the line into the addressed sets; returns the
    // channel (R for a per-channel line, else RGB).
    int SetScriptParam(const std::string& params, bool colour);

    ImageParameters HistoryParameters(bool colour) const;
    // The run with its history step; 1.
    [[nodiscard]] int Apply(CZylImage& target, CZylImage* source, ImageProcExecuteContext* context, int final,
                            CustomFilterCalls& calls) const;

    // The kernel divided by the divisor (0 and 1: unchanged).
    static std::array<double, 81> Divided(const CustomFilterSet& set);
};

class QORD01_CORE_EXPORT CustomFilterHost : public ImageDialogCore {
public:
    CustomFilterModel& Model() noexcept { return model_; }
    void SetCalls(CustomFilterCalls* calls) noexcept { calls_ = calls; }

    // A filter file: read (save 0) or written; the working set then shows
    // the current channel's set.
    CustomFilterFile::Outcome UpdateParamter(const std::string& path, int save);

    [[nodiscard]] int CheckValue() override;
    void SetScriptParam(std::string& param) override;
    [[nodiscard]] int ScriptProc(std::string& param) override;
    [[nodiscard]] int ImageProc(Context* context, int final) override;
    void ScriptToCmd(std::string& script, std::string& display) override;
    [[nodiscard]] int SetCmd() override;
    // The check at OK; a failure shows its message.
    [[nodiscard]] int CheckValues(int forPreview);

private:
    bool Colour() const;
    CZylImage* Source() const;

    CustomFilterModel model_;
    CustomFilterCalls* calls_ = nullptr;
};

}  // namespace lumivex::dlg
