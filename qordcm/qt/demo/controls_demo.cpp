// A small window of the library's controls: two linked preview windows of
// one image (the second of a half-size rendering), the profile of its middle
// row and the surface of its centre.
//
// usage: qordcm_controls_demo RAW WIDTH HEIGHT OUTDIR
// RAW holds WIDTH x HEIGHT float32 values, row after row (the caller makes
// it from its own image). Once the window is shown, each control's own
// picture goes to OUTDIR as <name>.png, its place on the screen to
// OUTDIR/layout.txt ("name x y width height" lines), and OUTDIR/ready
// marks the end; the window then stays until it is closed.
#include "qordcm/SampleCore.h"
#include "qordcm/qt/CtrlGraph.h"
#include "qordcm/qt/QorImageView.h"

#include "qorcim/VmManager.h"
#include "qorimg/Dib.h"
#include "qorimg/ZylImage.h"

#include <QApplication>
#include <QGridLayout>
#include <QTimer>
#include <QWidget>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    if (argc != 5) {
        std::fprintf(stderr, "usage: qordcm_controls_demo RAW WIDTH HEIGHT OUTDIR\n");
        return 2;
    }
    const int w = std::atoi(argv[2]), h = std::atoi(argv[3]);
    const std::filesystem::path out = argv[4];
    if (w <= 0 || h <= 0 || w > 8192 || h > 8192) return 2;
    std::vector<float> values(std::size_t(w) * std::size_t(h));
    {
        std::ifstream in(argv[1], std::ios::binary);
        if (!in.read(reinterpret_cast<char*>(values.data()), std::streamsize(values.size() * sizeof(float)))) return 2;
    }
    auto config = CVmManagerConfiguration::DefaultConfiguration();
    config->vm_drive = std::filesystem::temp_directory_path().string();
    auto manager = CVmManager::Create(std::move(config));
    auto image = std::make_shared<CZylImage>(manager, DataTypeReal32, w, h, 1, 1.0, 0.0, 1);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) image->SetPixelGrayRaw(x, y, values[std::size_t(y) * w + x], 0);
    std::vector<float> sorted(values);
    std::sort(sorted.begin(), sorted.end());
    (void)image->SetLevel(0, sorted[sorted.size() / 10], sorted[sorted.size() - 1 - sorted.size() / 200]);

    // The display bitmaps: the whole image, and every other pixel of it.
    CMemoryDIB full, half;
    if (!full.CreateBits(w, h, 24) || !half.CreateBits(std::max(w / 2, 1), std::max(h / 2, 1), 24)) return 3;
    lumivex::FillSampleBitmap(*image, full, nullptr);
    for (int y = 0; y < half.GetHeight(); ++y)
        for (int x = 0; x < half.GetWidth(); ++x)
            std::copy_n(full.GetImageAdr24(2 * x, 2 * y), 3, half.GetImageAdr24(x, y));

    QWidget window;
    window.setWindowTitle(QStringLiteral("qordcm controls"));
    auto* grid = new QGridLayout(&window);
    auto* left = new CQorImageView;
    auto* right = new CQorImageView;
    auto* profile = new CCtrlGraph2D;
    auto* surface = new CCtrlGraph3D;
    for (QWidget* c : std::initializer_list<QWidget*>{left, right, profile, surface}) c->setFixedSize(320, 240);
    grid->addWidget(left, 0, 0);
    grid->addWidget(right, 0, 1);
    grid->addWidget(profile, 1, 0);
    grid->addWidget(surface, 1, 1);
    window.show();

    left->Init();
    right->Init();
    left->CopyImage(&full, nullptr);
    right->CopyImage(&half, nullptr);
    left->ShowImageMag(true);
    right->ShowImageMag(true);
    right->SetImageMagType(1);
    left->ShowDrawFrame(true);
    left->AddGear(right, true);
    left->SetImageMag(left, 1.0, false, false);
    left->SetImageCenterPos(left, CPointF(0.5, 0.5), true, false, false);
    const int cx = w / 2, cy = h / 2;
    left->SetDrawCircleCount(1);
    left->AddDrawCircle(0, CPointF(cx, cy), 12, 0x00FFFF, true);
    (void)left->AddDrawLine(CPointF(cx - 60, cy), CPointF(cx + 60, cy), 0x00FF00, true);
    (void)left->Draw(true, nullptr);
    (void)right->Draw(true, nullptr);

    profile->VrtScale(1);
    profile->SetImage(image, 0.0);
    profile->FitRectH(true);
    surface->SetMag(3.0);
    surface->SetPitch(35);
    surface->SetRoll(30);
    surface->SetLevel(1);
    surface->Calc(image.get(), CPoint{cx - 30, cy - 30}, CPoint{cx + 30, cy + 30}, nullptr);
    surface->update();

    QTimer::singleShot(300, &window, [&] {
        std::filesystem::create_directories(out);
        std::ofstream layout(out / "layout.txt");
        const std::pair<const char*, QWidget*> parts[] = {
            {"left", left}, {"right", right}, {"profile", profile}, {"surface", surface}};
        for (const auto& [name, widget] : parts) {
            widget->grab().save(QString::fromStdString((out / (std::string(name) + ".png")).string()));
            const QPoint at = widget->mapToGlobal(QPoint(0, 0));
            layout << name << " " << at.x() << " " << at.y() << " " << widget->width() << " " << widget->height()
                   << "\n";
        }
        layout.close();
        std::ofstream(out / "ready") << "1\n";
    });
    return app.exec();
}
