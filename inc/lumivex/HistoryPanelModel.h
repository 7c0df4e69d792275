// The history panel without its window: the row of each step of a
// document's processing flow (mark, label, suffix, whether it can be
// reproduced), the parameter rows of a step, the enabling of the panel's
// buttons, and the check before the history is processed again from a
// step, with the texts the user is told. GetFileDigest is the SHA-1 text of
// a file's content that the history records for its sources.
#pragma once

#include "lumivex_app_core/Export.h"

#include "platform/WinTypes.h"

#include <cstddef>
#include <filesystem>
#include <string>
#include <vector>

class CLumivexDoc;

namespace lumivex {

class ImageProcFlow;

struct HistoryRow {
    std::string text;  // mark + label + suffix
    bool reproducible = true;
};

// The colours of a row that cannot be reproduced: background, text,
// selected background, selected text.
inline constexpr Colour kUnreproducibleRowColours[4] = {0x282828, 0xC4C4C4, 0xD7D7D7, 0x282828};

// The rows of every flow item in flow order; the mark "▶ " goes to the item
// at the flow position.
LUMIVEX_APP_CORE_EXPORT std::vector<HistoryRow> HistoryRows(const ImageProcFlow& flow, std::size_t flowPosition);
// The row selected after the rows are built: the last, or the flow position
// while the history is edited and it is a row; -1 without rows.
LUMIVEX_APP_CORE_EXPORT int HistorySelectedRow(std::size_t rows, bool editing, std::size_t flowPosition);

struct HistoryParamRow {
    std::string name;
    std::string value;
    bool operator==(const HistoryParamRow&) const = default;
};
// The sources, parameters and processing context of the step; none for an
// item without node or an external edit.
LUMIVEX_APP_CORE_EXPORT std::vector<HistoryParamRow> HistoryParameterRows(const ImageProcFlow& flow, std::size_t step);

struct HistoryButtons {
    bool list = false, runToStep = false, runToEnd = false, edit = false, undoStep = false, undoAll = false;
};
// selected: -1 when no row is.
LUMIVEX_APP_CORE_EXPORT HistoryButtons HistoryButtonStates(const CLumivexDoc* doc, std::size_t rows, int selected);

// What the check before processing again tells and asks.
class LUMIVEX_APP_CORE_EXPORT HistoryQuestions {
public:
    virtual ~HistoryQuestions();
    virtual void Tell(const std::string& text) = 0;
    // Yes and No; true for Yes.
    virtual bool AskYesNo(const std::string& text) = 0;
};

inline constexpr const char* kBeforeExternalEditText = "≪外部編集≫以前の再処理は行えません。";

// Whether the history may be processed again from the step (-1: none).
LUMIVEX_APP_CORE_EXPORT bool CheckReprocess(const CLumivexDoc& doc, int step, HistoryQuestions& ui);

// After a Yes to the changed-file question of the Edit command: the
// document's original image is loaded (when it is not yet) and the step's
// open runs once on an empty copy of it; the copy and what it read are
// dropped, so the document is left as it was. Whether the open succeeded;
// false for a step that is no open.
LUMIVEX_APP_CORE_EXPORT bool TrialOpenStep(CLumivexDoc& doc, std::size_t step);

// The SHA-1 digest of the file's content as 40 lower-case hexadecimal
// digits; empty when the file is missing or cannot be read.
LUMIVEX_APP_CORE_EXPORT std::string GetFileDigest(const std::filesystem::path& path);
// Whether a recorded "sha1:" or "sha256:" digest is the file's content now.
LUMIVEX_APP_CORE_EXPORT bool RecordedDigestMatches(const std::string& recorded, const std::filesystem::path& path);

}  // namespace lumivex
