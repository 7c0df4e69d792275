// The stacking methods that take the frames one at a time: add, average,
// the cosmic-ray cuts, lighten (with windows) and hyper even-odd.
#include "qorbtc/ImgRawDevComposit.h"

#include "composite/CompositWork.h"
#include "platform/CLocaleText.h"
#include "qorbtc/ImgRawDevDispose.h"
#include "qorimg/ImgComposit.h"
#include "qorimg/ImgLevels.h"
#include "qorimg/ImgCountRound.h"

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

using lumivex::composite::Address32;
using lumivex::text::format_c;

namespace {

constexpr const char* kCaption = "コンポジット(Calc)";

// The defaults mean no shift and no turn, with centre set to 1. FrameAlignment returns them for
// unaligned stacking, and the finishing stages pass them when they combine images that are already
// aligned.
struct Alignment {
    double x = 0.0, y = 0.0, rotate = 0.0;
    int centre = 1;
};

// Without alignment every frame stays where it is; with one, the values the
// alignment left in the frame's record (a missing pointer counts as 0) and
// rotation about the frame's middle.
Alignment FrameAlignment(const CImgRawDevCompositImgInfo& info, int posAlign) {
    if (posAlign == RAWDEVCOMPOSIT_POSALIGN_NONE) return {};
    Alignment a;
    a.x = info.pPosX ? *info.pPosX : 0.0;
    a.y = info.pPosY ? *info.pPosY : 0.0;
    a.rotate = info.pPosRotate ? *info.pPosRotate : 0.0;
    a.centre = 0;
    return a;
}

// The operations are members of their own classes that write the object
// they run on; the stage's image visits one and comes back, so the work
// pair keeps its objects however the call ends.
template <class Worker>
struct Visit {
    Worker worker;
    CZylImage* image;
    explicit Visit(CZylImage* target) : image(target) { worker.Swap(image); }
    ~Visit() { worker.Swap(image); }
    Visit(const Visit&) = delete;
    Visit& operator=(const Visit&) = delete;
};

// Writes src combined with b into dst, where b is the operand that is shifted and rotated. dst has
// to be a different object from src and b, which the callers get by flipping the pair first.
void CompositInto(CZylImage* dst, CZylImage* src, CZylImage* b, const Alignment& a, CImgComposit::Method method,
                  CInterp::Method interpolation, int progress) {
    Visit<CImgComposit> v(dst);
    v.worker.Do(src, b, a.x, a.y, a.rotate, a.centre, method, interpolation, 0.0, 0, 0, 0.0, 0, nullptr, progress, -1);
}

// A divisor of 0 writes nothing: the destination keeps what it held two
// stages before, which is what makes a one-frame cosmic-ray cut that frame.
void DivideInto(CZylImage* dst, CZylImage* src, double divisor) {
    if (divisor == 0.0) return;
    Visit<CImgCalculation> v(dst);
    v.worker.Do(divisor, CImgCalculation::DIV, 0, src, nullptr, 1);
}

// Tells whether rounding to whole counts makes sense for the source; an unknown type counts as not
// integer, so no rounding stage is planned for it.
bool IsIntegerSource(ImageSourceType type) {
    return type != SourceTypeNone && type != SourceTypeReal32 && type != SourceTypeReal64;
}

// The name used for sorting and logging, without folder and last extension: "a/IMG_01.raw" gives
// "IMG_01". A frame held in memory gives the file name stored in its image, any other its path.
// The limit of 255 counts bytes, not characters.
std::string BaseName(const CImgRawDevCompositImgInfo& info) {
    std::string from =
        info.nIO == RAWDEVCOMPOSIT_IMG_IO_POINTER && info.pImage ? info.pImage->GetOrgFileName() : info.strPath;
    std::string name = std::filesystem::path(from).stem().string();
    if (name.size() > 255) name.resize(255);
    return name;
}

// File names compare without regard to case (ASCII letters).
bool NameLess(const std::string& a, const std::string& b) {
    // The bytes are compared as unsigned, so those from 0x80 up sort after ASCII whatever the
    // signedness of char. Digits are not read as numbers: "IMG_10" comes before "IMG_2".
    return std::lexicographical_compare(a.begin(), a.end(), b.begin(), b.end(), [](char x, char y) {
        const auto lx = static_cast<unsigned char>(x >= 'A' && x <= 'Z' ? x + 32 : x);
        const auto ly = static_cast<unsigned char>(y >= 'A' && y <= 'Z' ? y + 32 : y);
        return lx < ly;
    });
}

// One placing pass: each frame goes to the count of frames with a strictly
// smaller key, or the next free place after it.
template <class Less>
std::vector<std::size_t> PlacePass(const std::vector<std::size_t>& order, Less less) {
    const std::size_t n = order.size();
    std::vector<std::size_t> placed(n, n);
    for (std::size_t i : order) {
        std::size_t rank = 0;
        for (std::size_t j : order)
            if (less(j, i)) ++rank;
        while (rank < n && placed[rank] != n) ++rank;
        if (rank < n) placed[rank] = i;
    }
    return placed;
}

}  // namespace

// Checks the parameters, fixes the frame order, then runs the stack as a chain of stages on the
// main pair. Each stage flips the pair and writes the new destination from the old one, so the
// running result moves between a temporary image and the caller's output. The number of stages is
// worked out beforehand to make the last one land on the output, so adding or dropping a flip
// means changing that count too. Returns ERROR if frames could not be read, and ABORT when a check
// between steps sees the request.
eRAWDEVRESULT CImgRawDevComposit::CalcComposit(const ImagePtr& output, std::int64_t* count) {
    const auto error = [this](const std::string& text) {
        WriteLog(1, text);
        return RAWDEVRESULT_ERROR;
    };
    std::int64_t N = 0;
    CImgRawDevCompositParam prm;
    if (const eRAWDEVRESULT begun = BeginStack(kCaption, output, count, N, prm); begun != RAWDEVRESULT_OK) return begun;
    const std::int32_t method = prm.nMethod;
    const std::int32_t n = prm.nBrighterAddCount;
    // The window length matters to lighten alone, so other methods accept any value here. A window
    // longer than the list would have no starting position.
    if (method == RAWDEVCOMPOSIT_METHOD_LIGHTEN && (n < 1 || n > N))
        return error(format_c("%s：比較明コンポジットで加算する画像数が不正です(%d)", kCaption, n));
    if (method < RAWDEVCOMPOSIT_METHOD_ADD || method > RAWDEVCOMPOSIT_METHOD_LIGHTEN_HEO ||
        method == RAWDEVCOMPOSIT_METHOD_SIGMA || method == RAWDEVCOMPOSIT_METHOD_MEDIAN)
        return error(format_c("%s：コンポジット方法が不正です(%d)", kCaption, method));
    // The checks up to here and the two below need no pixels, so a bad setting fails before any
    // image is read.
    const std::int64_t ref = GetRefImageNum();
    if (ref >= N) return error(format_c("%s：基準画像の番号が不正です(%d)", kCaption, static_cast<int>(ref)));
    if (prm.nPosAlign == RAWDEVCOMPOSIT_POSALIGN_UNSET)
        return error(format_c("%s：位置合わせ方法が不正です(%d)", kCaption, prm.nPosAlign));
    if (prm.nPosInterpolation == -1)
        return error(format_c("%s：位置合わせの補間方法が不正です(%d)", kCaption, prm.nPosInterpolation));
    if (abort_.CheckAbort()) return RAWDEVRESULT_ABORT;

    const auto interp = static_cast<CInterp::Method>(prm.nPosInterpolation);
    const bool cosmic = method == RAWDEVCOMPOSIT_METHOD_ADD_CC || method == RAWDEVCOMPOSIT_METHOD_AVERAGE_CC;
    const bool heo = method == RAWDEVCOMPOSIT_METHOD_LIGHTEN_HEO;
    // A window of one frame is the same as plain lighten, so n = 1 takes the simpler path without
    // the window pair.
    const bool windows = method == RAWDEVCOMPOSIT_METHOD_LIGHTEN && n >= 2;

    // The frame order: the list's, or for hyper even-odd by start time, then
    // file name, then list position.
    std::vector<std::size_t> order(static_cast<std::size_t>(N));
    for (std::size_t k = 0; k < order.size(); ++k) order[k] = k;
    if (heo) {
        // The log names the sorts in the order they run. The start time runs second and is
        // therefore the dominant key; the file name decides between equal times.
        WriteLog(0, format_c(" %s：画像の順番ソート(1次：%s 2次：%s)", kCaption,
                             GetImageSortString(RAWDEVCOMPOSIT_IMAGESORT_FILENAME).c_str(),
                             GetImageSortString(RAWDEVCOMPOSIT_IMAGESORT_STARTTIME).c_str()));
        std::vector<std::string> names(order.size());
        std::vector<double> starts(order.size(), 0.0);
        for (std::size_t k = 0; k < order.size(); ++k) names[k] = BaseName(in_[k]);
        // One header that cannot be read drops the time sort for the whole list, since a partial
        // set of times would give a mixed order. The stack itself goes on, ordered by name.
        bool timeKey = true;
        for (std::size_t k = 0; k < order.size() && timeKey; ++k) {
            CRawDevIOImage header;
            if (!ReadHeader(&in_[k], &header) || !header.Get()) {
                WriteLog(1,
                         format_c("%s：%d番目の画像ヘッダが読み込めませんでした", kCaption, static_cast<int>(k + 1)));
                WriteLog(1, format_c("%s：画像ヘッダの情報が得られないため、以降のソートを無効にします", kCaption));
                timeKey = false;
                break;
            }
            double jd = 0.0;
            const CHeader* h = header.Get()->GetHeader();
            // A readable header without a date keeps the start time 0.0, so such a frame sorts
            // ahead of the dated ones.
            if (h && h->GetDateTime(&jd)) starts[k] = jd;
        }
        // This pass must come before the time pass, which keeps its order among frames with equal
        // start times.
        order = PlacePass(order, [&](std::size_t a, std::size_t b) { return NameLess(names[a], names[b]); });
        if (timeKey) order = PlacePass(order, [&](std::size_t a, std::size_t b) { return starts[a] < starts[b]; });
        for (std::size_t p = 0; p < order.size(); ++p) {
            const std::size_t k = order[p];
            std::string line =
                format_c(" ソート%lld(%lld) : ", static_cast<long long>(p + 1), static_cast<long long>(k + 1));
            line += format_c("[FileName:%s] ", names[k].c_str());
            line += timeKey ? format_c("[StartJD:%.6f] ", starts[k]) : std::string("[] ");
            WriteLog(0, line);
        }
    }

    // The reference frame, read once and used at its own position.
    CRawDevIOImage refHolder;
    const CImgRawDevCompositImgInfo& refInfo = in_[static_cast<std::size_t>(ref)];
    // Without the reference there is no size, plane count or level to work from, so this failure
    // ends the call at once instead of being counted like that of other frames.
    if (!ReadImage(&refInfo, &refHolder) || !refHolder.Get() || refHolder.Get()->IsEmpty())
        return error(format_c("%s：入力画像が読み込めませんでした(%d %s %u)", kCaption, static_cast<int>(ref),
                              refInfo.strPath.c_str(), Address32(refInfo.pImage.get())));
    CZylImage* refImage = refHolder.Get().get();
    const int W = refImage->GetWidth(), H = refImage->GetHeight(), P = refImage->GetPlanes();
    if (W < 1 || H < 1 || P < 1)
        return error(format_c("%s：入力画像(基準)の画像情報が不正です(W:%d H:%d P:%d)", kCaption, W, H, P));
    lumivex::composite::ReferenceLevels levels;
    levels.Take(*refImage);
    const ImageSourceType sourceType = refImage->GetSourceType();
    // Development after stacking applies to single-plane mosaic data; for other images the setting
    // has no effect and no stage is added.
    const bool developAfter =
        out_.front().bDevelopAfterComposit && P == 1 && (refImage->IsBayerImage() || refImage->IsHoneyCombImage());
    if (abort_.CheckAbort()) return RAWDEVRESULT_ABORT;

    // The stages on the main pair, so that the last one writes the output.
    const bool clamp = heo && prm.bCountRound && IsIntegerSource(sourceType);
    // S is the number of flips the main pair will make: one per frame or window, plus one per
    // finishing stage. Lighten with 5 frames and n = 3 has windows starting at 0, 1 and 2, so S =
    // 3. Hyper even-odd with 5 frames puts 3 on the main pair and adds 1 for joining the halves,
    // so S = 4, or 5 with rounding.
    std::int64_t S = 0;
    switch (method) {
        case RAWDEVCOMPOSIT_METHOD_ADD: S = N; break;
        case RAWDEVCOMPOSIT_METHOD_ADD_CC: S = N + 2; break;
        case RAWDEVCOMPOSIT_METHOD_AVERAGE: S = N + 1; break;
        case RAWDEVCOMPOSIT_METHOD_AVERAGE_CC: S = N + 2; break;
        case RAWDEVCOMPOSIT_METHOD_LIGHTEN: S = windows ? N - n + 1 : N; break;
        default: S = (N + 1) / 2 + 1 + (clamp ? 1 : 0); break;
    }
    if (developAfter) ++S;
    Pair& main = pairs_[RAWDEVCOMPOSIT_DISP_MAIN];
    Pair& sub = pairs_[RAWDEVCOMPOSIT_DISP_SUB];
    Pair& window = pairs_[RAWDEVCOMPOSIT_DISP_WINDOW];
    // Starting at (S + 1) % 2, S flips end at index 1, the output's slot. For an average of 3
    // frames S = 4 and the index runs 1, 0, 1, 0, 1.
    main.index = static_cast<std::int32_t>((S + 1) % 2);

    ImagePtr temp = lumivex::composite::MakeFloatImage(manager_, W, H, P);
    // The output starts from zeros too: an output of the right shape keeps
    // its object but never its old pixels, which would enter the stack.
    if (!temp || !lumivex::composite::PrepareFloatImage(manager_, *output, W, H, P))
        return error(format_c("%s：出力画像(メイン)を構築できませんでした(Create)", kCaption));
    if (CHeader* h = output->GetHeader(); h && refImage->GetHeader()) {
        h->SetCameraMaker(refImage->GetHeader()->GetCameraMaker());
        h->SetCameraModel(refImage->GetHeader()->GetCameraModel());
    }
    output->SetSourceType(sourceType);
    // Development is the last flip and writes the output, so the finished stack it reads lies in
    // temp. That is why temp needs the reference's properties here.
    if (developAfter) {
        temp->CopyProperties(*refImage);
        levels.Apply(*temp, P, 1.0);
    }
    main.slot[0] = temp;
    main.slot[1] = output;

    // The sub pair holds the running maximum for the cosmic-ray cuts and the odd half for hyper
    // even-odd. Its slots are members that may remain from an earlier call, so they are prepared
    // again to clear old pixels.
    if (cosmic || heo) {
        for (int k = 0; k < 2; ++k) {
            bool ok = false;
            if (sub.slot[k]) {
                ok = lumivex::composite::PrepareFloatImage(manager_, *sub.slot[k], W, H, P);
            } else {
                sub.slot[k] = lumivex::composite::MakeFloatImage(manager_, W, H, P);
                ok = sub.slot[k] != nullptr;
            }
            if (!ok) return error(format_c("%s：出力画像(サブ%d)を構築できませんでした(Create)", kCaption, k + 1));
        }
    }
    sub.index = static_cast<std::int32_t>((N + 1) % 2);

    lumivex::composite::Observation observation(static_cast<std::size_t>(N));
    for (CImgRawDevCompositImgInfo& info : in_) info.bComposited = 0;

    // A frame: the reference from memory, any other read anew.
    const auto frameAt = [&](std::size_t k, CRawDevIOImage& holder) -> CZylImage* {
        if (static_cast<std::int64_t>(k) == ref) return refImage;
        if (!ReadImage(&in_[k], &holder) || !holder.Get() || holder.Get()->IsEmpty()) return nullptr;
        return holder.Get().get();
    };
    const auto flip = [this](eRAWDEVCOMPOSIT_DISP pair) { ChangeImageForComposit(pair); };
    const auto dst = [this](eRAWDEVCOMPOSIT_DISP pair) {
        return GetImagePtrForComposit(pair, RAWDEVCOMPOSIT_DISP_IMG_DST).get();
    };
    const auto src = [this](eRAWDEVCOMPOSIT_DISP pair) {
        return GetImagePtrForComposit(pair, RAWDEVCOMPOSIT_DISP_IMG_SRC).get();
    };

    std::int64_t unreadable = 0;
    for (std::int64_t p = 0; p < N; ++p) {
        if (abort_.CheckAbort()) return RAWDEVRESULT_ABORT;
        // Held at 99 because the format rounds: frame 299 of 300 is 99.67% and would otherwise
        // show as 100% while work remains.
        const double percent = std::clamp(static_cast<double>(p) / static_cast<double>(N) * 100.0, 0.0, 99.0);
        SendProgress(RAWDEVPROGRESS_COMPOSIT, format_c("コンポジット中(%.0f%%)...", percent), p, N);

        if (windows) {
            if (p + n > N) break;
            // Each window sums from zero, so both slots are prepared anew for every starting
            // position.
            for (int k = 0; k < 2; ++k) {
                bool ok = false;
                if (window.slot[k]) {
                    ok = lumivex::composite::PrepareFloatImage(manager_, *window.slot[k], W, H, P);
                } else {
                    window.slot[k] = lumivex::composite::MakeFloatImage(manager_, W, H, P);
                    ok = window.slot[k] != nullptr;
                }
                if (!ok) return error(format_c("%s：出力画像を構築できませんでした(Create)", kCaption));
            }
            // With n flips the sum ends in slot 1, the one read below. A skipped frame makes no
            // flip and can leave it in slot 0, which is what the copy after the loop corrects.
            window.index = (n + 1) % 2;
            int added = 0;
            // Neighbouring windows overlap, so a frame other than the reference is read again for
            // each window that holds it, up to n times.
            for (std::int64_t q = p; q < p + n; ++q) {
                const std::size_t k = order[static_cast<std::size_t>(q)];
                CRawDevIOImage holder;
                CZylImage* frame = frameAt(k, holder);
                if (!frame) continue;
                flip(RAWDEVCOMPOSIT_DISP_WINDOW);
                // Each frame is aligned once, here; the window's sum below
                // is lightened in place.
                CompositInto(dst(RAWDEVCOMPOSIT_DISP_WINDOW), src(RAWDEVCOMPOSIT_DISP_WINDOW), frame,
                             FrameAlignment(in_[k], prm.nPosAlign), CImgComposit::ADD, interp, 0);
                observation.Record(k, *frame);
                ++added;
            }
            // A window counts as unreadable when none of its frames could be read; it then leaves
            // the main pair unflipped.
            if (added == 0) {
                ++unreadable;
                continue;
            }
            if (window.index == 0 && !window.slot[1]->CopyImage(*window.slot[0], CImage::ProgressTarget{}, nullptr))
                return error(format_c("%s：入力画像を構築できませんでした(Copy)", kCaption));
            flip(RAWDEVCOMPOSIT_DISP_MAIN);
            flip(RAWDEVCOMPOSIT_DISP_SUB);
            CompositInto(dst(RAWDEVCOMPOSIT_DISP_MAIN), src(RAWDEVCOMPOSIT_DISP_MAIN), window.slot[1].get(),
                         Alignment{}, CImgComposit::BRIGHTER, interp, 1);
            in_[order[static_cast<std::size_t>(p)]].bComposited = 1;
            continue;
        }

        const std::size_t k = order[static_cast<std::size_t>(p)];
        CRawDevIOImage holder;
        CZylImage* frame = frameAt(k, holder);
        // The loop carries on past an unreadable frame so that the full number can be reported.
        // The missing flip upsets the planned parity, but the call ends in an error after the
        // loop.
        if (!frame) {
            ++unreadable;
            continue;
        }
        const Alignment a = FrameAlignment(in_[k], prm.nPosAlign);
        if (heo) {
            // Even places in the sorted order lighten the main pair and odd ones the sub pair,
            // each flipping on its own. With a single frame the sub pair stays at zero and the
            // later addition changes nothing.
            const eRAWDEVCOMPOSIT_DISP pair = p % 2 == 0 ? RAWDEVCOMPOSIT_DISP_MAIN : RAWDEVCOMPOSIT_DISP_SUB;
            flip(pair);
            CompositInto(dst(pair), src(pair), frame, a, CImgComposit::BRIGHTER, interp, 1);
        } else {
            flip(RAWDEVCOMPOSIT_DISP_MAIN);
            flip(RAWDEVCOMPOSIT_DISP_SUB);
            const CImgComposit::Method pass1 =
                method == RAWDEVCOMPOSIT_METHOD_LIGHTEN ? CImgComposit::BRIGHTER : CImgComposit::ADD;
            CompositInto(dst(RAWDEVCOMPOSIT_DISP_MAIN), src(RAWDEVCOMPOSIT_DISP_MAIN), frame, a, pass1, interp, 1);
            // The maximum is taken with the same alignment and interpolation as the sum, so that
            // the value subtracted later is one that was really added.
            if (cosmic)
                CompositInto(dst(RAWDEVCOMPOSIT_DISP_SUB), src(RAWDEVCOMPOSIT_DISP_SUB), frame, a,
                             CImgComposit::BRIGHTER, interp, 1);
        }
        observation.Record(k, *frame);
        in_[k].bComposited = 1;
    }

    SendProgress(RAWDEVPROGRESS_COMPOSIT, format_c("コンポジット中(%.0f%%)...", 99.0), N, N);
    if (abort_.CheckAbort()) return RAWDEVRESULT_ABORT;
    // Even one unreadable frame fails the whole stack. The count then holds the number of failures
    // instead of the number of frames.
    if (unreadable > 0) {
        if (count) *count = unreadable;
        return error(format_c("%s：すべての画像を処理できませんでした(%d / %d)", kCaption, static_cast<int>(unreadable),
                              static_cast<int>(N)));
    }

    const double nd = static_cast<double>(N);
    // Only the main pair flips; the sub pair is read at its current destination, which holds the
    // final maximum.
    const auto subtractMax = [&] {
        flip(RAWDEVCOMPOSIT_DISP_MAIN);
        CompositInto(dst(RAWDEVCOMPOSIT_DISP_MAIN), src(RAWDEVCOMPOSIT_DISP_MAIN), dst(RAWDEVCOMPOSIT_DISP_SUB),
                     Alignment{}, CImgComposit::SUB, interp, 1);
    };
    // The flip happens even for a divisor of 0, which keeps the stage count right and brings back
    // the image from two stages before.
    const auto divide = [&](double divisor) {
        flip(RAWDEVCOMPOSIT_DISP_MAIN);
        DivideInto(dst(RAWDEVCOMPOSIT_DISP_MAIN), src(RAWDEVCOMPOSIT_DISP_MAIN), divisor);
    };
    double levelFactor = 1.0;
    switch (method) {
        case RAWDEVCOMPOSIT_METHOD_ADD: levelFactor = nd; break;
        case RAWDEVCOMPOSIT_METHOD_ADD_CC:
            subtractMax();
            // Scales the sum of N - 1 values back up to N frames. For 10, 12 and 100 the sum less
            // the maximum is 22, and 22 / (2/3) = 33. The average variant below divides by 2 and
            // gives 11. With one frame both divisors are 0.
            divide((nd - 1.0) / nd);
            levelFactor = nd;
            break;
        case RAWDEVCOMPOSIT_METHOD_AVERAGE: divide(nd); break;
        case RAWDEVCOMPOSIT_METHOD_AVERAGE_CC:
            subtractMax();
            divide(nd - 1.0);
            break;
        case RAWDEVCOMPOSIT_METHOD_LIGHTEN: levelFactor = windows ? static_cast<double>(n) : 1.0; break;
        default:
            flip(RAWDEVCOMPOSIT_DISP_MAIN);
            CompositInto(dst(RAWDEVCOMPOSIT_DISP_MAIN), src(RAWDEVCOMPOSIT_DISP_MAIN), dst(RAWDEVCOMPOSIT_DISP_SUB),
                         Alignment{}, CImgComposit::ADD, interp, 1);
            if (clamp) {
                // Rounding is a stage of its own and flips once more, matching the extra 1 in S
                // for this case.
                flip(RAWDEVCOMPOSIT_DISP_MAIN);
                Visit<CImgCountRound> v(dst(RAWDEVCOMPOSIT_DISP_MAIN));
                (void)v.worker.Do(sourceType, src(RAWDEVCOMPOSIT_DISP_MAIN), nullptr, 1);  // float source
            }
            break;
    }
    if (abort_.CheckAbort()) return RAWDEVRESULT_ABORT;
    // The reference's levels follow the scale of the result: a sum of N frames gets factor N, a
    // window sum factor n, an average 1. This comes before development, which takes this image as
    // its source.
    levels.Apply(*dst(RAWDEVCOMPOSIT_DISP_MAIN), P, levelFactor);

    if (developAfter) {
        CImgRawDevDisposeParam dp;
        dp = out_.front().devParam;
        // The source must be taken before the flip and the destination after it; the other way
        // round both would name the wrong image.
        dp.pSrcImage = GetImagePtrForComposit(RAWDEVCOMPOSIT_DISP_MAIN, RAWDEVCOMPOSIT_DISP_IMG_DST);
        flip(RAWDEVCOMPOSIT_DISP_MAIN);
        dp.pDstImage = GetImagePtrForComposit(RAWDEVCOMPOSIT_DISP_MAIN, RAWDEVCOMPOSIT_DISP_IMG_DST);
        dp.rcDispose = lumivex::Rect{0, 0, W, H};
        // The development gets this object's log, progress receiver, abort flag and event pump, so
        // it reports and can be stopped through the same channels as the stack.
        CImgRawDevDispose dispose;
        dispose.SetLog(log_);
        CRawDevReceiver* receiver = nullptr;
        std::uint32_t message = 0;
        std::int32_t bSend = 1;
        progress_.GetProgressMessage(&receiver, &message, &bSend);
        dispose.Progress().SetProgressMessage(receiver, message, bSend);
        std::int32_t* flag = nullptr;
        std::int32_t bPeek = 1;
        abort_.GetAbortSettings(&flag, &bPeek);
        dispose.SetAbortSettings(flag, bPeek);
        dispose.SetEventPump(abort_.GetEventPump());
        const eRAWDEVRESULT r = dispose.ImageProc(&dp);
        // A failed or aborted development is logged but does not fail the call: the stack is
        // copied into the output and the method goes on to return OK.
        if (r != RAWDEVRESULT_OK) {
            WriteLog(1, r == RAWDEVRESULT_ABORT ? "コンポジット後の現像：中断しました"
                        : r == RAWDEVRESULT_NOMEMORY ? "コンポジット後の現像：画像処理に失敗しました（仮想メモリ不足）"
                                                     : "コンポジット後の現像：画像処理に失敗しました");
            // The undeveloped stack stays the result, in the caller's image.
            if (!dp.pDstImage->CopyImage(*dp.pSrcImage, CImage::ProgressTarget{}, nullptr))
                return error(format_c("%s：出力画像(メイン)を構築できませんでした(Create)", kCaption));
        }
    }

    // Every stage count above ends on the output; a result left in the
    // temporary image would be a miscount, and still reaches the caller.
    CZylImage* result = dst(RAWDEVCOMPOSIT_DISP_MAIN);
    if (result != output.get() && !output->CopyImage(*result, CImage::ProgressTarget{}, nullptr))
        return error(format_c("%s：出力画像(メイン)を構築できませんでした(Create)", kCaption));
    // Applied last and to the output itself, so that it covers both the developed and the
    // undeveloped result.
    observation.Apply(*output);
    if (count) *count = 0;
    SendProgress(RAWDEVPROGRESS_COMPOSIT, "コンポジット終了...", N, N);
    return RAWDEVRESULT_OK;
}

// The opening checks of a stack, with the caption supplied by the caller for the log. param is
// filled from the first output entry and may be used only when the result is OK.
eRAWDEVRESULT CImgRawDevComposit::BeginStack(const char* caption, const ImagePtr& output, std::int64_t* count,
                                             std::int64_t& frames, CImgRawDevCompositParam& param) {
    const auto error = [this](const std::string& text) {
        WriteLog(1, text);
        return RAWDEVRESULT_ERROR;
    };
    SendProgress(RAWDEVPROGRESS_COMPOSIT, "コンポジット開始...", 0, 1);
    if (!output) return error(format_c("%s：出力画像が不正です", caption));
    frames = GetCountForInImage();
    if (frames < 1) return error(format_c("%s：入力画像が１枚もありません", caption));
    // Set before the work starts, so a later error or abort leaves the full frame count here
    // unless the caller replaces it. CalcComposit writes 0 on success and the number of unreadable
    // frames when some failed.
    if (count) *count = frames;
    if (out_.empty()) return error(format_c("%s：出力方法が指定されていません", caption));
    param = out_.front().param;
    return RAWDEVRESULT_OK;
}
