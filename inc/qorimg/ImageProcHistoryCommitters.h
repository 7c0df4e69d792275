// The history records of operations with two and three source images
// (calibration with dark and flat frames, composites, the binary and ternary
// executors). Each record carries the processing context (mask or
// selection) of the execution context, none without a context. Neither maker
// commits: the caller commits after a successful operation.
#pragma once

#include "qorimg/Export.h"

#include "qorcim/ImageHistoryCommitter.h"
#include "qorcim/ImageParameters.h"

#include <string>

class CImage;

namespace lumivex {

class ImageProcExecuteContext;

// A binary record (kind 5) of the two sources on the target.
QORIMG_EXPORT ImageHistoryCommitter make_binary_history_committer(CImage* target, const std::string& name,
                                                                  CImage* source1, CImage* source2,
                                                                  const ImageParameters& parameters,
                                                                  ImageProcExecuteContext* context);
// A ternary record (kind 6) of the three sources on the target.
QORIMG_EXPORT ImageHistoryCommitter make_ternary_history_committer(CImage* target, const std::string& name,
                                                                   CImage* source1, CImage* source2, CImage* source3,
                                                                   const ImageParameters& parameters,
                                                                   ImageProcExecuteContext* context);

}  // namespace lumivex
