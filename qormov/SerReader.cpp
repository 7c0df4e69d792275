// The SER reader's display picture and frame reads.
#include "qormov/SerReader.h"

#include "qordib/GlobalBlock.h"
#include "qorimg/ZylImage.h"

int CSERReader::ShowFrame(int n) {
    if (n == m_nLastShown) {
        if (onInvalidate) onInvalidate();
        return 0;
    }
    CZylImage frame;
    bool drawn = false;
    if (GetFrame(n, nullptr, m_pVmManager, &frame, nullptr, std::string(), false)) {
        const lumivex::GlobalBlock dib = frame.GetDib(24);
        if (const std::uint8_t* bytes = dib.Lock()) {
            // The pixels are copied between Lock and Unlock, so m_Picture owns its bytes and
            // outlives both the block and the local frame.
            m_Picture.assign(bytes, bytes + dib.Size());
            (void)dib.Unlock();
            drawn = true;
        }
    }
    if (drawn) {
        m_Failure.clear();
        m_nLastShown = n;
    } else {
        m_Picture.clear();
        m_Failure = kNoFrameText;
    }
    if (onInvalidate) onInvalidate();
    return drawn ? 1 : 0;
}

bool CSERReader::GetFrame(int n, double* frameTime, const std::shared_ptr<CVmManager>& manager, CImage* image,
                          const SerRect* crop, const std::string& orgName, bool addCards) {
    // Frames count from 1 here but from 0 in ReadFrame: with 100 frames, n = 100 reads index 99
    // and n = 0 is refused.
    if (!image || !m_bIsSer || n < 1 || n > m_Header.frameCount) return false;
    if (ReadFrame(manager, image, n - 1, m_bDevelopBayer != 0, frameTime, crop, orgName, addCards) != kDone)
        return false;
    m_nCurrentFrame = n;
    return true;
}

// The cursor moves on at each call, even when GetInfoLine returns 0 for a line without content.
int CSERReader::GetNextInfo(std::string* label, std::string* value) {
    return GetInfoLine(m_nInfoCursor++, label, value);
}
