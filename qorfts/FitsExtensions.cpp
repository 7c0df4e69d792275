// The HDUs that follow a file's primary HDU, measured by their headers and
// copied unchanged into a save that replaces the primary.
#include "qorfts/Fits.h"

#include "FitsInternal.h"

#include <algorithm>
#include <array>
#include <cerrno>
#include <cstdlib>
#include <limits>
#include <new>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace {

constexpr std::int64_t kBlock = CFits::kBlockBytes;
constexpr std::size_t kCard = CFits::kCardBytes;

std::string_view Trimmed(std::string_view text) noexcept {
    while (!text.empty() && text.front() == ' ') text.remove_prefix(1);
    while (!text.empty() && text.back() == ' ') text.remove_suffix(1);
    return text;
}

// The cards of one header that its size depends on, and its name.
struct HeaderFacts {
    std::int64_t bytes = 0;  // the header blocks
    std::optional<std::int64_t> bitpix, naxis, pcount, gcount;
    std::array<std::optional<std::int64_t>, 1000> axes{};
    bool groups = false;
    std::string extname;
    std::string first;  // the keyword of the first card
};

// The value field of a card with a value ("= " in columns 9 and 10).
std::optional<std::string_view> ValueField(std::string_view card) {
    if (card.size() < 10 || card[8] != '=' || card[9] != ' ') return std::nullopt;
    return card.substr(10);
}

std::optional<std::int64_t> IntegerValue(std::string_view field) {
    const std::string_view head = Trimmed(field.substr(0, field.find('/')));
    if (head.empty()) return std::nullopt;
    const std::string text(head);
    char* end = nullptr;
    errno = 0;
    const long long v = std::strtoll(text.c_str(), &end, 10);
    if (errno != 0 || end != text.c_str() + text.size()) return std::nullopt;
    return static_cast<std::int64_t>(v);
}

// A quoted string value without its quotes, doubled quotes single and
// trailing blanks dropped.
std::string StringValue(std::string_view field) {
    const std::string_view lead = Trimmed(field);
    if (lead.empty() || lead.front() != '\'') return {};
    std::string out;
    for (std::size_t i = 1; i < lead.size(); ++i) {
        if (lead[i] != '\'') {
            out.push_back(lead[i]);
        } else if (i + 1 < lead.size() && lead[i + 1] == '\'') {
            out.push_back('\'');
            ++i;
        } else {
            break;
        }
    }
    return std::string(Trimmed(out));
}

// The header at `offset` up to its END card; false when the file ends first,
// a read fails or no END comes within the block limit.
bool ReadHeaderFacts(const CFitsFile& file, std::int64_t offset, std::int64_t size, HeaderFacts& facts) {
    std::array<char, kBlock> block{};
    for (int n = 0; n < CFits::kMaxHeaderBlocks; ++n) {
        if (offset + (n + 1) * kBlock > size || !file.ReadAt(block.data(), kBlock, offset + n * kBlock)) return false;
        for (std::size_t at = 0; at < static_cast<std::size_t>(kBlock); at += kCard) {
            const std::string_view card(block.data() + at, kCard);
            const std::string_view keyword = Trimmed(card.substr(0, 8));
            if (n == 0 && at == 0) facts.first = std::string(keyword);
            if (keyword == "END") {
                facts.bytes = (n + 1) * kBlock;
                return true;
            }
            const auto field = ValueField(card);
            if (!field) continue;
            if (keyword == "BITPIX") {
                facts.bitpix = IntegerValue(*field);
            } else if (keyword == "NAXIS") {
                facts.naxis = IntegerValue(*field);
            } else if (keyword == "PCOUNT") {
                facts.pcount = IntegerValue(*field);
            } else if (keyword == "GCOUNT") {
                facts.gcount = IntegerValue(*field);
            } else if (keyword == "GROUPS") {
                facts.groups = Trimmed(field->substr(0, field->find('/'))) == "T";
            } else if (keyword == "EXTNAME") {
                facts.extname = StringValue(*field);
            } else if (keyword.size() > 5 && keyword.substr(0, 5) == "NAXIS") {
                const std::string digits(keyword.substr(5));
                char* end = nullptr;
                const long axis = std::strtol(digits.c_str(), &end, 10);
                if (end == digits.c_str() + digits.size() && axis >= 1 && axis <= 999)
                    facts.axes[static_cast<std::size_t>(axis)] = IntegerValue(*field);
            }
        }
    }
    return false;
}

// The data bytes the header describes, padded to whole blocks: |BITPIX|/8 x
// GCOUNT x (PCOUNT + NAXIS1 x ... x NAXISn), NAXIS1 left out of a random
// groups primary; nothing for a header that does not say it.
std::optional<std::int64_t> PaddedDataBytes(const HeaderFacts& h, bool primary) {
    if (!h.bitpix || !h.naxis || *h.naxis < 0 || *h.naxis > 999) return std::nullopt;
    const std::int64_t bits = *h.bitpix;
    if (bits != 8 && bits != 16 && bits != 32 && bits != 64 && bits != -32 && bits != -64) return std::nullopt;
    const std::int64_t pcount = primary && !h.groups ? 0 : h.pcount.value_or(0);
    const std::int64_t gcount = primary && !h.groups ? 1 : h.gcount.value_or(1);
    if (pcount < 0 || gcount < 0) return std::nullopt;
    constexpr std::int64_t kTop = std::numeric_limits<std::int64_t>::max() / 16;
    std::int64_t elements = 0;
    if (*h.naxis > 0) {
        elements = 1;
        for (std::int64_t k = 1; k <= *h.naxis; ++k) {
            const auto n = h.axes[static_cast<std::size_t>(k)];
            if (!n || *n < 0) return std::nullopt;
            if (k == 1 && primary && h.groups && *n == 0) continue;
            if (*n != 0 && elements > kTop / *n) return std::nullopt;
            elements *= *n;
        }
    }
    if (elements > kTop - pcount) return std::nullopt;
    const std::int64_t perGroup = elements + pcount;
    if (gcount != 0 && perGroup > kTop / gcount) return std::nullopt;
    const std::int64_t bytes = std::abs(bits) / 8 * gcount * perGroup;
    return (bytes + kBlock - 1) / kBlock * kBlock;
}

}  // namespace

int CFits::ReadExtensions(const std::filesystem::path& path, Extensions& out) {
    out = Extensions{};
    CFitsFile file;
    if (!file.OpenRead(path)) return FitsResult::kCannotOpen;
    const std::int64_t size = file.Size();
    if (size < 0) return FitsResult::kCannotOpen;
    HeaderFacts primary;
    if (!ReadHeaderFacts(file, 0, size, primary) || primary.first != "SIMPLE") return FitsResult::kInvalidHeader;
    const auto data = PaddedDataBytes(primary, true);
    if (!data) return FitsResult::kInvalidHeader;
    out.offset = primary.bytes + *data;
    // A primary whose data end without their padding holds nothing after.
    if (out.offset >= size) {
        out.offset = size;
        return FitsResult::kOk;
    }
    out.bytes = size - out.offset;
    std::int64_t at = out.offset;
    while (at < size) {
        HeaderFacts h;
        if (!ReadHeaderFacts(file, at, size, h) || h.first != "XTENSION") break;
        out.names.push_back(h.extname);
        const auto bytes = PaddedDataBytes(h, false);
        if (!bytes || *bytes > size - at - h.bytes) break;
        at += h.bytes + *bytes;
    }
    out.whole = at == size;
    out.unread = size - at;
    return FitsResult::kOk;
}

int lumivex::fits::CopyExtensions(const std::filesystem::path& path, const CFits::Extensions& carried,
                                  CFitsFile& target) {
    if (carried.bytes <= 0) return FitsResult::kOk;
    CFitsFile source;
    if (!source.OpenRead(path)) return FitsResult::kReadError;
    // The file measured is the one copied: a file that changed since holds
    // something else there.
    if (source.Size() != carried.offset + carried.bytes) return FitsResult::kReadError;
    std::vector<char> buffer;
    try {
        buffer.resize(static_cast<std::size_t>(std::min<std::int64_t>(carried.bytes, std::int64_t{4} << 20)));
    } catch (const std::bad_alloc&) {
        return FitsResult::kNoMemory;
    }
    for (std::int64_t done = 0; done < carried.bytes;) {
        const std::int64_t n = std::min<std::int64_t>(static_cast<std::int64_t>(buffer.size()), carried.bytes - done);
        if (!source.ReadAt(buffer.data(), n, carried.offset + done)) return FitsResult::kReadError;
        if (done == 0 && std::string_view(buffer.data(), 8) != "XTENSION") return FitsResult::kReadError;
        if (!target.Write(buffer.data(), n)) return FitsResult::kWriteError;
        done += n;
    }
    return FitsResult::kOk;
}
