/*
 * Keeps the user's settings in members: the constructor loads them from the registry, and Save
 * writes them back under the same sections and names. Loading also applies the stored core count
 * to CParallel, so creating an object has an effect on the whole process. PrepareUsing and
 * DiscardUsing publish and withdraw the interface sizes under names of their own. The composite
 * directory is not part of the stored settings; it lives in one mutex-guarded string shared by all
 * objects.
 */
#include "qordcm/Environment.h"

#include "../shift/TextRules.h"

#include "qorreg/Registry.h"
#include "qorsys/QorSys.h"

#include <algorithm>
#include <mutex>

using lumivex::CRegistry;

namespace {

constexpr const char* kGeneral = "General";
constexpr const char* kIo = "IO";

// Guards g_compositDir; both accessors hold it for the whole copy, so a reader cannot meet a
// half-changed string.
std::mutex g_compositMutex;
std::string g_compositDir;

using lumivex::dcm::FileOpens;

}  // namespace

CEnvironment::CEnvironment() { Load(); }

CEnvironment::~CEnvironment() = default;

// Each read passes its own default and its result is ignored, so a setting that is not there is no
// error. A new setting needs its line here and a matching one in Save, with the same section, name
// and type.
void CEnvironment::Load() {
    (void)CRegistry::Read(kGeneral, "AutoLevelOnOpen", 1, &m_bAutoLevelOnOpen, CRegistry::TYPE_BOOL);
    (void)CRegistry::Read(kGeneral, "AutoWindowSize", 1, &m_bAutoWindowSize, CRegistry::TYPE_BOOL);
    (void)CRegistry::Read(kIo, "FitsBottomUp", 0, &m_bFitsBottomUp, CRegistry::TYPE_BOOL);
    (void)CRegistry::Read(kGeneral, "UndoDefault", 2, &m_nUndoDefaultType, CRegistry::TYPE_INT);
    (void)CRegistry::Read(kGeneral, "ThumbnailDialog_Open", 1, &m_bThumbnailOpen, CRegistry::TYPE_BOOL);
    (void)CRegistry::Read(kGeneral, "ThumbnailDialog_Ref", 1, &m_bThumbnailRef, CRegistry::TYPE_BOOL);
    (void)CRegistry::Read(kGeneral, "ColorScheme", 0, &m_nColorScheme, CRegistry::TYPE_INT);
    // Save stores m_nNewColorScheme, not m_nColorScheme. The two must start out equal, or saving
    // unrelated settings would overwrite the stored scheme; a newly chosen scheme reaches
    // m_nColorScheme at the next Load.
    m_nNewColorScheme = m_nColorScheme;
    (void)CRegistry::Read(kGeneral, "RibbonBarType", 0, &m_nRibbonBarType, CRegistry::TYPE_INT);
    // At least one processor is assumed, which keeps the upper limit below from falling under the
    // lower one.
    const int processors = std::max(1, CParallel::GetNumProcs());
    int cores = processors;
    (void)CRegistry::Read(kGeneral, "CoreNum", processors, &cores, CRegistry::TYPE_INT);
    // Holds the stored count to the range from 1 to the processors present: with 8 processors, a
    // stored 12 becomes 8 and a stored 0 becomes 1.
    CParallel::SetMaxThreads(std::max(1, std::min(processors, cores)));
    (void)CRegistry::Read(kGeneral, "StartupMode", 0, &m_nStartupMode, CRegistry::TYPE_INT);
    (void)CRegistry::Read(kGeneral, "UISizeToolbar", 1.0, &m_dUISizeToolbar);
    (void)CRegistry::Read(kGeneral, "UISizePanel", 1.0, &m_dUISizePanel);
    (void)CRegistry::Read(kGeneral, "CompositBaseDir", std::string(), m_strCompositBaseDir);
    (void)CRegistry::Read(kGeneral, "SkyrellLocalDataPath", std::string(), m_strSkyrellLocalDataPath);
    (void)CRegistry::Read(kGeneral, "SkyrellSystemDataPath", std::string(), m_strSkyrellSystemDataPath);
    (void)CRegistry::Read(kGeneral, "UpdaterMsg", 1, &m_bUpdaterMsg, CRegistry::TYPE_BOOL);
}

// The &= does not short-circuit, so every setting is still written after one has failed, and the
// result is true only if all writes returned 1.
bool CEnvironment::Save() const {
    bool ok = true;
    ok &= CRegistry::Write(kGeneral, "AutoLevelOnOpen", m_bAutoLevelOnOpen, CRegistry::TYPE_BOOL) == 1;
    ok &= CRegistry::Write(kGeneral, "AutoWindowSize", m_bAutoWindowSize, CRegistry::TYPE_BOOL) == 1;
    ok &= CRegistry::Write(kIo, "FitsBottomUp", m_bFitsBottomUp, CRegistry::TYPE_BOOL) == 1;
    ok &= CRegistry::Write(kGeneral, "UndoDefault", m_nUndoDefaultType, CRegistry::TYPE_INT) == 1;
    ok &= CRegistry::Write(kGeneral, "ThumbnailDialog_Open", m_bThumbnailOpen, CRegistry::TYPE_BOOL) == 1;
    ok &= CRegistry::Write(kGeneral, "ThumbnailDialog_Ref", m_bThumbnailRef, CRegistry::TYPE_BOOL) == 1;
    ok &= CRegistry::Write(kGeneral, "ColorScheme", m_nNewColorScheme, CRegistry::TYPE_INT) == 1;
    ok &= CRegistry::Write(kGeneral, "RibbonBarType", m_nRibbonBarType, CRegistry::TYPE_INT) == 1;
    // No member holds the core count; the limit now in force in CParallel is what gets stored.
    ok &= CRegistry::Write(kGeneral, "CoreNum", CParallel::GetMaxThreads(), CRegistry::TYPE_INT) == 1;
    ok &= CRegistry::Write(kGeneral, "StartupMode", m_nStartupMode, CRegistry::TYPE_INT) == 1;
    ok &= CRegistry::Write(kGeneral, "UISizeToolbar", m_dUISizeToolbar) == 1;
    ok &= CRegistry::Write(kGeneral, "UISizePanel", m_dUISizePanel) == 1;
    ok &= CRegistry::Write(kGeneral, "CompositBaseDir", m_strCompositBaseDir) == 1;
    ok &= CRegistry::Write(kGeneral, "SkyrellLocalDataPath", m_strSkyrellLocalDataPath) == 1;
    ok &= CRegistry::Write(kGeneral, "SkyrellSystemDataPath", m_strSkyrellSystemDataPath) == 1;
    ok &= CRegistry::Write(kGeneral, "UpdaterMsg", m_bUpdaterMsg, CRegistry::TYPE_BOOL) == 1;
    return ok;
}

// Returns the directory that holds `name`, not the full path of the file. The local directory
// takes precedence over the system one, but only if the file can be opened there. An empty system
// path ends the search at once, even when a local path is set; an empty result otherwise means
// that neither directory has the file.
std::string CEnvironment::GetSkyrellDataPath(const std::string& name) const {
    if (m_strSkyrellSystemDataPath.empty()) return {};
    if (!m_strSkyrellLocalDataPath.empty() && FileOpens(m_strSkyrellLocalDataPath + "/" + name))
        return m_strSkyrellLocalDataPath;
    if (FileOpens(m_strSkyrellSystemDataPath + "/" + name)) return m_strSkyrellSystemDataPath;
    return {};
}

// The separate "Using" names leave the stored UISizeToolbar and UISizePanel as they are until Save
// writes them.
void CEnvironment::PrepareUsing() const {
    // The controls read these while they are made; a failed write leaves
    // them at 100 %.
    (void)CRegistry::Write(kGeneral, "UISizeToolbarUsing", m_dUISizeToolbar);
    (void)CRegistry::Write(kGeneral, "UISizePanelUsing", m_dUISizePanel);
}

void CEnvironment::DiscardUsing() const {
    // Missing values are what withdrawing wants.
    (void)CRegistry::DeleteValue(kGeneral, "UISizeToolbarUsing");
    (void)CRegistry::DeleteValue(kGeneral, "UISizePanelUsing");
}

// Returns a copy, made while the lock is still held, so the caller may keep it while another
// thread sets a new directory.
std::string CEnvironment::GetCompositDir() {
    std::lock_guard<std::mutex> lock(g_compositMutex);
    return g_compositDir;
}

void CEnvironment::SetCompositDir(const std::string& dir) {
    std::lock_guard<std::mutex> lock(g_compositMutex);
    g_compositDir = dir;
}
