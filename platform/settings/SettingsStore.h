// The settings store: our replacement of the Windows registry.
//
// A hive is a tree of keys, each holding named, typed values, kept in one
// readable UTF-8 text file. Key paths name keys from the hive root with
// parts separated by backslashes; key and value names compare without regard
// to ASCII case and keep the case they were created with. The value types
// are those of the registry that the settings interfaces depend on: strings,
// 32- and 64-bit numbers and binary blocks.
//
// File rules:
// - Every change is one read-modify-write under an exclusive flock on
//   "<file>.lock": the file is re-read, changed in memory, written to a
//   temporary file in the same folder, flushed to disk and renamed over the
//   old one. Several processes may change the same hive without losing each
//   other's changes, and a reader never sees a partial file.
// - Reads re-read the file when it was replaced or touched (device, inode,
//   size and times); the parsed file stays open, so its inode cannot be
//   reused by a later file and a replacement is always noticed.
// - A file that cannot be parsed is never overwritten: a writable hive moves
//   it aside to "<file>.damaged-<date>-<time>" and says so on stderr; a
//   read-only hive reports it once. Either way the hive reads as empty, so
//   the defaults apply, and TakeDamagedFile hands the event on once.
// - A file that exists but cannot be read makes every change fail, so that
//   nothing the user stored is replaced by an empty hive.
//
// All operations are safe to call from several threads.
#pragma once

#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace lumivex::settings {

// The registry type codes.
enum class ValueType : std::uint32_t { String = 1, Binary = 3, DWord = 4, QWord = 11 };

class Value {
public:
    static Value String(std::string utf8);
    static Value DWord(std::uint32_t v);
    static Value QWord(std::uint64_t v);
    static Value Binary(std::vector<std::uint8_t> bytes);

    ValueType type() const noexcept { return type_; }
    // The text of a String value.
    const std::string& text() const noexcept { return text_; }
    // The number of a DWord or QWord value.
    std::uint64_t number() const noexcept { return number_; }
    // The bytes of a Binary value.
    const std::vector<std::uint8_t>& bytes() const noexcept { return bytes_; }

    // The value's data as the registry hands it out: a string as UTF-16LE
    // with its terminating NUL, numbers as 4 or 8 little-endian bytes, a
    // binary block as it is.
    std::vector<std::uint8_t> RawData() const;

    friend bool operator==(const Value&, const Value&) = default;

private:
    ValueType type_ = ValueType::String;
    std::string text_;
    std::uint64_t number_ = 0;
    std::vector<std::uint8_t> bytes_;
};

enum class Status {
    Ok,
    NotFound,     // the key or value does not exist
    Exists,       // a rename target exists already
    HasSubkeys,   // a single-key delete of a key with subkeys
    ReadOnly,     // a change of a read-only hive, or of a file the user may not write
    InvalidName,  // an empty or malformed key name, or the hive root
    IoError,      // the file could not be read, written or locked
};

// A file of the hive that could not be parsed, as the user is told of it.
struct DamagedFile {
    std::filesystem::path file;    // the hive's file
    std::filesystem::path keptAs;  // where it was moved aside; empty when it stayed (not moved, or read-only)
    std::string reason;            // the parser's words
};

class Hive {
public:
    enum class Access { ReadOnly, ReadWrite };

    Hive(std::filesystem::path file, Access access);
    ~Hive();
    Hive(const Hive&) = delete;
    Hive& operator=(const Hive&) = delete;

    const std::filesystem::path& file() const noexcept;
    Access access() const noexcept;

    bool KeyExists(std::string_view key) const;
    std::optional<Value> QueryValue(std::string_view key, std::string_view name) const;
    // Names of the direct subkeys and the values of a key, in name order.
    std::vector<std::string> EnumKeys(std::string_view key) const;
    std::vector<std::pair<std::string, Value>> EnumValues(std::string_view key) const;

    // Creates the key and any missing keys above it.
    Status CreateKey(std::string_view key);
    // Creates the key when missing and sets the value.
    Status SetValue(std::string_view key, std::string_view name, const Value& value);
    Status DeleteValue(std::string_view key, std::string_view name);
    // Deletes a key that has no subkeys.
    Status DeleteKey(std::string_view key);
    // Deletes a key with its whole subtree.
    Status DeleteTree(std::string_view key);
    // Gives a key a new name below the same parent.
    Status RenameKey(std::string_view key, std::string_view newName);

    // The last damaged file met since the previous call, once (the file is
    // looked at first); none when every read found it sound. The program
    // tells the user of it in its window, where stderr would not be seen.
    std::optional<DamagedFile> TakeDamagedFile();

private:
    struct Impl;
    std::unique_ptr<Impl> impl_;
};

// The process-wide hives. The user hive is read from and written to
// $LUMIVEX_SETTINGS_USER, else ${XDG_CONFIG_HOME:-~/.config}/Orlenwick/
// Lumivex/registry.txt; the read-only machine hive is $LUMIVEX_SETTINGS_MACHINE,
// else /etc/xdg/Orlenwick/Lumivex/registry.txt. The paths are taken on first
// use.
Hive& UserHive();
Hive& MachineHive();
std::filesystem::path DefaultUserFile();
std::filesystem::path DefaultMachineFile();

// UTF-8 <-> UTF-16 conversion; malformed input becomes U+FFFD.
std::u16string Utf8ToUtf16(std::string_view utf8);
std::string Utf16ToUtf8(std::u16string_view utf16);

}  // namespace lumivex::settings
