/*
 * Picks a container from a file's extension, passes the file to a reader module loaded at run
 * time, and turns the entry bytes that come back into text or numbers. ReadTable looks the module
 * up once and keeps the answer, even a null one, for the rest of the run. Numbers are decoded as
 * little-endian, the order in which the module stores them in the table.
 */
#include "ExifSource.h"

#include <dlfcn.h>

#include <cstring>
#include <string_view>

namespace qorexf {
namespace {

// The module beside this library, loaded once; null when it cannot be.
ReadTableEntry LoadReader() {
    Dl_info self{};
    // The address of a function in this library yields the library's own path, so the module is
    // looked for beside it and not in the working directory.
    if (::dladdr(reinterpret_cast<const void*>(&LoadReader), &self) == 0 || !self.dli_fname) return nullptr;
    const std::filesystem::path module =
        std::filesystem::path(self.dli_fname).parent_path() / "libqorexf_exiv2_reader.so";
    // Never closed: exiv2's tables live for the rest of the run.
    void* handle = ::dlopen(module.c_str(), RTLD_NOW | RTLD_LOCAL);
    // RTLD_NOW makes an unresolved symbol fail here, as a null handle, and not in the middle of a
    // later read.
    if (!handle) return nullptr;
    return reinterpret_cast<ReadTableEntry>(::dlsym(handle, kReadTableEntry));
}

// Changes ASCII letters only, so the result does not depend on the locale and bytes of other
// characters stay as they are.
std::string Upper(std::string text) {
    for (char& c : text)
        if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
    return text;
}

// Length of the well-formed UTF-8 sequence at `at`, 0 when it is not one
// (overlong forms, surrogates and values past U+10FFFF included).
std::size_t Utf8Length(std::string_view text, std::size_t at) {
    // Plain char may be signed, and 0xC3 would then compare as a negative number.
    const auto byte = [&](std::size_t i) { return static_cast<unsigned char>(text[i]); };
    const unsigned char lead = byte(at);
    if (lead < 0x80) return 1;
    std::size_t length;
    // The second byte's range is narrower after four lead bytes, which is what shuts out overlong
    // forms, surrogates and too large values. ED A0 80 would be U+D800: the lead ED sets high to
    // 0x9F, A0 lies above it, and the answer is 0.
    unsigned char low = 0x80, high = 0xBF;
    if (lead >= 0xC2 && lead <= 0xDF) {
        length = 2;
    } else if (lead >= 0xE0 && lead <= 0xEF) {
        length = 3;
        if (lead == 0xE0) low = 0xA0;
        if (lead == 0xED) high = 0x9F;
    } else if (lead >= 0xF0 && lead <= 0xF4) {
        length = 4;
        if (lead == 0xF0) low = 0x90;
        if (lead == 0xF4) high = 0x8F;
    } else {
        return 0;
    }
    // A sequence cut off by the end of the text is refused here, before its later bytes are
    // touched.
    if (at + length > text.size()) return 0;
    if (byte(at + 1) < low || byte(at + 1) > high) return 0;
    for (std::size_t i = 2; i < length; ++i)
        if (byte(at + i) < 0x80 || byte(at + i) > 0xBF) return 0;
    return length;
}

}  // namespace

Container ContainerOf(const std::filesystem::path& path, ExtensionList list) {
    // The dot is part of the extension, so "shot.jpg" gives ".JPG"; a name without one gives an
    // empty string and ends at kNone.
    const std::string extension = Upper(path.extension().string());
    if (extension == ".JPG" || extension == ".JPEG") return Container::kJpeg;
    if (extension == ".TIF" || extension == ".TIFF" || extension == ".DNG" || extension == ".NEF" ||
        extension == ".PEF" || extension == ".ARW")
        return Container::kTiff;
    if (extension == ".ORF") return Container::kOrf;
    if (extension == ".MRW") return Container::kMrw;
    if (extension == ".RAF") return Container::kRaf;
    if (extension == ".CR3") return Container::kCr3;
    if (extension == ".CR2" && list == ExtensionList::kMetadataRead) return Container::kCr2;
    return Container::kNone;
}

bool ReadTable(const lumivex::RandomAccessFile& file, Container kind, Table& table) noexcept {
    // Emptied before the checks, so a refused call leaves no entries of an earlier file behind.
    table.entries.clear();
    if (!file.IsOpen() || kind == Container::kNone) return false;
    try {
        // Concurrent first calls wait for one load. If LoadReader throws, the static stays unset
        // and the next call tries again.
        static const ReadTableEntry reader = LoadReader();
        return reader && reader(&file, kind, &table);
    } catch (...) {
        // the module's path could not be made: no answer
        return false;
    }
}

std::string AsciiText(const std::string& bytes) {
    // Without a NUL, find gives npos and the minimum is the full size.
    const std::string_view text(bytes.data(), std::min(bytes.size(), bytes.find('\0')));
    bool valid = true;
    for (std::size_t at = 0; at < text.size() && valid;) {
        const std::size_t length = Utf8Length(text, at);
        // A length of 0 does not advance the position, but it clears valid and so ends the loop.
        valid = length != 0;
        at += length;
    }
    if (valid) return std::string(text);
    // One malformed byte sends the whole text through Latin-1, including any sequences before it
    // that were well formed.
    std::string out;
    out.reserve(text.size() * 2);
    for (const char c : text) {
        const auto u = static_cast<unsigned char>(c);
        if (u < 0x80) {
            out.push_back(c);
        } else {
            // 0xE9 becomes C3 A9: its top two bits go into the first byte, its low six into the
            // second.
            out.push_back(static_cast<char>(0xC0 | (u >> 6)));
            out.push_back(static_cast<char>(0x80 | (u & 0x3F)));
        }
    }
    return out;
}

// The outputs are written only when the answer is true. A rational's denominator is passed on as
// stored, zero included, so the caller must check it before dividing.
bool Number(const Entry& entry, std::uint32_t index, double& numerator, double& denominator) {
    std::size_t width;
    switch (entry.type) {
        case 1:
        case 6: width = 1; break;
        case 3:
        case 8: width = 2; break;
        case 4:
        case 9:
        case 11: width = 4; break;
        case 5:
        case 10:
        case 12: width = 8; break;
        default: return false;
    }
    // The count and the bytes are checked separately, since the count may claim more than is
    // there. For a RATIONAL with 24 bytes, index 2 needs 3 * 8 = 24 and passes; index 3 needs 32
    // and fails.
    if (index >= entry.count || (static_cast<std::size_t>(index) + 1) * width > entry.bytes.size()) return false;
    const auto* p = reinterpret_cast<const unsigned char*>(entry.bytes.data()) + index * width;
    const auto u32 = [](const unsigned char* q) {
        return static_cast<std::uint32_t>(q[0]) | static_cast<std::uint32_t>(q[1]) << 8 |
               static_cast<std::uint32_t>(q[2]) << 16 | static_cast<std::uint32_t>(q[3]) << 24;
    };
    denominator = 1.0;
    switch (entry.type) {
        case 1: numerator = p[0]; break;
        case 6: numerator = static_cast<std::int8_t>(p[0]); break;
        case 3: numerator = static_cast<std::uint16_t>(p[0] | p[1] << 8); break;
        // The cast brings the sign back: bytes FE FF make 0xFFFE, which becomes -2.
        case 8: numerator = static_cast<std::int16_t>(p[0] | p[1] << 8); break;
        case 4: numerator = u32(p); break;
        case 9: numerator = static_cast<std::int32_t>(u32(p)); break;
        case 5:
            numerator = u32(p);
            denominator = u32(p + 4);
            break;
        case 10:
            numerator = static_cast<std::int32_t>(u32(p));
            denominator = static_cast<std::int32_t>(u32(p + 4));
            break;
        case 11: {
            float value;
            const std::uint32_t bits = u32(p);
            // Copies the bit pattern; a cast would convert the integer's value instead.
            std::memcpy(&value, &bits, sizeof value);
            numerator = value;
            break;
        }
        case 12: {
            double value;
            const std::uint64_t bits = static_cast<std::uint64_t>(u32(p)) | static_cast<std::uint64_t>(u32(p + 4))
                                                                                << 32;
            std::memcpy(&value, &bits, sizeof value);
            numerator = value;
            break;
        }
        default: return false;
    }
    return true;
}

}  // namespace qorexf
