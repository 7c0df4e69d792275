/*
 * Joins a second image, the target, onto a dialog's image. The model keeps the settings as plain
 * numbers and does the geometry, script text and registry work; the session holds the target image
 * and applies the model to the dialog's images; the host replays a recorded script line without a
 * window. The order is target, placement, FitSize, ImageProc, because ImageProc uses the offsets
 * FitSize leaves in the model. Pixels are read from the undo image and written to the dialog's
 * image.
 */
#include "qord01/MosaicModel.h"

#include "SpinSteps.h"

#include "qord01/ResizeModel.h"
#include "qord01/ScriptText.h"

#include "qorcst/MessageBoxModel.h"
#include "qorcst/Services.h"
#include "qordcm/DialogMessages.h"
#include "qordcm/PrcAutoLevel.h"
#include "qordcm/QorDoc.h"
#include "qordcm/Script.h"
#include "qorimg/ImgMosaic.h"
#include "qorimg/ZylImage.h"
#include "qorimg/LentImage.h"
#include "qorios/ReadParam.h"
#include "qorios/ZylImageIO.h"
#include "qorreg/Registry.h"

#include <algorithm>
#include <cmath>
#include <new>
#include <vector>

namespace lumivex::dlg {

namespace {

constexpr const char* kMethods[] = {"Overlay", "Transparent", "Brighter", "Dimmer"};

constexpr const char* kPathRefused =
    "この工程で指定されたファイル：\n\n%s\n\nはワークフローに記録できない文字を含んでいます。\n"
    "ファイル名を変更してからワークフローの記録を行ってください。";

using steps::Step;

int AwayFromZero(double v) { return static_cast<int>(v >= 0 ? std::ceil(v) : std::floor(v)); }

// Fills all `count` slots; a missing item becomes 0, so "5" read as two values gives 5 and 0. The
// index is held against both the returned count and the list's own size.
void ReadList(const std::string& params, const char* key, double* out, int count) {
    std::vector<std::string> items;
    const int n = CScript::Read(params, key, items, count);
    for (int i = 0; i < count; ++i) out[i] = i < n && i < int(items.size()) ? LeadingReal(items[i]) : 0.0;
}

}  // namespace

// A number outside 0 to 3 gives "Overlay" instead of reading past the table.
std::string MosaicModel::MethodName(int m) { return m >= 0 && m <= 3 ? kMethods[m] : kMethods[0]; }

// The path goes between quotes with no escaping, so MakeCmd asks PathCarriable first. The key
// names must stay the ones SetScriptParam and ScriptFile read.
std::string MosaicModel::ScriptLine(const std::string& path) const {
    std::string s = kCommand;
    s += " File=\"" + path + "\"";
    s += " Method=" + MethodName(method);
    s += " Shift=" + RealText(shiftX) + "," + RealText(shiftY) + " Rotate=" + RealText(rotation);
    s += std::string(" UseLevel=") + (useLevel ? "True" : "False");
    s += " TransparentColor=" + RealText(transparent[0]) + "," + RealText(transparent[1]) + "," +
         RealText(transparent[2]);
    while (!s.empty() && s.back() == ' ') s.pop_back();
    return s;
}

// Makes the text for display; the script itself keeps its English keys. The order of the pairs
// matters: "TransparentColor" comes before "Transparent", which is its beginning and would
// otherwise leave "Color" behind.
std::string MosaicModel::ScriptToCmd(const std::string& line) {
    return ReplaceInOrder(line, {
                                    {"Mosaic", "モザイク合成"},
                                    {"File", "ターゲット画像"},
                                    {"Method", "合成方法"},
                                    {"Overlay", "重ね合わせ"},
                                    {"TransparentColor", "透明色"},
                                    {"Transparent", "透明色"},
                                    {"Brighter", "明るい方"},
                                    {"Dimmer", "暗い方"},
                                    {"Shift", "移動量"},
                                    {"Rotate", "角度"},
                                    {"UseLevel=True", "レベル調整した値=使用する"},
                                    {"UseLevel=False", "レベル調整した値=使用しない"},
                                });
}

// Each quote is taken off on its own, so a value with only one of them works too. A lone quote
// gives an empty path: the first step empties the string and the second finds nothing.
std::string MosaicModel::ScriptFile(const std::string& params) {
    std::string s = CScript::Read(params, "File");
    if (!s.empty() && s.front() == '"') s.erase(0, 1);
    if (!s.empty() && s.back() == '"') s.pop_back();
    return s;
}

// Tests a path by writing it into a script line and reading it back. Bytes are compared unsigned
// so that those of multibyte names, 0x80 and above, do not count as control characters.
bool MosaicModel::PathCarriable(const std::string& path) {
    if (path.empty()) return false;
    for (const char c : path)
        if (c == '"' || static_cast<unsigned char>(c) < 0x20 || c == 0x7f) return false;
    // One probe writes both lines, so they can differ only through the path.
    const MosaicModel probe;
    std::string cmd, withPath, withPlain;
    if (!CScript::SplitCmd(probe.ScriptLine(path), cmd, withPath) ||
        !CScript::SplitCmd(probe.ScriptLine("x"), cmd, withPlain))
        return false;
    if (ScriptFile(withPath) != path) return false;
    // A path containing text like " Method=Dimmer" might be read as a setting. Comparing each key
    // with the line for the plain path "x" shows whether that happens.
    for (const char* key : {"Method", "Shift", "Rotate", "UseLevel", "TransparentColor"})
        if (CScript::Read(withPath, key) != CScript::Read(withPlain, key)) return false;
    return true;
}

// Replaces the settings a script line carries; a missing or unknown method becomes 0, Overlay. The
// outside colour is not in the line and is asked from the main window at replay.
void MosaicModel::SetScriptParam(const std::string& params) {
    const std::string m = CScript::Read(params, "Method");
    method = 0;
    for (int i = 0; i < 4; ++i)
        if (m == kMethods[i]) method = i;
    double shift[2];
    ReadList(params, "Shift", shift, 2);
    shiftX = shift[0];
    shiftY = shift[1];
    rotation = std::clamp(CScript::Read(params, "Rotate", 0.0), -360.0, 360.0);
    useLevel = CScript::Same(CScript::Read(params, "UseLevel"), "True") ? 1 : 0;
    ReadList(params, "TransparentColor", transparent, 3);
    // Starts from the present colour, which therefore stays if the main window writes no answer.
    int colour = static_cast<int>(outsideColour);
    (void)dcm::SendToMain(kGetBackColor, reinterpret_cast<msg::WPARAM>(&colour), 0);
    outsideColour = static_cast<std::uint32_t>(colour);
}

// Moves the target one step; rows grow downwards, so code 0 lowers y and moves it up. Both shifts
// pass through their two-decimal text first, and an unknown code returns before anything is
// stored.
void MosaicModel::Pad(int code, int modifiers, int targetWidth, int targetHeight, int imageWidth, int imageHeight) {
    const double step = Step(modifiers, 1, 10, 0.1);
    double x = EditRoundTrip("%.2f", shiftX), y = EditRoundTrip("%.2f", shiftY);
    switch (code) {
        case 0: y -= step; break;
        case 1: y += step; break;
        case 2: x += step; break;
        case 3: x -= step; break;
        default: return;
    }
    // The limit is twice the larger of the two images: widths of 3000 and 4000 allow shifts from
    // -8000 to 8000.
    const double mx = 2.0 * std::max(targetWidth, imageWidth), my = 2.0 * std::max(targetHeight, imageHeight);
    shiftX = std::clamp(x, -mx, mx);
    shiftY = std::clamp(y, -my, my);
}

// A delta below 1, 0 included, turns upwards. The angle stops at the limits and does not wrap: a
// step up from 360 stays at 360.
void MosaicModel::StepRotation(int delta, int modifiers) {
    const double v = EditRoundTrip("%.2f", rotation) + (delta < 1 ? 1 : -1) * Step(modifiers, 1, 10, 0.1);
    rotation = std::clamp(v, -360.0, 360.0);
}

// Finds the box around the shifted and rotated target, turned about (cx, cy). A 100 by 50 target
// with centre (50, 25), no shift and a rotation of 90 gives left 25, top -25, right 75, bottom 75.
MosaicModel::Rect MosaicModel::TargetRect(int width, int height, double cx, double cy) const {
    double l, t, r, b;
    if (rotation == 0.0) {
        l = shiftX, t = shiftY, r = width + shiftX, b = height + shiftY;
    } else {
        const double theta = -rotation * std::acos(-1.0) / 180.0;
        const double c = std::cos(theta), s = std::sin(theta);
        double minX = 1e300, maxX = -1e300, minY = 1e300, maxY = -1e300;
        const double corners[4][2] = {{0, 0}, {0, double(height)}, {double(width), 0}, {double(width), double(height)}};
        // The corners are turned with y pointing up, hence cy - p[1] here and the swap of maxY and
        // minY for top and bottom below.
        for (const auto& p : corners) {
            const double dx = p[0] - cx, dy = cy - p[1];
            const double x = dx * c - dy * s, y = dx * s + dy * c;
            minX = std::min(minX, x), maxX = std::max(maxX, x);
            minY = std::min(minY, y), maxY = std::max(maxY, y);
        }
        l = minX + cx + shiftX, r = maxX + cx + shiftX;
        t = cy - maxY + shiftY, b = cy - minY + shiftY;
    }
    return {AwayFromZero(l), AwayFromZero(t), AwayFromZero(r), AwayFromZero(b)};
}

// Takes the union of image and target, so the canvas can grow but not shrink. For a 100 by 100
// image and a target from (-20, 10) to (90, 130) it is 120 by 130, with the old image at offset
// (20, 0).
MosaicModel::Canvas MosaicModel::Enlargement(int imageWidth, int imageHeight, const Rect& target) {
    const int l = std::min(0, target.left), t = std::min(0, target.top);
    const int r = std::max(imageWidth, target.right), b = std::max(imageHeight, target.bottom);
    if (r - l == imageWidth && b - t == imageHeight) return {false, imageWidth, imageHeight, 0, 0};
    return {true, r - l, b - t, -l, -t};
}

// The colour holds red in its lowest byte, then green, then blue. 0x0000FF gives 255, 0, 0 for a
// colour image and about 76.2 in all three values for a grey one.
void MosaicModel::OutsideValues(bool colour, float out[3]) const {
    const double r = outsideColour & 0xFF, g = (outsideColour >> 8) & 0xFF, b = (outsideColour >> 16) & 0xFF;
    if (colour) {
        out[0] = float(r), out[1] = float(g), out[2] = float(b);
        return;
    }
    const float grey = float(0.299 * r + 0.587 * g + 0.114 * b);
    out[0] = out[1] = out[2] = grey;
}

// Shift and rotation are not stored, as they belong to one pair of images. A nonzero `save`
// writes, zero reads with the defaults given here.
void MosaicModel::UpdateRegistry(int save) {
    if (save) {
        (void)CRegistry::Write(kSection, "UseLevel", std::string(useLevel ? "yes" : "no"));
        (void)CRegistry::Write(kSection, "TcolorR", transparent[0]);
        (void)CRegistry::Write(kSection, "TcolorG", transparent[1]);
        (void)CRegistry::Write(kSection, "TcolorB", transparent[2]);
        (void)CRegistry::Write(kSection, "DispAvr", std::string(displayAverageSetting ? "yes" : "no"));
        (void)CRegistry::Write(kSection, "Method", method, CRegistry::TYPE_INT);
        return;
    }
    (void)CRegistry::Read(kSection, "UseLevel", 1, &useLevel, CRegistry::TYPE_BOOL);
    (void)CRegistry::Read(kSection, "TcolorR", 0.0, &transparent[0]);
    (void)CRegistry::Read(kSection, "TcolorG", 0.0, &transparent[1]);
    (void)CRegistry::Read(kSection, "TcolorB", 0.0, &transparent[2]);
    (void)CRegistry::Read(kSection, "DispAvr", 0, &displayAverageSetting, CRegistry::TYPE_BOOL);
    (void)CRegistry::Read(kSection, "Method", 0, &method, CRegistry::TYPE_INT);
}

// --- The run over a dialog's images ---

void MosaicSession::SetTarget(ImagePtr target) {
    // The dialog's image is overwritten by a run, so choosing it as its own target means its undo
    // copy.
    if (target && target == dialog_.GetImage()) target = dialog_.GetUndoImage();
    target_ = std::move(target);
}

void MosaicSession::Fit() {
    // Cleared first, so that without a usable target no placement from an earlier one remains.
    model_.shiftX = model_.shiftY = model_.rotation = 0.0;
    if (dialog_.GetImage() && target_ && !target_->IsEmpty())
        (void)dialog_.GetImage()->GetFitPrm(target_.get(), model_.shiftX, model_.shiftY, model_.rotation);
}

// Drops the old target before reading, so a failure does not leave the previous image in use. The
// target is set only once reading, levels and centre are done.
bool MosaicSession::CreateTargetImage(const std::string& nameWithTag) {
    DeleteTargetImage();
    std::string path = nameWithTag;
    CReadParam param;
    (void)CQorDoc::GetFileNameAndPrm(path, &param);
    try {
        auto image = std::make_shared<CZylImage>();
        const auto manager = dialog_.GetImage() ? dialog_.GetImage()->VmManager() : nullptr;
        int autoLevel = 0;
        // The new image uses the memory manager of the dialog's image; with no such image nothing
        // is read.
        if (!manager ||
            CZylImageIO::ReadFile(manager, image.get(), path, &param, DataTypeReal32, &autoLevel, 1, 1) != 1)
            return false;
        // Automatic levels apply only when the reader asks for them and the image brings no level
        // of its own.
        if (autoLevel && !image->HasOwnLevel()) CPrcAutoLevel::Do(image.get(), nullptr, nullptr);
        image->SetDefaultCenter();
        target_ = std::move(image);
        return true;
    } catch (const std::bad_alloc&) {
        target_.reset();
        return false;
    }
}

// Grows the dialog's image to hold the target and records where the old picture starts. True also
// covers the case where no growth is needed.
bool MosaicSession::FitSize() {
    CZylImage* image = dialog_.GetImage().get();
    if (!image || !target_ || !dialog_.PrepareUndoBuf(0)) return false;
    // Measured on the undo image, fetched after PrepareUndoBuf, so that a repeated call does not
    // add to a canvas already enlarged.
    const CZylImage* undo = dialog_.GetUndoImage().get();
    const CfPoint c = target_->GetStdCtr();
    const auto rect = model_.TargetRect(target_->GetWidth(), target_->GetHeight(), c.fx, c.fy);
    const auto canvas = MosaicModel::Enlargement(undo->GetWidth(), undo->GetHeight(), rect);
    if (!canvas.enlarge) {
        // Clears offsets that an earlier, larger placement may have left.
        model_.offsetX = model_.offsetY = 0;
        return true;
    }
    // A canvas that cannot grow would cut the target off: nothing is joined.
    if (!image->ChangeSize(canvas.width, canvas.height)) return false;
    model_.offsetX = canvas.offsetX;
    model_.offsetY = canvas.offsetY;
    return true;
}

void MosaicSession::SetScriptParam(const std::string& param) {
    const std::string path = MosaicModel::ScriptFile(param);
    // The file comes first: if it cannot be read, the path and settings stay as they were.
    if (!CreateTargetImage(path)) return;
    targetPath_ = path;
    model_.SetScriptParam(param);
}

// Returns 0 without drawing when an image is missing or empty, otherwise 1.
int MosaicSession::ImageProc(ImageDialogCore::Context* context, int final) {
    CZylImage* image = dialog_.GetImage().get();
    CZylImage* undo = dialog_.GetUndoImage().get();
    if (!image || !undo || undo->IsEmpty() || !target_ || target_->IsEmpty()) return 0;
    // When target and destination are the same object, the undo image stands in, so pixels are not
    // read while being overwritten.
    CZylImage* target = target_.get() == image ? undo : target_.get();
    float outside[3], transparent[3];
    model_.OutsideValues(image->GetPlanes() > 2, outside);
    for (int i = 0; i < 3; ++i) transparent[i] = float(model_.transparent[i]);
    const CRect* rect = context ? context->partial_rect() : nullptr;
    lumivex::LentImage<CImgMosaic> lent(image);
    lent->Do(lent.Arg(undo), model_.offsetX, model_.offsetY, lent.Arg(target), model_.shiftX, model_.shiftY,
             model_.rotation, static_cast<CImgMosaic::METHOD>(model_.method), transparent, outside, model_.useLevel,
             model_.displayAverage, rect, final);
    return 1;
}

// Returns 0 and leaves both strings alone when the target is not saved for the workflow or its
// path cannot be recorded.
int MosaicSession::MakeCmd(std::string& script, std::string& display) {
    if (!dialog_.IsSavedForWorkFlow(targetPath_)) return 0;
    if (!MosaicModel::PathCarriable(targetPath_)) {
        std::string text = kPathRefused;
        // The path is put in by plain replacement, not by a format call, so a percent sign in it
        // has no effect.
        text.replace(text.find("%s"), 2, targetPath_);
        (void)ShowMessage(text, MB_OK | MB_ICONINFORMATION);
        return 0;
    }
    script = model_.ScriptLine(targetPath_);
    display = MosaicModel::ScriptToCmd(script);
    return 1;
}

// --- The window-less host ---

int MosaicDialogHost::PreScriptProc() { return AskGeometryReplay(*this, MosaicModel::kOperation); }

// Loads, enlarges and processes in one pass, and releases the target on each way out after
// loading.
int MosaicDialogHost::ScriptProc(std::string& param) {
    (void)ImageDialogCore::ScriptProc(param);
    session_.SetScriptParam(param);
    if (!session_.Target()) return 0;
    // The size is noted before FitSize can change it. The comparison at the end does not depend on
    // `ok`, because the canvas may have grown even if processing then returned 0.
    const int width = GetImage() ? GetImage()->GetWidth() : 0, height = GetImage() ? GetImage()->GetHeight() : 0;
    if (!session_.FitSize()) {
        session_.DeleteTargetImage();
        return 0;
    }
    Context context;
    const int ok = session_.ImageProc(&context, 1);
    session_.DeleteTargetImage();
    if (GetImage() && (GetImage()->GetWidth() != width || GetImage()->GetHeight() != height))
        NotifySizeChanged(GetDoc());
    return ok;
}

void MosaicDialogHost::ScriptToCmd(std::string& script, std::string& display) {
    display = MosaicModel::ScriptToCmd(script);
}

}  // namespace lumivex::dlg
