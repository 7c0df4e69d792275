// The shared settings, dark subtraction and enumerations of the raw readers.
#include "qorraw/RawFrame.h"

#include "qorcim/EnumManager.h"
#include "qorcim/ImageHistoryCommitter.h"
#include "qorcim/ImageParameters.h"
#include "qorcim/Image.h"
#include "qorcim/LumivexException.h"
#include "qorcim/Progress.h"
#include "qorcst/Services.h"
#include "qorreg/Registry.h"

#include <algorithm>
#include <cstring>

namespace {

// Readers record their raw type by name; the table must stand before any
// reader can run.
__attribute__((constructor(103))) void QorRawRegisterEnums() {
    // These are the names under which OpenHistory's raw_type value can be recorded.
    lumivex::EnumManager::define<RawReadType>("RawReadType")
        ->add("COLOR", RawReadType::COLOR)
        .add("GRAY", RawReadType::GRAY)
        .add("RAW", RawReadType::RAW);
}

}  // namespace

namespace lumivex::raw {

// These values repeat the defaults in UpdateRegistry, for instance 1.78 for WBGainMethodCurve.
// Change both together, or a reader without a settings callback will develop differently from one
// whose settings are unset.
tagImgRawToRgb_InterfaceDevParam DefaultSettings() {
    tagImgRawToRgb_InterfaceDevParam p{};
    p.Monochrome = 0;
    p.WBGain = 1;
    p.WBGainMethod = eIMGRAWTORGB_WBGAIN_METHOD::CURVE;
    p.WBGainMethodCurve = 1.78;
    p.WBGainValue = eIMGRAWTORGB_WBGAIN_VALUE::AS_SHOT;
    p.WBGainValueR = p.WBGainValueG = p.WBGainValueB = 1.0;
    p.SubMinCountMethod = eIMGRAWTORGB_SUBMINCOUNT_METHOD::BY_WHITE_BALANCE;
    p.SubMinCountStdRatio = 2.6;
    p.Gamma = 0;
    p.GammaValue = 1.0;
    p.DisposeMethod = eBAYER_DISPOSEMETHOD::NORMAL;
    p.RoundUpMethod = eBAYER_ROUNDUPGMETHOD::AVERAGE;
    p.ThumbnailAdjust = 0;
    p.DynamicRange = 0;
    p.NoiseReduction = 53248;
    return p;
}

namespace {

using lumivex::CRegistry;

// The registry call works on an int, so the enum passes through v and is cast back afterwards. v
// starts with the current value, which is what a save has to hand over.
template <class E>
void UpdateEnum(const std::string& section, const char* name, E def, E& var, int save) {
    int v = static_cast<int>(var);
    CRegistry::UpdateReg(section, name, static_cast<int>(def), v, CRegistry::TYPE_INT, save);
    var = static_cast<E>(v);
}

}  // namespace

// One list serves both loading and saving, so each setting keeps the same name and default in both
// directions. A null p does nothing.
void UpdateRegistry(const SettingsSection& where, int save, tagImgRawToRgb_InterfaceDevParam* p) {
    if (!p) return;
    const auto& s = where.section;
    const std::string d = s + "\\BayerToRgbCorrect";
    // These two lie in the section itself, not in its subsection, and are touched only for readers
    // that ask for them.
    if (where.makerDevelopValues) {
        CRegistry::UpdateReg(s, "DynamicRange", 0, p->DynamicRange, CRegistry::TYPE_INT, save);
        CRegistry::UpdateReg(s, "NoiseReduction", 53248, p->NoiseReduction, CRegistry::TYPE_INT, save);
    }
    CRegistry::UpdateReg(d, "WBGain", 1, p->WBGain, CRegistry::TYPE_BOOL, save);
    UpdateEnum(d, "WBGainMethod", eIMGRAWTORGB_WBGAIN_METHOD::CURVE, p->WBGainMethod, save);
    CRegistry::UpdateReg(d, "WBGainMethodCurve", 1.78, p->WBGainMethodCurve, save);
    UpdateEnum(d, "WBGainValue", eIMGRAWTORGB_WBGAIN_VALUE::AS_SHOT, p->WBGainValue, save);
    CRegistry::UpdateReg(d, "WBGainValueR", 1.0, p->WBGainValueR, save);
    CRegistry::UpdateReg(d, "WBGainValueG", 1.0, p->WBGainValueG, save);
    CRegistry::UpdateReg(d, "WBGainValueB", 1.0, p->WBGainValueB, save);
    UpdateEnum(d, "SubMinCountMethod", eIMGRAWTORGB_SUBMINCOUNT_METHOD::BY_WHITE_BALANCE, p->SubMinCountMethod, save);
    CRegistry::UpdateReg(d, "Gamma", 0, p->Gamma, CRegistry::TYPE_BOOL, save);
    CRegistry::UpdateReg(d, "GammaValue", 1.0, p->GammaValue, save);
    CRegistry::UpdateReg(d, "ThumbnailAdjust", 0, p->ThumbnailAdjust, CRegistry::TYPE_BOOL, save);
    // Set by hand in the settings only: the dialog never writes them back.
    if (!save) {
        UpdateEnum(d, "DisposeMethod", eBAYER_DISPOSEMETHOD::NORMAL, p->DisposeMethod, 0);
        UpdateEnum(d, "RoundUpMethod", eBAYER_ROUNDUPGMETHOD::AVERAGE, p->RoundUpMethod, 0);
        CRegistry::UpdateReg(d, "SubMinCountStdRatio", 2.6, p->SubMinCountStdRatio, 0);
    }
}

OpenHistory::OpenHistory(CImage* image, const std::string& operation, const std::filesystem::path& path, int colorInfo,
                         RawReadType rawType, CImage* dark, const std::function<void(ImageParameters&)>& more) {
    // Without an image no committer is made, and Commit then merely passes its result through.
    if (!image) return;
    ImageParameters params;
    params.set("color_info", colorInfo != 0);
    params.set("raw_type", rawType);
    if (dark) params.set("dark_image", dark);
    // Runs before the committer is built, so that the reader's extra values are part of the
    // recorded parameters.
    if (more) more(params);
    committer_ = std::make_unique<ImageHistoryCommitter>(image, ImageHistoryCommitter::Type::OpenImage, operation, path,
                                                         params, nullptr);
}

// Defined here, where ImageHistoryCommitter is a complete type, as unique_ptr needs in order to
// delete it.
OpenHistory::~OpenHistory() = default;

// Hands the result back unchanged, so a reader can finish with a single return statement. The
// committer is released after the first call, so a second call neither commits nor aborts.
int OpenHistory::Commit(int result) {
    if (committer_) {
        if (result == kSuccess)
            committer_->commit();
        else
            committer_->abort();
        committer_.reset();
    }
    return result;
}

const std::string& DarkSizeMessage() {
    static const std::string text =
        "指定したダークファイルの画像サイズがアクティブ画像と異なります。ダーク補正を行わずにファイルを開きます。";
    return text;
}

namespace {

void Send(const DarkOptions& o, msg::WPARAM code, msg::LPARAM arg) {
    if (o.progress) msg::send_message(o.progress, WM_PROGRESS, code, arg);
}

// Which dark plane corrects each image plane: the same plane where the dark
// has it, plane 0 of a one-plane dark for every plane; -1 leaves it alone.
int DarkPlaneFor(int plane, int darkPlanes) {
    // For a three-plane image, a three-plane dark gives 0, 1, 2, a one-plane dark gives 0, 0, 0,
    // and a two-plane dark gives 0, 1, -1.
    if (plane < darkPlanes) return plane;
    return darkPlanes == 1 ? 0 : -1;
}

}  // namespace

// Subtracts the dark in place and returns no status: a size mismatch shows a message and leaves
// the image as it was, so the reader goes on with an uncorrected image.
void ProcDark(CImage* image, CImage* dark, const DarkOptions& o) {
    if (!image || !dark) return;
    if (dark->GetWidth() != image->GetWidth() || dark->GetHeight() != image->GetHeight()) {
        lumivex::ShowMessage(DarkSizeMessage(), 0 /* MB_OK */);
        return;
    }
    // The destructor sends the end message on every way out from here, early return and exception
    // included, so a begin message is always matched. It must be created after the begin message
    // is sent.
    struct End {
        const DarkOptions& o;
        ~End() { Send(o, PROGRESS_END, 0); }
    };
    Send(o, PROGRESS_BEGIN, reinterpret_cast<msg::LPARAM>(o.caption.c_str()));
    End end{o};
    CVmImage* iv = image->GetVmImage();
    CVmImage* dv = dark->GetVmImage();
    // Only float pixels on both sides are corrected; any other pairing leaves the image untouched
    // without a message.
    if (!iv || !dv || image->GetBitsPixel() != DataTypeReal32 || dark->GetBitsPixel() != DataTypeReal32) return;
    const int width = image->GetWidth(), height = image->GetHeight();
    // A plane count of zero is treated as one plane.
    const int planes = std::max(1, image->GetPlanes()), darkPlanes = std::max(1, dark->GetPlanes());
    const bool clamp = o.clamp != 0;
    int last = 0;
    try {
        for (int y = 0; y < height; ++y) {
            for (int p = 0; p < planes; ++p) {
                const int dp = DarkPlaneFor(p, darkPlanes);
                if (dp < 0) continue;
                // The handles live for one row of one plane, so they are gone before the next pair
                // is made.
                CVmImage::AutoReleaseHandle pinI(iv), pinD(dv);
                auto* row = reinterpret_cast<float*>(iv->GetImageAdr(0, y, p, false, true, pinI));
                const auto* drow = reinterpret_cast<const float*>(dv->GetImageAdr(0, y, dp, true, true, pinD));
                if (!row || !drow) continue;
                if (clamp) {
                    // Clamping stops at zero: 100 minus a dark of 130 gives 0, while the branch
                    // below keeps -30.
                    for (int x = 0; x < width; ++x) row[x] = std::max(row[x] - drow[x], 0.0f);
                } else {
                    for (int x = 0; x < width; ++x) row[x] = row[x] - drow[x];
                }
            }
            if (o.progress) {
                // Counts finished rows, so the last one gives 100: row 199 of 400 gives 200 * 100
                // / 400 = 50. Sending only on a change keeps tall images from flooding the window
                // with messages.
                const int percent = int((std::int64_t(y) + 1) * 100 / height);
                if (percent != last) {
                    Send(o, PROGRESS_POS, percent);
                    last = percent;
                }
            }
        }
    } catch (const lumivex::CVmMemoryAllocationError&) {
        // When swallowed, the rows already done stay corrected and the rest do not; the caller is
        // not told.
        if (!o.stopOnAllocationFailure) throw;
    }
}

}  // namespace lumivex::raw
