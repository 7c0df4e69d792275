// The Canon reader's front: which path a file takes, the original size, and
// the one "open_canon" history node of a successful read. The scope is
// opened before any development, so the developments' own scopes record
// nothing.
#include "PathSupport.h"

#include "qorcrw/CanonProperties.h"
#include "qorcrw/Crw.h"

#include "qorcim/Header.h"
#include "qorcim/Image.h"
#include "qorimg/ZylImage.h"
#include "qorios/ZylImageIO.h"
#include "FrontBridge.h"
#include "qorraw/RawDecoder.h"
#include "qorraw/RawDevelop.h"
#include "qorraw/RawFrame.h"

#include <algorithm>
#include <cctype>
#include <mutex>

namespace msg = lumivex::msg;

namespace {

// Models the maker's 32-bit SDK alone read; lower case, in the list's order.
const char* const kModels32[] = {"eos 7d mark ii",
                                 "eos kiss x70",
                                 "eos 1200d",
                                 "eos rebel t5",
                                 "eos hi",
                                 "eos m2",
                                 "eos 70d",
                                 "eos kiss x7",
                                 "eos 100d",
                                 "eos rebel sl1",
                                 "eos kiss x7i",
                                 "eos 700d",
                                 "eos rebel t5i",
                                 "eos-1d c",
                                 "eos 6d",
                                 "eos m",
                                 "eos kiss x6i",
                                 "eos 650d",
                                 "eos rebel t4i",
                                 "eos-1d x",
                                 "eos 5d mark iii",
                                 "eos kiss x50",
                                 "eos rebel t3",
                                 "eos 1100d",
                                 "eos kiss x5",
                                 "eos rebel t3i",
                                 "eos 600d",
                                 "eos 60d",
                                 "eos kiss x4",
                                 "eos rebel t2i",
                                 "eos 550d",
                                 "eos-1d mark iv",
                                 "eos 7d",
                                 "eos kiss x3",
                                 "eos rebel t1i",
                                 "eos 500d",
                                 "eos 5d mark ii",
                                 "eos 50d",
                                 "eos rebel xs",
                                 "eos 1000d",
                                 "eos kiss f",
                                 "eos rebel xsi",
                                 "eos 450d",
                                 "eos kiss x2",
                                 "eos-1ds mark iii",
                                 "eos 40d",
                                 "eos-1d mark iii",
                                 "eos kiss digital x",
                                 "eos digital rebel xti",
                                 "eos 400d digital",
                                 "eos 30d",
                                 "eos 5d",
                                 "eos-1d mark ii n",
                                 "eos kiss digital n",
                                 "eos digital rebel xt",
                                 "eos 350d digital",
                                 "eos 20da",
                                 "eos-1ds mark ii",
                                 "eos 20d",
                                 "eos-1d mark ii",
                                 "eos kiss digital",
                                 "eos digital rebel",
                                 "eos 300d digital",
                                 "eos 10d",
                                 "eos-1ds",
                                 "eos d60",
                                 "eos-1d",
                                 "eos d30"};
// An edit that adds or drops a model without changing this count stops the build here.
static_assert(std::size(kModels32) == 68);

std::mutex gPathsLock;
CCrw::Paths gPaths;

// Decides for Read_CRWCR2 and Read_CR3 whether the dark forces the mosaic path. A null dark, one
// without a header, one of several planes and one whose header holds no pattern all answer false,
// so a three-plane dark leaves the choice to the raw type and the colour option.
bool IsBayer(CImage* dark) {
    if (dark == nullptr || dark->GetHeader() == nullptr) return false;
    return dark->GetPlanes() == 1 && dark->GetHeader()->GetCFAPattern().value_or(CFAPattern::NONE) != CFAPattern::NONE;
}

// The mosaic of the general decoder with the camera's cards and as-shot
// gains, then the development step.
int OwnDevelopment(const CCrw::ReadArgs& a) {
    // LibRaw reads a CR3 file by its content, whatever the name; its
    // parser does not end on every box tree.
    if (!lumivex::crw::LibRawMayOpen(a.path)) return lumivex::raw::kDecoderFailed;
    const std::string ext = CCrw::GetCrwExtension(a.path);
    const std::string caption = CCrw::LoadText(CCrw::TEXT_FORMAT, ext);
    // A decoder failure is handed back with its own code, before any level or card is set on the
    // image.
    int rc = CDcRawImage::Read(a.vm, a.image, a.path, a.progress, caption.c_str());
    if (rc != 0) return rc;
    // The source type is used as a bit count with a floor of 12, and the top level follows from
    // it: 14 gives 16383, 12 gives 4095, and 10 is raised to 12 and also gives 4095.
    const int bits = std::max(12, int(a.image->GetSourceType()));
    if (!a.image->AllocLevel()) return 4;
    for (int plane = 0; plane < a.image->GetPlanes(); ++plane)
        if (!a.image->SetLevel(plane, 0.0, double((std::int64_t{1} << bits) - 1))) return 4;
    a.image->SetDevelopmentImage(a.colorInfo != 0);
    a.image->SetOrgDevelopmentImage(a.colorInfo != 0);
    a.image->SetOwnLevel(false);
    a.image->SetSaveableFormat(false);
    a.image->SetSaveableFile(false);
    a.image->SetOrgFileName(a.path);
    a.image->SetOrgFileFormat(CCrw::LoadText(CCrw::TEXT_FORMAT, ext));
    a.image->SetOrgPlanes(a.image->GetPlanes());
    if ((rc = lumivex::crw::WriteCameraCards(a, ext)) != 0) return rc;
    // The file's own as-shot gains take the place of LibRaw's.
    const CFAPattern pattern = a.image->GetHeader()->GetCFAPattern().value_or(CFAPattern::NONE);
    double gains[4];
    // The test for NONE comes first, so the cast to BayerCFA is made only for a real pattern; the
    // cast goes by number, so both enumerations must number their patterns alike. The header is
    // touched only on a nonzero answer: for a file without readable gains, and for each CR3 file,
    // GetWBGainFile returns 0 and the gains already in the header stay.
    if (pattern != CFAPattern::NONE && CCrw::GetWBGainFile(a.path, BayerCFA(int(pattern)), gains)) {
        a.image->GetHeader()->SetWBShootingGainBayer(gains);
        a.image->GetHeader()->SetWBShootingGain(1);
    }
    lumivex::raw::MosaicDevelopInput in;
    in.image = a.image;
    in.path = a.path;
    in.reader = lumivex::raw::MosaicReader::Canon;
    in.colorInfo = a.colorInfo;
    in.rawType = a.rawType;
    in.dark = a.dark;
    in.progress = a.progress;
    in.darkCaption = CCrw::LoadText(CCrw::TEXT_DARK_SUBTRACTING, ext);
    in.updateRegistry = [](int save, tagImgRawToRgb_InterfaceDevParam* s) {
        lumivex::raw::UpdateRegistry({CCrw::kSection, false}, save, s);
    };
    // The preview callback captures its own copies of the manager pointer and the path, so it does
    // not depend on `a` still being alive when it is called.
    const auto vm = a.vm;
    const auto path = a.path;
    in.readViewImage = [vm, path](CZylImage* preview) {
        return CCrw::ReadViewImage(vm, preview, path, {}, nullptr, 0);
    };
    return lumivex::raw::DevelopMosaic(in);
}

}  // namespace

namespace lumivex::crw {

// Returns a copy, so a caller keeps one consistent set through its work even when SetPaths runs
// meanwhile. A later step that calls this again may see the new set.
CCrw::Paths CurrentPaths() {
    std::lock_guard<std::mutex> lock(gPathsLock);
    return gPaths;
}

int WriteCameraCards(const CCrw::ReadArgs& a, const std::string& kind) {
    const CCrw::Paths p = CurrentPaths();
    auto source = p.properties ? p.properties(a.path) : OpenLibRawProperties(a.path);
    if (!source) return 4;
    const int rc = lumivex::canon::MakeRequiredFitsHeader(a.image, *source);
    return rc != 0 ? rc : lumivex::canon::RAWInfo(a.image, *source, kind);
}

}  // namespace lumivex::crw

using lumivex::crw::CurrentPaths;

// Replaces the whole set at once; a member left empty in `paths` brings the real path back for
// that step.
void CCrw::SetPaths(Paths paths) {
    std::lock_guard<std::mutex> lock(gPathsLock);
    gPaths = std::move(paths);
}

// Answers 1 for a listed model, 0 for any other, and 2 when the model cannot be told because the
// header read failed or the name is empty once the maker is removed. "Canon EOS 5D Mark III" loses
// "Canon" and the leading blank, becomes "eos 5d mark iii" and matches.
int CCrw::IsUse32BitEDSDK(const std::filesystem::path& path) {
    CImage scratch;
    if (ReadHeader(&scratch, path, {}, nullptr, 1) != 0) return 2;
    std::string model = scratch.GetHeader()->GetCameraModel();
    // Each turn removes one occurrence and shortens the text, so the loop ends. The search
    // respects case, so it has to run before the text is lowered.
    for (std::size_t at; (at = model.find("Canon")) != std::string::npos;) model.erase(at, 5);
    const auto first = model.find_first_not_of(' ');
    model.erase(0, first == std::string::npos ? model.size() : first);
    if (model.empty()) return 2;
    // The parameter is unsigned char because std::tolower is undefined for the negative values a
    // plain char can hold.
    std::transform(model.begin(), model.end(), model.begin(), [](unsigned char c) { return char(std::tolower(c)); });
    // The whole name has to match. A prefix test would let "eos 5d" claim "eos 5d mark iv", which
    // is not in the list.
    for (const char* m : kModels32)
        if (model == m) return 1;
    return 0;
}

int CCrw::ReadDC_CRWCR2(const ReadArgs& a) { return OwnDevelopment(a); }

// Hands the read to the helper and narrows its answer: 0, 6, 24, 26 and 27 pass unchanged, and any
// other code, 5 for instance, comes back as 4. A new helper code that callers must tell apart has
// to be added to the switch.
int CCrw::Read_CRWCR2_Use32BitSDK(const ReadArgs& a) {
    constexpr int kCanon = 16, kReadImage = 3;
    const int rc = CZylImageIO::RunRawHelper(kReadImage, kCanon, a.vm, a.image, a.path.string(), a.colorInfo,
                                             int(a.rawType), 0, a.dark, a.progress, a.caption, 0);
    // The helper's own failures are one failure here; a helper that cannot
    // be found was never started.
    switch (rc) {
        case 0:
        case 6:
        case 24:
        case 26:
        case 27: return rc;
        default: return 4;
    }
}

int CCrw::SdkPath(const ReadArgs& a, bool cr3) {
    const Paths p = CurrentPaths();
    int rc = p.sdk ? p.sdk(a) : Read_EDSDK(a.vm, a.image, a.path, a.rawType, a.progress, a.caption);
    if (rc != 0) return rc;
    const std::string ext = GetCrwExtension(a.path);
    // The dark is applied to the developed image here, whereas OwnDevelopment passes it into the
    // mosaic development. Read_CRWCR2 and Read_CR3 send a Bayer dark the other way, so the one
    // they bring here is not a mosaic.
    if (a.dark) ProcDark(a.image, a.dark, 1, ext, a.progress, nullptr);
    // The level range follows the sample type of the developed image, not the camera's bit depth:
    // 0 to 255 for 8-bit integers and 0 to 65535 for the rest.
    const double top = a.image->GetSourceType() == SourceTypeInt8 ? 255.0 : 65535.0;
    if (!a.image->AllocLevel()) return 4;
    for (int plane = 0; plane < a.image->GetPlanes(); ++plane)
        if (!a.image->SetLevel(plane, 0.0, top)) return 4;
    a.image->SetOwnLevel(false);
    a.image->SetSaveableFormat(false);
    a.image->SetDevelopmentImage(true);
    a.image->SetOrgDevelopmentImage(true);
    a.image->SetSaveableFile(false);
    a.image->SetOrgFileName(a.path);
    a.image->SetOrgFileFormat(LoadText(TEXT_FORMAT, ext));
    a.image->SetOrgPlanes(a.image->GetPlanes());
    auto source = p.properties ? p.properties(a.path) : OpenLibRawProperties(a.path);
    if (!source) return 4;
    (void)lumivex::canon::MakeRequiredFitsHeader(a.image, *source);
    // The result of the whole path is this step's code. The chip size is looked up afterwards even
    // if this step failed, and its own outcome does not change the result.
    rc = lumivex::canon::RAWInfo(a.image, *source, ext);
    if (cr3) (void)GetChipSize_CR3(a.image, a.path);
    return rc;
}

int CCrw::Read_CRWCR2(const ReadArgs& a) {
    // No 32-bit side exists here: a listed model takes the path its options
    // give any other model.
    const Paths p = CurrentPaths();
    // One of three things is enough for the mosaic path: a Bayer dark, which has to meet the
    // samples before they are interpolated, the RAW read type, or colour information switched off.
    // With colorInfo 1, another raw type and no dark, the SDK path is taken.
    if (IsBayer(a.dark) || a.rawType == RawReadType::RAW || a.colorInfo == 0) return p.dc ? p.dc(a) : ReadDC_CRWCR2(a);
    return SdkPath(a, false);
}

int CCrw::Read_CR3(const ReadArgs& a) {
    const Paths p = CurrentPaths();
    // The same test as in Read_CRWCR2, but the real path behind it is ReadDNGConverter_CR3, and
    // the SDK path is told to add the CR3 chip size.
    if (IsBayer(a.dark) || a.rawType == RawReadType::RAW || a.colorInfo == 0)
        return p.cr3 ? p.cr3(a) : ReadDNGConverter_CR3(a);
    return SdkPath(a, true);
}

int CCrw::Read(const std::shared_ptr<CVmManager>& vm, CImage* image, const std::filesystem::path& path, int color_info,
               RawReadType raw_type, CImage* dark, lumivex::msg::WindowHandle progress, const char* caption) {
    // A null image is answered with 3 and an unknown kind with 17, both before the history scope
    // is opened.
    if (image == nullptr) return 3;
    const int kind = GetCanonRAWType(path);
    // The range test relies on the kinds being numbered without a gap from KIND_TIFF to KIND_CR3;
    // a new Canon kind has to be numbered between them to be let through.
    if (kind < KIND_TIFF || kind > KIND_CR3) return 17;
    lumivex::raw::OpenHistory history(image, "open_canon", path, color_info, raw_type, dark);
    const ReadArgs a{vm, image, path, color_info, raw_type, dark, progress, caption};
    // A CR3 read is committed at once and skips the size lookup below, so any original size it
    // needs must come from its own path.
    if (kind == KIND_CR3) return history.Commit(Read_CR3(a));
    const int rc = Read_CRWCR2(a);
    int w = 0, h = 0;
    // Called with no image, this asks only for the size of the raw picture. When it fails or gives
    // a size that is not positive, the size of the image just read stands in. The lookup runs even
    // after a failed read and does not alter `rc`, which is what gets committed.
    if (CDcRawImage::Read(vm, nullptr, path, {}, nullptr, 1, &w, &h) == 0 && w > 0 && h > 0) {
        image->SetOrgWidth(w);
        image->SetOrgHeight(h);
    } else {
        image->SetOrgWidth(image->GetWidth());
        image->SetOrgHeight(image->GetHeight());
    }
    return history.Commit(rc);
}

namespace lumivex::crw {

int ReadForFront(const std::shared_ptr<CVmManager>& vm, CImage* image, const std::filesystem::path& path, int colorInfo,
                 int rawType, CImage* dark, msg::WindowHandle window, const char* caption) {
    // The check has to come before the cast, since the number arrives as a plain int. It also
    // comes before the tests in Read: type 7 with a null image gives 5, not 3.
    if (rawType < 0 || rawType > 2) return 5;
    return CCrw::Read(vm, image, path, colorInfo, ::RawReadType(rawType), dark, window, caption);
}

int ReadHeaderForFront(CImage* image, const std::filesystem::path& path, msg::WindowHandle window,
                       const char* caption) {
    return CCrw::ReadHeader(image, path, window, caption, 0);
}

int ReadViewForFront(const std::shared_ptr<CVmManager>& vm, CImage* image, const std::filesystem::path& path,
                     msg::WindowHandle window, const char* caption, int option) {
    return CCrw::ReadViewImage(vm, image, path, window, caption, option);
}

int CheckTiffRawForFront(const std::filesystem::path& path) { return CCrw::CheckTiffRaw(path); }

int IsReadViewForFront(const std::filesystem::path& path, int option) { return CCrw::IsReadViewImage(path, option); }

}  // namespace lumivex::crw
