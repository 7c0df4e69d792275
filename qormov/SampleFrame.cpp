// Single-frame sampling through a movie control that shows nothing.
#include "qormov/SampleFrame.h"

#include "platform/CLocaleText.h"
#include "qorcst/MessageBoxModel.h"
#include "qorcst/Services.h"
#include "qorimg/ZylImage.h"
#include "qormov/MovieCtrl.h"
#include "qorreg/Registry.h"

#include <string>

namespace {

constexpr char kSection[] = "Dialog\\Movie";

void Tell(const std::string& text) { (void)lumivex::ShowMessage(text, lumivex::MB_OK); }

}  // namespace

// Returns the grabbed picture, or null after a message has told the user that opening or grabbing
// failed.
std::shared_ptr<CZylImage> SampleFrame(const std::shared_ptr<CVmManager>& manager, const std::filesystem::path& path,
                                       int frame, lumivex::Rect crop) {
    // These starting values are platform 0 and inversion on, the same as the defaults handed to
    // the registry reads.
    int platform = 0, invert = 1;
    CMovieCtrl ctrl(manager);
    ctrl.m_strPath = path.string();
    ctrl.m_bDisplay = false;
    CRegistry::Read(kSection, "Platform", 0, &platform, CRegistry::TYPE_INT);
    ctrl.m_nPlatform = platform;
    ctrl.Create({});
    CRegistry::Read(kSection, "InvImageEndian", 1, &invert, CRegistry::TYPE_BOOL);
    ctrl.m_bInvertByteOrder = invert ? 1 : 0;
    if (!ctrl.Open()) {
        ctrl.Close();
        Tell(lumivex::text::format_c("動画ファイル：\n\n%s\n\nを開けません。", path.c_str()));
        return nullptr;
    }
    int width = 0, height = 0;
    ctrl.GetFrameSize(&width, &height);
    ctrl.m_Crop = {0, 0, width, height};
    // A crop without positive width and height means the whole frame: left 10 and right 10 is
    // width 0, so the full rectangle set above stays. Otherwise it is passed on as given, not
    // clipped to the frame here.
    if (crop.right - crop.left > 0 && crop.bottom - crop.top > 0)
        ctrl.m_Crop = {crop.left, crop.top, crop.right, crop.bottom};
    auto image = std::make_shared<CZylImage>();
    double seconds = 0.0;
    const int grabbed = ctrl.GrabFrame(0, frame, &seconds, image.get(), std::string(), 1);
    // Closed before the result is tested, so success and failure both leave the movie closed.
    ctrl.Close();
    if (!grabbed) {
        Tell("grab failed.");
        return nullptr;
    }
    return image;
}
