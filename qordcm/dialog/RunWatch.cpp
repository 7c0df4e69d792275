#include "qordcm/RunWatch.h"

#include "qordcm/DialogText.h"

#include "qorcst/MessageBoxModel.h"
#include "qorcst/Services.h"
#include "qorimg/ImgSupport.h"

namespace lumivex::dcm {

namespace {

// The processing library's cancel message, the one the restorations show.
constexpr int kCancelledText = 6149;

}  // namespace

RunWatch::RunWatch() noexcept : shown_(ShownMessageCount()) {}

bool RunWatch::Told() const noexcept { return ShownMessageCount() != shown_; }

int RunWatch::ReportFailure(bool reported, const char* memoryText) const {
    if (reported || Told()) return 0;
    if (Cancelled()) {
        (void)ShowMessage(img::LoadString(kCancelledText), MB_OK | MB_ICONINFORMATION);  // only OK to answer
        return kCancelledText;
    }
    (void)ShowMessage(memoryText ? std::string(memoryText) : LoadString(IDS_OUT_OF_MEMORY),
                      MB_OK | MB_ICONWARNING);  // only OK to answer
    return IDS_OUT_OF_MEMORY;
}

}  // namespace lumivex::dcm
