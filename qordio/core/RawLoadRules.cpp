// The camera makers' rules of the raw load dialogs: choices that a camera's
// files cannot honour are forced, and automatic colour with dark
// correction is warned about.
#include "qordio/RawLoadOptionsModel.h"

#include "qorcst/MessageBoxModel.h"
#include "qorcst/Services.h"

#include <algorithm>
#include <cctype>

namespace lumivex::dio {

namespace {

// Works on its own copy, so the caller's model name keeps its case.
std::string Lower(std::string s) {
    // The cast to unsigned char is needed because std::tolower is undefined for negative values,
    // which a plain char can hold for non-ASCII bytes.
    for (char& c : s) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return s;
}

// The reduced-size raw variants develop with automatic colour and no dark.
void ForceReducedRaw(RawLoadOptionsModel::Fields& f) {
    // Only mosaic mode (0) is moved to development (1); the two fields below are overwritten
    // whatever they held.
    if (f.imageMode == 0) f.imageMode = 1;
    f.colorAdjust = 0;
    f.darkCorrect = 0;
}

// Automatic colour with dark correction gives other colours and brightness
// than without the dark: the user confirms first.
bool DarkColourWarning(RawLoadOptionsModel& m) {
    const auto& f = m.F();
    // All four conditions must hold before the box appears. With hideDark 0, colorAdjust 0,
    // imageMode 1 and darkCorrect 1 the user is asked, and Cancel returns false; with the dark
    // part hidden the answer is true at once.
    if (f.hideDark == 0 && f.colorAdjust == 0 && f.imageMode != 0 && f.darkCorrect)
        return ShowMessage(strings::kDarkColourWarning, MB_OKCANCEL | MB_ICONINFORMATION) == IDOK;
    return true;
}

// Fields are forced before CommonControlStates, so that the common states are worked out from the
// forced values, and this class's own Enable calls come last so that they have the final word. A
// reduced file in mode 0 goes to mode 1: mosaic, dark and manual end up disabled, and automatic
// enabled.
class CanonRules final : public RawLoadRules {
public:
    void UpdateControlStates(RawLoadOptionsModel& m) const override {
        auto& f = m.F();
        const bool reduced = f.reducedRaw != 0;
        if (reduced) ForceReducedRaw(f);
        m.CommonControlStates();
        const bool develop = f.imageMode == 1;
        m.Enable(ctl::kMosaic, !reduced);
        m.Enable(ctl::kDark, !reduced);
        m.Enable(ctl::kManual, develop && !reduced);
        m.Enable(ctl::kAuto, develop);
    }
    bool BeforeOk(RawLoadOptionsModel& m) const override { return DarkColourWarning(m); }
};

// Unlike the Canon rules, a reduced file here only disables controls; for other files the common
// states stand unless the camera name matches below.
class NikonRules final : public RawLoadRules {
public:
    void UpdateControlStates(RawLoadOptionsModel& m) const override {
        auto& f = m.F();
        const bool reduced = f.reducedRaw != 0;
        if (reduced) ForceReducedRaw(f);
        m.CommonControlStates();
        if (reduced) {
            for (int id : {ctl::kMosaic, ctl::kManual, ctl::kDark}) m.Enable(id, false);
        }
        // The Coolpix E5000 and E5700 have complementary-colour sensors.
        const std::string model = Lower(f.cameraModel);
        // A substring search on the lowered name, so a maker's prefix before the model number does
        // not matter.
        if (model.find("e5000") != std::string::npos || model.find("e5700") != std::string::npos) {
            if (!f.darkCorrect) {
                // Without a dark these cameras develop with automatic colour only, so a manual
                // choice is turned back before its button is disabled.
                if (f.colorAdjust == 1) f.colorAdjust = 0;
                m.Enable(ctl::kDevelop, true);
                m.Enable(ctl::kAuto, f.imageMode == 1);
                m.Enable(ctl::kManual, false);
            } else {
                // With a dark only mosaic mode is left. The mode changes after the common states
                // were set, so the controls that depend on it are switched here by hand.
                f.imageMode = 0;
                m.Enable(ctl::kColor, false);
                m.Enable(ctl::kGrey, false);
                m.Enable(ctl::kMosaic, true);
                for (int id : {ctl::kDevelop, ctl::kAuto, ctl::kManual}) m.Enable(id, false);
            }
        }
    }
    bool BeforeOk(RawLoadOptionsModel& m) const override { return DarkColourWarning(m); }
};

class OlympusRules final : public RawLoadRules {
public:
    void UpdateControlStates(RawLoadOptionsModel& m) const override {
        auto& f = m.F();
        if (IsOlympusAutoColourModel(f.cameraModel)) {
            m.CommonControlStates();
            return;
        }
        // Has to come before CommonControlStates, which should see the manual choice. With
        // colorAdjust at 1, DarkColourWarning also passes without asking.
        if (f.colorAdjust == 0) f.colorAdjust = 1;
        m.CommonControlStates();
        m.Enable(ctl::kAuto, false);
    }
    bool BeforeOk(RawLoadOptionsModel& m) const override { return DarkColourWarning(m); }
};

// Automatic colour is ruled out whatever the camera name, and the inherited BeforeOk lets OK
// through without a question.
class FujiBayerRules final : public RawLoadRules {
public:
    void UpdateControlStates(RawLoadOptionsModel& m) const override {
        auto& f = m.F();
        if (f.colorAdjust == 0) f.colorAdjust = 1;
        m.CommonControlStates();
        m.Enable(ctl::kAuto, false);
    }
};

class FujiHoneycombRules final : public RawLoadRules {
public:
    void UpdateControlStates(RawLoadOptionsModel& m) const override {
        auto& f = m.F();
        m.CommonControlStates();
        // Compared whole and with case, as the camera writes its name.
        if (f.cameraModel == "FinePixS2Pro") {
            // Walks the ids from the label to the last direction button, so these constants must
            // stay consecutive.
            for (int id = ctl::kDirectionLabel; id <= ctl::kBoth; ++id) m.Enable(id, f.imageMode == 1);
            m.Enable(ctl::kRangeLabel, false);
            m.Enable(ctl::kRangeList, false);
        } else if (f.cameraModel == "FinePix S3Pro" || f.cameraModel == "FinePix S5Pro") {
            // These fields are forced after the common states were set, so the ids listed below
            // are enabled and disabled one by one to match.
            if (f.imageMode == 0) f.imageMode = 1;
            f.colorAdjust = 0;
            f.darkCorrect = 0;
            for (int id : {12024, 12025, 12026, 12027, 12028, 12048, 12049}) m.Enable(id, true);
            for (int id : {12021, 12029, 12058, 12043, 12044, 12045, 12042, 12050, 12242, 12051, 12052, 12054, 12055,
                           12056, 12057})
                m.Enable(id, false);
        }
    }
};

}  // namespace

RawLoadRules::~RawLoadRules() = default;

// The base class serves the variants that MakeRawLoadRules gives no class of their own.
void RawLoadRules::UpdateControlStates(RawLoadOptionsModel& m) const { m.CommonControlStates(); }

bool RawLoadRules::BeforeOk(RawLoadOptionsModel& /*m*/) const { return true; }

// Matches the whole name after lowering it: "E-3" is found through "e-3", but "E-30" is not. New
// entries must be written in lower case or they can never match.
bool IsOlympusAutoColourModel(const std::string& model) {
    static const char* const kModels[] = {"e-1",     "e-3",     "e-20",    "e-300",  "e-330", "e-410",
                                          "e-420",   "e-500",   "e-510",   "e-520",  "c70z",  "c5050z",
                                          "c5060wz", "c8080wz", "sp560uz", "sp565uz"};
    const std::string lower = Lower(model);
    return std::any_of(std::begin(kModels), std::end(kModels), [&](const char* m) { return lower == m; });
}

std::unique_ptr<RawLoadRules> MakeRawLoadRules(RawLoadVariant variant) {
    switch (variant) {
        case RawLoadVariant::Crw: return std::make_unique<CanonRules>();
        case RawLoadVariant::Nef: return std::make_unique<NikonRules>();
        case RawLoadVariant::Orf: return std::make_unique<OlympusRules>();
        case RawLoadVariant::RafBayer: return std::make_unique<FujiBayerRules>();
        case RawLoadVariant::Raf: return std::make_unique<FujiHoneycombRules>();
        default: return std::make_unique<RawLoadRules>();
    }
}

}  // namespace lumivex::dio
