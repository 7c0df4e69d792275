#include "lumivex/DocFileFront.h"

#include "DocText.h"

#include "qorfts/Fits.h"
#include "qorimg/ZylImage.h"

namespace lumivex {

int CDocFitsFileFront::GetFileType(const std::string& name) const {
    // The pseudo names count by the whole last element.
    const std::string last = doc::LastElement(name);
    return CZylImageIO::GetFileType(last);
}

std::string CDocFitsFileFront::GetMyDocumentPath() const { return CZylImageIO::GetMyDocumentPath(); }

void CDocFitsFileFront::Fail(int code, const std::string& name) const {
    if (prompter_) prompter_->FileioMsgBox(code, name, doc::kIconWarning);
}

int CDocFitsFileFront::ReadFile(const std::shared_ptr<CVmManager>& manager, CZylImage* image, const std::string& name,
                                const CReadParam& /*param*/, ImageDataType type, bool* autoLevel) {
    if (autoLevel) *autoLevel = false;
    if (!image) return 0;
    if (GetFileType(name) != kTypeFits) {
        Fail(kNotSupported, name);
        return 0;
    }
    if (const int rc = CFits::Read(manager, image, name, 1, 0, nullptr, CFits::Method::AUTO, 1, progress_, nullptr);
        rc != FitsResult::kOk) {
        Fail(rc, name);
        return 0;
    }
    if (image->GetBitsPixel() != type && !image->ChangeBits(type, true, ImageChangeBitsLevel::Raw)) {
        Fail(FitsResult::kNoMemory, name);
        return 0;
    }
    image->SetSaveableFormat(true);
    image->SetSaveableFile(true);
    image->SetOrgFileName(name);
    return 1;
}

int CDocFitsFileFront::WriteImageFile(CZylImage* image, const std::string& path, int /*optionFlag*/) {
    if (!image) return 0;
    if (GetFileType(path) != kTypeFits) {
        Fail(kNotSupported, path);
        return 0;
    }
    int rc = FitsResult::kWriteError;
    try {
        rc = CFits::Write(image, path, 0, progress_, nullptr);
    } catch (const std::exception&) {
        // Only a corrupted image has a source type the writer refuses.
    }
    if (rc != FitsResult::kOk) {
        Fail(rc, path);
        return 0;
    }
    image->SetSaveableFormat(true);
    image->SetSaveableFile(true);
    return 1;
}

}  // namespace lumivex
