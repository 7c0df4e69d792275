// A raw-read helper whose readers only record what reached them (into the
// file $QOXIOR_RECORD, one line per call) and answer with a small image, or
// with the code a path's name asks for ("rc26.orf" gives 26): the front's
// exchange for makers whose files no fixture decodes.
#include "qoxior/RawReadHelper.h"

#include "qorcim/Progress.h"
#include "qorcim/VmImage.h"
#include "qorimg/ZylImage.h"

#include <cstdlib>
#include <fstream>
#include <regex>
#include <sstream>

namespace {

using namespace lumivex::qoxior;

// Answers raw-read requests without decoding a file. Recording builds the same kind of readers for
// makers 16, 17 and 18 and hands them to rawReadHelperMain, so the argument rules, the shared
// memory and the progress lines are those of the real helper. A preview or read first plays a
// fixed series of progress messages, then appends a line about its arguments, and at last returns
// the code asked for by the file name or fills a small image.
void Record(const std::string& line) {
    if (const char* file = std::getenv("QOXIOR_RECORD")) std::ofstream(file, std::ios::app) << line << "\n";
}

// Looks at the file name alone, so an "rc" and digits in a directory's name have no effect. The
// first match counts; without one the result is 0, which means success to the helper.
int Asked(const std::filesystem::path& path) {
    std::smatch m;
    const std::string name = path.filename().string();
    return std::regex_search(name, m, std::regex("rc([0-9]+)")) ? std::atoi(m[1].str().c_str()) : 0;
}

// 3 x 2 floats, value 10 x + y + maker.
int Small(const std::shared_ptr<CVmManager>& vm, CImage* image, int maker) {
    image->SetBitsPixel(DataTypeReal32);
    image->SetWidth(3);
    image->SetHeight(2);
    image->SetPlanes(1);
    // The helper takes any reader code but 0 as a failure; this 6 leaves it as exit code 5.
    if (!vm || !image->AllocImage(vm)) return 6;
    for (int y = 0; y < 2; ++y)
        for (int x = 0; x < 3; ++x)
            reinterpret_cast<float*>(image->GetVmImage()->GetImageAdr(0, y, 0, false, false, nullptr))[x] =
                float(10 * x + y + maker);
    return 0;
}

// What a reader reports to its progress window: the bar repeats and clamps
// nothing itself, so the calls include a repeated, an excessive and an
// ignored one.
void Report(lumivex::msg::WindowHandle bar, const char* caption) {
    if (!bar) return;
    namespace msg = lumivex::msg;
    // The text holds a backslash and a line break because the progress channel carries one line
    // per message and has to escape both.
    const std::string status = "現像中\\段階\n2";
    msg::send_message(bar, lumivex::WM_PROGRESS, lumivex::PROGRESS_BEGIN, reinterpret_cast<msg::LPARAM>(caption));
    // The begin message sets the bar to 0, so 30 is passed on, the second 30 is dropped, 150
    // becomes 100, and the last 100 is dropped as a repeat.
    for (msg::LPARAM p : {30, 30, 150, 100}) msg::send_message(bar, lumivex::WM_PROGRESS, lumivex::PROGRESS_POS, p);
    msg::send_message(bar, lumivex::WM_PROGRESS, lumivex::PROGRESS_MESSAGE,
                      reinterpret_cast<msg::LPARAM>(status.c_str()));
    msg::send_message(bar, lumivex::WM_PROGRESS, lumivex::PROGRESS_SET_HEADER,
                      reinterpret_cast<msg::LPARAM>("ignored"));
    msg::send_message(bar, lumivex::WM_PROGRESS, lumivex::PROGRESS_END, 0);
}

std::string Text(const char* caption) { return caption ? "\"" + std::string(caption) + "\"" : "none"; }

ReaderTable Recording() {
    ReaderTable t;
    for (int maker : {16, 17, 18}) {
        MakerReaders r;
        r.header = [maker](CImage* image, const std::filesystem::path& path) {
            Record("header " + std::to_string(maker) + " " + path.string());
            image->SetOrgWidth(1000 + maker);
            return Asked(path);
        };
        r.preview = [maker](const std::shared_ptr<CVmManager>& vm, CImage* image, const std::filesystem::path& path,
                            lumivex::msg::WindowHandle bar, const char* caption, int option) {
            Report(bar, caption);
            Record("preview " + std::to_string(maker) + " " + path.string() + " " + Text(caption) + " " +
                   std::to_string(option));
            return Asked(path) ? Asked(path) : Small(vm, image, maker);
        };
        r.read = [maker](const std::shared_ptr<CVmManager>& vm, CImage* image, const std::filesystem::path& path,
                         int colorInfo, int rawType, int direction, CImage* dark, lumivex::msg::WindowHandle bar,
                         const char* caption) {
            Report(bar, caption);
            std::ostringstream line;
            line << "read " << maker << " " << path.string() << " " << colorInfo << " " << rawType << " " << direction
                 << " " << Text(caption);
            // The sample is taken at x 2, y 1, away from the first row and column, so it also
            // depends on the row offset.
            if (dark)
                line << " dark " << dark->GetWidth() << "x" << dark->GetHeight() << " "
                     << reinterpret_cast<const float*>(
                            dark->GetVmImage()->GetImageAdr(0, 1, 0, false, false, nullptr))[2];
            Record(line.str());
            return Asked(path) ? Asked(path) : Small(vm, image, maker);
        };
        t[maker] = r;
    }
    // The result is turned round: "fine.raf" asks for 0, which makes 1 here and exit code 0, while
    // "rc1.raf" makes 0 here and exit code 1.
    t[16].test = [](const std::filesystem::path& path) { return Asked(path) == 0 ? 1 : 0; };
    t[16].testOperation = 4;
    t[17].test = [](const std::filesystem::path& path) { return Asked(path) == 0 ? 1 : 0; };
    t[17].testOperation = 5;
    return t;
}

}  // namespace

int main(int argc, char** argv) { return rawReadHelperMain(std::vector<std::string>(argv, argv + argc), Recording()); }
