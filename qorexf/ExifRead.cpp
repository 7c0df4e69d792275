/*
 * Attaches one camera file, reads its Exif directories into a table and hands out the ASCII values
 * found there. Both ways of attaching first drop the previous file and refuse an extension outside
 * the tag reader's list. Analyze then fills the table, and GetData answers only after an Analyze
 * that succeeded. A new attachment therefore needs a new Analyze, and failures come back as 0.
 */
#include "qorexf/ExifRead.h"

#include "ExifSource.h"

struct CExifRead::Impl {
    lumivex::RandomAccessFile* file = nullptr;  // the attached file, ours or the caller's
    lumivex::RandomAccessFile own;              // the file OpenImage opened
    qorexf::Container kind = qorexf::Container::kNone;
    std::uint64_t length = 0;
    qorexf::Table table;
    bool analysed = false;

    // Closes only the file OpenImage opened; a file handed in by the caller is just forgotten and
    // stays open.
    void Detach() noexcept {
        file = nullptr;
        kind = qorexf::Container::kNone;
        length = 0;
        table.entries.clear();
        analysed = false;
        own.Close();
    }
};

CExifRead::CExifRead() : impl_(std::make_unique<Impl>()) {}
CExifRead::~CExifRead() = default;

int CExifRead::SetCFilePointer(lumivex::RandomAccessFile* file, const std::filesystem::path& path) {
    try {
        impl_->Detach();
        if (file == nullptr) return 0;
        // The extension alone picks the container, so an empty path falls back on the path the
        // file itself carries.
        const qorexf::Container kind =
            qorexf::ContainerOf(path.empty() ? file->Path() : path, qorexf::ExtensionList::kTagReader);
        if (kind == qorexf::Container::kNone) return 0;
        impl_->file = file;
        impl_->kind = kind;
        impl_->length = file->Size();
        return 1;
    } catch (...) {
        impl_->Detach();
        return 0;
    }
}

int CExifRead::OpenImage(const std::filesystem::path& path) {
    try {
        impl_->Detach();
        const qorexf::Container kind = qorexf::ContainerOf(path, qorexf::ExtensionList::kTagReader);
        if (kind == qorexf::Container::kNone || !impl_->own.Open(path)) return 0;
        impl_->file = &impl_->own;
        impl_->kind = kind;
        impl_->length = impl_->own.Size();
        return 1;
    } catch (...) {
        impl_->Detach();
        return 0;
    }
}

void CExifRead::CloseImage() { impl_->Detach(); }

int CExifRead::Analyze() {
    // Cleared before the check, so GetData refuses after a failed call.
    impl_->analysed = false;
    if (impl_->file == nullptr) return 0;
    impl_->analysed = qorexf::ReadTable(*impl_->file, impl_->kind, impl_->table);
    return impl_->analysed ? 1 : 0;
}

int CExifRead::GetData(std::uint16_t slot, std::uint16_t tag, std::string* text) const {
    if (impl_->file == nullptr || !impl_->analysed || text == nullptr || slot > qorexf::kSlotIfd0) return 0;
    const qorexf::Entry* entry = impl_->table.Find(slot, tag);
    // A tag of any other type gives 0 and leaves *text as it was.
    if (entry == nullptr || entry->type != qorexf::kTypeAscii) return 0;
    try {
        *text = qorexf::AsciiText(entry->bytes);
        return 1;
    } catch (...) {
        return 0;
    }
}
