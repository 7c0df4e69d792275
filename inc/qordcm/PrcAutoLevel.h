// The automatic display levels as dialogs, panels, batch runs, the opening
// of files and the history replay use them: the method and its two
// parameters come from an explicit record or from the settings, the step is
// recorded as "auto_level_adjustment", and CImgAutoLevel sets the levels
// (no pixel changes).
//
// Settings live under the image's registry key, which every operation first
// sets to "PrcAutoLevel" when it is empty (so an owner that set a key of its
// own keeps it); they are read without the SHIFT override, user hive first.
// Per method:
//   percent    "Min" 0.0005, "Max" 0.9995, "Plane" yes
//   mean       "MinByMean" 1, "MaxByMean" 3, "PlaneByMean" yes
//   median     "MinByMedian" 1, "MaxByMedian" 3, "PlaneByMedian" yes
//   histogram  "MinByHistogram" 1.1, "MaxByHistogram" 4.5,
//              "PlaneByHistogram" no, "ColorAdjustByHistogram" 0
// and "Method" (0) names the method used when no record is given.
//
// A CPrcAutoLevel is a processing image with these operations and no fields
// of its own; for an image made as a plain CZylImage the static Do lends
// the image's contents to one for the run.
#pragma once

#include "qordcm_core/Export.h"

#include "qorimg/ImgAutoLevel.h"

#include <string>

namespace lumivex {
class ImageProcExecuteContext;
}

class QORDCM_CORE_EXPORT CPrcAutoLevel : public CImgAutoLevel {
public:
    // The explicit parameters; the low and high values are the method's own
    // (fractions for percent, deviations for mean and median).
    struct tagAutoLevel {
        int nMethod = 0;      // CImgAutoLevel::Method
        int bPlane = 0;       // 1: each colour plane, 0: by brightness
        int nLevelColor = 0;  // CImgAutoLevel::LevelColor (histogram only)
        double dMin = 0.0;
        double dMax = 0.0;
    };

    // An empty image with an empty key.
    CPrcAutoLevel();
    ~CPrcAutoLevel() override;
    CPrcAutoLevel(const CPrcAutoLevel&) = delete;
    CPrcAutoLevel& operator=(const CPrcAutoLevel&) = delete;

    // Sets this image's levels by the record's method (null: the stored
    // method and values) and records or merges the history step. An image
    // without pixels is left alone.
    void Do(lumivex::ImageProcExecuteContext* context = nullptr, const tagAutoLevel* record = nullptr);
    // The same on an image of any processing class; its key, contents and
    // history come back to it.
    static void Do(CZylImage* image, lumivex::ImageProcExecuteContext* context, const tagAutoLevel* record);
    static void Do(CZylImage* image, lumivex::ImageProcExecuteContext* context, const tagAutoLevel& record) {
        Do(image, context, &record);
    }

    // One method with the record's plane flag and values (null: that
    // method's stored ones). The percent method then cuts each level to the
    // decimals its plane's range / 1024 allows.
    void DoByNormal(lumivex::ImageProcExecuteContext* context, const tagAutoLevel* record);
    void DoByMean(lumivex::ImageProcExecuteContext* context, const tagAutoLevel* record);
    void DoByMedian(lumivex::ImageProcExecuteContext* context, const tagAutoLevel* record);
    void DoByHistogram(lumivex::ImageProcExecuteContext* context, const tagAutoLevel* record);

    // The stored method and its values (the level colour only for the
    // histogram method, else left as it is).
    void ReadReg(double* low, double* high, int* plane, int* levelColor, int* method);
    // The values of the given method; the level colour is 0 unless that is
    // the histogram method.
    void ReadReg(double* low, double* high, int* plane, int* levelColor, int method);
    [[nodiscard]] int WriteReg(double low, double high, int plane, int levelColor, int method);
    // Only the two values of the method; "Method" stays.
    [[nodiscard]] int WriteReg(double low, double high, int method);

    void ReadRegByNormal(double* low, double* high, int* plane);
    void ReadRegByMean(double* low, double* high, int* plane);
    void ReadRegByMedian(double* low, double* high, int* plane);
    void ReadRegByHistogram(double* low, double* high, int* plane, int* levelColor);
    [[nodiscard]] int WriteRegByNormal(double low, double high, int plane);
    [[nodiscard]] int WriteRegByNormal(double low, double high);
    [[nodiscard]] int WriteRegByMean(double low, double high, int plane);
    [[nodiscard]] int WriteRegByMean(double low, double high);
    [[nodiscard]] int WriteRegByMedian(double low, double high, int plane);
    [[nodiscard]] int WriteRegByMedian(double low, double high);
    [[nodiscard]] int WriteRegByHistogram(double low, double high, int plane, int levelColor);
    [[nodiscard]] int WriteRegByHistogram(double low, double high);
    // 1 or 0 for each value that is stored.
    void IsRegByNormal(int* low, int* high, int* plane);
    void IsRegByMean(int* low, int* high, int* plane);
    void IsRegByMedian(int* low, int* high, int* plane);
    void IsRegByHistogram(int* low, int* high, int* plane, int* levelColor);
    // For the stored method; the level-colour flag is 0 except for the
    // histogram method.
    void IsReg(int* low, int* high, int* plane, int* levelColor, int* method);
    // "Method" 0 and every method's defaults.
    [[nodiscard]] int Reset();

    // The record of the stored settings.
    void GetAutoLevelStruct(tagAutoLevel* record);
    // Method, plane, low and high from the four fields of a script command
    // ("Method", "ColorCorrect", "Shadow", "HighLight"); an empty low or
    // high takes the method's default. The level colour is not touched.
    static void GetAutoLevelStruct(const std::string& method, const std::string& plane, const std::string& low,
                                   const std::string& high, tagAutoLevel* record);
    // "AutoLevel Method=... ColorCorrect=... Shadow=... HighLight=..." of
    // the stored settings.
    std::string GetCmd();
    // The command with its words in the display language.
    static std::string ScriptToCmd(const std::string& command);

private:
    void EnsureKey();
    const std::string& Key() const { return GetRegKey(); }
};

using tagAutoLevel = CPrcAutoLevel::tagAutoLevel;

namespace lumivex {

// The program's "auto_level_adjustment" is the operation catalogue's; this
// registration serves the runs by name of tests without the catalogue.
// Registers CPrcAutoLevel::Do as the operation "auto_level_adjustment" (and
// the level enumerations "AutoLevelMethod" and "AutoLevelColor" when they are
// still missing); false when an operation of that name exists already. The
// step records itself (with its merging), so runs by name record nothing
// more. Parameters given by name ("method", "plane", "min", "max" in
// percent, "level_color") form the record; without "method" the stored
// settings apply.
QORDCM_CORE_EXPORT bool RegisterPrcAutoLevel();

// The two level enumerations under their registered names; once.
QORDCM_CORE_EXPORT void RegisterAutoLevelEnums();

}  // namespace lumivex
