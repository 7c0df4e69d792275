/*
 * Works out how far a moving object drifts across an image, in pixels per second. The motion is
 * either typed into a dialog or, for shift type 0, computed by CalcMotionSec from the orbital
 * elements of a comet or minor planet; GetParamPerSec then converts it with the stored units,
 * angle and flip. The settings are loaded on construction and written back after a confirmed
 * dialog. The two element sets and their loaded flag are shared by all objects in the process and
 * stay until ResetElements. The helpers at the top find the planetarium installation, its data
 * folder and its star catalogue through registry entries.
 */
#include "qordcm/PrcShift.h"

#include "AstroCalc.h"
#include "TextRules.h"
#include "platform/CLocaleText.h"
#include "qorcst/MessageBoxModel.h"
#include "qorcst/Services.h"
#include "qordcm/Environment.h"
#include "qordcm/PrcOptics.h"
#include "qordcm/ProfileFile.h"
#include "qordcm/ShiftDialogs.h"
#include "qordcm/SmallBody.h"
#include "qorreg/Registry.h"
#include "qorsys/QorSys.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>

using lumivex::CRegistry;
using lumivex::RegistryHive;

namespace {

namespace fs = std::filesystem;
constexpr double kPi = 3.141592653589793;
// Half an hour as a fraction of a day, the unit of Julian dates: 0.5 / 24.
constexpr double kHalfHour = 0.020833333333333332;

CSmallBody g_comets;
CSmallBody g_minorPlanets;
// Becomes 1 once ReadElements has handled both files; only ResetElements sets it back.
int g_readSmallBody = 0;

// The pattern must hold exactly two %s. Results longer than 511 bytes are cut off.
std::string Format(const char* pattern, const std::string& a, const std::string& b) {
    char buffer[512];
    std::snprintf(buffer, sizeof buffer, pattern, a.c_str(), b.c_str());
    return buffer;
}

void Warn(const std::string& text) { (void)lumivex::ShowMessage(text, lumivex::MB_OK | lumivex::MB_ICONWARNING); }

std::string KindName(int objtype) { return objtype == 0 ? "彗星" : objtype == 1 ? "小惑星" : ""; }

using lumivex::dcm::FileOpens;
using lumivex::dcm::SameIgnoringCase;
using lumivex::dcm::Trim;
using lumivex::dcm::TrimRight;

// A decimal number at the start of the text (blanks first) that a double
// holds, in the "C" locale.
bool ParseNumber(const std::string& text, double* out) {
    double v = 0.0;
    // `out` is written only on success, so a caller's default survives text that holds no finite
    // number.
    if (!lumivex::dcm::LeadingReal(text, &v) || !std::isfinite(v)) return false;
    *out = v;
    return true;
}

// A relative path of the product's (backslashes) below a folder.
std::string Below(const std::string& folder, std::string relative) {
    std::replace(relative.begin(), relative.end(), '\\', '/');
    return folder + "/" + relative;
}

// --- The planetarium's installation, read through the settings store ---

struct Edition {
    const char* setting;  // the value holding its uninstall identifier
    const char* executable;
    int version;
    bool snapvane;
};

// Each version from 5 to 7 has one row for either product family. AnyInstalled selects rows by
// family and GroupInstalled by version; both ask only whether some row matches, so the order
// doesn't affect them.
constexpr Edition kEditions[] = {
    {"UninstallSkyrell12", "skyrell12\\skyrell\\skyrell12.exe", 7, false},
    {"UninstallSnapvane3", "snapvane3.exe", 7, true},
    {"UninstallSkyrell11", "skyrell11\\skyrell\\skyrell.exe", 6, false},
    {"UninstallSnapvane2", "snapvane.exe", 6, true},
    {"UninstallSkyrell10", "skyrell10\\skyrell\\skyrell.exe", 5, false},
    {"UninstallSnapvane", "snapvane.exe", 5, true},
};

std::string PlanetariumSetting(const char* name) {
    std::string value;
    (void)CRegistry::Read0(CPrcShift::kPlanetariumSection, name, std::string(), value);
    return value;
}

// True only for a 64-bit process on 64-bit Windows. A 32-bit process running there under WOW64
// gives false.
bool Native() { return CQorSys::Isx64Architecture() != 0 && CQorSys::IsWow64() == 0; }

// Needs more than a registry entry: the executable must also open below the recorded install
// location. That way a leftover uninstall key does not count as an installation.
int IsAppInstalled(int native, const std::string& uninstall_id, const std::string& executable) {
    if (uninstall_id.empty()) return 0;
    for (RegistryHive hive : {RegistryHive::CurrentUser, RegistryHive::LocalMachine}) {
        std::string key = "SOFTWARE\\";
        // On 64-bit Windows the machine-wide entries of 32-bit programs live below Wow6432Node.
        // The uninstall key of the current user has no such split here.
        if (hive == RegistryHive::LocalMachine && CQorSys::Isx64Architecture() && native == 0) key += "Wow6432Node\\";
        key += "Microsoft\\Windows\\CurrentVersion\\Uninstall\\" + uninstall_id;
        std::string location;
        if (CRegistry::ReadKeyPath(hive, key, "InstallLocation", std::string(), location, 260) &&
            FileOpens(Below(location, executable)))
            return 1;
    }
    return 0;
}

bool EditionInstalled(const Edition& e) { return IsAppInstalled(0, PlanetariumSetting(e.setting), e.executable) != 0; }

bool AnyInstalled(bool snapvane) {
    for (const Edition& e : kEditions)
        if (e.snapvane == snapvane && EditionInstalled(e)) return true;
    return false;
}

bool GroupInstalled(int version) {
    for (const Edition& e : kEditions)
        if (e.version == version && EditionInstalled(e)) return true;
    return false;
}

// The folder of the planetarium's control of a version (its ProgID setting).
int GetSkyrellOcxPath(int version, int native, std::string* folder) {
    if (version < 5 || version > 7) return 0;
    // The lookup follows the COM registration: the ProgID leads to a CLSID, and its InprocServer32
    // key names the control's file. The current user's entries are tried before the machine's.
    const std::string progid = PlanetariumSetting(("ProgId" + std::to_string(version)).c_str());
    if (progid.empty()) return 0;
    for (RegistryHive hive : {RegistryHive::CurrentUser, RegistryHive::LocalMachine}) {
        std::string clsid;
        if (!CRegistry::ReadKeyPath(hive, "Software\\Classes\\" + progid + "\\CLSID", "", std::string(), clsid, 2048))
            continue;
        std::string key = "Software\\Classes\\";
        if (CQorSys::Isx64Architecture() && native == 0) key += "Wow6432Node\\";
        key += "CLSID\\" + clsid + "\\InprocServer32";
        std::string file;
        if (!CRegistry::ReadKeyPath(hive, key, "", std::string(), file, 260)) continue;
        // Without this the path would have no separators that fs::path knows on a POSIX system,
        // and parent_path would come out empty.
        std::replace(file.begin(), file.end(), '\\', '/');
        *folder = fs::path(file).parent_path().string();
        return 1;
    }
    return 0;
}

// An ExtensionPath in skyrell.ini takes precedence. Otherwise the data folder is looked for beside
// the control's folder: for version 7 and a control in "/p/ctl" that is "/p/skyrell7data". If it
// is missing, the control's own folder is used.
int GetSkyrellDataPath(int version, int native, std::string* folder) {
    std::string ocx;
    if (!GetSkyrellOcxPath(version, native, &ocx)) return 0;
    const std::string ini = ocx + "/skyrell.ini";
    if (FileOpens(ini)) {
        std::string extension = lumivex::profile::ReadString(ini, "DATA", "ExtensionPath", std::string());
        if (!extension.empty() && extension.size() <= 260) {
            std::replace(extension.begin(), extension.end(), '\\', '/');
            *folder = extension;
            return 1;
        }
    }
    std::error_code ec;
    const fs::path data = fs::path(ocx).parent_path() / ("skyrell" + std::to_string(version) + "data");
    *folder = fs::is_directory(data, ec) ? data.string() : ocx;
    return 1;
}

}  // namespace

CPrcShift::CPrcShift() { Load(); }

CPrcShift::~CPrcShift() = default;

// Values not yet stored fall back to the defaults given here: typed motion, per minute of time,
// with both coordinates in minutes. Names and types must match those in Save.
void CPrcShift::Load() {
    (void)CRegistry::Read(kSection, "ShiftType", 1, &m_nShiftType, CRegistry::TYPE_INT);
    (void)CRegistry::Read(kSection, "Objtype", 0, &m_nObjtype, CRegistry::TYPE_INT);
    (void)CRegistry::Read(kSection, "Object", std::string(), m_strObject);
    (void)CRegistry::Read(kSection, "UnitTime", 2, &m_nUnitTime, CRegistry::TYPE_INT);
    (void)CRegistry::Read(kSection, "MotionRa", 0.0, &m_dMotionRa);
    (void)CRegistry::Read(kSection, "MotionDc", 0.0, &m_dMotionDc);
    (void)CRegistry::Read(kSection, "PosRa", 0.0, &m_dPosRa);
    (void)CRegistry::Read(kSection, "PosDc", 0.0, &m_dPosDc);
    (void)CRegistry::Read(kSection, "UnitRa", 1, &m_nUnitRa, CRegistry::TYPE_INT);
    (void)CRegistry::Read(kSection, "UnitDc", 1, &m_nUnitDc, CRegistry::TYPE_INT);
    (void)CRegistry::Read(kSection, "ImageAngle", 0.0, &m_dImageAngle);
    (void)CRegistry::Read(kSection, "ImageFlip", 0, &m_nImageFlip, CRegistry::TYPE_INT);
}

void CPrcShift::Save() const {
    // A failed write keeps the previous values; nothing to report.
    (void)CRegistry::Write(kSection, "ShiftType", m_nShiftType, CRegistry::TYPE_INT);
    (void)CRegistry::Write(kSection, "Objtype", m_nObjtype, CRegistry::TYPE_INT);
    (void)CRegistry::Write(kSection, "Object", m_strObject);
    (void)CRegistry::Write(kSection, "UnitTime", m_nUnitTime, CRegistry::TYPE_INT);
    (void)CRegistry::Write(kSection, "MotionRa", m_dMotionRa);
    (void)CRegistry::Write(kSection, "MotionDc", m_dMotionDc);
    (void)CRegistry::Write(kSection, "PosRa", m_dPosRa);
    (void)CRegistry::Write(kSection, "PosDc", m_dPosDc);
    (void)CRegistry::Write(kSection, "UnitRa", m_nUnitRa, CRegistry::TYPE_INT);
    (void)CRegistry::Write(kSection, "UnitDc", m_nUnitDc, CRegistry::TYPE_INT);
    (void)CRegistry::Write(kSection, "ImageAngle", m_dImageAngle);
    (void)CRegistry::Write(kSection, "ImageFlip", m_nImageFlip, CRegistry::TYPE_INT);
}

// Either pointer may be null. Both values are in degrees.
void CPrcShift::GetRaDc(double* ra, double* dec) const {
    if (ra) *ra = m_dPosRa;
    if (dec) *dec = m_dPosDc;
}

// Setting an angle also clears the flip, so a mirrored image needs its flip set again afterwards.
void CPrcShift::SetImageAngle(double angle) noexcept {
    m_dImageAngle = angle;
    m_nImageFlip = 0;
}

// Converts the stored motion to pixels per second. The flip is applied before the rotation, and
// swapping the two would change the direction for any angle that is not a multiple of 180 degrees.
void CPrcShift::GetParamPerSec(double* dx, double* dy) const {
    double pw = 0.0, ph = 0.0;
    CPrcOptics().GetPixelArcSec(&pw, &ph);

    const double ra_factor = m_nUnitRa == 0 ? 3600.0 : m_nUnitRa == 1 ? 60.0 : m_nUnitRa == 2 ? 1.0 : 0.0;
    // The factor turns hours, minutes or seconds of right ascension into seconds, and 15 turns
    // those into arc seconds. A motion of 4 s per hour at 2 arc seconds per pixel is 4 * 15 / 2 =
    // 30 pixels per hour on the equator. An unknown unit counts as no motion.
    double x = m_dMotionRa * ra_factor * 15.0 / pw;
    if (m_nImageFlip == 1) x = -x;
    // Circles of equal declination shrink toward the poles. At declination 60 the 30 pixels become
    // 15.
    x *= std::cos(m_dPosDc * kPi / 180.0);

    const double dc_factor = m_nUnitDc == 0 ? 3600.0 : m_nUnitDc == 1 ? 60.0 : m_nUnitDc == 2 ? 1.0 : 0.0;
    // The sign is reversed, so motion to the north gives a negative y before any flip or rotation.
    double y = -(m_dMotionDc * dc_factor / ph);
    if (m_nImageFlip == 2) y = -y;

    const double theta = -m_dImageAngle * kPi / 180.0;
    const double X = std::cos(theta) * x - std::sin(theta) * y;
    const double Y = std::cos(theta) * y + std::sin(theta) * x;

    static constexpr double kPerUnit[] = {86400.0, 3600.0, 60.0, 1.0};
    // With an unknown time unit the outputs are left as they were, so callers should initialise
    // them. The indices 0 to 3 stand for day, hour, minute and second.
    if (m_nUnitTime < 0 || m_nUnitTime > 3) return;
    if (dx) *dx = X / kPerUnit[m_nUnitTime];
    if (dy) *dy = Y / kPerUnit[m_nUnitTime];
}

std::string CPrcShift::GetObjectName() const {
    if (m_strObject.empty()) return "-----";
    return KindName(m_nObjtype) + " " + m_strObject;
}

// Returns an empty string when no base folder is known or the subfolder doesn't exist. The file
// itself is not checked, so callers still have to test whether it opens.
std::string CPrcShift::GetLocalAppDataFile(const std::string& subfolder, const std::string& file) {
    std::string base;
    if (const char* xdg = std::getenv("XDG_DATA_HOME"); xdg && *xdg) {
        base = xdg;
    } else if (const char* home = std::getenv("HOME"); home && *home) {
        base = std::string(home) + "/.local/share";
    } else {
        return {};
    }
    std::string sub = subfolder;
    std::replace(sub.begin(), sub.end(), '\\', '/');
    while (!sub.empty() && sub.front() == '/') sub.erase(0, 1);
    const std::string folder = base + "/" + sub;
    std::error_code ec;
    if (!fs::is_directory(folder, ec)) return {};
    return folder + "/" + file;
}

// The steps depend on each other: the time feeds the sun's position, and the comet calculation
// needs both. `site` may be null, and callers treat a result of 0 as failure.
int CPrcShift::CalcObjectPosition(double jd, const tagOBS* site, const tagCOMETELM* element, tagCOMETPOS* out) {
    tagATIME time;
    lumivex::astro::SetATimeJd(jd, 0.0, site, &time);
    tagSUN sun;
    lumivex::astro::CalcSun(&time, &sun);
    return lumivex::astro::CalcComet(&time, element, &sun, out);
}

// Both element files must be located before either is opened, even if only one kind of object is
// wanted. Later calls return at once.
int CPrcShift::ReadElements() {
    if (g_readSmallBody == 1) return 1;
    const CEnvironment env;
    const std::string comets = env.GetSkyrellDataPath("zylcmt.eld");
    const std::string minor = env.GetSkyrellDataPath("zylmpl.eld");
    if (comets.empty() || minor.empty()) return 0;
    (void)g_comets.OpenElementFile(comets + "/zylcmt.eld");
    (void)g_minorPlanets.OpenElementFile(minor + "/zylmpl.eld");
    g_readSmallBody = 1;
    return 1;
}

const CSmallBody& CPrcShift::Comets() { return g_comets; }
const CSmallBody& CPrcShift::MinorPlanets() { return g_minorPlanets; }

// Frees the sets and clears the flag, so the next ReadElements loads them again. Element pointers
// obtained earlier must not be used after this.
void CPrcShift::ResetElements() {
    g_comets.FreeAll();
    g_minorPlanets.FreeAll();
    g_readSmallBody = 0;
}

// Looks for the star catalogue in the data folders of the installed versions, newest first, and
// stops at the first one that opens.
int CPrcShift::CheckCatalog() {
    const bool g7 = GroupInstalled(7), g6 = GroupInstalled(6), g5 = GroupInstalled(5);
    if (!g7 && !g6 && !g5) return 0;
    const int native = Native() ? 1 : 0;
    const char* catalogue = "star\\GSC-ACT\\zylgsc5.dat";
    std::string folder;
    const auto found = [&](int version, int flag) {
        return GetSkyrellDataPath(version, flag, &folder) && FileOpens(Below(folder, catalogue));
    };
    if (g7 && found(7, native)) return 1;
    if (g6 && found(6, native)) return 1;
    // A 64-bit process tries version 6 a second time through the 32-bit registry branch, because
    // its control may be registered there.
    if (native && g6 && found(6, 0)) return 1;
    return found(5, 0) ? 1 : 0;
}

// Typed motion is left alone and counts as success. For a computed one, position, motion and units
// are updated in memory only, without a call to Save.
int CPrcShift::CalcMotionSec(double jd) {
    if (m_nShiftType != 0) return 1;
    if (m_strObject.empty()) {
        Warn("天体が選択されていません。");
        return 0;
    }
    if (!ReadElements()) {
        Warn("軌道要素ファイルが見つかりません。");
        return 0;
    }
    if (m_nObjtype != 0 && m_nObjtype != 1) {
        Warn("天体の種別が不明です。");
        return 0;
    }
    const CSmallBody& set = m_nObjtype == 0 ? g_comets : g_minorPlanets;
    const std::string kind = KindName(m_nObjtype);
    const tagCOMETELM* element = nullptr;
    for (int k = 0; k < set.GetObjectCount(); ++k) {
        // The index array gives the order of objects, so `k` is a position in that order and not
        // in the element list; GetElement takes the same `k`. Stored identifiers may carry
        // trailing blanks, which are removed before comparing.
        if (SameIgnoringCase(TrimRight(set.GetElmListPtr()[set.GetElmIndexPtr()[k]].identifier), m_strObject)) {
            element = set.GetElement(k, jd);
            break;
        }
    }
    if (!element) {
        Warn(Format("%sが見つかりません。: %s", kind, m_strObject));
        return 0;
    }

    // The observing site of the user's location file, when it names one.
    tagOBS site{};
    bool has_site = false;
    const std::string location = GetLocalAppDataFile("\\Orlenwick\\lumivex10", "location.ini");
    if (!location.empty() && FileOpens(location)) {
        using lumivex::profile::ReadString;
        double lon = 0.0, lat = 0.0, alt = 0.0;
        // All three values have to parse, otherwise no site is used. The member order of tagOBS
        // below is latitude, longitude, altitude, unlike the order of reading.
        if (ParseNumber(ReadString(location, "Metcalf", "Longitude", "0"), &lon) &&
            ParseNumber(ReadString(location, "Metcalf", "Latitude", "0"), &lat) &&
            ParseNumber(ReadString(location, "Metcalf", "Altitude", "0"), &alt)) {
            site = tagOBS{lat, lon, alt};
            has_site = true;
            const std::string check = Trim(ReadString(location, "Metcalf", "Check", "0"));
            // Any other value of Check asks the user to confirm the site. Answering no does not
            // stop the calculation; it goes on without a site.
            if (!SameIgnoringCase(check, "0") && !SameIgnoringCase(check, "FALSE") && !SameIgnoringCase(check, "NO")) {
                const std::string question = lumivex::text::format_c(
                    "以下の観測地を使用します：\n\n経度: %lf\n緯度: %lf\n標高: %lf", lon, lat, alt);
                if (lumivex::ShowMessage(question, lumivex::MB_YESNO | lumivex::MB_ICONINFORMATION) != lumivex::IDYES)
                    has_site = false;
            }
        }
    }
    const tagOBS* observer = has_site ? &site : nullptr;

    tagCOMETPOS now, before, after;
    if (!CalcObjectPosition(jd, observer, element, &now)) {
        Warn(Format("%sの位置を計算できません。: %s", kind, m_strObject));
        return 0;
    }
    // The position is stored before the motion is known. If one of the next two calculations
    // fails, the new position stays together with the old motion.
    m_dPosRa = now.ra;
    m_dPosDc = now.dec;
    // The two times lie one hour apart around `jd`, so their difference is already a motion per
    // hour.
    if (!CalcObjectPosition(jd - kHalfHour, observer, element, &before) ||
        !CalcObjectPosition(jd + kHalfHour, observer, element, &after)) {
        Warn(Format("%sの位置を計算できません。: %s", kind, m_strObject));
        return 0;
    }
    // An object crossing 0h moves a little, not almost a whole turn.
    double dra = std::fmod(after.ra - before.ra + 180.0, 360.0);
    // fmod keeps the sign of its argument, so a negative result is lifted by a turn. From 359.9 to
    // 0.1 degrees: -359.8 + 180 = -179.8, plus 360 is 180.2, minus 180 leaves 0.2.
    if (dra < 0.0) dra += 360.0;
    dra -= 180.0;
    // Degrees become seconds of time, so 0.2 degrees gives 48. The declination below stays in arc
    // seconds.
    m_dMotionRa = dra * 3600.0 / 15.0;
    m_dMotionDc = (after.dec - before.dec) * 3600.0;
    // These codes must fit the values just stored: per hour, with both coordinates in seconds.
    // GetParamPerSec reads them to undo the scaling.
    m_nUnitTime = 1;
    m_nUnitRa = 2;
    m_nUnitDc = 2;
    return 1;
}

std::int64_t CPrcShift::Dialog() {
    lumivex::ShiftDialogHost* host = lumivex::GetShiftDialogHost();
    if (!host) return 0;
    // The host edits a copy, so anything but a result of 1 leaves the members and the stored
    // settings unchanged.
    lumivex::ShiftMotionValues v{m_nUnitTime, m_dMotionRa, m_dMotionDc,   m_nUnitRa,
                                 m_nUnitDc,   m_dPosDc,    m_dImageAngle, m_nImageFlip};
    const std::int64_t result = host->Shift(v);
    if (result == 1) {
        m_nUnitTime = v.unitTime;
        m_dMotionRa = v.motionRa;
        m_dMotionDc = v.motionDc;
        m_nUnitRa = v.unitRa;
        m_nUnitDc = v.unitDc;
        m_dPosDc = v.posDc;
        m_dImageAngle = v.imageAngle;
        m_nImageFlip = v.imageFlip;
        Save();
    }
    return result;
}

// Offers a choice of objects if both the catalogue and the elements are found. Otherwise it
// explains what is lacking and falls back to typed motion. Without a host it returns 0, though the
// explanation is still shown.
std::int64_t CPrcShift::DialogObject() {
    lumivex::ShiftDialogHost* host = lumivex::GetShiftDialogHost();
    if (CheckCatalog() && ReadElements()) {
        if (!host) return 0;
        // The values point at the shared element sets, so these must not be reset while the dialog
        // is open.
        lumivex::ShiftObjectValues v{&g_comets, &g_minorPlanets, m_nObjtype, m_strObject};
        const std::int64_t result = host->ShiftObject(v);
        if (result == 1) {
            // Type 0 makes CalcMotionSec compute the motion. The dialog sets only the object, so
            // the motion values stay old until that has run.
            m_nShiftType = 0;
            m_nObjtype = v.objtype;
            m_strObject = v.object;
            Save();
        }
        return result;
    }
    // The text depends on what is installed: a Snapvane edition, else a Skyrell edition, else
    // neither.
    const char* text = AnyInstalled(true) ? "「Snapvane3」、「Snapvane2」、「Snapvane」が正しくインストールされていませ"
                                            "ん。\n移動量を計算して入力してください。"
                       : AnyInstalled(false) ? "星表データがインストールされていません。\n移動量を計算して入力してくだ"
                                               "さい。\n\n自動計算を有効にするには「Skyrell12"
                                               "」、「Skyrell11」、「Skyrell10」のセットアップで「拡張恒星カタログ」->"
                                               "「GSC-ACT」をインストールしてください。"
                                             : "「Skyrell12」、「Skyrell11」、「Skyrell10」または「Snapvane3」、「Snapv"
                                               "ane2」、「Snapvane」がインストールされ"
                                               "ていません。\n移動量を計算して入力してください。";
    (void)lumivex::ShowMessage(text, lumivex::MB_OK);
    if (!host) return 0;
    lumivex::ShiftMotionValues v{m_nUnitTime, m_dMotionRa, m_dMotionDc,   m_nUnitRa,
                                 m_nUnitDc,   m_dPosDc,    m_dImageAngle, m_nImageFlip};
    const std::int64_t result = host->ShiftMotion(v);
    if (result == 1) {
        m_nShiftType = 1;
        m_nUnitTime = v.unitTime;
        m_dMotionRa = v.motionRa;
        m_dMotionDc = v.motionDc;
        m_nUnitRa = v.unitRa;
        m_nUnitDc = v.unitDc;
        m_dPosDc = v.posDc;
        m_dImageAngle = v.imageAngle;
        m_nImageFlip = v.imageFlip;
        // Typed motion belongs to no object, so the kind becomes invalid and the name empty, and
        // GetObjectName then gives "-----".
        m_nObjtype = -1;
        m_strObject.clear();
        Save();
    }
    return result;
}
