// Where a raw image came from: the colour-filter pattern of the camera's
// sensor, from the pattern stored in the header, the built-in model lists
// per maker, or the raw file's own colour-filter tags (ARW, NEF, CR2, ORF).
// No operation throws or reports an error for a bad file: every failure
// ends without a pattern.
#pragma once

#include "qorimg/Export.h"
#include "qorimg/ImgBayerToRgb.h"
#include "qorimg/ZylImage.h"

#include <filesystem>
#include <optional>
#include <string>

class QORIMG_EXPORT CImgInformation : public CZylImage {
public:
    CImgInformation() = default;
    CImgInformation(const CImgInformation& other) : CZylImage(other, ProgressPtr{}) {}

    // 1 with the pattern in `out` (honeycomb codes included), 0 otherwise
    // (`out` untouched).
    [[nodiscard]] int GetAutoCFA(CFAPattern* out) const;
    // 1 when the pattern is a Bayer one (written when `out` is not null).
    [[nodiscard]] int GetAutoCFA(BayerCFA* out) const;
    // The pattern from a raw file's tags, by its extension (any case); the
    // file opens by the path as given.
    std::optional<BayerCFA> GetAutoCFA(const std::filesystem::path& path) const;
    std::optional<BayerCFA> GetAutoCFA_CFAPattern2(const std::filesystem::path& path) const;
    std::optional<BayerCFA> GetAutoCFA_CR2CFAPattern(const std::filesystem::path& path) const;
    std::optional<BayerCFA> GetAutoCFA_ORFCFAPattern(const std::filesystem::path& path) const;

    // The raw kind: normal, or one of the reduced-size raws of some Canon
    // and Nikon cameras (by model and image size), with its short name in
    // `text` (empty for the unknown and normal kinds).
    enum RAWTYPE : int {
        RAWTYPE_UNKNOWN = 0,
        RAWTYPE_NORMAL = 1,
        RAWTYPE_CANON_SRAW = 10,
        RAWTYPE_CANON_SRAW1 = 11,
        RAWTYPE_CANON_SRAW2 = 12,
        RAWTYPE_CANON_MRAW = 13,
        RAWTYPE_CANON_SRAW_SMALL = 14,
        RAWTYPE_NIKON_RAW_S = 20,
        RAWTYPE_NIKON_RAW_M = 21,
    };
    RAWTYPE GetRawType(std::string& text) const;

    // Camera (or detector), exposure and sensor-temperature texts; a text
    // whose value the header lacks is left as passed in.
    void GetInfoString(std::string& camera, std::string& exposure, std::string& temperature) const;

    // The pattern code by maker and model lists alone (no header, no file,
    // width unknown); 0 when the lists do not decide.
    static int GetAutoCFA(const std::string& maker, const std::string& model);

protected:
    RAWTYPE GetRawTypeCanon(const std::string& model, std::string& text) const;
    RAWTYPE GetRawTypeNikon(const std::string& model, std::string& text) const;
};
