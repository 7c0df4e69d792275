/*
 * Resizes an image to a width and height with one of nine alignments and a fill colour, and turns
 * that setting into a script line, a display text and back. On replay the host asks its questions
 * in PreScriptProc, loads the model from script text, and ImageProc hands the image and its undo
 * image to Run. The model can also be filled from history parameters instead of script text.
 * AskGeometryReplay and NotifySizeChanged are free functions because the other geometry hosts call
 * them too.
 */
#include "qord01/ResizeModel.h"

#include "qord01/RotateModel.h"
#include "qord01/ScriptText.h"

#include "qorcst/MessageBoxModel.h"
#include "qorcst/Services.h"
#include "qordcm/DialogMessages.h"
#include "qordcm/LumivexDocInterface.h"
#include "qordcm/Script.h"
#include "qorimg/ImgGeometry.h"
#include "qorimg/ZylImage.h"
#include "qorimg/LentImage.h"

namespace lumivex::dlg {
namespace {

// The index in this table is the value of align, row by row from 0 to 8, with 4 as the centre.
// ScriptLine writes by index, SetScriptParam finds the index again and Run casts it to
// CImgResize::Align, so reordering the names changes the alignment that saved scripts replay.
constexpr const char* kAlignNames[9] = {"TopLeft", "Top",        "TopRight", "Left",       "Center",
                                        "Right",   "BottomLeft", "Bottom",   "BottomRight"};
constexpr std::uint32_t kAskReleaseMaskUsers = 1166;
constexpr std::uint32_t kReleaseMaskUsers = 1167;
constexpr std::uint32_t kSizeChanged = 1168;

}  // namespace

// The sign is inverted: a delta of zero or less counts up, a positive one counts down. From 1 with
// delta 1 the sum is 0 and the result goes back to 1.
int ResizeModel::Spin(int value, int delta) noexcept {
    value += delta <= 0 ? 1 : -1;
    return value < 1 ? 1 : value;
}

int ResizeModel::Check() const {
    if (width >= 1 && height >= 1) return 1;
    (void)ShowMessage(kTooSmall, MB_OK | MB_ICONINFORMATION);  // only OK to answer
    return 0;
}

// Red sits in the low byte of backColour, so 0x0000FF is pure red and gives {255, 0, 0}. Without
// colour the three entries repeat one weighted grey, 0.299 * 255 = 76.245 for that red, so Run can
// pass three floats in both cases.
std::array<float, 3> ResizeModel::Fill(bool colour) const {
    const double r = backColour & 0xFF, g = (backColour >> 8) & 0xFF, b = (backColour >> 16) & 0xFF;
    if (colour) return {static_cast<float>(r), static_cast<float>(g), static_cast<float>(b)};
    const float grey = static_cast<float>(0.299 * r + 0.587 * g + 0.114 * b);
    return {grey, grey, grey};
}

std::string ResizeModel::ScriptLine() {
    // Repairs the member itself, which is why this method is not const; an index outside the table
    // would read past kAlignNames.
    if (align < 0 || align > 8) align = 4;
    return std::string(kCommand) + " Width=" + std::to_string(width) + " Height=" + std::to_string(height) +
           " Orientation=" + kAlignNames[align];
}

std::string ResizeModel::ScriptToCmd(const std::string& script) {
    // The compound names stand before Top, Bottom, Left and Right. With Top replaced first,
    // TopLeft would become 上Left and its own pair would no longer match.
    return ReplaceInOrder(script, {
                                      {"Resize", "画像サイズ"},
                                      {"Width", "幅"},
                                      {"Height", "高さ"},
                                      {"Orientation", "配置"},
                                      {"TopLeft", "左上"},
                                      {"TopRight", "右上"},
                                      {"Center", "中央"},
                                      {"BottomLeft", "左下"},
                                      {"BottomRight", "右下"},
                                      {"Top", "上"},
                                      {"Bottom", "下"},
                                      {"Left", "左"},
                                      {"Right", "右"},
                                  });
}

void ResizeModel::SetScriptParam(const std::string& param, int imageWidth, int imageHeight) {
    // The image's own size is the fallback for a missing Width or Height. Values below 1 are
    // raised here without a message, whereas Check reports them to the user.
    width = CScript::Read(param, "Width", imageWidth, 0);
    height = CScript::Read(param, "Height", imageHeight, 0);
    if (width < 1) width = 1;
    if (height < 1) height = 1;
    const std::string name = CScript::Read(param, "Orientation");
    // A missing or unknown name matches nothing in the loop and leaves the centre.
    align = 4;
    for (int i = 0; i < 9; ++i)
        if (CScript::Same(name, kAlignNames[i])) align = i;
    // The receiver writes its answer through the address of this local, so the answer must be in
    // place when SendToMain returns. Starting from backColour keeps the old colour if nothing is
    // written.
    int colour = static_cast<int>(backColour);
    (void)dcm::SendToMain(RotateModel::kGetBackColor, reinterpret_cast<msg::WPARAM>(&colour), 0);
    backColour = static_cast<std::uint32_t>(colour);
}

void ResizeModel::SetImageParameters(const ImageParameters& params) {
    width = params.get("width").get_int32();
    height = params.get("height").get_int32();
    // A history without a usable alignment centres the image.
    const auto a = params.get("align").get_enum<CImgResize::Align>();
    // The range test keeps align a valid index into kAlignNames. The pointer-like value is tested
    // first because the parameter may hold no such enum.
    align = a && *a >= CImgResize::LEFT_TOP && *a <= CImgResize::RIGHT_BOTTOM ? static_cast<int>(*a) : 4;
}

int ResizeModel::Run(CZylImage* image, CZylImage* undo, int progress) const {
    if (!image || !undo) return 0;
    // The undo image, not the target, decides between a colour fill and a grey one.
    const std::array<float, 3> fill = Fill(undo->GetDimension() >= 3);
    // The LentImage is a temporary that ends with this condition, so the image is no longer lent
    // when InitStdPtCtr runs on it below. A failed Do skips that call and reports 0.
    if (!lumivex::LentImage<CImgResize>(image)->Do(width, height, static_cast<CImgResize::Align>(align), fill.data(),
                                                   undo, progress))
        return 0;
    image->InitStdPtCtr();
    return 1;
}

// Returns 1 to go on with the replay and 0 to stop it. The mask question comes first; an answer
// other than IDYES ends the replay before the mask is deleted or the main window is asked.
int AskGeometryReplay(ImageDialogCore& dialog, const std::string& operation) {
    dialog.CheckSelection();
    unsigned answer = 0;
    if (dialog.CheckMask(operation, &answer)) {
        if (answer != static_cast<unsigned>(IDYES)) return 0;
        dialog.DeleteMask();
    }
    CLumivexDocInterface* doc = dialog.GetDoc();
    // The text pointer belongs to the caller's string, so the receiver may use it during this call
    // but must not keep it.
    const msg::LRESULT users = dcm::SendToMain(kAskReleaseMaskUsers, reinterpret_cast<msg::WPARAM>(doc),
                                               reinterpret_cast<msg::LPARAM>(operation.c_str()));
    // A reply that is neither IDNO nor IDYES, such as 0, continues without sending the release
    // message.
    if (users == IDNO) return 0;
    if (users == IDYES) (void)dcm::SendToMain(kReleaseMaskUsers, reinterpret_cast<msg::WPARAM>(doc), 0);
    return 1;
}

void NotifySizeChanged(CLumivexDocInterface* doc) {
    (void)dcm::SendToMain(kSizeChanged, reinterpret_cast<msg::WPARAM>(doc), 0);
}

void ResizeDialogHost::SetScriptParam(std::string& param) {
    // Without an image the fallback size is 1 by 1, which still meets the minimum.
    const CZylImage* image = GetImage().get();
    model_.SetScriptParam(param, image ? image->GetWidth() : 1, image ? image->GetHeight() : 1);
}

int ResizeDialogHost::PreScriptProc() {
    if (!AskGeometryReplay(*this, ResizeModel::kOperation)) return 0;
    return 1;
}

int ResizeDialogHost::ScriptProc(std::string& param) {
    (void)ImageDialogCore::ScriptProc(param);
    return ReplayImageProc(param);
}

int ResizeDialogHost::AfterScriptProc() {
    // The base class finishes first, then the main window hears of the new size whatever the base
    // returned. Its result is kept and passed on.
    const int ok = ImageDialogCore::AfterScriptProc();
    NotifySizeChanged(GetDoc());
    return ok;
}

int ResizeDialogHost::ImageProc(Context*, int final) {
    return model_.Run(GetImage().get(), GetUndoImage().get(), final);
}

void ResizeDialogHost::ScriptToCmd(std::string& script, std::string& display) {
    display = ResizeModel::ScriptToCmd(script);
}

int ResizeDialogHost::SetCmd() {
    // The display text is derived from script_, so the script line has to be built first.
    script_ = model_.ScriptLine();
    ScriptToCmd(script_, cmdText_);
    return 1;
}

}  // namespace lumivex::dlg
