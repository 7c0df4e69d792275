// The camera-raw options from the raw-load dialogs' sections, the
// automatic-levels setting and the front's small load dialogs.
#include "qorios/ZylImageIO.h"

#include "qorios/ByteImageLayout.h"
#include "qorios/FileIoUi.h"
#include "qorios/ReadParam.h"

#include "qorcst/MessageBoxModel.h"
#include "qorreg/Registry.h"

namespace {

// The sections of the types 15 to 22, in type order.
constexpr const char* kRawSections[] = {"Dialog\\LoadNef", "Dialog\\LoadCrw", "Dialog\\LoadRaf", "Dialog\\LoadOrf",
                                        "Dialog\\LoadPef", "Dialog\\LoadMrw", "Dialog\\LoadArw", "Dialog\\LoadDng"};

// Shared by the eight wrappers below, which differ only in the type. The type indexes kRawSections
// unchecked, so it must lie between kNef and kDng.
void LoadRawSection(int type, CReadParam* param) {
    if (!param) return;
    const std::string section = kRawSections[type - ImageFileType::kNef];
    int imageType = 0, color = 0, colorCorrect = 0, autoColor = 0;
    (void)CRegistry::Read(section, "ImageType", 0, &imageType, CRegistry::TYPE_INT);
    (void)CRegistry::Read(section, "Color", 0, &color, CRegistry::TYPE_INT);
    (void)CRegistry::Read(section, "ColorCorrect", 0, &colorCorrect, CRegistry::TYPE_INT);
    (void)CRegistry::Read(section, "AutoColor", 0, &autoColor, CRegistry::TYPE_BOOL);
    // Color counts only when ImageType is not 0; otherwise the read is RAW_READ_RAW whatever
    // colour was stored.
    param->SetRawType(imageType != 0 ? static_cast<RawReadType>(color) : RAW_READ_RAW);
    param->SetRawColorAuto(colorCorrect == 0 ? 1 : 0);
    // Needs ColorCorrect 1, while the automatic colour above needs ColorCorrect 0, so at most one
    // of the two is switched on.
    param->SetRawAutoStretch(autoColor && color == 0 && colorCorrect == 1 ? 1 : 0);
    if (type == ImageFileType::kRaf) {
        int direct = 2;
        (void)CRegistry::Read(section, "Direct", 2, &direct, CRegistry::TYPE_INT);
        // The setting counts from 0 and the enumeration value is one higher: the default 2 becomes
        // 3.
        param->SetRawDirect(static_cast<eHONEYCOMB_DIRECT>(direct + 1));
    }
}

}  // namespace

void CZylImageIO::ReadLoadNefParam(CReadParam* param) { LoadRawSection(ImageFileType::kNef, param); }
void CZylImageIO::ReadLoadCrwParam(CReadParam* param) { LoadRawSection(ImageFileType::kCrw, param); }
void CZylImageIO::ReadLoadRafParam(CReadParam* param) { LoadRawSection(ImageFileType::kRaf, param); }
void CZylImageIO::ReadLoadOrfParam(CReadParam* param) { LoadRawSection(ImageFileType::kOrf, param); }
void CZylImageIO::ReadLoadPefParam(CReadParam* param) { LoadRawSection(ImageFileType::kPef, param); }
void CZylImageIO::ReadLoadMrwParam(CReadParam* param) { LoadRawSection(ImageFileType::kMrw, param); }
void CZylImageIO::ReadLoadArwParam(CReadParam* param) { LoadRawSection(ImageFileType::kArw, param); }
void CZylImageIO::ReadLoadDngParam(CReadParam* param) { LoadRawSection(ImageFileType::kDng, param); }

// Gives the registry section for a path of one of the eight raw types; for other types it returns
// 0 and leaves section as it was.
int CZylImageIO::GetRawFileReg(const std::string& path, std::string& section) {
    const int type = GetFileType(path);
    if (type < ImageFileType::kNef || type > ImageFileType::kDng) return 0;
    section = kRawSections[type - ImageFileType::kNef];
    return 1;
}

// On unless the setting says otherwise, and normalised to 0 or 1.
int CZylImageIO::GetAutoLevel() {
    int value = 1;
    (void)CRegistry::Read("General", "AutoLevelOnOpen", 1, &value, CRegistry::TYPE_BOOL);
    return value ? 1 : 0;
}

// Returns 0 without touching param or the setting when param is null, no dialog is installed or
// the dialog is declined. The stored resolution is only the dialog's starting value.
int CZylImageIO::GetLoadPcdParam(const std::string& path, CReadParam* param) {
    if (!param) return 0;
    int resolution = 3;
    (void)CRegistry::Read("IO", "PcdResolution", 3, &resolution, CRegistry::TYPE_INT);
    const lumivex::FileIoUi ui = lumivex::GetFileIoUi();
    if (!ui.askPcdResolution || !ui.askPcdResolution(path, resolution)) return 0;
    param->SetPcdResolution(resolution);
    // The choice still holds for this read when it cannot be remembered.
    (void)CRegistry::Write("IO", "PcdResolution", resolution, CRegistry::TYPE_INT);
    return 1;
}

// The remembered form seeds the dialog, and param is filled only after the dialog agrees. The form
// is not written back to the registry here.
int CZylImageIO::GetLoadRawParam(const std::string& path, CReadParam* param) {
    if (!param) return 0;
    lumivex::ByteImageForm form = lumivex::LoadByteImageForm();
    const lumivex::FileIoUi ui = lumivex::GetFileIoUi();
    if (!ui.askByteImageLayout || !ui.askByteImageLayout(path, form)) return 0;
    lumivex::ApplyByteImageForm(form, param);
    return 1;
}

// Uses the installed handler or, without one, a message box with both texts. The result is 1
// either way, so it says nothing of the user's answer.
int CZylImageIO::OpenDlgDngMessage(int code, const std::string& path) {
    const lumivex::FileIoUi ui = lumivex::GetFileIoUi();
    if (ui.showDngMessage) {
        ui.showDngMessage(code, path);
    } else {
        (void)lumivex::FileIoMessage(lumivex::DngMessageFirstText(path) + "\n\n" + lumivex::DngMessageSecondText(code),
                                     lumivex::MB_OK | lumivex::MB_ICONWARNING);
    }
    return 1;
}
