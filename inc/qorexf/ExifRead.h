// Single Exif tags of a camera file, by directory slot (library qorexf).
//
// The camera readers ask for a few ASCII tags (the model, the date and time
// of the shot, its sub-seconds) of a file that they hold open themselves.
// The directories are numbered as slots: 4 the first image directory (IFD0),
// 0 the Exif directory, 1 GPS, 2 Interoperability and 3 the thumbnail's
// directory (IFD1). In a CR3 file the CMT1, CMT2 and CMT4 boxes fill slots
// 4, 0 and 1.
//
//   CExifRead exif;
//   std::string model;
//   if (exif.SetCFilePointer(&file, path) && exif.Analyze()) (void)exif.GetData(4, 0x0110, &model);
//
// Calling order: SetCFilePointer (or OpenImage), Analyze, then GetData. An
// attached file stays the caller's: it must outlive the attachment and is
// never closed here. Analyze may leave the file's sequential position
// anywhere; its offset reads are unaffected. Nothing that exiv2 throws or
// logs leaves these members.
#pragma once

#include "qorexf/Export.h"

#include "platform/RandomAccessFile.h"

#include <cstdint>
#include <filesystem>
#include <memory>
#include <string>

class QOREXF_EXPORT CExifRead {
public:
    CExifRead();  // no file attached
    ~CExifRead();
    CExifRead(const CExifRead&) = delete;
    CExifRead& operator=(const CExifRead&) = delete;

    // 0 for a null file (there is nothing to attach). Otherwise the kind
    // comes from the path's extension, or from the file's own path when
    // `path` is empty, compared without regard to case: ".JPG", ".JPEG",
    // ".TIF", ".TIFF", ".CR3", ".ARW", ".MRW", ".NEF", ".ORF", ".PEF", ".RAF"
    // and ".DNG" attach the file, clear the directory table, note the file's
    // length and give 1; ".CR2", ".CRW" and any other extension give 0 and
    // leave no file attached (an earlier attachment is dropped too).
    int SetCFilePointer(lumivex::RandomAccessFile* file, const std::filesystem::path& path);
    // Opens the file itself (closed by CloseImage, the next open or the
    // destructor) and attaches it as SetCFilePointer does: 1 on success.
    int OpenImage(const std::filesystem::path& path);
    void CloseImage();

    // Reads the directories of the attached file: non-zero when its Exif
    // structures were found (IFD0 at least).
    int Analyze();

    // 1 with the ASCII value of `tag` in directory `slot`: the bytes up to
    // the first NUL, as UTF-8 when they are valid UTF-8, else read as
    // Latin-1. 0, with the text unchanged, when no file is attached or not
    // analysed, the text is null, the slot has no such tag or its type is
    // not ASCII. Another slot is never looked in.
    int GetData(std::uint16_t slot, std::uint16_t tag, std::string* text) const;

private:
    struct Impl;
    std::unique_ptr<Impl> impl_;
};
