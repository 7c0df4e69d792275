// The document's file front: type codes, folders and reading are the file
// front's (CZylImageIO, which shows its own messages). Until its write
// dispatch arrives, FITS names are written through CFits and every other
// format counts as not saveable; a failed write is told through the
// prompter's file-I/O message with the result code of the FITS writer.
#pragma once

#include "lumivex_document/Export.h"

#include "lumivex/DocumentServices.h"
#include "qorios/ZylImageIO.h"

namespace lumivex {

class LUMIVEX_DOCUMENT_EXPORT CDocFileFront : public IDocFileFront {
public:
    // The type codes it knows.
    static constexpr int kTypeNone = ImageFileType::kNone;
    static constexpr int kTypeFits = ImageFileType::kFits;
    static constexpr int kTypeTwain = ImageFileType::kTwain;
    static constexpr int kTypeClipboard = ImageFileType::kClipboard;
    // The result code of a format that cannot be written yet.
    static constexpr int kNotSupported = 17;

    CDocFileFront(IDocPrompter* prompter, msg::WindowHandle progressWindow)
        : prompter_(prompter), progress_(progressWindow) {}

    int GetFileType(const std::string& name) const override;
    bool IsFileFormatSaveable(int type) const override { return type == kTypeFits; }
    std::string GetMyDocumentPath() const override;
    [[nodiscard]] int ReadFile(const std::shared_ptr<CVmManager>& manager, CZylImage* image, const std::string& name,
                               const CReadParam& param, ImageDataType type, bool* autoLevel) override;
    // The file is written beside the target and replaces it only when
    // complete; the image then counts as having a saveable file.
    [[nodiscard]] int WriteImageFile(CZylImage* image, const std::string& path, int optionFlag) override;

private:
    void Fail(int code, const std::string& name) const;

    IDocPrompter* prompter_;
    msg::WindowHandle progress_;
};

}  // namespace lumivex
