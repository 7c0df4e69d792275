// The program-wide environment settings: how images open, the undo copy,
// the colour scheme, the start-up mode, the worker threads, the interface
// sizes, the composite folders, the planetarium's data folders and the
// update check. Loaded when made, written back by Save; every value lives
// in the section "General" except FitsBottomUp, which lives in "IO".
#pragma once

#include "qordcm_core/Export.h"

#include <string>

class QORDCM_CORE_EXPORT CEnvironment {
public:
    // Loads every setting; the thread limit of the parallel loops is set
    // from CoreNum.
    CEnvironment();
    CEnvironment(const CEnvironment&) = default;
    CEnvironment& operator=(const CEnvironment&) = default;
    virtual ~CEnvironment();

    void Load();
    // Writes every setting; CoreNum from the thread limit in force and
    // ColorScheme from the scheme chosen for the next start. False when a
    // value could not be written (the program tells the user).
    bool Save() const;

    // The planetarium data folder holding `name` (the local one first),
    // without a trailing separator; empty when the system folder is not
    // known or neither folder holds the file.
    std::string GetSkyrellDataPath(const std::string& name) const;

    // Publishes the interface sizes in force for the controls
    // (UISizeToolbarUsing, UISizePanelUsing), and withdraws them.
    void PrepareUsing() const;
    void DiscardUsing() const;

    // The composite work folder of this run, shared by every object.
    static std::string GetCompositDir();
    static void SetCompositDir(const std::string& dir);

    int IsBottomUpFits() const noexcept { return m_bFitsBottomUp; }
    void SetBottomUpFits(int on) noexcept { m_bFitsBottomUp = on ? 1 : 0; }
    int IsAutoLevelOnOpen() const noexcept { return m_bAutoLevelOnOpen; }
    void SetAutoLevelOnOpen(int on) noexcept { m_bAutoLevelOnOpen = on ? 1 : 0; }
    int IsAutoWindowSize() const noexcept { return m_bAutoWindowSize; }
    void SetAutoWindowSize(int on) noexcept { m_bAutoWindowSize = on ? 1 : 0; }
    int GetUndoDefaultType() const noexcept { return m_nUndoDefaultType; }
    void SetUndoDefaultType(int type) noexcept { m_nUndoDefaultType = type; }
    int IsThumbnailOpen() const noexcept { return m_bThumbnailOpen; }
    void SetThumbnailOpen(int on) noexcept { m_bThumbnailOpen = on ? 1 : 0; }
    int IsThumbnailRef() const noexcept { return m_bThumbnailRef; }
    void SetThumbnailRef(int on) noexcept { m_bThumbnailRef = on ? 1 : 0; }
    // 0 the dark scheme, any other value the light one.
    int GetColorScheme() const noexcept { return m_nColorScheme; }
    void SetColorScheme(int scheme) noexcept { m_nColorScheme = scheme; }
    int GetNewColorScheme() const noexcept { return m_nNewColorScheme; }
    void SetNewColorScheme(int scheme) noexcept { m_nNewColorScheme = scheme; }
    // 0 chosen at each start, 1 easy mode, 2 normal mode.
    int GetStartupMode() const noexcept { return m_nStartupMode; }
    void SetStartupMode(int mode) noexcept { m_nStartupMode = mode; }
    bool IsResponseMode() const noexcept { return m_nStartupMode == 0; }
    bool IsEasyMode() const noexcept { return m_nStartupMode == 1; }
    bool IsNormalMode() const noexcept { return m_nStartupMode == 2; }
    void SetResponseMode() noexcept { m_nStartupMode = 0; }
    void SetEasyMode() noexcept { m_nStartupMode = 1; }
    void SetNormalMode() noexcept { m_nStartupMode = 2; }
    double GetUISizeToolbar() const noexcept { return m_dUISizeToolbar; }
    void SetUISizeToolbar(double size) noexcept { m_dUISizeToolbar = size; }
    double GetUISizePanel() const noexcept { return m_dUISizePanel; }
    void SetUISizePanel(double size) noexcept { m_dUISizePanel = size; }
    int GetRibbonBarType() const noexcept { return m_nRibbonBarType; }
    void SetRibbonBarType(int type) noexcept { m_nRibbonBarType = type; }
    const std::string& GetSkyrellLocalDataPath() const noexcept { return m_strSkyrellLocalDataPath; }
    void SetSkyrellLocalDataPath(const std::string& path) { m_strSkyrellLocalDataPath = path; }
    const std::string& GetSkyrellSystemDataPath() const noexcept { return m_strSkyrellSystemDataPath; }
    void SetSkyrellSystemDataPath(const std::string& path) { m_strSkyrellSystemDataPath = path; }
    const std::string& GetCompositBaseDir() const noexcept { return m_strCompositBaseDir; }
    void SetCompositBaseDir(const std::string& dir) { m_strCompositBaseDir = dir; }
    int IsUpdaterMsg() const noexcept { return m_bUpdaterMsg; }
    void SetUpdaterCheck(int on) noexcept { m_bUpdaterMsg = on ? 1 : 0; }

private:
    int m_bFitsBottomUp = 0;
    int m_bAutoLevelOnOpen = 1;
    int m_bAutoWindowSize = 0;
    int m_nUndoDefaultType = 2;
    int m_bThumbnailOpen = 1;
    int m_bThumbnailRef = 1;
    int m_nColorScheme = 0;
    int m_nNewColorScheme = 0;
    int m_nStartupMode = 0;
    double m_dUISizeToolbar = 1.0;
    double m_dUISizePanel = 1.0;
    int m_nRibbonBarType = 0;
    std::string m_strSkyrellLocalDataPath;
    std::string m_strSkyrellSystemDataPath;
    std::string m_strCompositBaseDir;
    int m_bUpdaterMsg = 1;
};
