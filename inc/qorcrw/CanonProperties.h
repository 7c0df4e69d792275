// The source of a Canon file's shooting properties in the camera SDK's value
// forms: a rational is a signed 32-bit numerator followed by an unsigned
// 32-bit denominator, a time is seven 32-bit integers (year, month, day,
// hour, minute, second, milliseconds), an integer property's value is its
// first 32-bit word and 0x7FFFFFFF means undefined. LibRawPropertySource
// fills them from LibRaw's metadata; a property LibRaw does not expose fails
// its size query.
#pragma once

#include "qorcrw/Export.h"

#include <cstdint>
#include <filesystem>
#include <map>
#include <memory>
#include <optional>
#include <vector>

class CImage;

class QORCRW_EXPORT CanonPropertySource {
public:
    virtual ~CanonPropertySource();
    // The value's byte size; none when the property cannot be read.
    virtual std::optional<std::uint32_t> querySize(std::uint32_t id) = 0;
    // Fills `size` bytes; false when the property cannot be read.
    virtual bool read(std::uint32_t id, void* buffer, std::uint32_t size) = 0;
};

// A source over values held in memory (the LibRaw source's own store).
class QORCRW_EXPORT CanonPropertyMap : public CanonPropertySource {
public:
    std::optional<std::uint32_t> querySize(std::uint32_t id) override;
    bool read(std::uint32_t id, void* buffer, std::uint32_t size) override;
    void Set(std::uint32_t id, std::vector<std::uint8_t> value) { values_[id] = std::move(value); }
    void SetText(std::uint32_t id, const std::string& text);
    void SetWords(std::uint32_t id, std::initializer_list<std::int64_t> words);

private:
    std::map<std::uint32_t, std::vector<std::uint8_t>> values_;
};

// The properties of a raw file as LibRaw reads them; null when LibRaw
// cannot open the file.
QORCRW_EXPORT std::unique_ptr<CanonPropertyMap> OpenLibRawProperties(const std::filesystem::path& path);

namespace lumivex::canon {

// The required cards from the source (SIMPLE ... FOC-LEN): 0, or 4 when the
// time, the shutter or the product name cannot be read.
QORCRW_EXPORT int MakeRequiredFitsHeader(CImage* image, CanonPropertySource& source);
// One COMMENT card per readable property with a text, in the table's order,
// and the header's camera metadata; `kind` is the extension text.
QORCRW_EXPORT int RAWInfo(CImage* image, CanonPropertySource& source, const std::string& kind);

}  // namespace lumivex::canon
