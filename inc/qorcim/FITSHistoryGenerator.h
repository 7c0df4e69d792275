// The processing history as a block of FITS HISTORY cards.
//
// A block is framed by a header line naming the history version and id and
// a footer line repeating the id; each statement starts with the first
// prompt, and a statement too long for a card's value field goes on in
// overflow lines. The block reader and the header's cleanup of earlier
// blocks recognise the lines by these same texts.
//
//   >>> # lumivex history v10.0g id:<36-character id>
//   >>> img1 = lumivex.io.open("...")  # sha1:...
//   >>> img2 = lumivex.processing.<first 66 characters of a long statement>
//       <the next 66 characters, and so on>
//   >>> # end lumivex history id:<id>
//
// The id is that of the node the history ends at (the image's head when the
// block was written); the reader gives it back to the node it rebuilds.
//
// Lengths count bytes. Card and value lines hold printable ASCII only: any
// other byte of a statement (a UTF-8 operation name, the low bytes of an
// RC-Astro version text) becomes '?' as the line is shaped, which keeps the
// cuts and the padding on byte boundaries and the cards valid FITS. Raw lines
// are left as they are.
//
// A plain value class; one generator serves one write. No locks.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace lumivex {

class ImageHistoryNode;

class FITSHistoryGenerator {
public:
    // The shape of each output line, fixed at construction.
    enum GenerateMode : std::int32_t {
        FITS_CARD = 0,   // a whole card: PREFIX_FITS_HISTORY + line, padded with blanks to 80
        FITS_VALUE = 1,  // a card's value field: the line padded with blanks to 70
        RAW = 2,         // the line as it is: no prompts, no cutting, no padding (text copies)
    };

    // "HISTORY" and three blanks: the keyword field and the value-indicator
    // columns of a HISTORY card; the block line follows it.
    static inline const std::string PREFIX_FITS_HISTORY{"HISTORY   "};
    // First line of a statement.
    static inline const std::string PREFIX_FIRST_PROMPT{">>> "};
    // Continuation that the reader joins to the statement with a newline.
    static inline const std::string PREFIX_SECOND_PROMPT{"... "};
    // Four blanks: continuation of a statement cut to fit the value field.
    static inline const std::string PREFIX_OVERFLOW{"    "};
    // Header line: HEADER_HISTORY_VER + version + HEADER_UUID_PREFIX + id.
    static inline const std::string HEADER_HISTORY_VER{"# lumivex history v"};
    static inline const std::string PREFIX_HEADER_HISTORY_VER{">>> # lumivex history v"};
    static inline const std::string HEADER_UUID_PREFIX{" id:"};
    // Footer line: FOOTER_HISTORY + id.
    static inline const std::string FOOTER_HISTORY{"# end lumivex history id:"};
    static inline const std::string PREFIX_FOOTER_HISTORY{">>> # end lumivex history id:"};
    // Length of a history id (a UUID text).
    static constexpr std::uint64_t UUID_WIDTH = 36;

    // Widths of a whole card, of its value field, and of the statement text
    // that fits one value line after a prompt.
    static constexpr std::uint64_t CARD_WIDTH = 80;
    static constexpr std::uint64_t VALUE_WIDTH = 70;
    static constexpr std::uint64_t STATEMENT_WIDTH = 66;

    explicit FITSHistoryGenerator(GenerateMode mode);
    FITSHistoryGenerator(const FITSHistoryGenerator&) = default;
    FITSHistoryGenerator& operator=(const FITSHistoryGenerator&) = default;
    ~FITSHistoryGenerator() = default;

    // The block of the history that ends at the node, with the node's id as
    // the history id. False, and nothing changed, for a null node or when a
    // statement of the history cannot be written whole: an error of the
    // value or naming texts, or an enumeration value whose enumeration is not
    // registered or has no such value name (never a keyword without value).
    bool build(const std::shared_ptr<ImageHistoryNode>& node);
    // The block of these statement lines. Replaces the lines of an earlier
    // build; makes a new id first when none is set (later builds keep it).
    // Framing lines already among the statements are not repeated (card and
    // value modes). Always true.
    bool build(const std::vector<std::string>& statements);

    const std::vector<std::string>& histories() const noexcept { return histories_; }
    std::uint64_t size() const noexcept { return histories_.size(); }
    // A copy of one line; std::out_of_range for an index not below size().
    std::string at(std::uint64_t index) const { return histories_.at(index); }

    std::string snapshot_id() const { return snapshot_id_; }
    void set_snapshot_id(const std::string& id) { snapshot_id_ = id; }

    // "10.0g" for (10, 0, 7): major "." minor, then the updater letters.
    static std::string version_string(unsigned major, unsigned minor, unsigned updater);
    // "" for 0, "a" to "z" for 1 to 26, "aa" to "za" for 27 to 677, and
    // "xyz" for anything larger.
    static std::string updater_letter(unsigned n);

protected:
    // One block line in the shape of the mode.
    void append(const std::string& line);
    // The line padded with blanks on the right to the width (a longer line
    // is added as it is); bytes outside printable ASCII become '?'.
    void append(const std::string& line, std::uint64_t width);
    void append_full(const std::string& line);   // PREFIX_FITS_HISTORY + line, width 80
    void append_value(const std::string& line);  // width 70
    void append_raw(const std::string& line);    // unchanged

private:
    GenerateMode mode_;
    std::string snapshot_id_;
    std::vector<std::string> histories_;
};

}  // namespace lumivex
