// What a registered operation expects of its images, and the shaping of the
// destination and the check of the sources before its code runs.
//
// The registry builds one record per operation from its registration; each
// executor holds a copy. Images are the caller's: the source lists here do
// not own them. The numbers of ExpectResponse, ExpectPlanes and
// ImageProcExecResult are shared with the operation catalogue.
#pragma once

#include "qorimg/Export.h"

#include "qorimg/ImageProcParameterSet.h"

#include "qorcim/ImageParameters.h"

#include <cstdint>
#include <string>
#include <vector>

class CZylImage;

namespace lumivex {

class ImageProcExecuteContext;

// The result of every executor function and of every run by name; 0 is
// success and every other value failure.
enum class ImageProcExecResult : std::int32_t {
    Success = 0,
    MemoryError = 1,
    Failed = 2,
    InvalidParameters = 3,
    MissingParameter = 4,
    UnexpectedImage = 5,
    UnsupportedImage = 6,
    NotImplemented = 7,
};

class QORIMG_EXPORT ImageProcSpecification {
public:
    // How the destination is shaped from the first source.
    enum class ExpectResponse : std::int32_t {
        None = 0,   // not touched
        Same = 1,   // size, planes, levels, gamma and properties of the source
        Mono = 2,   // as Same; the operation itself reduces the planes
        Color = 3,  // three planes of the source's size, state reset, its gamma
    };
    // The plane count a source must have.
    enum class ExpectPlanes : std::int32_t {
        Any = 0,    // no area, or at least one plane
        Mono = 1,   // exactly one
        Color = 2,  // exactly three
    };

    ImageProcSpecification(std::string name, ExpectResponse response, std::vector<ExpectPlanes> planes,
                           ImageProcParameterSet parameters);

    const std::string& name() const noexcept { return name_; }
    ExpectResponse response() const noexcept { return response_; }
    const std::vector<ExpectPlanes>& planes() const noexcept { return planes_; }
    const ImageProcParameterSet& parameters() const noexcept { return parameters_; }

    // The set's checking of a run (validate_run, resolved_run): a nullable
    // parameter may be given as the null value.
    ImageProcParameterSet::Errors validate(const ImageParameters& params, const ImageProcExecuteContext* context) const;
    ImageParameters resolved(const ImageParameters& params, const ImageProcExecuteContext* context) const;

    // Shapes the destination by the response: false for a null destination,
    // a response outside the enumeration, a null first source (responses 1
    // to 3), and when a size change, plane change or allocation fails, so
    // that no operation runs on a destination of the wrong shape or without
    // pixels. The destination may be the first source (in-place runs).
    [[nodiscard]] bool prepare_response(CZylImage* destination, const std::vector<CZylImage*>& sources) const;
    // The same, telling the failures apart: UnexpectedImage for a null
    // destination or first source, a response outside the enumeration and a
    // failed size change; MemoryError for a failed plane change or
    // allocation; Success otherwise.
    [[nodiscard]] ImageProcExecResult prepare_destination(CZylImage* destination,
                                                          const std::vector<CZylImage*>& sources) const;
    // Whether the image passes the planes entry of that source index; false
    // for an index past the entries or a null image.
    [[nodiscard]] bool check_planes(std::uint64_t index, const CZylImage* image) const;

private:
    std::string name_;
    ExpectResponse response_;
    std::vector<ExpectPlanes> planes_;
    ImageProcParameterSet parameters_;
};

}  // namespace lumivex
