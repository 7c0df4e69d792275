// The FITS header editor without a toolkit: a copy of an image's cards, the
// list's selection, the edits (change, insert, delete, block moves), the
// buttons' enabling, the texts copied to the clipboard and the two columns
// a card is drawn in.
//
// A card is 80 characters: an edited text is cut or padded with blanks to
// that width. Only cards that a FITS reader accepts are written: printable
// ASCII, a keyword field of A-Z, 0-9, '-' and '_' padded with blanks, and
// none that adds, changes or removes END or a card the FITS writer writes
// itself (SIMPLE, BITPIX, NAXIS, NAXISn, BZERO, BSCALE), since the writer
// would drop such an edit without a word, and none whose value (after "= "
// in columns 9 and 10) the FITS standard cannot parse: a string without its
// closing quote, or a value that is neither a string, a logical, a number
// nor a complex number. A refused edit shows our message
// through lumivex::ShowMessage and changes nothing. Indices count from 0.
#pragma once

#include "qord02_core/Export.h"

#include "qorcim/Header.h"

#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace lumivex {
class ImageHistoryNode;
}

namespace lumivex::dlg {

class QORD02_CORE_EXPORT HeaderEditModel {
public:
    static constexpr int kCardWidth = 80;
    static constexpr int kColumn = 30;
    static constexpr const char* kSection = "Dialog\\EditHeader";
    static constexpr const char* kEditSection = "Dialog\\EditHeaderEdit";

    CHeader header;
    int bModified = 0;

    // The list follows the header: call after filling it from outside.
    void Reset();
    int Count() const { return header.GetCount(); }
    std::string Card(int index) const { return header.GetAt(index); }

    void SetSelected(int index, bool on);
    bool IsSelected(int index) const;
    void ClearSelection();
    std::vector<int> Selected() const;

    struct Buttons {
        bool edit = false, del = false, up = false, down = false;
    };
    Buttons Enabling() const;

    // The card as the editor shows it: trailing blanks removed.
    static std::string EditorText(const std::string& card);
    // The text as a card: cut or padded with blanks to 80.
    static std::string Padded(const std::string& text);
    // Why a card may not be written (our message), or empty when it may;
    // `replaced` is the card an edit changes (null for a new card).
    static std::string Refusal(const std::string& card, const std::string* replaced);

    // The one selected card replaced by the text; false when refused or
    // when not exactly one card is selected. An unchanged card leaves
    // bModified as it was.
    bool Edit(const std::string& text);
    // Before the first selected card, else appended; the new card alone
    // selected afterwards. False when refused.
    bool Insert(const std::string& text);
    // The selected cards; false (nothing deleted) when one is refused.
    bool Delete();
    // The block from the first to the last selected card one place up or
    // down; the card beside it goes to the block's other end. The marks
    // inside the block stay where they are.
    bool MoveUp();
    bool MoveDown();

    // Every card followed by "\r\n".
    std::string CardsText() const;
    // The history ending at the node as raw lines, each followed by "\r\n";
    // with `unescape` each line decoded by UnescapeHistoryLine. Empty
    // without a node.
    static std::u16string HistoryText(const std::shared_ptr<ImageHistoryNode>& node, bool unescape);
    // "\\uXXXX", "\\UXXXXXXXX" (a surrogate pair above 0xFFFF) and "\\xXX"
    // decoded; any other byte, a cut sequence included, as one character.
    static std::u16string UnescapeHistoryLine(const std::string& line);
    // The card's two drawn columns: its first 30 characters and the rest.
    static std::pair<std::string, std::string> Columns(const std::string& card);

private:
    std::vector<char> selected_;
};

}  // namespace lumivex::dlg
