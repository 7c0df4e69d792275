// The clipboard face on the offscreen platform: our format and the picture
// on a copy, the exact round trip with its on-memory node, pictures of
// other programs, hostile payloads and the codes without an application.
#include "qorclp/qt/ZylClipboard.h"

#include "ImageTestSupport.h"
#include "qorclp/ClipboardImageFormat.h"
#include "qorcim/Header.h"
#include "qorcim/ImageHistoryNode.h"
#include "qordib/DibTypes.h"
#include "qordib/GlobalBlock.h"
#include "qorimg/ZylImage.h"
#include "qorios/ImageReaders.h"
#include "qorios/ImageWriters.h"
#include "qorios/ZylImageIO.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QImage>
#include <QMimeData>

#include <gtest/gtest.h>

#include <cstring>
#include <memory>

namespace {

namespace clip = lumivex::clipboard;
using Policy = CVmManager::AllocationPolicy;
using lumivex::test::MakeManager;

// Written out instead of taken from kImageMimeType, so changing that constant makes these tests
// fail rather than follow along.
const QString kMime = QStringLiteral("application/x-lumivex2-image");

// Gives each test its own application and an emptied clipboard, so content left by one test cannot
// satisfy the next.
class Clipboard : public ::testing::Test {
protected:
    void SetUp() override {
        // Static because QGuiApplication keeps referring to argc and argv, which must therefore
        // outlive SetUp.
        static int argc = 1;
        static char name[] = "qorclp_qt_test";
        static char* argv[] = {name, nullptr};
        app_ = std::make_unique<QGuiApplication>(argc, argv);
        QGuiApplication::clipboard()->clear();
    }
    // Destroying the application here also returns QCoreApplication::instance() to null, which the
    // test without an application asserts.
    void TearDown() override { app_.reset(); }
    std::unique_ptr<QGuiApplication> app_;
};

CZylImage MakeRich(const std::shared_ptr<CVmManager>& manager) {
    CZylImage image(manager, DataTypeReal32, 6, 4, 3, 1.0, 0.0, true);
    for (int p = 0; p < 3; ++p) {
        for (int y = 0; y < 4; ++y) {
            auto* line = reinterpret_cast<float*>(image.GetVmImage()->GetImageAdr(0, y, p, false, false, nullptr));
            // Each sample is distinct, and the 0.125 fraction cannot survive an 8-bit picture. The
            // last one is 2 * 40 + 3 * 6 + 5 + 0.125 = 103.125. A paste that took the picture
            // instead of the payload would change these values.
            for (int x = 0; x < 6; ++x) line[x] = float(p * 40 + y * 6 + x) + 0.125f;
        }
        image.SetLevel(p, 1.0 + p, 90.0 - p, 0.8 + 0.1 * p);
    }
    image.SetOwnLevel(true);
    image.SetOrgBayerImage(true);
    image.GetHeader()->Add("TELESCOP= 'R200SS  '");
    image.GetHeader()->SetCFAPattern(CFAPattern::RGGB);
    return image;
}

// The picture's pixels in the bitmap's row order, top line first, red,
// green, blue.
std::vector<std::uint8_t> DibRgbTopDown(const lumivex::GlobalBlock& dib) {
    lumivex::ConstBlockLock lock(dib);
    const auto bi = lumivex::dib::ReadStruct<BITMAPINFOHEADER>(lock.data());
    const int w = bi.biWidth, h = std::abs(bi.biHeight), stride = (w * 3 + 3) / 4 * 4;
    std::vector<std::uint8_t> out;
    for (int y = 0; y < h; ++y) {
        // Accepts either row order by the sign of the height, so the comparison does not depend on
        // which one GetDib chooses.
        const std::uint8_t* row = lock.data() + bi.biSize + std::size_t(bi.biHeight > 0 ? h - 1 - y : y) * stride;
        for (int x = 0; x < w; ++x) out.insert(out.end(), {row[3 * x + 2], row[3 * x + 1], row[3 * x]});
    }
    return out;
}

// Copies 3 * width bytes from each line and leaves out QImage's padding: at width 6 that is 18
// bytes of a 20-byte line. The result can then be compared directly with DibRgbTopDown.
std::vector<std::uint8_t> PictureRgb(const QImage& picture) {
    const QImage rgb = picture.convertToFormat(QImage::Format_RGB888);
    std::vector<std::uint8_t> out;
    for (int y = 0; y < rgb.height(); ++y)
        out.insert(out.end(), rgb.constScanLine(y), rgb.constScanLine(y) + 3 * rgb.width());
    return out;
}

TEST_F(Clipboard, ACopyCarriesOurFormatAndTheDisplayBitmap) {
    const auto manager = MakeManager(Policy::WholeImage);
    CZylImage image = MakeRich(manager);
    ASSERT_EQ(CZylClipboard::Write(&image), 0);
    const QMimeData* data = QGuiApplication::clipboard()->mimeData();
    ASSERT_TRUE(data);
    ASSERT_TRUE(data->hasFormat(kMime));
    std::vector<std::uint8_t> payload;
    // Encoding the same image again must give identical bytes, so this comparison also relies on
    // the encoder being repeatable.
    ASSERT_EQ(clip::EncodeImage(image, payload), 0);
    const QByteArray carried = data->data(kMime);
    EXPECT_EQ(std::vector<std::uint8_t>(carried.begin(), carried.end()), payload);
    ASSERT_TRUE(data->hasImage());
    EXPECT_EQ(PictureRgb(qvariant_cast<QImage>(data->imageData())), DibRgbTopDown(image.GetDib(24)));
    EXPECT_TRUE(CZylClipboard::IsReadable());
}

TEST_F(Clipboard, APasteOfOurCopyIsExactWithItsOnMemoryNode) {
    const auto manager = MakeManager(Policy::FixedSize, 64);
    CZylImage image = MakeRich(manager);
    ASSERT_EQ(CZylClipboard::Write(&image), 0);
    CZylImage back;
    // The clipboard holds both forms at this point, so the exact checks below also prove that Read
    // chose the payload over the picture.
    ASSERT_EQ(CZylClipboard::Read(manager, &back), 0);
    EXPECT_EQ(back.GetBitsPixel(), DataTypeReal32);
    EXPECT_EQ(back.GetAxes(), image.GetAxes());
    EXPECT_EQ(back.GetLevelMin(), image.GetLevelMin());
    EXPECT_EQ(back.GetLevelMax(), image.GetLevelMax());
    EXPECT_EQ(back.GetLevelGamma(), image.GetLevelGamma());
    EXPECT_TRUE(back.HasOwnLevel());
    EXPECT_TRUE(back.IsOrgBayerImage());
    EXPECT_EQ(back.GetHeader()->Records(), image.GetHeader()->Records());
    EXPECT_EQ(back.GetHeader()->GetCFAPattern(), CFAPattern::RGGB);
    EXPECT_EQ(back.ComputePayloadDigest(), image.ComputePayloadDigest());
    ASSERT_TRUE(back.HistoryNode());
    EXPECT_EQ(back.HistoryNode()->name(), "from_clipboard");
    EXPECT_EQ(back.HistoryNode()->type(), lumivex::ImageHistoryNode::Type::OnMemoryData);
}

TEST_F(Clipboard, PicturesOfOtherProgramsFollowTheGreyAndColourRule) {
    const auto manager = MakeManager(Policy::WholeImage);
    struct Case {
        const char* what;
        bool grey;
    };
    for (const Case c : {Case{"grey", true}, Case{"colour", false}}) {
        SCOPED_TRACE(c.what);
        // Both cases use the same RGB888 format, so the expected plane count of 1 or 3 has to
        // follow from the pixel values and not from the picture's format.
        QImage picture(5, 3, QImage::Format_RGB888);
        for (int y = 0; y < 3; ++y)
            for (int x = 0; x < 5; ++x) {
                // Stays within a byte: the largest value is 4 * 50 + 2 = 202, and 255 - v then
                // runs from 53 to 255.
                const int v = x * 50 + y;
                picture.setPixelColor(x, y, c.grey ? QColor(v, v, v) : QColor(v, 255 - v, y * 80));
            }
        QGuiApplication::clipboard()->setImage(picture);
        ASSERT_TRUE(CZylClipboard::IsReadable());
        CZylImage image;
        ASSERT_EQ(CZylClipboard::Read(manager, &image), 0);
        ASSERT_EQ(image.GetPlanes(), c.grey ? 1 : 3);
        EXPECT_EQ(image.GetBitsPixel(), DataTypeInt8);
        for (int y = 0; y < 3; ++y)
            for (int x = 0; x < 5; ++x) {
                const QColor want = picture.pixelColor(x, y);
                const int rgb[3] = {want.red(), want.green(), want.blue()};
                // Planes are expected in the order red, green, blue, so a wrong channel swap in
                // the bitmap step shows up in the colour case. A grey image has just plane 0 to
                // compare.
                for (int p = 0; p < image.GetPlanes(); ++p) EXPECT_EQ(image.GetPixel(x, y, p), rgb[p]) << x << y << p;
            }
        EXPECT_EQ(image.HistoryNode()->name(), "from_clipboard");
    }
}

TEST_F(Clipboard, HostileOrMissingContentGivesItsCodeAndRecordsNothing) {
    const auto manager = MakeManager(Policy::WholeImage);
    std::vector<std::uint8_t> good;
    ASSERT_EQ(clip::EncodeImage(MakeRich(manager), good), 0);
    std::vector<std::uint8_t> claims = good;
    const std::int32_t huge = 60000;
    // Offsets 20 and 24 hold the width and height. The payload now claims 60000 by 60000 pixels
    // while still carrying the samples of a 6 by 4 image.
    std::memcpy(claims.data() + 20, &huge, 4);
    std::memcpy(claims.data() + 24, &huge, 4);
    // Keeps 174 bytes: 52 of fixed fields, 32 of levels for each of three planes, 16 up to and
    // including the card count, then 10 that end inside the first card.
    const std::vector<std::uint8_t> cut(good.begin(), good.begin() + 52 + 3 * 32 + 16 + 10);
    struct Case {
        const char* what;
        std::vector<std::uint8_t> payload;
        int code;
    };
    for (const auto& c : {Case{"claims far more pixels", claims, 7}, Case{"cut inside the cards", cut, 7}}) {
        SCOPED_TRACE(c.what);
        // Not deleted here, because setMimeData takes ownership.
        auto* mime = new QMimeData;
        mime->setData(kMime, QByteArray(reinterpret_cast<const char*>(c.payload.data()), qsizetype(c.payload.size())));
        QGuiApplication::clipboard()->setMimeData(mime);
        CZylImage image;
        const auto before = image.HistoryNode();
        // The codes are literal numbers, which pins the values that callers see and not just the
        // constant names.
        EXPECT_EQ(CZylClipboard::Read(manager, &image), c.code);
        EXPECT_TRUE(image.IsEmpty());
        // The same node as before shows that the failed read left its history scope uncommitted.
        EXPECT_EQ(image.HistoryNode(), before);
    }
    QGuiApplication::clipboard()->clear();
    EXPECT_FALSE(CZylClipboard::IsReadable());
    CZylImage image;
    // An emptied clipboard and one holding only text give the same code, since neither offers our
    // format or a picture.
    EXPECT_EQ(CZylClipboard::Read(manager, &image), 17);
    auto* text = new QMimeData;
    text->setText("M 42");
    QGuiApplication::clipboard()->setMimeData(text);
    EXPECT_FALSE(CZylClipboard::IsReadable());
    EXPECT_EQ(CZylClipboard::Read(manager, &image), 17);
}

TEST_F(Clipboard, TheFrontsWriterAndReaderAreOurs) {
    CZylClipboard::Install();
    const auto manager = MakeManager(Policy::WholeImage);
    CZylImage image = MakeRich(manager);
    ASSERT_TRUE(lumivex::GetFormatWriters().writeClipboard);
    // The empty window and the caption do not matter, because Write ignores both.
    ASSERT_EQ(lumivex::GetFormatWriters().writeClipboard(&image, {}, "copy"), 0);
    CZylImage back;
    lumivex::ImageReadRequest request;
    request.manager = manager;
    request.image = &back;
    // The number under which Install registers the clipboard reader; the lookup below must use the
    // same one.
    request.type = 24;
    ASSERT_EQ(lumivex::ImageReaders::Get(24).read(request), 0);
    EXPECT_EQ(back.ComputePayloadDigest(), image.ComputePayloadDigest());
}

// The front's clipboard target gets the display values through the levels.
TEST_F(Clipboard, TheFrontsClipboardTargetGetsTheDisplayValues) {
    CZylClipboard::Install();
    auto manager = CVmManager::Create(CVmManagerConfiguration::DefaultConfiguration());
    CZylImage image(manager, DataTypeReal32, 3, 1, 1, 1.0, 0.0, 1);
    auto* row = reinterpret_cast<float*>(image.GetVmImage()->GetImageAdr(0, 0, 0, false, false));
    row[0] = 100.f, row[1] = 150.f, row[2] = 400.f;
    // Maps 100 to 200 onto 0 to 255 with gamma 1: 100 gives 0, 150 gives 127.5 and is expected as
    // 127, and 400 is held at 255.
    ASSERT_TRUE(image.SetLevel(0, 100.0, 200.0, 1.0));
    // The special name sends the image to the installed clipboard writer. Success is 1 here, while
    // Write itself reports it as 0.
    ASSERT_EQ(CZylImageIO::WriteImageFile(&image, "_CLIPBOARD_", 0), 1);
    const QImage got = QGuiApplication::clipboard()->image();
    ASSERT_EQ(got.width(), 3);
    EXPECT_EQ(qRed(got.pixel(0, 0)), 0);
    EXPECT_EQ(qGreen(got.pixel(1, 0)), 127);
    EXPECT_EQ(qBlue(got.pixel(2, 0)), 255);
    // The writer table is shared state that outlives the fixture, so it is emptied again.
    lumivex::SetFormatWriters({});
}

// Uses plain TEST instead of the fixture so that no application exists.
TEST(ClipboardWithoutApplication, ReadsAndWritesGive20) {
    ASSERT_EQ(QCoreApplication::instance(), nullptr);
    const auto manager = MakeManager(Policy::WholeImage);
    // The image needs pixels, because Write refuses an empty one with kUnsupported before it looks
    // for the clipboard.
    CZylImage image(manager, DataTypeInt8, 2, 2, 1, 1.0, 0.0, false);
    image.AllocLevel();
    const auto before = image.HistoryNode();
    EXPECT_EQ(CZylClipboard::Read(manager, &image), 20);
    EXPECT_EQ(CZylClipboard::Write(&image), 20);
    EXPECT_FALSE(CZylClipboard::IsReadable());
    EXPECT_EQ(image.HistoryNode(), before);
}

}  // namespace
