// The installed format writers, the write dialogs and the format texts.
#include "qorios/ImageWriters.h"

#include "qorcim/LumivexException.h"

#include <mutex>

namespace lumivex {

namespace {

// The function-local static is built on first use, so a registration made during another file's
// static initialisation still finds it ready. The mutex is not recursive: nothing called while it
// is held may call these accessors again.
std::mutex& Lock() {
    static std::mutex m;
    return m;
}

FormatWriters& TheWriters() {
    static FormatWriters w;
    return w;
}

FileWriteUi& TheUi() {
    static FileWriteUi ui;
    return ui;
}

}  // namespace

// Replaces the whole set; a writer left empty in the new one is not filled from the old.
void SetFormatWriters(FormatWriters writers) {
    std::lock_guard guard(Lock());
    TheWriters() = std::move(writers);
}

// Returns a copy, so a save runs its writers without holding the lock and keeps the same set to
// its end, even if another is installed meanwhile.
FormatWriters GetFormatWriters() {
    std::lock_guard guard(Lock());
    return TheWriters();
}

void SetFileWriteUi(FileWriteUi ui) {
    std::lock_guard guard(Lock());
    TheUi() = std::move(ui);
}

FileWriteUi GetFileWriteUi() {
    std::lock_guard guard(Lock());
    return TheUi();
}

const char* JpegFormatText(int progressive) { return progressive ? "JPEG (プログレッシブ)" : "JPEG"; }

const char* GifFormatText(int kind) {
    switch (kind) {
        case 0: return "GIF87a";
        case 1: return "GIF87aインターレース";
        case 2: return "GIF89a";
        case 3: return "GIF89aインターレース";
        default: return nullptr;
    }
}

// Any nonzero kind counts as MTF.
const char* MutohFormatText(int kind) { return kind ? "Mutoh MTF フォーマット" : "Mutoh BIN フォーマット"; }

const char* BmpFormatText() { return "BMP (無圧縮)"; }

std::string SbigSubtypeText(int subtype) {
    switch (subtype) {
        case 2: return "ST-4X";
        case 4: return "ST-5";
        case 8: return "ST-6";
        case 16: return "ST-7";
        case 32: return "ST-8";
        case 64: return "ST-5C";
        case 128: return "ST-237";
        case 256: return "ST-9";
        case 512: return "ST-10";
        case 2048: return "ST-1K";
        case 4096: return "ST-2K";
        case 8192: return "ST-4K";
        case 16384: return "SBIG";
        case 32768: return "STT";
        case 65536: return "ST-i";
        // Every value not listed ends here, 1 and 1024 included, so this text does not prove a
        // known subtype.
        default: return "STV";
    }
}

// Depths between the stored sizes go up to the next one: 12 gives 16 bits, 24 gives 32. An
// unlisted depth throws, while 0 is accepted as no type.
ImageDataType DataTypeOfSourceType(int sourceType) {
    switch (sourceType) {
        case 0: return DataTypeNone;
        case 1:
        case 2:
        case 4:
        case 8: return DataTypeInt8;
        case 12:
        case 14:
        case 16: return DataTypeInt16;
        case 24:
        case 32: return DataTypeInt32;
        case 64:
        case -64: return DataTypeReal64;
        case -32: return DataTypeReal32;
        default: throw CUnsupportedSourceTypeError();
    }
}

}  // namespace lumivex
