#include "lumivex/OpenBatch.h"

#include "qorcim/Progress.h"
#include "qorios/ReadParam.h"
#include "qorios/ZylImageIO.h"

#include <cstdio>

namespace lumivex {

OpenBatchHost::~OpenBatchHost() = default;

bool OpenBatchHost::CreateDocumentAs(const std::string& path, const CReadParam& /*options*/) {
    return CreateDocument(path);
}

bool OpenBatchHost::AskPcdResolution(const std::string& path, CReadParam& options) {
    return CZylImageIO::GetLoadPcdParam(path, &options) != 0;
}

bool OpenBatchHost::AskByteImageLayout(const std::string& path, CReadParam& options) {
    return CZylImageIO::GetLoadRawParam(path, &options) != 0;
}

unsigned RawTypeBit(int type) {
    switch (type) {
        case ImageFileType::kNef: return 8;
        case ImageFileType::kCrw: return 4;
        case ImageFileType::kRaf: return 1;
        case ImageFileType::kOrf: return 16;
        case ImageFileType::kPef: return 2;
        case ImageFileType::kMrw: return 32;
        case ImageFileType::kArw: return 64;
        case ImageFileType::kDng: return 128;
        default: return 0;
    }
}

int RawLoadKind(const std::string& path) { return RawLoadKindAs(path, CZylImageIO::GetFileType(path)); }

int RawLoadKindAs(const std::string& path, int type) {
    // A name the front refuses (a named pipe, a device, a folder) asks no
    // load question: its open says at once why it is not read.
    if (CZylImageIO::PathRefusal(path)) return 0;
    if (RawTypeBit(type) != 0) return type;
    // A TIFF with camera raw data is asked as the Canon kind.
    if (type == ImageFileType::kTiff && CZylImageIO::CheckTiffRaw(path)) return ImageFileType::kCrw;
    return 0;
}

std::string BatchProgressText(int n, int count) {
    char text[96];
    std::snprintf(text, sizeof text, "ファイル読み込み中 (ESC：キャンセル) - %d/%d", n, count);
    return text;
}

namespace {

void BeginBatch(OpenBatchHost& host) {
    (void)host.Progress(PROGRESS_LOCK_TEXT, nullptr);  // the senders' texts wait: the batch's own shows
    (void)host.Progress(PROGRESS_ENABLE_CANCEL, nullptr);
}

void ShowItem(OpenBatchHost& host, int n, int count) {
    (void)host.Progress(PROGRESS_UNLOCK_TEXT, nullptr);
    const std::string text = BatchProgressText(n, count);
    (void)host.Progress(PROGRESS_MESSAGE, text.c_str());
    (void)host.Progress(PROGRESS_LOCK_TEXT, nullptr);
}

void EndBatch(OpenBatchHost& host) {
    (void)host.Progress(PROGRESS_UNLOCK_TEXT, nullptr);
    (void)host.Progress(PROGRESS_MESSAGE, nullptr);  // back to the idle prompt
    (void)host.Progress(PROGRESS_DISABLE_CANCEL, nullptr);
}

// The load question of a file, asked once per raw kind of the batch, with
// the status texts kept around it; false when cancelled (the batch's end
// then puts the texts right).
bool AskOnce(OpenBatchHost& host, const std::string& path, int count, unsigned& mask, int kind) {
    (void)host.Progress(PROGRESS_SAVE_TEXT, nullptr);
    const unsigned bit = RawTypeBit(kind);
    if (kind != 0 && !(mask & bit)) {
        if (!host.AskRawLoadSettings(kind, path, count)) return false;
        mask |= bit;
    }
    (void)host.Progress(PROGRESS_RESTORE_TEXT, nullptr);
    return true;
}

// Each file in turn, under the batch's progress when there are several: a
// file already open has its window activated, `open` opens any other and
// answers false to end the run, and Escape between two files ends it too.
template <class Open>
BatchResult EachUnderProgress(OpenBatchHost& host, const std::vector<std::string>& files, Open open) {
    BatchResult r;
    const int count = static_cast<int>(files.size());
    const bool several = count >= 2;
    if (several) BeginBatch(host);
    for (int i = 0; i < count; ++i) {
        const std::string& path = files[static_cast<std::size_t>(i)];
        if (several) ShowItem(host, i + 1, count);
        ++r.handled;
        if (host.ActivateIfOpen(path))
            ++r.opened;
        else if (!open(path, r))
            break;
        if (several && i + 1 < count && host.Progress(PROGRESS_QUERY_CANCEL, nullptr) != 0) {
            r.escaped = true;
            break;
        }
    }
    if (several) EndBatch(host);
    return r;
}

}  // namespace

BatchResult RunOpenBatch(OpenBatchHost& host, const std::vector<std::string>& files, int forcedType) {
    const int count = static_cast<int>(files.size());
    unsigned mask = 0;
    return EachUnderProgress(host, files, [&](const std::string& path, BatchResult& r) {
        const int kind = forcedType != 0 ? RawLoadKindAs(path, forcedType) : RawLoadKind(path);
        if (!AskOnce(host, path, count, mask, kind)) {
            r.refused = true;
            return false;
        }
        bool made = false;
        if (forcedType != 0) {
            // Nothing of the previous file's options carries over.
            CReadParam options;
            options.SetFileType(forcedType);
            // A TIFF holding camera raw data is read as the Canon kind.
            if (forcedType == ImageFileType::kTiff && kind == ImageFileType::kCrw)
                options.SetFileType(ImageFileType::kCrw);
            made = host.CreateDocumentAs(path, options);
        } else {
            made = host.CreateDocument(path);
        }
        if (made) ++r.opened;
        return true;
    });
}

bool OpenSingleFile(OpenBatchHost& host, const std::string& path, int batchSize, unsigned& rawMask, bool* opened) {
    if (opened) *opened = false;
    if (CZylImageIO::IsMovie(path)) {
        host.OpenMovie(path);
        return true;
    }
    if (host.ActivateIfOpen(path)) {
        if (opened) *opened = true;
        return true;
    }
    if (!AskOnce(host, path, batchSize, rawMask, RawLoadKind(path))) return false;
    const bool made = host.CreateDocument(path);
    if (opened) *opened = made;
    return true;
}

BatchResult RunPhotoCdOpen(OpenBatchHost& host, const std::vector<std::string>& files) {
    return EachUnderProgress(host, files, [&host](const std::string& path, BatchResult& r) {
        CReadParam options;
        options.SetFileType(ImageFileType::kPhotoCd);
        // A refused name is not asked about: its open says why.
        bool asked = true;
        if (!CZylImageIO::PathRefusal(path)) {
            (void)host.Progress(PROGRESS_SAVE_TEXT, nullptr);
            asked = host.AskPcdResolution(path, options);
            (void)host.Progress(PROGRESS_RESTORE_TEXT, nullptr);
        }
        // A cancelled question passes over this file only.
        if (!asked)
            r.refused = true;
        else if (host.CreateDocumentAs(path, options))
            ++r.opened;
        return true;
    });
}

namespace {

// Each file not open yet is opened as `type` (an ImageFileType code); `ask` completes its options
// and answers false when the user cancels, which passes over that file only. A name the front
// refuses is not asked about: its open says why.
template <class Ask>
BatchResult OpenEachAs(OpenBatchHost& host, const std::vector<std::string>& files, int type, Ask ask) {
    BatchResult r;
    for (const std::string& path : files) {
        ++r.handled;
        if (host.ActivateIfOpen(path)) {
            ++r.opened;
            continue;
        }
        CReadParam options;
        options.SetFileType(type);
        if (!CZylImageIO::PathRefusal(path) && !ask(path, options)) {
            r.refused = true;
            continue;
        }
        if (host.CreateDocumentAs(path, options)) ++r.opened;
    }
    return r;
}

}  // namespace

BatchResult RunUnsignedFitsOpen(OpenBatchHost& host, const std::vector<std::string>& files) {
    return OpenEachAs(host, files, ImageFileType::kFitsUnsigned, [](const std::string&, CReadParam&) { return true; });
}

BatchResult RunByteImageOpen(OpenBatchHost& host, const std::vector<std::string>& files) {
    return OpenEachAs(host, files, ImageFileType::kByteImage, [&host](const std::string& path, CReadParam& options) {
        return host.AskByteImageLayout(path, options);
    });
}

BatchResult RunDropBatch(OpenBatchHost& host, const std::vector<std::string>& files, unsigned& rawMask) {
    BatchResult r;
    rawMask = 0;
    const int count = static_cast<int>(files.size());
    const bool several = count >= 2;
    if (several) BeginBatch(host);
    for (int i = 0; i < count; ++i) {
        if (several) ShowItem(host, i + 1, count);
        ++r.handled;
        bool made = false;
        const bool ok = OpenSingleFile(host, files[static_cast<std::size_t>(i)], count, rawMask, &made);
        if (made) ++r.opened;
        if (!ok) {
            r.refused = true;
            if (several) break;
        }
        if (several && host.Progress(PROGRESS_QUERY_CANCEL, nullptr) != 0) {
            r.escaped = true;
            break;
        }
    }
    if (several) EndBatch(host);
    return r;
}

}  // namespace lumivex
