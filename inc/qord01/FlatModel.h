// The flattening dialog without a toolkit: the kind, surface, operation and
// channel rules, the reduction ratio, the correction surface in source-image
// coordinates with its history parameters, the six correction calls, the
// script line "SwFlat" with its display text and read-back, and the history
// steps of the six flattening operations in both directions.
//
// Every coordinate kept here is a source-image pixel of the image the
// dialog works on; the views convert to their own units. Coefficients of
// the fits and of the profile graph are those of the reduced image
// (source coordinate x ratio) and are scaled back when a run is prepared.
//
// Channel index 0 is "RGB" (all planes), 1..3 the planes R, G, B of a
// colour image in per-channel mode.
#pragma once

#include "qord01_core/Export.h"

#include "qorcim/ImageParameters.h"
#include "qordcm/ImageDialogCore.h"
#include "qorimg/ZylColor.h"

#include <array>
#include <string>
#include <vector>

class CZylImage;

namespace lumivex {
class ImageProcExecuteContext;
}

namespace lumivex::dlg {

// The six corrections of the illumination-surface operation, one element
// per plane in every array.
class QORD01_CORE_EXPORT FlatCorrector {
public:
    virtual ~FlatCorrector();
    virtual void DoParabolic(CZylImage* source, const CPoint centre[3], const double coefficient[3],
                             const double level[3], const double surfaceFloor[3], const double sourceFloor[3], int mode,
                             ImageProcExecuteContext* context, int progress) = 0;
    virtual void DoFlat(CZylImage* source, const CPoint first[3], const CPoint second[3], const double coefficient[3],
                        const double level[3], const double surfaceFloor[3], const double sourceFloor[3], int mode,
                        ImageProcExecuteContext* context, int progress) = 0;
    virtual void DoParabolicPoint(CZylImage* source, const double A[3], const double B[3], const double C[3],
                                  const double D[3], const double surfaceFloor[3], const double sourceFloor[3],
                                  int mode, ImageProcExecuteContext* context, int progress) = 0;
    virtual void DoFlatPoint(CZylImage* source, const double a[3], const double b[3], const double c[3],
                             const double surfaceFloor[3], const double sourceFloor[3], int mode,
                             ImageProcExecuteContext* context, int progress) = 0;
    virtual void DoCubicPoint(CZylImage* source, const double k[10][3], const double surfaceFloor[3],
                              const double sourceFloor[3], int mode, ImageProcExecuteContext* context,
                              int progress) = 0;
    virtual void DoQuarticPoint(CZylImage* source, const double k[15][3], const double surfaceFloor[3],
                                const double sourceFloor[3], int mode, ImageProcExecuteContext* context,
                                int progress) = 0;
};

// The corrections of CImgFlat on a destination image.
class QORD01_CORE_EXPORT ImgFlatCorrector : public FlatCorrector {
public:
    explicit ImgFlatCorrector(CZylImage& target) : target_(target) {}
    void DoParabolic(CZylImage* source, const CPoint centre[3], const double coefficient[3], const double level[3],
                     const double surfaceFloor[3], const double sourceFloor[3], int mode,
                     ImageProcExecuteContext* context, int progress) override;
    void DoFlat(CZylImage* source, const CPoint first[3], const CPoint second[3], const double coefficient[3],
                const double level[3], const double surfaceFloor[3], const double sourceFloor[3], int mode,
                ImageProcExecuteContext* context, int progress) override;
    void DoParabolicPoint(CZylImage* source, const double A[3], const double B[3], const double C[3], const double D[3],
                          const double surfaceFloor[3], const double sourceFloor[3], int mode,
                          ImageProcExecuteContext* context, int progress) override;
    void DoFlatPoint(CZylImage* source, const double a[3], const double b[3], const double c[3],
                     const double surfaceFloor[3], const double sourceFloor[3], int mode,
                     ImageProcExecuteContext* context, int progress) override;
    void DoCubicPoint(CZylImage* source, const double k[10][3], const double surfaceFloor[3],
                      const double sourceFloor[3], int mode, ImageProcExecuteContext* context, int progress) override;
    void DoQuarticPoint(CZylImage* source, const double k[15][3], const double surfaceFloor[3],
                        const double sourceFloor[3], int mode, ImageProcExecuteContext* context, int progress) override;

private:
    CZylImage& target_;
};

// What the views of one channel hold.
struct QORD01_CORE_EXPORT FlatChannel {
    // The paraboloid's centre, left and right handles, then the plane's.
    std::array<CPoint, 6> handles{};
    // The profile graph's A, C (paraboloid) and LinearA, LinearC (plane).
    std::array<double, 4> graphFactor{};
    // The point graph's plane a, b, c or paraboloid a, b, c, d.
    std::array<double, 4> pointCoef{};
    // The point graph's cubic and quartic coefficients C00 .. C04.
    std::array<double, 15> polyCoef{};
    // The sample points in the order placed (at most kMaxPoints).
    std::vector<CPoint> points;
};

class QORD01_CORE_EXPORT FlatModel {
public:
    static constexpr const char* kCommand = "SwFlat";
    static constexpr const char* kSection = "Dialog\\Flat";
    static constexpr int kMaxPoints = 100;
    static constexpr int kReplaySize = 1024;
    enum Method { kVignetting = 0, kLightPollution = 1, kCustom = 2 };
    enum Func { kPlanar = 0, kParabolic = 1, kCubic = 2, kQuartic = 3 };

    // --- Dialog state ---
    int method = kVignetting;
    int func = kParabolic;
    int calc = 1;  // 1 divides, 0 subtracts
    int graphDir = 0;
    int channel = 0;
    bool point = false;
    double ratio = 1.0;
    std::array<FlatChannel, 4> channels;

    // --- What a prepared run hands to the operation ---
    double paramA[3] = {0, 0, 0};
    double paramB[3] = {0, 0, 0};
    double paramC[3] = {0, 0, 0};
    double paramD[3] = {0, 0, 0};
    double poly[15][3] = {};
    CPoint flatCenter[3] = {};
    CPoint flatLeft[3] = {};
    CPoint flatRight[3] = {};
    double surfaceMin[3] = {0, 0, 0};
    double imageMin[3] = {0, 0, 0};
    bool fitValid = false;
    ImageParameters params;

    // 3, 4, 10 or 15 coefficients; 0 for another kind.
    static int MinPoints(int func) noexcept;
    // "MaxSize" kept within 64..16384.
    static int ClampMaxSize(int maxSize) noexcept;
    // The reduced image's scale: min(1, maxSize / longest side).
    static double ReductionRatio(int width, int height, int maxSize) noexcept;
    // The scale of a replayed line's coefficients: the recording's
    // min(1, 1024 / its longest side) times recorded width / target width;
    // without a recorded size the target's own.
    static double ReplayRatio(int recordedWidth, int recordedHeight, int width, int height) noexcept;
    // The default handles of an image: centre, then 0.45 x width left and
    // right of it, for both surfaces.
    static std::array<CPoint, 6> DefaultHandles(int width, int height) noexcept;
    // A kind's surface and operation: vignetting a dividing paraboloid,
    // light pollution a subtracting plane, custom keeps the surface (cubic
    // from another kind) and forces point mode.
    void SelectMethod(int newMethod);
    // The operation follows the surface: a paraboloid divides.
    void InitCalc() noexcept { calc = func == kParabolic ? 1 : 0; }
    // Point mode cannot be left with a cubic or quartic surface or custom.
    bool PointForced() const noexcept { return method == kCustom && func >= kCubic; }
    bool PerChannel(bool colour) const noexcept { return colour && channel != 0; }
    // The history identifier of a mode and surface ("" for graph-mode
    // cubic and quartic).
    static const char* Operation(bool point, int func) noexcept;

    // Fills the run's members and history parameters from the channels for
    // an image of width x height. An interactive run is valid only with
    // enough points in at least one graph used; a replayed one always.
    void Prepare(int width, int height, bool colour, bool replay);
    // Runs the prepared correction with the operation's own mode argument;
    // 0 when nothing is to be done (the caller copies the source).
    [[nodiscard]] int Apply(FlatCorrector& corrector, CZylImage* source, ImageProcExecuteContext* context,
                            int progress) const;

    // --- Script line ---
    std::string ScriptLine(int width, int height, bool colour) const;
    static std::string ScriptToCmd(const std::string& line);
    // A line's values for a target of width x height whose planes show
    // levelMin..levelMax; the recorded size is kept for ReplayRatio.
    void SetScriptParam(const std::string& params, int width, int height, bool colour, const double levelMin[3],
                        const double levelMax[3]);
    int recordedWidth = 0;
    int recordedHeight = 0;

    // --- History ---
    // The state of a step of one of the six operations; false for another
    // identifier or no parameters. The graph factors of the simple steps
    // are divided by the ratio as the profile graph holds them.
    bool SetImageParameters(const std::string& identifier, const ImageParameters& params, bool colour);

private:
    void PrepareGraph(int width, int height, bool perChannel);
    void PreparePoint(int width, int height, bool perChannel, bool replay);
    void SurfaceMinimumPoint(int width, int height);
};

// The dialog without a window: the workflow runner's replay of a "SwFlat"
// line on the target with the operation called directly.
class QORD01_CORE_EXPORT FlatHost : public ImageDialogCore {
public:
    FlatModel& Model() noexcept { return model_; }

    void SetScriptParam(std::string& param) override;
    [[nodiscard]] int ScriptProc(std::string& param) override;
    [[nodiscard]] int ImageProc(Context* context, int final) override;
    void ScriptToCmd(std::string& script, std::string& display) override;
    [[nodiscard]] int SetCmd() override;

    // Parameter files: [General] FileId "Flat", version "6.0"; handles and
    // points in source-image pixels. Saving gives 0 when the file could not
    // be written (left as it was, a box saying why); loading refuses (0, with a message) another owner, kind
    // or a newer version and reads "5.0" files alike.
    [[nodiscard]] int SaveParamFile(const std::string& path);
    [[nodiscard]] int LoadParamFile(const std::string& path);
    static constexpr const char* kFileId = "Flat";
    static constexpr const char* kFileVersion = "6.0";

private:
    CZylImage* Source() const;
    [[nodiscard]] int UpdateFlatParam(int save);

    FlatModel model_;
};

}  // namespace lumivex::dlg
