// "前処理・詳細設定" without its widgets: the master-frame, flat, cool-file,
// automatic-level and RGB-conversion settings the dialog edits, the tables
// its combos and radios show, the per-method level slots, the input rules
// and the defaults of the full and the reduced form.
#pragma once

#include <array>
#include <string>

#include "qorpnl_core/Export.h"

namespace lumivex::pnl {

// The development settings the dialog edits, under their stored names.
struct DevSettings {
    struct Master {
        int method = 5;      // "RawDev*Image_CompositMethod"
        double sigma = 1.5;  // "*_CompositSigma"
        int sortBuffer = 1;
    };
    struct Output {
        int ioType = 0;  // 0 file, -1 none
        std::string fileName;
        int format = 1;  // 1 to 10
        int overWrite = 1;
    };
    struct Level {
        double min = 0.0, max = 0.0;
        int plane = 1;
    };

    int darkProtectedMinus = 1;
    Master dark;
    Output darkOut{0, "DarkResult", 1, 1};
    double flatGamma = 1.0;
    double flatOffset = 0.0;  // a fraction; the dialog shows percent
    int flatDarkProtectedMinus = 1;
    Master flat{2, 1.5, 1};
    Master flatDark;
    Output flatOut{0, "FlatResult", 1, 1};
    double coolThreshold = 0.9;
    Output coolOut{0, "CoolFile", 1, 1};
    // 0 ratio ("_Normal"), 1 mean ("_Mean"), 2 standard deviation
    // ("_Median"), 3 histogram ("_Histogram").
    int levelMethod = 3;
    std::array<Level, 4> levels{{{0.0005, 0.9995, 1}, {1.0, 3.0, 1}, {1.0, 3.0, 1}, {1.1, 4.51, 1}}};
    int autoWhiteBalanceMethod = 1;
    int cfaBayer = 0, cfaHoneycomb = 0;
    int wbGain = 1, wbGainMethod = 1, wbGainValue = 0;
    double wbGainCurve = 1.78;
    std::array<double, 3> wbManual{1.0, 1.0, 1.0};
    int subMinCountMethod = 3;
    int gamma = 0;
    double gammaValue = 1.0;
    int outFormat = 1;
    int outOverWrite = 1;
};

class QORPNL_CORE_EXPORT DevSettingsModel {
public:
    DevSettings s;
    bool reduced = false;

    // The master methods the combos list (2 to 5) and their names.
    static const std::array<int, 4>& MasterMethods();
    static std::string MasterMethodName(int index);
    // A stored method not listed shows the first entry; no selection stores 2.
    static int MasterIndex(int method);
    static int MasterFromIndex(int index);
    // Colour-filter patterns: a stored value not listed shows entry 0.
    static const std::array<int, 5>& BayerPatterns();
    static const std::array<int, 5>& HoneycombPatterns();
    static int PatternIndex(const std::array<int, 5>& table, int value);
    // The level radios (0 "ヒストグラム", 1 "標準偏差 (中央値)", 2 "割合").
    static int LevelRadio(int method);
    static int LevelFromRadio(int radio);
    // The unit after the shadow and highlight edits.
    static std::string LevelUnit(int method);
    // The flat offset as the edit shows it (percent, truncated) and back.
    static int OffsetPercent(double offset);
    static double OffsetFromPercent(int percent) { return percent / 100.0; }
    // A σ typed or stepped: 0 or less keeps the previous one.
    static double Sigma(double previous, double value) { return value > 0.0 ? value : previous; }

    // The shadow, highlight and plane flag the controls show: those of
    // the stored method.
    const DevSettings::Level& ShownLevel() const;
    // From the controls: the values go into the slots of the method stored
    // now, then the method becomes the radio's.
    void SaveLevel(double shadow, double highlight, int planeRadio, int levelRadio);

    // "デフォルト(&Z)" and the constructor of the full form.
    void SetDefaults();
    // Controls hidden in the reduced form.
    bool Visible(int id) const;
    // Controls enabled in the current state.
    bool Enabled(int id) const;
};

}  // namespace lumivex::pnl
