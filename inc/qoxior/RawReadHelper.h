// The raw-read helper program's logic (qoxior): one request per process,
// read from the argument vector the file front sends, answered with the
// exit code and, on success, the image in the request's shared memory.
//
// Arguments after the program name (one argument each, so blanks and
// quotes in paths and captions arrive whole; numbers decimal):
//   maker 1 path                                                 request-id
//   maker 2 path window caption previewOption                    request-id
//   maker 3 path colorInfo rawType direction dark window caption request-id
//   16 4 path        (Canon TIFF-form raw test)
//   17 5 path        (Fujifilm format test)
// Makers 16 Canon, 17 Fujifilm, 18 Olympus. A caption equal to "NULL" (in
// that case exactly) is no caption.
//
// Progress. A window handle other than 0 asks for the helper's progress
// bar: a message target of this process that the reader reports to. A
// window cannot be shared across processes, so the bar hands what it shows
// to the program over the descriptor named by the environment variable
// LUMIVEX_RAW_PROGRESS_FD (without one the bar shows nothing), one line per
// change: "0" or "0 caption" (the bar restarts at 0 with that caption), "1
// percent" (clamped to 0 to 100, only when it changed) and "4 text" (a
// status text); texts with "\n" for a line break and "\\" for a
// backslash. Every other progress code is the program's own business.
//
// Exit codes: 0 success (operations 4 and 5: the file passed), 1 the file
// did not pass, 3 an argument count that does not fit the operation, an
// unknown maker or an operation the maker does not have (nothing is then
// written), 4 the mappings cannot be opened, the dark frame cannot be taken
// from them or the result cannot be written into them, 5 any reader
// failure but 26 and 27, which pass through.
#pragma once

#include "qoxior_core/Export.h"

#include "qorcim/WindowMessage.h"

#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

class CImage;
class CVmManager;

namespace lumivex::qoxior {

// One maker's readers; an empty function means the maker has not that
// operation. Codes are the readers' result codes (0 success).
struct MakerReaders {
    std::function<int(CImage* image, const std::filesystem::path& path)> header;
    // bar: the progress bar's target, null when there is none.
    std::function<int(const std::shared_ptr<CVmManager>& vm, CImage* image, const std::filesystem::path& path,
                      msg::WindowHandle bar, const char* caption, int previewOption)>
        preview;
    std::function<int(const std::shared_ptr<CVmManager>& vm, CImage* image, const std::filesystem::path& path,
                      int colorInfo, int rawType, int direction, CImage* dark, msg::WindowHandle bar,
                      const char* caption)>
        read;
    // Operations 4 and 5: non-zero when the file passes.
    std::function<int(const std::filesystem::path& path)> test;
    int testOperation = 0;
};
using ReaderTable = std::map<int, MakerReaders>;

// The program's own: CCrw for 16, CRaf for 17 (honeycomb files through the
// honeycomb read, the S3Pro and S5Pro through the development helper) and
// COrf for 18.
QOXIOR_CORE_EXPORT ReaderTable DefaultReaders();

// The progress bar's handling of one WM_PROGRESS message (code, argument)
// as the line it sends, empty when nothing is sent; `position` is the
// remembered percentage.
QOXIOR_CORE_EXPORT std::string ProgressLine(msg::WPARAM code, msg::LPARAM arg, int& position);

// argv[0] is the program's name.
QOXIOR_CORE_EXPORT int rawReadHelperMain(const std::vector<std::string>& argv);
QOXIOR_CORE_EXPORT int rawReadHelperMain(const std::vector<std::string>& argv, const ReaderTable& readers);

}  // namespace lumivex::qoxior
