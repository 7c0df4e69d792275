// Object-style settings: typed reads with a default, typed writes and value
// removal, each addressed by a section (a key path below the object's key
// prefix) and a value name.
//
// Texts are shared with CRegistry in both directions (strings, "yes"/"no"
// booleans, doubles); integers are stored as 32- or 64-bit numbers, which
// CRegistry's text reads do not understand, while the integer reads here
// also take the decimal texts CRegistry writes.
// - Reads never fail: a missing key or value, a value of an unexpected type
//   or a text longer than 127 UTF-16 units gives the default.
// - Strings are read from the user hive and then the machine hive; integers
//   from the user hive only. Writes go to the user hive and report success.
// - Objects are immutable and may be shared between threads.
#pragma once

#include "qorreg/Export.h"

#include <cstdint>
#include <filesystem>
#include <memory>
#include <string>

namespace lumivex {

class QORREG_EXPORT Config {
public:
    Config() = default;
    Config(const Config&) = default;
    Config& operator=(const Config&) = default;
    virtual ~Config();

    // "yes", "true", "1", "on" in any case are true, any other text false;
    // without a text a stored non-zero integer is true, 0 false.
    virtual bool get(const std::string& section, const std::string& name, bool def) const = 0;
    // Leading floating-point number of the text, else the default.
    virtual double get(const std::string& section, const std::string& name, double def) const = 0;
    // The integer read that every other integer read forwards to.
    virtual std::int64_t get(const std::string& section, const std::string& name, std::int64_t def) const = 0;
    virtual std::uint64_t get(const std::string& section, const std::string& name, std::uint64_t def) const = 0;
    // The low 32 bits of the 64-bit read (the default zero-extended).
    virtual std::uint32_t get(const std::string& section, const std::string& name, std::uint32_t def) const = 0;
    virtual std::int32_t get(const std::string& section, const std::string& name, std::int32_t def) const = 0;
    virtual std::string get(const std::string& section, const std::string& name, const std::string& def) const = 0;
    virtual std::string get(const std::string& section, const std::string& name, const char* def) const = 0;

    // "yes" or "no".
    [[nodiscard]] virtual bool set(const std::string& section, const std::string& name, bool value) const = 0;
    // Fixed notation, 6 decimals, right-aligned in 13 characters (14 when
    // negative).
    [[nodiscard]] virtual bool set(const std::string& section, const std::string& name, double value) const = 0;
    // A 64-bit number.
    [[nodiscard]] virtual bool set(const std::string& section, const std::string& name, std::int64_t value) const = 0;
    [[nodiscard]] virtual bool set(const std::string& section, const std::string& name, std::uint64_t value) const = 0;
    // A 32-bit number.
    [[nodiscard]] virtual bool set(const std::string& section, const std::string& name, std::uint32_t value) const = 0;
    [[nodiscard]] virtual bool set(const std::string& section, const std::string& name, std::int32_t value) const = 0;
    [[nodiscard]] virtual bool set(const std::string& section, const std::string& name,
                                   const std::string& value) const = 0;
    [[nodiscard]] virtual bool set(const std::string& section, const std::string& name, const char* value) const = 0;

    [[nodiscard]] virtual bool remove(const std::string& section, const std::string& name) const = 0;

    // A new object on the product key "Software\Orlenwick\Lumivex\10.0\".
    static std::shared_ptr<Config> DefaultConfig();
    // A new object on the product key followed by name and a backslash.
    static std::shared_ptr<Config> Open(const std::string& name);
    // A new object on name (a key path below the hive roots) and a backslash.
    static std::shared_ptr<Config> OpenAbsolute(const std::string& name);
    // The product key followed by name and a backslash (the product key
    // alone for an empty name).
    static std::filesystem::path Path(const std::string& name);
};

// The configuration object on the settings store: a key prefix that ends
// with a backslash, followed directly by the section.
class QORREG_EXPORT StoreConfig : public Config {
public:
    const std::string& prefix() const noexcept { return prefix_; }

    bool get(const std::string& section, const std::string& name, bool def) const override;
    double get(const std::string& section, const std::string& name, double def) const override;
    std::int64_t get(const std::string& section, const std::string& name, std::int64_t def) const override;
    std::uint64_t get(const std::string& section, const std::string& name, std::uint64_t def) const override;
    std::uint32_t get(const std::string& section, const std::string& name, std::uint32_t def) const override;
    std::int32_t get(const std::string& section, const std::string& name, std::int32_t def) const override;
    std::string get(const std::string& section, const std::string& name, const std::string& def) const override;
    std::string get(const std::string& section, const std::string& name, const char* def) const override;

    [[nodiscard]] bool set(const std::string& section, const std::string& name, bool value) const override;
    [[nodiscard]] bool set(const std::string& section, const std::string& name, double value) const override;
    [[nodiscard]] bool set(const std::string& section, const std::string& name, std::int64_t value) const override;
    [[nodiscard]] bool set(const std::string& section, const std::string& name, std::uint64_t value) const override;
    [[nodiscard]] bool set(const std::string& section, const std::string& name, std::uint32_t value) const override;
    [[nodiscard]] bool set(const std::string& section, const std::string& name, std::int32_t value) const override;
    [[nodiscard]] bool set(const std::string& section, const std::string& name,
                           const std::string& value) const override;
    [[nodiscard]] bool set(const std::string& section, const std::string& name, const char* value) const override;

    [[nodiscard]] bool remove(const std::string& section, const std::string& name) const override;

protected:
    // prefix must end with a backslash (one is added when it does not).
    explicit StoreConfig(std::string prefix);

private:
    std::string key(const std::string& section) const { return prefix_ + section; }

    std::string prefix_;
};

}  // namespace lumivex
