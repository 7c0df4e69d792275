// The boxes of a CR3 file (ISO base media boxes with Canon's own inside) and
// their diagnostic text.
//
// Read is called with the file's sequential position right after the box
// header and reads the box's own fields there (big-endian in the file, host
// order here); it returns 0 at the first short read, and the tree then
// leaves the box out. Tables are sized only when their entries fit the
// bytes the box has left, before anything is allocated.
//
// The text of a box is a header line (type, position, size, and the
// version, flags and entry count of full boxes) and, for classes with
// fields of their own, a second, indented line of those fields. Texts are
// UTF-8; numbers use the "C" forms.
#pragma once

#include "qorcrw/Export.h"

#include <array>
#include <cstdint>
#include <ctime>
#include <memory>
#include <string>
#include <vector>

namespace lumivex {
class RandomAccessFile;
}

struct CR3Guid {
    std::uint32_t data1 = 0;
    std::uint16_t data2 = 0, data3 = 0;
    std::uint8_t data4[8] = {};
    friend bool operator==(const CR3Guid&, const CR3Guid&) = default;
};

// The two uuids CR3 files carry: the camera metadata (CNCV, CCTP, CTBO,
// CMT1 to CMT4, THMB) and the preview (PRVW).
enum CR3KnownUuid : int { CR3_UUID_METADATA = 0, CR3_UUID_PREVIEW = 1 };
QORCRW_EXPORT const CR3Guid& CR3KnownGuid(int index);

class QORCRW_EXPORT CCR3Box {
public:
    CCR3Box() = default;
    CCR3Box(const CCR3Box&) = delete;
    CCR3Box& operator=(const CCR3Box&) = delete;
    virtual ~CCR3Box();

    // The base reads nothing and succeeds.
    virtual int Read(lumivex::RandomAccessFile& file);
    virtual std::string GetText(int depth) const;
    virtual std::string GetChildrenText(int depth) const;
    // GetText, a line feed, then the children's texts.
    std::string GetTreeText(int depth) const;
    // The start of a header line ("    1 - "), or with `continuation` the
    // blanks that put a field line under the first character after the
    // bracketed type.
    static std::string GetIndent(int depth, bool continuation);

    // The type as a number, first character in the high byte.
    std::uint32_t GetType() const noexcept;
    bool IsType(const char* type) const noexcept;
    bool IsKnownUUID(int index) const noexcept;
    // Type, uuid, size and start (the children stay).
    void CopyHeader(const CCR3Box& other);
    void Init();
    // Where the box's own bytes end (start + size, saturated).
    std::uint64_t End() const noexcept;

    char type[5] = {};
    CR3Guid uuid;
    std::uint64_t size = 0;
    std::uint64_t start = 0;
    // The bytes of the header (8, 16 with a 64-bit size, 16 more for uuid).
    std::uint32_t headerLength = 8;
    std::vector<std::unique_ptr<CCR3Box>> children;

protected:
    // Items appended to the header line (", Version : ...").
    virtual std::string HeaderItems() const { return {}; }
    // The field line without its indent; empty for none.
    virtual std::string FieldLine() const { return {}; }
    // The bytes from `position` to the end of the box, no more than the file
    // holds from there.
    std::uint64_t BytesLeft(const lumivex::RandomAccessFile& file) const noexcept;
};

class QORCRW_EXPORT CCR3FullBox : public CCR3Box {
public:
    int Read(lumivex::RandomAccessFile& file) override;
    std::uint8_t Version() const noexcept { return std::uint8_t(versionFlags >> 24); }
    std::uint32_t Flags() const noexcept { return versionFlags & 0xFFFFFFu; }
    std::uint32_t versionFlags = 0;

protected:
    std::string HeaderItems() const override;
};

class QORCRW_EXPORT CCR3Full2Box : public CCR3FullBox {
public:
    int Read(lumivex::RandomAccessFile& file) override;
    std::uint32_t entryCount = 0;

protected:
    std::string HeaderItems() const override;
};

class QORCRW_EXPORT CCR3xxhdBox : public CCR3FullBox {
public:
    int Read(lumivex::RandomAccessFile& file) override;
    // Seconds since 1970-01-01.
    std::int64_t GetCreationTime() const noexcept { return std::int64_t(creationTime - 2082844800ull); }
    std::int64_t GetModificationTime() const noexcept { return std::int64_t(modificationTime - 2082844800ull); }
    std::uint64_t creationTime = 0, modificationTime = 0;

protected:
    std::string FieldLine() const override;
};

class QORCRW_EXPORT CCR3mvhdBox : public CCR3xxhdBox {
public:
    int Read(lumivex::RandomAccessFile& file) override;
    std::uint32_t timeScale = 0;
    std::uint64_t duration = 0;
    std::uint32_t preferredRate = 0;
    std::uint16_t preferredVolume = 0;
    std::uint8_t reserved[10] = {};
    std::uint32_t matrix[9] = {};
    std::uint32_t previewTime = 0, previewDuration = 0, posterTime = 0, selectionTime = 0, selectionDuration = 0,
                  currentDuration = 0, nextTrackId = 0;

protected:
    std::string FieldLine() const override;
};

class QORCRW_EXPORT CCR3tkhdBox : public CCR3xxhdBox {
public:
    int Read(lumivex::RandomAccessFile& file) override;
    std::uint32_t trackId = 0, reserved1 = 0;
    std::uint64_t duration = 0;
    std::uint8_t reserved2[8] = {};
    std::uint16_t layer = 0, alternateGroup = 0, volume = 0, reserved3 = 0;
    std::uint32_t matrix[9] = {};
    std::uint32_t trackWidth = 0, trackHeight = 0;

protected:
    std::string FieldLine() const override;
};

class QORCRW_EXPORT CCR3mdhdBox : public CCR3xxhdBox {
public:
    int Read(lumivex::RandomAccessFile& file) override;
    std::uint32_t timeScale = 0;
    std::uint64_t duration = 0;
    std::uint16_t language = 0, quality = 0;

protected:
    std::string FieldLine() const override;
};

class QORCRW_EXPORT CCR3hdlrBox : public CCR3FullBox {
public:
    int Read(lumivex::RandomAccessFile& file) override;
    char componentType[5] = {}, componentSubType[5] = {};
    std::uint32_t componentManufacturer = 0, componentFlags = 0, componentFlagsMask = 0;
    std::vector<std::uint8_t> componentName;

protected:
    std::string FieldLine() const override;
};

class QORCRW_EXPORT CCR3vmhdBox : public CCR3FullBox {
public:
    int Read(lumivex::RandomAccessFile& file) override;
    std::uint16_t graphicsMode = 0, opColor[3] = {};

protected:
    std::string FieldLine() const override;
};

class QORCRW_EXPORT CCR3PRVWBox : public CCR3FullBox {
public:
    int Read(lumivex::RandomAccessFile& file) override;
    std::uint16_t unknown1 = 0, width = 0, height = 0, unknown2 = 0;
    std::uint32_t jpegSize = 0;
    std::uint64_t imagePosition = 0;

protected:
    std::string FieldLine() const override;
};

class QORCRW_EXPORT CCR3CCTPBox : public CCR3Full2Box {
public:
    int Read(lumivex::RandomAccessFile& file) override;
    std::uint32_t ccdtLineCount = 0;

protected:
    std::string FieldLine() const override;
};

class QORCRW_EXPORT CCR3CRAWBox : public CCR3Full2Box {
public:
    int Read(lumivex::RandomAccessFile& file) override;
    std::uint8_t unknown[16] = {};
    std::uint16_t width = 0, height = 0;
    std::uint32_t xResolution = 0, yResolution = 0, unknownLong = 0;
    std::uint16_t unknownShort1 = 0;
    char compressorName[33] = {};
    std::uint16_t bitsDepth = 0, unknownShort2 = 0, plane = 0, imageType = 0;

protected:
    std::string FieldLine() const override;
};

class QORCRW_EXPORT CCR3sttsBox : public CCR3Full2Box {
public:
    struct tagTime2SampleTable {
        std::uint32_t count = 0, duration = 0;
    };
    int Read(lumivex::RandomAccessFile& file) override;
    std::vector<tagTime2SampleTable> table;

protected:
    std::string FieldLine() const override;
};

class QORCRW_EXPORT CCR3stscBox : public CCR3Full2Box {
public:
    struct tagSample2ChunkTable {
        std::uint32_t firstChunk = 0, samplesPerChunk = 0, sampleDescriptionId = 0;
    };
    int Read(lumivex::RandomAccessFile& file) override;
    std::vector<tagSample2ChunkTable> table;

protected:
    std::string FieldLine() const override;
};

class QORCRW_EXPORT CCR3stszBox : public CCR3Full2Box {
public:
    // The most entries a box of one sample size stands for.
    static constexpr std::uint32_t kMaxUniformEntries = 1u << 24;
    // A box is refused whose table holds more entries than these: the
    // samples of one sample size must each fit the file (count · size at
    // most the file's bytes), a listed table must lie in the box and no
    // table may have more entries than the file has 32-bit words. The tree
    // sets `entryBudget` to what the file's earlier tables left over, so
    // that many boxes together stay within the file as well.
    std::uint64_t entryBudget = kMaxUniformEntries;
    int Read(lumivex::RandomAccessFile& file) override;
    std::vector<std::uint32_t> table;

protected:
    std::string FieldLine() const override;
};

// "co64" (64-bit offsets) and "stco" (32-bit offsets, widened).
class QORCRW_EXPORT CCR3co64Box : public CCR3Full2Box {
public:
    int Read(lumivex::RandomAccessFile& file) override;
    std::vector<std::uint64_t> table;

protected:
    std::string FieldLine() const override;
};

class QORCRW_EXPORT CCR3ftypBox : public CCR3Box {
public:
    int Read(lumivex::RandomAccessFile& file) override;
    char majorBrand[5] = {};
    std::uint32_t version = 0;
    std::vector<std::array<char, 5>> compatibleBrands;

protected:
    std::string FieldLine() const override;
};

class QORCRW_EXPORT CCR3CNCVBox : public CCR3Box {
public:
    int Read(lumivex::RandomAccessFile& file) override;
    char compressorVersion[31] = {};

protected:
    std::string FieldLine() const override;
};

class QORCRW_EXPORT CCR3CCDTBox : public CCR3Box {
public:
    int Read(lumivex::RandomAccessFile& file) override;
    std::uint64_t imageType = 0;
    std::uint32_t dualPixel = 0, trakIndex = 0;

protected:
    std::string FieldLine() const override;
};

class QORCRW_EXPORT CCR3CTBOBox : public CCR3Box {
public:
    struct tagCTBORecord {
        std::uint32_t index = 0;
        std::uint64_t offset = 0, size = 0;
    };
    int Read(lumivex::RandomAccessFile& file) override;
    std::uint32_t recordCount = 0;
    std::vector<tagCTBORecord> table;

protected:
    std::string FieldLine() const override;
};

class QORCRW_EXPORT CCR3CMTxBox : public CCR3Box {
public:
    int Read(lumivex::RandomAccessFile& file) override;
    std::uint64_t payloadPosition = 0, payloadLength = 0;

protected:
    std::string FieldLine() const override;
};

class QORCRW_EXPORT CCR3THMBBox : public CCR3Box {
public:
    int Read(lumivex::RandomAccessFile& file) override;
    std::uint32_t unknown1 = 0;
    std::uint16_t width = 0, height = 0;
    std::uint32_t jpegSize = 0, unknown2 = 0;
    std::uint64_t imagePosition = 0;

protected:
    std::string FieldLine() const override;
};

class QORCRW_EXPORT CCR3CDI1Box : public CCR3Box {
public:
    int Read(lumivex::RandomAccessFile& file) override;
    std::uint32_t unknown = 0;
};

class QORCRW_EXPORT CCR3CMP1Box : public CCR3Box {
public:
    int Read(lumivex::RandomAccessFile& file) override;
    std::uint16_t unknown1 = 0, imageHeaderSize = 0, version = 0, unknown2 = 0;
    std::uint32_t imageWidth = 0, imageHeight = 0, tileWidth = 0, tileHeight = 0, packed = 0;
    std::uint32_t headerSizeOfMdatTrak = 0, unknown3 = 0, unknown4[4] = {};

protected:
    std::string FieldLine() const override;
};

class QORCRW_EXPORT CCR3IAD1Box : public CCR3Box {
public:
    struct Area {
        std::uint16_t left = 0, top = 0, right = 0, bottom = 0;
    };
    int Read(lumivex::RandomAccessFile& file) override;
    // ImageArea left and top, and what lies right of and below it.
    void GetTrimLength(std::uint32_t out[4]) const noexcept;
    std::uint16_t unused0 = 0, unused2 = 0, sensorWidth = 0, sensorHeight = 0, unused8 = 0, imageTypeValue = 0,
                  unused12 = 0, unused14 = 0;
    Area cropArea, biasAreaLeft, biasAreaTop, imageArea;

protected:
    std::string FieldLine() const override;
};

class QORCRW_EXPORT CCR3CTMDBox : public CCR3Box {
public:
    struct tagCTMDRecord {
        std::uint32_t type = 0, size = 0;
    };
    int Read(lumivex::RandomAccessFile& file) override;
    std::uint32_t unused0 = 0, unused4 = 0, recordCount = 0;
    std::vector<tagCTMDRecord> table;

protected:
    std::string FieldLine() const override;
};
