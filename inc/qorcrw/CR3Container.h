// The box tree of a CR3 file and what the Canon reader locates in it.
//
// CCR3Container reads the whole file into a tree of boxes, passing over
// contents such as the media data by seeking. Hostile files are bounded: at
// most kMaxDepth nested containers are read into and kMaxBoxes headers in
// all, a start + size that wraps around ends its level, and a box whose fields or tables do not fit is left
// out (the sample-size tables of the whole tree together hold no more
// entries than the file has 32-bit words). A size of 0 runs to the end of the file, a size of 1 takes the
// following 64-bit size (a 64-bit size of 0 ends the reading).
//
// CCR3ReadImage then finds the tracks of the main raw image, the small raw
// image and the JPEG image, the thumbnail and the preview, the raw image
// size, the sensor crop size and the camera model. The file stays the
// caller's, open throughout; the tree's sequential reads leave its position
// where they found it.
#pragma once

#include "qorcrw/CR3Box.h"
#include "qorcrw/Export.h"

#include "platform/WinTypes.h"

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

class QORCRW_EXPORT CCR3Container {
public:
    static constexpr int kMaxDepth = 32;
    // The most boxes a tree holds: boxes whose sizes are below their header
    // length overlap, so a file could otherwise make many times its own size
    // in box objects. A camera's file holds about a hundred.
    static constexpr std::size_t kMaxBoxes = std::size_t{1} << 16;

    CCR3Container() = default;
    CCR3Container(const CCR3Container&) = delete;
    CCR3Container& operator=(const CCR3Container&) = delete;
    virtual ~CCR3Container();

    void SetFile(lumivex::RandomAccessFile* file) noexcept { file_ = file; }
    // Reads the whole file into the tree; 1 with a file (also when no box
    // could be read), 0 without.
    virtual int Analyze();

    // Every box of the type in the whole tree, depth-first pre-order. False,
    // leaving `out` alone, for an empty tree or a type of fewer than four
    // characters. A type matches its first four characters exactly.
    bool FindBoxes(const char* type, std::vector<CCR3Box*>& out) const;
    // The same over the subtree of `from` (itself included); `clear` empties
    // `out` first.
    bool FindBoxesIn(const char* type, std::vector<CCR3Box*>& out, CCR3Box* from, bool clear) const;
    bool FindFirstBox(const char* type, CCR3Box** found, CCR3Box* from) const;

    const std::vector<std::unique_ptr<CCR3Box>>& Boxes() const noexcept { return boxes_; }
    // The text of the whole tree.
    std::string GetTreeText() const;

    // The class made for a header, by its type (null for an allocation that
    // failed).
    static std::unique_ptr<CCR3Box> CreateBox(const CCR3Box& header);
    static bool IsContainer(const CCR3Box& box);

protected:
    lumivex::RandomAccessFile* file_ = nullptr;
    std::vector<std::unique_ptr<CCR3Box>> boxes_;

private:
    std::size_t count_ = 0;
    // The sample-size entries the tree's stsz tables may still hold.
    std::uint64_t sampleEntries_ = 0;
    int ReadBoxes(CCR3Box* parent, int depth);
    bool ReadBoxHeader(CCR3Box& header);
};

class CExifRead;

class QORCRW_EXPORT CCR3ReadImage : public CCR3Container {
public:
    enum DataKind : int { CR3_RAW_BIG = 0, CR3_RAW_SMALL = 1, CR3_JPEG = 2, CR3_THUMBNAIL = 3, CR3_PREVIEW = 4 };

    CCR3ReadImage();
    ~CCR3ReadImage() override;

    // Must come before Analyze.
    void SetCFilePointer(lumivex::RandomAccessFile* file, const std::filesystem::path& path);
    // 1 when the tree was read and the tracks could be matched.
    int Analyze() override;

    std::uint64_t GetDataOffset(int kind) const;
    std::uint32_t GetDataSize(int kind) const;
    // The main raw image's size less the model's trim margins.
    lumivex::Size GetImageSize() const;
    lumivex::Size GetCropSize() const;
    // The model's margins (left, top, right, bottom); false only for null.
    bool GetTrimRect(lumivex::Size image, lumivex::Rect* trim) const;

    const std::string& GetModel() const noexcept { return model_; }
    CCR3Box* GetKindBox(int kind) const noexcept { return kind >= 0 && kind < 5 ? kinds_[kind] : nullptr; }

private:
    std::filesystem::path path_;
    CCR3Box* kinds_[5] = {};
    std::string model_;
    std::unique_ptr<CExifRead> exif_;
};
