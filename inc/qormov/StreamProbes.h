// Two small probes that read a movie file directly, for the codec
// description and the FourCC of the movie information.
//
// CAviInfo reads the main header and the first stream header of an AVI file
// at the fixed offsets a file has when its header list comes first (no
// chunk but the form type and the stream type is checked; a file laid out
// otherwise gives wrong values without a message). Only the first 196 bytes
// are ever read; bytes a short file does not supply stay zero.
//
// CMpegInfo tells an MPEG video stream (starting with a sequence header)
// from a program stream (starting with a pack header), and MPEG-2 (a
// sequence extension before the first picture) from MPEG-1. The scan reads
// through a fixed buffer, so memory does not grow with the file.
//
// Both show their messages through the program's message hook (headless,
// it answers at once) and leave the valid flag set when the file cannot be
// opened.
#pragma once

#include "qormov_core/Export.h"

#include <cstdint>
#include <filesystem>
#include <string>

class QORMOV_CORE_EXPORT CAviInfo {
public:
    CAviInfo() = default;
    explicit CAviInfo(std::filesystem::path path) : m_strPath(std::move(path)) {}
    virtual ~CAviInfo() = default;

    // True when the file was read as an AVI file.
    bool Read();
    // The description of the stream handler (compared without regard to
    // case); "不明" and false for a handler the table does not know.
    bool GetCompressionName(std::string* text) const;

    std::uint32_t m_RiffSize = 0;
    std::uint32_t m_MicroSecPerFrame = 0, m_MaxBytesPerSec = 0, m_TotalFrames = 0, m_InitialFrames = 0, m_Streams = 0,
                  m_SuggestedBufferSize = 0, m_Width = 0, m_Height = 0;
    char m_StreamType[5] = {};
    char m_StreamHandler[5] = {};
    std::uint32_t m_Scale = 0, m_Rate = 0;
    std::uint16_t m_BitCount = 0;
    char m_Compression[5] = {};
    std::uint32_t m_SizeImage = 0;
    std::filesystem::path m_strPath;
    int m_bValid = 1;
};

class QORMOV_CORE_EXPORT CMpegInfo {
public:
    enum StreamKind { kVideoStream = 1, kProgramStream = 2 };

    CMpegInfo() = default;
    explicit CMpegInfo(std::filesystem::path path) : m_strPath(std::move(path)) {}
    virtual ~CMpegInfo() = default;

    // 1 for an MPEG file, 0 when it cannot be opened or is no MPEG file.
    int Read();

    std::filesystem::path m_strPath;
    int m_bValid = 1;
    std::uint32_t m_FirstCode = 0;
    int m_bMpeg2 = 0;
    int m_nStreamKind = kVideoStream;
};
