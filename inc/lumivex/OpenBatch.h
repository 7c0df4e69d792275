// Opening files in batches, without a toolkit: the Open command's batch,
// the single-file path of drops, the command line's raw queue and the folder
// tree, and a drop of several files. A file already open is only brought to
// the front; the load settings of a camera-raw type are asked once per type
// and batch (the raw-type mask); batches of two or more files report their
// progress through WM_PROGRESS and stop on ESC after the current file.
//
// The WM_PROGRESS sequence of a batch of n >= 2 files: 5, 9 at the start;
// 6, 4 "ファイル読み込み中 (ESC：キャンセル) - i/n", 5 before each file; 7
// before and 8 after each file's load question; 11 after each file (its
// cancel flag stops the batch); 6, 4 with a null text, 10 at the end. A
// single file sends only 7 and 8.
#pragma once

#include "lumivex_app_core/Export.h"

#include <string>
#include <vector>

class CReadParam;

namespace lumivex {

class LUMIVEX_APP_CORE_EXPORT OpenBatchHost {
public:
    virtual ~OpenBatchHost();
    // One WM_PROGRESS code to the main window; its result (the cancel flag).
    virtual int Progress(int code, const char* text) = 0;
    // Brings the file's window to the front; false when it is not open.
    virtual bool ActivateIfOpen(const std::string& path) = 0;
    // The load settings of a camera-raw kind (the file type, or 16 for a
    // TIFF that holds camera raw data); false when cancelled.
    virtual bool AskRawLoadSettings(int kind, const std::string& path, int count) = 0;
    // Makes the document; false when the file could not be read (the reason
    // was shown).
    virtual bool CreateDocument(const std::string& path) = 0;
    // Makes the document with the read options of a type the user chose,
    // whatever the file's name says; without an override the name decides.
    virtual bool CreateDocumentAs(const std::string& path, const CReadParam& options);
    virtual void OpenMovie(const std::string& path) = 0;
    // The Photo CD resolution and the pixel layout of a headerless file,
    // asked through the file front's questions; false when cancelled (the
    // options then stay as they were).
    virtual bool AskPcdResolution(const std::string& path, CReadParam& options);
    virtual bool AskByteImageLayout(const std::string& path, CReadParam& options);
};

// The bit of a camera-raw type in the raw-type mask (0 for other types).
LUMIVEX_APP_CORE_EXPORT unsigned RawTypeBit(int type);
// The load-settings kind of a file (the type code, 16 for a TIFF with
// camera raw data), 0 when the file is no camera raw file or a name the
// front refuses (a named pipe, a device, a folder: no question for it).
LUMIVEX_APP_CORE_EXPORT int RawLoadKind(const std::string& path);
// The same for a file read as a chosen type: the type's own kind, and a
// TIFF is tested for camera raw data only when TIFF was chosen.
LUMIVEX_APP_CORE_EXPORT int RawLoadKindAs(const std::string& path, int type);
// The progress text before file n of count.
LUMIVEX_APP_CORE_EXPORT std::string BatchProgressText(int n, int count);

struct LUMIVEX_APP_CORE_EXPORT BatchResult {
    int opened = 0;        // documents made or brought to the front
    int handled = 0;       // files taken in hand before the batch stopped
    bool escaped = false;  // stopped by ESC
    bool refused = false;  // a load question was cancelled
};

// The Open command's batch. The mask starts empty for every batch. With a
// forced type (Open as type) every file gets fresh read options of that
// type, and its documents are made through CreateDocumentAs.
LUMIVEX_APP_CORE_EXPORT BatchResult RunOpenBatch(OpenBatchHost& host, const std::vector<std::string>& files,
                                                 int forcedType = 0);

// The single-file path; false only when the user cancelled the load
// question. The mask belongs to the caller (the application clears it for
// each drop).
LUMIVEX_APP_CORE_EXPORT bool OpenSingleFile(OpenBatchHost& host, const std::string& path, int batchSize,
                                            unsigned& rawMask, bool* opened = nullptr);

// The Photo CD open: every file not yet open is asked its resolution
// (between WM_PROGRESS 7 and 8) and read as a Photo CD pack; a cancelled
// question skips only that file. Two or more files report their progress
// and stop on ESC as the Open command's batch does.
LUMIVEX_APP_CORE_EXPORT BatchResult RunPhotoCdOpen(OpenBatchHost& host, const std::vector<std::string>& files);
// The unsigned FITS open: every file not yet open read as FITS of unsigned
// values, without a question or progress text.
LUMIVEX_APP_CORE_EXPORT BatchResult RunUnsignedFitsOpen(OpenBatchHost& host, const std::vector<std::string>& files);
// The byte-image open: every file not yet open is asked its pixel layout
// and read as a headerless file; a cancelled question skips that file. No
// progress text.
LUMIVEX_APP_CORE_EXPORT BatchResult RunByteImageOpen(OpenBatchHost& host, const std::vector<std::string>& files);

// A drop of files (clears the mask first).
LUMIVEX_APP_CORE_EXPORT BatchResult RunDropBatch(OpenBatchHost& host, const std::vector<std::string>& files,
                                                 unsigned& rawMask);

}  // namespace lumivex
