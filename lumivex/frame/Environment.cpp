/*
 * Keeps the general program settings in members and moves them between memory and the "General"
 * section through CRegistry. The constructor loads them, and changes to the members reach the
 * store only when Save is called. The two interface sizes also have a second pair of stored
 * values, written by PrepareUsing and withdrawn by DiscardUsing, which Load and Save do not touch.
 */
#include "lumivex/Environment.h"

#include "qorreg/Registry.h"

namespace lumivex {

namespace {
constexpr const char* kGeneral = "General";
}

CEnvironment::CEnvironment() { Load(); }

// The third argument of each call is the default. Name and type must match the line in Save, or a
// setting is written under one name and read under another. Calling this again overwrites unsaved
// changes in the members.
void CEnvironment::Load() {
    CRegistry::Read(kGeneral, "AutoLevelOnOpen", 1, &m_bAutoLevelOnOpen, CRegistry::TYPE_BOOL);
    CRegistry::Read(kGeneral, "AutoWindowSize", 1, &m_bAutoWindowSize, CRegistry::TYPE_BOOL);
    CRegistry::Read(kGeneral, "FitsBottomUp", 0, &m_bFitsBottomUp, CRegistry::TYPE_BOOL);
    CRegistry::Read(kGeneral, "UndoDefault", 2, &m_nUndoDefault, CRegistry::TYPE_INT);
    CRegistry::Read(kGeneral, "ThumbnailDialog_Open", 0, &m_bThumbnailDialog_Open, CRegistry::TYPE_BOOL);
    CRegistry::Read(kGeneral, "ThumbnailDialog_Ref", 0, &m_bThumbnailDialog_Ref, CRegistry::TYPE_BOOL);
    CRegistry::Read(kGeneral, "ColorScheme", 0, &m_nColorScheme, CRegistry::TYPE_INT);
    CRegistry::Read(kGeneral, "RibbonBarType", 0, &m_nRibbonBarType, CRegistry::TYPE_INT);
    CRegistry::Read(kGeneral, "CoreNum", 0, &m_nCoreNum, CRegistry::TYPE_INT);
    CRegistry::Read(kGeneral, "StartupMode", 0, &m_nStartupMode, CRegistry::TYPE_INT);
    // The sizes are factors, 1.0 standing for 100 %, and use the form of Read without a type
    // argument.
    CRegistry::Read(kGeneral, "UISizeToolbar", 1.0, &m_dUISizeToolbar);
    CRegistry::Read(kGeneral, "UISizePanel", 1.0, &m_dUISizePanel);
    CRegistry::Read(kGeneral, "UpdaterMsg", 1, &m_bUpdaterMsg, CRegistry::TYPE_BOOL);
    CRegistry::Read(kGeneral, "CompositBaseDir", std::string(), m_strCompositBaseDir);
    CRegistry::Read(kGeneral, "SkyrellLocalDataPath", std::string(), m_strSkyrellLocalDataPath);
    CRegistry::Read(kGeneral, "SkyrellSystemDataPath", std::string(), m_strSkyrellSystemDataPath);
}

// Uses &= and not &&, so each value is written even after an earlier one has failed. The result is
// true only if all writes returned 1; after false, some of the new values may be stored and others
// not, since nothing is rolled back.
bool CEnvironment::Save() const {
    bool ok = true;
    ok &= CRegistry::Write(kGeneral, "AutoLevelOnOpen", m_bAutoLevelOnOpen, CRegistry::TYPE_BOOL) == 1;
    ok &= CRegistry::Write(kGeneral, "AutoWindowSize", m_bAutoWindowSize, CRegistry::TYPE_BOOL) == 1;
    ok &= CRegistry::Write(kGeneral, "FitsBottomUp", m_bFitsBottomUp, CRegistry::TYPE_BOOL) == 1;
    ok &= CRegistry::Write(kGeneral, "UndoDefault", m_nUndoDefault, CRegistry::TYPE_INT) == 1;
    ok &= CRegistry::Write(kGeneral, "ThumbnailDialog_Open", m_bThumbnailDialog_Open, CRegistry::TYPE_BOOL) == 1;
    ok &= CRegistry::Write(kGeneral, "ThumbnailDialog_Ref", m_bThumbnailDialog_Ref, CRegistry::TYPE_BOOL) == 1;
    ok &= CRegistry::Write(kGeneral, "ColorScheme", m_nColorScheme, CRegistry::TYPE_INT) == 1;
    ok &= CRegistry::Write(kGeneral, "RibbonBarType", m_nRibbonBarType, CRegistry::TYPE_INT) == 1;
    ok &= CRegistry::Write(kGeneral, "CoreNum", m_nCoreNum, CRegistry::TYPE_INT) == 1;
    ok &= CRegistry::Write(kGeneral, "StartupMode", m_nStartupMode, CRegistry::TYPE_INT) == 1;
    ok &= CRegistry::Write(kGeneral, "UISizeToolbar", m_dUISizeToolbar) == 1;
    ok &= CRegistry::Write(kGeneral, "UISizePanel", m_dUISizePanel) == 1;
    ok &= CRegistry::Write(kGeneral, "UpdaterMsg", m_bUpdaterMsg, CRegistry::TYPE_BOOL) == 1;
    ok &= CRegistry::Write(kGeneral, "CompositBaseDir", m_strCompositBaseDir) == 1;
    ok &= CRegistry::Write(kGeneral, "SkyrellLocalDataPath", m_strSkyrellLocalDataPath) == 1;
    ok &= CRegistry::Write(kGeneral, "SkyrellSystemDataPath", m_strSkyrellSystemDataPath) == 1;
    return ok;
}

// Copies the current member values, saved or not, so the controls can be made with sizes that are
// not yet in the settings proper. Call it before the controls are created.
void CEnvironment::PrepareUsing() const {
    // The controls read these while they are made; a failed write leaves
    // them at 100 %.
    (void)CRegistry::Write(kGeneral, "UISizeToolbarUsing", m_dUISizeToolbar);
    (void)CRegistry::Write(kGeneral, "UISizePanelUsing", m_dUISizePanel);
}

// Takes back what PrepareUsing wrote; the saved sizes and the members stay as they are.
void CEnvironment::DiscardUsing() const {
    // Missing values are what withdrawing wants; nothing to report.
    (void)CRegistry::DeleteValue(kGeneral, "UISizeToolbarUsing");
    (void)CRegistry::DeleteValue(kGeneral, "UISizePanelUsing");
}

}  // namespace lumivex
