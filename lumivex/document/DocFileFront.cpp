#include "lumivex/DocFileFront.h"

#include "DocText.h"

#include "qorios/ZylImageIO.h"
#include "qorimg/ZylImage.h"

namespace lumivex {

int CDocFileFront::GetFileType(const std::string& name) const {
    // The pseudo names count by the whole last element.
    const std::string last = doc::LastElement(name);
    return CZylImageIO::GetFileType(last);
}

std::string CDocFileFront::GetMyDocumentPath() const { return CZylImageIO::GetMyDocumentPath(); }

void CDocFileFront::Fail(int code, const std::string& name) const {
    if (prompter_) prompter_->FileioMsgBox(code, name, doc::kIconWarning);
}

int CDocFileFront::ReadFile(const std::shared_ptr<CVmManager>& manager, CZylImage* image, const std::string& name,
                            const CReadParam& param, ImageDataType type, bool* autoLevel) {
    if (autoLevel) *autoLevel = false;
    if (!image) return 0;
    // The front dispatches by the options' type code, which follows the
    // name (FITS read as unsigned data stays so); the caller's options stay
    // as they are.
    CReadParam options = param;
    const int named = GetFileType(name);
    if (forcedType_ != 0) {
        if (options.GetFileType() == 0) options.SetFileType(forcedType_);
    } else if (!(named == ImageFileType::kFits && options.GetFileType() == ImageFileType::kFitsUnsigned)) {
        options.SetFileType(named);
    }
    int wanted = 0;
    const int ok = CZylImageIO::ReadFile(manager, image, name, &options, type, &wanted, 1, 1);
    if (!ok) return 0;
    if (autoLevel) *autoLevel = wanted != 0;
    return 1;
}

int CDocFileFront::WriteImageFile(CZylImage* image, const std::string& path, int optionFlag) {
    if (!image) return 0;
    // The front refuses an image without pixels without a word.
    if (image->IsEmpty()) {
        Fail(FileIoResult::kWriteError, path);
        return 0;
    }
    try {
        // The front has shown the message of a failure itself.
        return CZylImageIO::WriteImageFile(image, path, optionFlag) ? 1 : 0;
    } catch (const std::exception&) {
        // A stored option value outside its set (a pixel type the writer
        // does not know) ends the write; the target is untouched.
        Fail(FileIoResult::kWriteError, path);
        return 0;
    }
}

}  // namespace lumivex
