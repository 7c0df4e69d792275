// CEnvironment: the program-wide settings that the main window holds,
// loaded when it is made and written back by Save (section General).
//
// This is the main window's own small version, with the members it reads
// and sets; the dialog framework's full class takes its place.
#pragma once

#include "lumivex_frame_core/Export.h"

#include <string>

namespace lumivex {

class LUMIVEX_FRAME_CORE_EXPORT CEnvironment {
public:
    // Loads the settings.
    CEnvironment();

    void Load();
    // Writes every member; false when a value could not be written.
    [[nodiscard]] bool Save() const;
    // Publishes the chosen tool-bar and panel sizes for the controls
    // (UISizeToolbarUsing, UISizePanelUsing), and withdraws them.
    void PrepareUsing() const;
    void DiscardUsing() const;

    const std::string& GetCompositBaseDir() const noexcept { return m_strCompositBaseDir; }
    void SetCompositBaseDir(const std::string& dir) { m_strCompositBaseDir = dir; }
    const std::string& GetCompositDir() const noexcept { return m_strCompositDir; }
    void SetCompositDir(const std::string& dir) { m_strCompositDir = dir; }
    void SetSkyrellLocalDataPath(const std::string& p) { m_strSkyrellLocalDataPath = p; }
    void SetSkyrellSystemDataPath(const std::string& p) { m_strSkyrellSystemDataPath = p; }

    int m_bAutoLevelOnOpen = 1;
    int m_bAutoWindowSize = 1;
    int m_bFitsBottomUp = 0;
    int m_nUndoDefault = 2;
    int m_bThumbnailDialog_Open = 0;
    int m_bThumbnailDialog_Ref = 0;
    int m_nColorScheme = 0;
    int m_nRibbonBarType = 0;
    int m_nCoreNum = 0;
    int m_nStartupMode = 0;
    double m_dUISizeToolbar = 1.0;
    double m_dUISizePanel = 1.0;
    int m_bUpdaterMsg = 1;
    std::string m_strCompositBaseDir;
    std::string m_strSkyrellLocalDataPath;
    std::string m_strSkyrellSystemDataPath;

private:
    // The folder of this run's composite folder; not stored.
    std::string m_strCompositDir;
};

}  // namespace lumivex

using lumivex::CEnvironment;
