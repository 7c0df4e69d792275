#include "qorpnl/ProcFrameModel.h"

#include <cmath>
#include <utility>

#include "qorimg/ZylImage.h"
#include "qorreg/Registry.h"

namespace lumivex::pnl {

PointD ViewGeometry::ToImage(double clientX, double clientY) const {
    const double z = zoom > 0.0 ? zoom : 1.0;
    return {centreX + (clientX - clientWidth / 2.0) / z, centreY + (clientY - clientHeight / 2.0) / z};
}

ProcFrameModel::ProcFrameModel(std::string section) : section_(std::move(section)) {}

ProcFrameModel::~ProcFrameModel() { EndThread(); }

void ProcFrameModel::Init() {
    EndThread();
    engine_.Init();
    constants_ = engine_.GetParamConst();
    (void)CImgProcAdjust::ReadRegistryParamConst(&constants_, section_);
    engine_.SetParamConst(constants_);
    {
        std::lock_guard<std::mutex> l(lock_);
        params_ = engine_.GetImgProcAdjustInfo();
        requested_ = engineInfo_ = params_;
    }
    area_.InitParam();
    area_.ReadRegistryPreviewType(section_);
}

bool ProcFrameModel::SetImages(CZylImage* source, CZylImage* processed) {
    if (IsRunning()) return false;
    src_ = nullptr;
    dst_ = nullptr;
    engine_.DeleteImage();
    area_.InitParam();
    if (!source || !processed) return source == nullptr && processed == nullptr;
    if (!engine_.SetImage(source, processed)) return false;
    src_ = source;
    dst_ = processed;
    return true;
}

CImgProcAdjustInfo ProcFrameModel::Params() const {
    std::lock_guard<std::mutex> l(lock_);
    return params_;
}

void ProcFrameModel::WriteParams(const std::function<void(CImgProcAdjustInfo&)>& write) {
    std::lock_guard<std::mutex> l(lock_);
    write(params_);
}

ProcFrameModel::ChangeResult ProcFrameModel::Change(int code, const CImgProcAdjustInfo* values) {
    ChangeResult result;
    if (!src_) return result;
    {
        std::lock_guard<std::mutex> l(lock_);
        if (code == kCopyParamsCode && values) (void)params_.SetCurrentAll(values);
        if (params_.IsEqualCurrentAll(&requested_)) return result;
        modified_ = !params_.IsEqualDefault();
        // Keep the engine's lower display level below its upper one.
        auto* lo = params_.GetParamInfoPtr(kShadowIndex);
        auto* hi = params_.GetParamInfoPtr(kHighlightIndex);
        const double kMin = constants_.fLevelAdjust_Min_RangeRatio;
        const double kMax = constants_.fLevelAdjust_Max_RangeRatio;
        const int index = code - kFirstParamCode;
        if (lo && hi && kMin != 0.0 && kMax != 0.0 && kMin * lo->dCurrent >= kMax * hi->dCurrent + 1.0) {
            if (index == kShadowIndex) {
                hi->dCurrent = (kMin * lo->dCurrent - 1.0) / kMax;
                result.coupled = true;
            } else if (index == kHighlightIndex) {
                lo->dCurrent = (kMax * hi->dCurrent + 1.0) / kMin;
                result.coupled = true;
            }
        }
        requested_ = params_;
    }
    // Without a worker the change is kept and computes nothing.
    result.started = StartPreview();
    return result;
}

void ProcFrameModel::ResetParameters() {
    std::lock_guard<std::mutex> l(lock_);
    params_.SetDefaultAll();
    requested_ = params_;
    if (!IsRunning()) {
        engine_.SetImgProcAdjustInfo(params_);
        engineInfo_ = params_;
    }
    modified_ = false;
}

bool ProcFrameModel::BeginThread() {
    if (IsRunning()) return true;
    end_ = false;
    abort_ = false;
    {
        std::lock_guard<std::mutex> l(wakeLock_);
        signalled_ = false;
    }
    thread_ = std::thread([this] { Run(); });
    return thread_.joinable();
}

void ProcFrameModel::EndThread() {
    end_ = true;
    if (thread_.joinable()) {
        {
            std::lock_guard<std::mutex> l(wakeLock_);
            signalled_ = true;
        }
        wake_.notify_one();
        thread_.join();
    }
    end_ = false;
    abort_ = false;
    std::lock_guard<std::mutex> l(lock_);
    // Requests and a waiting action of the ended worker are dropped with it.
    count_ = 0;
    action_ = -1;
}

bool ProcFrameModel::StartPreview() {
    if (!src_ || !IsRunning()) return false;
    // Counted before the worker is woken: a pass that ends between the two
    // would otherwise leave the request counted and no pass to finish it.
    {
        std::lock_guard<std::mutex> l(lock_);
        ++count_;
    }
    abort_ = true;
    {
        std::lock_guard<std::mutex> l(wakeLock_);
        signalled_ = true;
    }
    wake_.notify_one();
    return true;
}

void ProcFrameModel::PublishGeometry(const ViewGeometry& geometry) {
    std::lock_guard<std::mutex> l(lock_);
    geometry_ = geometry;
}

void ProcFrameModel::ClearWork() {
    if (IsRunning()) return;
    area_.InitParam();
    engine_.DeleteImage();
    if (src_ && dst_) (void)engine_.SetImage(src_, dst_);
}

bool ProcFrameModel::RequestImageAction(int action) {
    std::lock_guard<std::mutex> l(lock_);
    if (count_ < 1) {
        action_ = -1;
        return true;
    }
    action_ = action;
    return false;
}

void ProcFrameModel::CancelImageAction() {
    std::lock_guard<std::mutex> l(lock_);
    action_ = -1;
}

int ProcFrameModel::PendingImageAction() const {
    std::lock_guard<std::mutex> l(lock_);
    return action_;
}

std::int64_t ProcFrameModel::ProcessingCount() const {
    std::lock_guard<std::mutex> l(lock_);
    return count_;
}

void ProcFrameModel::Run() {
    for (;;) {
        {
            std::unique_lock<std::mutex> l(wakeLock_);
            wake_.wait(l, [this] { return signalled_; });
            signalled_ = false;
        }
        abort_ = false;
        if (end_) return;
        ++passesBegun_;
        bool complete = false;
        while (!end_ && !abort_) {
            if (!ImageProc()) {
                complete = true;
                break;
            }
        }
        if (end_) return;
        if (complete) ++passesCompleted_;
        int action = -1;
        {
            std::lock_guard<std::mutex> l(lock_);
            // Any number of requests made during the pass is one more pass.
            if (count_ >= 2)
                count_ = 1;
            else if (count_ < 0)
                count_ = 0;
            else if (count_ > 0)
                --count_;
            if (count_ == 0 && action_ >= 0) action = std::exchange(action_, -1);
        }
        if (action >= 0 && sink_ && !end_) sink_->OnImageAction(action);
    }
}

bool ProcFrameModel::PreImageProc() {
    if (!src_ || !dst_) return false;
    {
        std::lock_guard<std::mutex> l(lock_);
        if (!requested_.IsEqualCurrentAll(&engineInfo_)) {
            engine_.SetImgProcAdjustInfo(requested_);
            engineInfo_ = requested_;
        }
    }
    const auto r = engine_.PreDo(0);
    if (r == CImgProcAdjust::PREDO_RESULT_OK) return area_.CalcPreviewArea(src_->GetWidth(), src_->GetHeight());
    return r == CImgProcAdjust::PREDO_RESULT_SKIPPED && area_.IsValid();
}

bool ProcFrameModel::ImageProc() {
    if (!Ended() && sink_) sink_->OnProgress(0, {});
    BlockRect block;
    std::uint8_t* status = nullptr;
    std::uint32_t neighbours = 0;
    int percent = 0;
    bool have = false;
    if (src_ && src_->GetWidth() > 0 && src_->GetHeight() > 0 && PreImageProc()) {
        ViewGeometry g;
        {
            std::lock_guard<std::mutex> l(lock_);
            g = geometry_;
        }
        PointD tl{0.0, 0.0};
        PointD br{double(src_->GetWidth()), double(src_->GetHeight())};
        if (g.clientWidth > 0 && g.clientHeight > 0) {
            tl = g.ToImage(0, 0);
            br = g.ToImage(g.clientWidth, g.clientHeight);
        }
        PointD mouse{};
        if (g.hasMouse) mouse = g.ToImage(g.mouseX, g.mouseY);
        have = area_.GetPreviewRect(tl, br, &block, &status, g.hasMouse ? &mouse : nullptr, &neighbours, &percent);
    }
    if (have) {
        if (!Ended() && sink_) {
            int action;
            {
                std::lock_guard<std::mutex> l(lock_);
                action = action_;
            }
            std::string text;
            if (action == 0 || action == 1)
                text = std::string(action == 0 ? "保存準備中" : "編集準備中") + "(" + std::to_string(percent) + "%)...";
            sink_->OnProgress(percent, text);
        }
        const CRect rect{block.left, block.top, block.right, block.bottom};
        (void)engine_.Do(&rect, neighbours);
        if (!Ended() && sink_) sink_->OnBlockDone(rect);
        *status = 1;
        return true;
    }
    {
        std::lock_guard<std::mutex> l(lock_);
        engine_.DisposedDispStatus();
    }
    if (!Ended() && sink_) sink_->OnProgress(0, {});
    return false;
}

std::string ProcFrameModel::PresetSection(const std::string& section, int index) {
    return section + "\\Preset" + std::to_string(index + 1);
}

bool ProcFrameModel::ReadPreset(int index, CImgProcAdjustInfo* info) const {
    if (section_.empty() || index < 0 || index > 3) return false;
    const std::string sec = PresetSection(section_, index);
    int enable = 0;
    (void)CRegistry::Read(sec, "Enable", 0, &enable, CRegistry::TYPE_BOOL);
    if (!enable) return false;
    if (!info) return true;
    info->SetDefaultAll();
    for (int i = 0; i < CImgProcAdjustInfo::GetCountForIndexParam(); ++i) {
        auto* p = info->GetParamInfoPtr(i);
        if (!p || p->strRegName.empty()) continue;
        double v = p->dDefault;
        (void)CRegistry::Read(sec, p->strRegName, p->dDefault, &v);
        p->dCurrent = v;
    }
    return true;
}

bool ProcFrameModel::WritePreset(int index, bool enable) {
    if (section_.empty() || index < 0 || index > 3) return false;
    const std::string sec = PresetSection(section_, index);
    bool ok = CRegistry::Write(sec, "Enable", enable ? 1 : 0, CRegistry::TYPE_BOOL) != 0;
    if (!enable) return ok;
    std::lock_guard<std::mutex> l(lock_);
    for (int i = 0; i < CImgProcAdjustInfo::GetCountForIndexParam(); ++i) {
        const auto* p = params_.GetParamInfoPtr(i);
        if (!p || p->strRegName.empty()) continue;
        ok = (CRegistry::Write(sec, p->strRegName, p->dCurrent) != 0) && ok;
    }
    return ok;
}

int ProcFrameModel::PresetMask() const {
    int mask = 0;
    for (int i = 0; i < 4; ++i)
        if (ReadPreset(i, nullptr)) mask |= 1 << i;
    return mask;
}

}  // namespace lumivex::pnl
