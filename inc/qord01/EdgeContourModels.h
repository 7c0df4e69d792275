// The edge detection and isophote dialogs without a toolkit. Edge: the
// Laplacian pattern (0..2) of CImgFilter::LaplacianFilter, the script line
// "Edge" (pattern + 1), the history step's registered "EdgeFilterType" and
// the setting "Pattern" under "Dialog\Laplacian". Isophote: the step count
// and the out-of-level switch of CImgFilterMisc::ContourFilter, the script
// line "Isophote", the history step "contour" and the settings under
// "Dialog\Contour". The window-less hosts replay both lines.
#pragma once

#include "qord01_core/Export.h"

#include "qorcim/ImageParameters.h"
#include "qordcm/ImageDialogCore.h"

#include <string>

class CZylImage;

namespace lumivex {
class ImageProcExecuteContext;
}

namespace lumivex::dlg {

// The operations the models call, so that tests can record them.
class QORD01_CORE_EXPORT EdgeContourCalls {
public:
    virtual ~EdgeContourCalls();
    virtual void Laplacian(CZylImage& target, int pattern, CZylImage* source, ImageProcExecuteContext* context,
                           int run);
    virtual void Contour(CZylImage& target, int step, int outOfLevel, CZylImage* source,
                         ImageProcExecuteContext* context, int run);
};

class QORD01_CORE_EXPORT LaplacianModel {
public:
    static constexpr const char* kCommand = "Edge";
    static constexpr const char* kSection = "Dialog\\Laplacian";
    static constexpr const char* kOperation = "edge_detection";

    int pattern = -1;

    // "Pattern", brought into 0..2 when read.
    void UpdateRegistry(int save);
    // "Edge Pattern=n" with n = pattern + 1.
    std::string ScriptLine() const;
    static std::string ScriptToCmd(const std::string& script);
    void SetScriptParam(const std::string& params);
    // Only a registered "EdgeFilterType" value of "type" is taken.
    void SetImageParameters(const ImageParameters& params);
    // 0 (nothing processed) for a pattern outside 0..2.
    [[nodiscard]] int Apply(CZylImage& target, CZylImage* source, ImageProcExecuteContext* context, int final,
                            EdgeContourCalls& calls) const;
};

class QORD01_CORE_EXPORT ContourModel {
public:
    static constexpr const char* kCommand = "Isophote";
    static constexpr const char* kSection = "Dialog\\Contour";
    static constexpr const char* kOperation = "contour";

    int step = 10;
    int outOfLevel = 0;

    void UpdateRegistry(int save);
    std::string ScriptLine() const;
    static std::string ScriptToCmd(const std::string& script);
    // "Step" held to 1..256; "DrawOutOfLevel" on for "True" in any case.
    void SetScriptParam(const std::string& params);
    // "step" and "proc_outside_of_level" taken as they stand.
    void SetImageParameters(const ImageParameters& params);
    // The spin: +1 for a delta below 1, else -1, held to 1..256.
    void SpinStep(int delta);
    [[nodiscard]] int Apply(CZylImage& target, CZylImage* source, ImageProcExecuteContext* context, int final,
                            EdgeContourCalls& calls) const;
};

class QORD01_CORE_EXPORT LaplacianHost : public ImageDialogCore {
public:
    LaplacianModel& Model() noexcept { return model_; }
    void SetCalls(EdgeContourCalls* calls) noexcept { calls_ = calls; }
    void SetScriptParam(std::string& param) override;
    [[nodiscard]] int ScriptProc(std::string& param) override;
    [[nodiscard]] int ImageProc(Context* context, int final) override;
    void ScriptToCmd(std::string& script, std::string& display) override;
    [[nodiscard]] int SetCmd() override;

private:
    LaplacianModel model_;
    EdgeContourCalls* calls_ = nullptr;
};

class QORD01_CORE_EXPORT ContourHost : public ImageDialogCore {
public:
    ContourModel& Model() noexcept { return model_; }
    void SetCalls(EdgeContourCalls* calls) noexcept { calls_ = calls; }
    void SetScriptParam(std::string& param) override;
    [[nodiscard]] int ScriptProc(std::string& param) override;
    [[nodiscard]] int ImageProc(Context* context, int final) override;
    void ScriptToCmd(std::string& script, std::string& display) override;
    [[nodiscard]] int SetCmd() override;

private:
    ContourModel model_;
    EdgeContourCalls* calls_ = nullptr;
};

}  // namespace lumivex::dlg
