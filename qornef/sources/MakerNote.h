// The Nikon maker note of a NEF (tag 37500 of the Exif directory) and the
// camera-setting items the header cards are written from: quality, white
// balance, sharpening, focus, flash, the image adjustment and tone, the
// auxiliary lens, the lens and its type, the focus area, the colour mode,
// saturation and the date stamp.
#pragma once

#include "qornef/Nef.h"

#include "qorimg/TiffTagReader.h"

#include <cstdint>
#include <filesystem>
#include <map>
#include <optional>

namespace lumivex::nef {

class NikonMakerNote {
public:
    // The note's directory, or none: a note of the "Nikon" kind with its own
    // TIFF header (offsets from that header), or the early kind without a
    // header (offsets from the file's TIFF header). The Coolpix kind
    // ("Nikon" and version 1) numbers its tags otherwise and is not read.
    static std::optional<NikonMakerNote> Read(const std::filesystem::path& path, TiffTagReader& file,
                                              const TiffTagReader::Entry& note);

    // The value of one of the items 0x80004 to 0x8009D, or none when the
    // note does not hold it or holds a text the item has no number for.
    std::optional<NikonItemValue> Item(std::uint32_t id);

private:
    using Entry = TiffTagReader::Entry;
    const Entry* Find(std::uint16_t tag) const;
    std::optional<std::string> Text(std::uint16_t tag);
    std::optional<std::vector<std::uint8_t>> Bytes(std::uint16_t tag, std::uint32_t at_least);
    std::optional<std::int64_t> Integer(std::uint16_t tag);
    std::optional<std::vector<double>> Rationals(std::uint16_t tag, std::uint32_t n);

    std::optional<TiffTagReader> reader_;
    std::map<std::uint16_t, Entry> entries_;
};

}  // namespace lumivex::nef
