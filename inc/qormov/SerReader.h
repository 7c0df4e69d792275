// The SER reader the movie control drives, without a window of its own: it
// keeps the frame it shows as a packed 24-bit display bitmap (the 40-byte
// header, then the rows bottom-up, blue, green, red, each row padded to 4
// bytes) for whoever draws it, and tells the owner through `onInvalidate`
// when that picture changed. Frames are counted from 1 here.
#pragma once

#include "qormov_core/Export.h"

#include "qormov/Ser.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

class CImage;
class CVmManager;

class QORMOV_CORE_EXPORT CSERReader : public CSer {
public:
    // The text shown in place of a frame that cannot be read.
    static constexpr const char* kNoFrameText = "フレームを取得できませんでした";

    // Reads frame n into the display picture: 1 when a frame was drawn; 0
    // when n is the frame already shown (nothing is drawn) or the read
    // failed (the picture is then empty and `FailureText` gives the text).
    int ShowFrame(int n);
    // Frame n into `image`; a Bayer crop is read with the development
    // margin and cut back to the rectangle. True on success.
    bool GetFrame(int n, double* frameTime, const std::shared_ptr<CVmManager>& manager, CImage* image,
                  const SerRect* crop, const std::string& orgName, bool addCards);
    // The line at the information cursor, which then moves on: 1 to show,
    // 0 to skip, -1 after the last.
    int GetNextInfo(std::string* label, std::string* value);

    const std::vector<std::uint8_t>& Picture() const noexcept { return m_Picture; }
    const std::string& FailureText() const noexcept { return m_Failure; }

    std::shared_ptr<CVmManager> m_pVmManager;
    int m_nLastShown = -1;
    int m_nCurrentFrame = 0;
    int m_nInfoCursor = 0;
    int m_bDevelopBayer = 1;
    std::function<void()> onInvalidate;

private:
    std::vector<std::uint8_t> m_Picture;
    std::string m_Failure;
};
