// The text lists of the calibration libraries: one entry per line, fields
// separated by ", ", "#" lines as comments, CR LF line ends (LF read too),
// UTF-8 with or without a byte-order mark, numbers in the C locale.
#pragma once

#include <initializer_list>
#include <string>
#include <string_view>
#include <vector>

namespace lumivex::thm {

// The lines of the file without their ends and without a leading byte-order
// mark; false when the file cannot be opened.
bool ReadListLines(const std::string& path, std::vector<std::string>& lines);

// Writes the lines (each closed by CR LF) through the atomic replace of
// every save: a failed write leaves the old list as it was, the new list
// keeps the old one's mode, and a list the user may not write is refused.
// False on any failure, with `error` (when given) set to the system's cause
// (errno; 0 where none is known), so that the box can name it.
bool WriteListLinesAtomically(const std::string& path, const std::vector<std::string>& lines, int* error = nullptr);

// The line of the box of a library whose list could not be written.
inline constexpr const char* kListNotWritten = "ライブラリを保存できませんでした。";

// That box's text: the list file and the system's cause (errno; none shown
// for 0) as every failed save names them, then the library's line.
std::string ListNotWrittenText(const std::string& path, int error);

// The fields of a line: the text between commas, each trimmed of white
// space. A line of n commas gives n + 1 fields.
std::vector<std::string> SplitFields(const std::string& line);

// The text fields joined by ", ", each byte as it is held: a field that
// read back whole (a NUL byte included) is written whole.
std::string JoinFields(std::initializer_list<std::string_view> fields);

// The longest leading part of the field that forms a number; 0 when none.
int LeadingInt(const std::string& field);
double LeadingDouble(const std::string& field);

// A text that would not read back as one field of one line.
bool BreaksListLine(const std::string& text);

// The first `n` characters (UTF-8 code points) of the text.
std::string CutChars(const std::string& text, std::size_t n);

// printf("%-<width>s") with the width counted in characters.
std::string PadChars(const std::string& text, std::size_t width);

}  // namespace lumivex::thm
