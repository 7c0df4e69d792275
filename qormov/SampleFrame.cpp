// Single-frame sampling over the SER and FFmpeg readers.
#include "qormov/SampleFrame.h"

#include "AstroDate.h"
#include "platform/CLocaleText.h"
#include "qorcim/Header.h"
#include "qorcst/MessageBoxModel.h"
#include "qorcst/Services.h"
#include "qorimg/ZylImage.h"
#include "qormov/LavReader.h"
#include "qormov/MovieFrameCards.h"
#include "qormov/Ser.h"
#include "qorreg/Registry.h"

#include <algorithm>
#include <cctype>
#include <string>

namespace {

constexpr char kSection[] = "Dialog\\Movie";

bool IsSerName(const std::filesystem::path& path) {
    std::string ext = path.extension().string();
    std::transform(ext.begin(), ext.end(), ext.begin(), [](unsigned char c) { return std::tolower(c); });
    return ext == ".ser";
}

void Tell(const std::string& text) { (void)lumivex::ShowMessage(text, lumivex::MB_OK); }

// The FFmpeg frame's cards: the file's modification time (UTC) advanced by
// the frame's time, and one frame duration as the exposure.
void AddLavCards(const LavReader& lav, std::int64_t index, CImage* image) {
    const LavMovieInfo& info = lav.Info();
    tagADATE when;
    when.year = info.fileTime.tm_year + 1900;
    when.month = info.fileTime.tm_mon + 1;
    when.day = info.fileTime.tm_mday;
    when.hour = info.fileTime.tm_hour;
    when.minute = info.fileTime.tm_min;
    when.second = info.fileTime.tm_sec;
    lumivex::astro::AddSeconds(when, lav.FrameSeconds(index));
    AddMovieFrameCards(image, &when, info.frameRate > 0 ? 1.0 / info.frameRate : 0.0);
}

}  // namespace

std::shared_ptr<CZylImage> SampleFrame(const std::shared_ptr<CVmManager>& manager, const std::filesystem::path& path,
                                       int frame, lumivex::Rect crop) {
    int platform = 0, invert = 1;
    CRegistry::Read(kSection, "Platform", 0, &platform, CRegistry::TYPE_INT);
    CRegistry::Read(kSection, "InvImageEndian", 1, &invert, CRegistry::TYPE_BOOL);
    const bool ser = IsSerName(path);
    const bool trySer = platform == 3 || (platform == 0 && ser) || platform == 1;
    const bool tryLav = platform == 2 || (platform == 0 && !ser) || platform == 1;

    CSer serReader;
    LavReader lav;
    bool useLav = false, useSer = false;
    if (tryLav) useLav = lav.Open(path);
    if (!useLav && trySer && platform != 2) useSer = serReader.Open(path) == 1;
    if (!useLav && !useSer) {
        Tell(lumivex::text::format_c("動画ファイル：\n\n%s\n\nを開けません。", path.c_str()));
        return nullptr;
    }
    serReader.m_bInvertByteOrder = invert ? 1 : 0;
    const int width = useLav ? lav.Info().width : serReader.m_Header.imageWidth;
    const int height = useLav ? lav.Info().height : serReader.m_Header.imageHeight;
    SerRect rect{0, 0, width, height};
    if (crop.right - crop.left > 0 && crop.bottom - crop.top > 0) rect = {crop.left, crop.top, crop.right, crop.bottom};

    auto image = std::make_shared<CZylImage>();
    int rc = 4;
    if (useLav) {
        rc = lav.ReadFrame(manager, image.get(), std::int64_t(frame) - 1, 0, &rect);
        if (rc == 0) {
            image->SetOrgFileName(path);
            image->SetOrgFileFormat("Movie");
            AddLavCards(lav, std::int64_t(frame) - 1, image.get());
        }
    } else if (frame >= 1) {
        rc = serReader.ReadFrame(manager, image.get(), frame - 1, true, nullptr, &rect, "", true);
    }
    if (rc != 0) {
        Tell("grab failed.");
        return nullptr;
    }
    return image;
}
