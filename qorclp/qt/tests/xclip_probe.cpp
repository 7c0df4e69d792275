// Drives the clipboard face on a real display for check_xclip.py.
//   xclip_probe read OUT        paste; OUT gets "planes width height\n" and
//                               the samples, pixel by pixel, plane by plane
//   xclip_probe write OUT       copy a colour gradient; OUT gets the 24-bit
//                               display bitmap as top-down RGB, then the
//                               probe serves the clipboard until stdin ends
#include "qorclp/qt/ZylClipboard.h"

#include "ImageTestSupport.h"
#include "qordib/DibTypes.h"
#include "qordib/GlobalBlock.h"
#include "qorimg/ZylImage.h"

#include <QGuiApplication>
#include <QSocketNotifier>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>
#include <unistd.h>

int main(int argc, char** argv) {
    if (argc != 3) return 2;
    QGuiApplication app(argc, argv);
    const std::string mode = argv[1];
    std::ofstream out(argv[2], std::ios::binary);
    const auto manager = lumivex::test::MakeManager(CVmManager::AllocationPolicy::WholeImage);
    if (mode == "read") {
        CZylImage image;
        const int rc = CZylClipboard::Read(manager, &image);
        if (rc != 0) return 10 + rc;
        out << image.GetPlanes() << ' ' << image.GetWidth() << ' ' << image.GetHeight() << '\n';
        for (int y = 0; y < image.GetHeight(); ++y)
            for (int x = 0; x < image.GetWidth(); ++x)
                for (int p = 0; p < image.GetPlanes(); ++p) out.put(char(int(image.GetPixel(x, y, p))));
        return out ? 0 : 3;
    }
    if (mode != "write") return 2;
    CZylImage image(manager, DataTypeInt16, 37, 21, 3, 1.0, 0.0, false);
    for (int p = 0; p < 3; ++p) {
        for (int y = 0; y < 21; ++y) {
            auto* line =
                reinterpret_cast<std::uint16_t*>(image.GetVmImage()->GetImageAdr(0, y, p, false, false, nullptr));
            for (int x = 0; x < 37; ++x) line[x] = std::uint16_t((x * 1700 + y * 900 * (p + 1) + p * 5000) % 60000);
        }
        image.SetLevel(p, 1000.0 * p, 50000.0 - 3000.0 * p);
    }
    const int rc = CZylClipboard::Write(&image);
    if (rc != 0) return 10 + rc;
    const lumivex::GlobalBlock dib = image.GetDib(24);
    lumivex::ConstBlockLock lock(dib);
    const auto bi = lumivex::dib::ReadStruct<BITMAPINFOHEADER>(lock.data());
    const int w = bi.biWidth, h = std::abs(bi.biHeight), stride = (w * 3 + 3) / 4 * 4;
    for (int y = 0; y < h; ++y) {
        const std::uint8_t* row = lock.data() + bi.biSize + std::size_t(bi.biHeight > 0 ? h - 1 - y : y) * stride;
        for (int x = 0; x < w; ++x) out << row[3 * x + 2] << row[3 * x + 1] << row[3 * x];
    }
    out.close();
    std::puts("ready");
    std::fflush(stdout);
    QSocketNotifier end(STDIN_FILENO, QSocketNotifier::Read);
    QObject::connect(&end, &QSocketNotifier::activated, &app, [&] {
        char c;
        if (::read(STDIN_FILENO, &c, 1) <= 0) app.quit();
    });
    return app.exec();
}
