// The document's file front: type codes, folders, reading and writing are
// the file front's (CZylImageIO, which shows its own messages and asks the
// format's save options through the dialogs the user interface installed).
// The format follows the extension of the name.
#pragma once

#include "lumivex_document_core/Export.h"

#include "lumivex/DocumentServices.h"
#include "qorios/ZylImageIO.h"

#include <string>

namespace lumivex {

namespace doc {

// Whether the name is a regular file that can be opened for reading
// (opened and closed at once). The probe never waits: a named pipe, a
// device or a folder is no document's file and answers false at once.
LUMIVEX_DOCUMENT_CORE_EXPORT bool CanOpenForReading(const std::string& path);
// The name as the front's messages show a refused one: "<path>\n(<why>)".
LUMIVEX_DOCUMENT_CORE_EXPORT std::string RefusedName(const std::string& path, const char* why);

}  // namespace doc

class LUMIVEX_DOCUMENT_CORE_EXPORT CDocFileFront : public IDocFileFront {
public:
    // The type codes it knows.
    static constexpr int kTypeNone = ImageFileType::kNone;
    static constexpr int kTypeFits = ImageFileType::kFits;
    static constexpr int kTypeTwain = ImageFileType::kTwain;
    static constexpr int kTypeClipboard = ImageFileType::kClipboard;
    // The result code of a format that cannot be written.
    static constexpr int kNotSupported = 17;

    CDocFileFront(IDocPrompter* prompter, msg::WindowHandle progressWindow)
        : prompter_(prompter), progress_(progressWindow) {}

    int GetFileType(const std::string& name) const override;
    // While non-zero, reads take the options' type as it stands: the user
    // chose the type, the name does not decide (0 ends it).
    void SetForcedType(int type) noexcept { forcedType_ = type; }
    bool IsFileFormatSaveable(int type) const override { return CZylImageIO::IsFileFormatSaveable(type) != 0; }
    std::string GetMyDocumentPath() const override;
    [[nodiscard]] int ReadFile(const std::shared_ptr<CVmManager>& manager, CZylImage* image, const std::string& name,
                               const CReadParam& param, ImageDataType type, bool* autoLevel) override;
    // optionFlag 1 lets the format ask its save options. A failed write
    // leaves the target as it was; a successful one records the file and
    // its format in the image, which then counts as having a saveable file.
    [[nodiscard]] int WriteImageFile(CZylImage* image, const std::string& path, int optionFlag) override;

private:
    void Fail(int code, const std::string& name) const;

    IDocPrompter* prompter_;
    msg::WindowHandle progress_;
    int forcedType_ = 0;
};

}  // namespace lumivex
