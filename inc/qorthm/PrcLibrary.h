// The flat-frame and pixel-mapping libraries: lists of calibration files
// that the user picks from by hand, each entry with a comment, the camera
// model, the frame's size, planes, exposure and temperature. The list lives
// in a text file of the user-data folder ("Flatlib.txt",
// "PixelMappinglib.txt"), written atomically; entries whose path, comment
// or model would break a line are refused. One thread at a time.
#pragma once

#include "qorthm/Export.h"

#include "qorcim/VmManager.h"

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

class QORTHM_EXPORT CLibraryItem {
public:
    CLibraryItem() = default;
    CLibraryItem(const CLibraryItem&) = default;
    CLibraryItem& operator=(const CLibraryItem&) = default;
    virtual ~CLibraryItem() = default;

    std::string strFilePath;
    std::string strModel;
    std::string strComment;
    std::int32_t nPlanes = 0;
    std::int32_t nWidth = 0;
    std::int32_t nHeight = 0;
    double fExpTime = 0.0;
    double fCoolTemp = 0.0;
    double fScore = 0.0;
};

class QORTHM_EXPORT CPrcLibrary {
public:
    explicit CPrcLibrary(std::shared_ptr<CVmManager> manager);
    // A copy holds the entries only: no memory manager, list file or path.
    CPrcLibrary(const CPrcLibrary& other);
    CPrcLibrary& operator=(const CPrcLibrary& other);
    virtual ~CPrcLibrary();

    virtual void Init() { aItems.clear(); }
    virtual std::int64_t GetSize() const { return static_cast<std::int64_t>(aItems.size()); }
    // -1 (nothing added) for a null entry or one that would break its line.
    virtual std::int64_t Add(const CLibraryItem* item);
    [[nodiscard]] virtual std::int32_t Backward(std::int64_t index);
    virtual std::int32_t Forward(std::int64_t index);  // always TRUE
    [[nodiscard]] virtual std::int32_t RemoveAt(std::int64_t index);
    virtual void RemoveAll() { Init(); }
    // Negative: std::invalid_argument; at or past the end, or an entry that
    // would break its line: no change.
    virtual void UpdateAt(std::int64_t index, const CLibraryItem* item);
    virtual CLibraryItem GetAt(std::int64_t index) const;
    virtual CLibraryItem* GetPtr(std::int64_t index);
    virtual std::string GetFilePath(std::int64_t index) const;
    virtual std::string GetLineString(std::int64_t index) const;
    virtual void SetAppDataPath(const std::string& path) { strAppDataPath = path; }
    virtual std::string GetAppDataPath() const { return strAppDataPath; }
    // FALSE without a list file name or when the file cannot be opened.
    [[nodiscard]] virtual std::int32_t Read();
    [[nodiscard]] virtual std::int32_t Write() const;
    // The box's text after a Write that failed: the list file, the system's
    // cause where one is known, and the library's line.
    std::string WriteFailureText() const;
    [[nodiscard]] virtual std::int32_t ParseLine(const std::string& line, CLibraryItem* item) const;

    void UpdateReg(std::int32_t) {}
    const std::string& GetListFileName() const noexcept { return strListFileName; }

protected:
    // The text of the message naming the missing files ("%s").
    virtual std::string MissingFilesText() const { return "%s"; }

    std::vector<CLibraryItem> aItems;
    std::shared_ptr<CVmManager> pVmManager;
    std::string strListFileName;
    std::string strAppDataPath;
    mutable int writeError_ = 0;  // the cause of the last failed Write
};

class QORTHM_EXPORT CPrcFlatLibrary : public CPrcLibrary {
public:
    explicit CPrcFlatLibrary(std::shared_ptr<CVmManager> manager);
    explicit CPrcFlatLibrary(const CPrcLibrary& other) : CPrcLibrary(other) {}
    CPrcFlatLibrary& operator=(const CPrcLibrary& other) {
        CPrcLibrary::operator=(other);
        return *this;
    }
    ~CPrcFlatLibrary() override { UpdateReg(1); }
    // The library keeps no settings in "Prc\FlatLibrary".
    virtual void UpdateReg(std::int32_t) {}

protected:
    std::string MissingFilesText() const override;
};

class QORTHM_EXPORT CPrcPixelMappingLibrary : public CPrcLibrary {
public:
    explicit CPrcPixelMappingLibrary(std::shared_ptr<CVmManager> manager);
    explicit CPrcPixelMappingLibrary(const CPrcLibrary& other) : CPrcLibrary(other) {}
    CPrcPixelMappingLibrary& operator=(const CPrcLibrary& other) {
        CPrcLibrary::operator=(other);
        return *this;
    }
    ~CPrcPixelMappingLibrary() override { UpdateReg(1); }
    // The library keeps no settings in "Prc\PixelMappingLibrary".
    virtual void UpdateReg(std::int32_t) {}

protected:
    std::string MissingFilesText() const override;
};
