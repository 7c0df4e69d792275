// The copies of the selection and the mask that a workflow preview takes
// at its start and gives back at its end.
#include "lumivex/LumivexDoc.h"

#include <memory>

void CLumivexDoc::SaveSelection() {
    // Made before the old copies go, so that a failed allocation leaves the
    // earlier copies (and the pointers to them) as they were.
    auto selection = std::make_unique<CSelectionEx>(m_Selection);
    auto imageSelection = std::make_unique<CImageSelection>(m_ImageSelection);
    auto mask = std::make_unique<CImageMask>();
    *mask = m_Mask;
    delete m_pSavedSelection;
    delete m_pSavedImageSelection;
    delete m_pSavedMask;
    m_pSavedSelection = selection.release();
    m_pSavedImageSelection = imageSelection.release();
    m_pSavedMask = mask.release();
}

void CLumivexDoc::RestoreSavedSelection() {
    if (!m_pSavedSelection || !m_pSavedImageSelection || !m_pSavedMask) return;
    // The selection keeps the view it works in now: the one it had at the
    // start may have gone meanwhile.
    m_Selection.CopyFrom(*m_pSavedSelection);
    m_ImageSelection = *m_pSavedImageSelection;
    // A mask made during the preview goes before the saved one comes back
    // (a window mask would otherwise keep the other image alive).
    if (m_Mask.HaveFileMask() || m_Mask.HaveWindowMask() || m_Mask.HaveSelectionMask()) m_Mask.DeleteMask();
    m_Mask = *m_pSavedMask;
    delete m_pSavedSelection;
    delete m_pSavedImageSelection;
    delete m_pSavedMask;
    m_pSavedSelection = nullptr;
    m_pSavedImageSelection = nullptr;
    m_pSavedMask = nullptr;
}
