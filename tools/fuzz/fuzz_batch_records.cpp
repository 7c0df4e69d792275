// The batch engine's frame records on any bytes: the record's input file
// (FITS, TIFF or PNG by the first byte) is read as the development reads a
// light or calibration frame, with its observation facts, beside a reference
// frame of its own size or of another; the log takes what the engine reports.
#include "FuzzSupport.h"

#include "qorbtc/ImgRawDev.h"
#include "qorbtc/RawDevLog.h"
#include "qorcst/Services.h"
#include "qorthm/DarkLibrary.h"

#include <array>
#include <memory>
#include <string>

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    lumivex::fuzz::Initialize();
    lumivex::SetMessageHandler([](const std::string&, unsigned) { return 1; });
    return 0;
}

namespace {

constexpr std::array<const char*, 3> kNames{"frame.fts", "frame.tif", "frame.png"};

struct Engine {
    CImgRawDevLog log;
    CImgRawDev engine;
    Engine() : engine(lumivex::fuzz::MakeManager(true)) {
        engine.SetLog(&log);
        const std::string dir = lumivex::fuzz::RunDir().string();
        if (!engine.SetParam(dir + "/appdata", dir + "/appdata/RawDevTmp", 1, 1)) std::abort();
    }
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size < 1) return 0;
    static Engine* e = new Engine;  // one engine for the run, as one batch uses one
    e->log.RemoveAll();             // a long run keeps no lines of earlier inputs
    const unsigned choice = data[0];
    const std::string path = lumivex::fuzz::WriteInput(kNames[choice % kNames.size()], data + 1, size - 1).string();

    CRawDevImgInfo record;
    record.nInIOType = RAWDEV_IMG_IO_FILE;
    record.strInPath = path;
    CRawDevIOImage holder;
    if (!e->engine.ReadImage(&record, &holder, nullptr, -1)) return 0;
    const std::shared_ptr<CZylImage> frame = holder.Get();
    (void)CPrcDarkLibrary::GetFrameFacts(frame.get());

    // The same file beside itself as the reference, and beside a frame of
    // another size.
    CRawDevIOImage again;
    (void)e->engine.ReadImage(&record, &again, frame, -1);
    auto other = std::make_shared<CZylImage>(lumivex::fuzz::MakeManager(true), DataTypeInt16, 3, 2, 1, 1.0, 0.0, 1);
    CRawDevIOImage beside;
    (void)e->engine.ReadImage(&record, &beside, other, -1);
    return 0;
}
