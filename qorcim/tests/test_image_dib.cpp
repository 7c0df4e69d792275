// The image made from a packed bitmap: pixels of every bit depth and row
// order against the pixel models of an independent BMP writer (and OpenCV's
// reader of the same files), the grey test, 16-bit masks, levels and what is
// left alone, the failures that leave the image as it was, and progress.
#include "DibTestSupport.h"
#include "ImageTestSupport.h"
#include "qorcim/LumivexException.h"
#include "qorcim/Progress.h"

#include <gtest/gtest.h>

#ifdef LUMIVEX_HAVE_OPENCV
#include <opencv2/imgcodecs.hpp>
#endif

#include <climits>

using dibtest::Bytes;
using dibtest::Header;
using dibtest::MakeDib;
using imagetest::ImageMemory;

namespace {

// The bytes of one plane, top line first.
Bytes Plane(const CImage& image, int plane) {
    Bytes b;
    for (int y = 0; y < image.GetHeight(); ++y) {
        const std::uint8_t* line = image.GetVmImage()->GetImageAdr(0, y, plane, true, false);
        b.insert(b.end(), line, line + image.GetWidth());
    }
    return b;
}

// The image as R G B triples (a grey image repeats its plane).
Bytes Rgb(const CImage& image) {
    std::vector<Bytes> planes;
    for (int p = 0; p < image.GetPlanes(); ++p) planes.push_back(Plane(image, p));
    Bytes rgb;
    for (std::size_t i = 0; i < planes[0].size(); ++i)
        for (int c = 0; c < 3; ++c) rgb.push_back(planes[planes.size() == 3 ? std::size_t(c) : 0][i]);
    return rgb;
}

// 24-bit rows from B G R triples, stored in the order given.
Bytes Rows24(const std::vector<Bytes>& rows, std::int32_t width) {
    Bytes b;
    const auto stride = std::size_t(lumivex::dib::RowStride(width, 24));
    for (const Bytes& r : rows) {
        Bytes padded = r;
        padded.resize(stride, 0);
        b.insert(b.end(), padded.begin(), padded.end());
    }
    return b;
}

Bytes Words(std::initializer_list<std::uint32_t> words) {
    Bytes b;
    for (std::uint32_t w : words)
        for (int k = 0; k < 4; ++k) b.push_back(std::uint8_t(w >> (8 * k)));
    return b;
}

class ImageDib : public ImageMemory {
protected:
    // An image with content the bitmap must replace or keep.
    std::unique_ptr<CImage> Target() {
        auto image = std::make_unique<CImage>(manager, DataTypeInt16, 20, 10, 1, 2.0, 5.0, true);
        imagetest::FillPattern(*image, 3);
        image->LevelGammaRef()[0] = 2.2;
        image->LevelMaxRef()[0] = 77.0;
        image->GetHeader()->Add("OBJECT  = 'M31'");
        image->SetOrgFileName(std::string("m31.bmp"));
        image->SetSaveableFile(true);
        image->SetSourceType(SourceTypeInt24);
        image->SetBayerImage(true);
        return image;
    }
};

}  // namespace

TEST_F(ImageDib, PixelsOfEveryKindOfBitmap) {
    std::filesystem::path dir;
    const auto manifest = dibtest::RunOracle(BMP_ORACLE, dir);
    ASSERT_FALSE(manifest.empty()) << "the oracle did not run";
    for (const auto& m : manifest) {
        const int bits = std::stoi(m[1]);
        const int biHeight = std::stoi(m[3]);
        const int width = std::stoi(m[4]);
        const bool grey = m[5] == "1";
        const bool standard = m[6] == "1";
        const Bytes model = dibtest::ReadFile(dir / (m[0] + ".rgb"));  // top line first

        const HDIB dib = dibtest::LoadBmp(dir / (m[0] + ".bmp"));
        const Bytes callers = dibtest::BlockBytes(dib);
        CImage image;
        ASSERT_TRUE(image.AttachDIB(manager, dib)) << m[0];
        EXPECT_EQ(dibtest::BlockBytes(dib), callers) << m[0] << ": the caller's bitmap is not touched";
        EXPECT_EQ(dib.LockCount(), 0);

        EXPECT_EQ(image.GetBitsPixel(), DataTypeInt8) << m[0];
        EXPECT_FALSE(image.IsSigned());
        EXPECT_EQ(image.GetWidth(), width) << m[0];
        EXPECT_EQ(image.GetHeight(), std::abs(biHeight)) << m[0];
        EXPECT_EQ(image.GetPlanes(), grey ? 1 : 3) << m[0];
        EXPECT_EQ(image.GetDimension(), grey ? 2 : 3) << m[0];
        EXPECT_EQ(image.GetOrgWidth(), width);
        EXPECT_EQ(image.GetOrgHeight(), biHeight) << m[0];
        EXPECT_EQ(Rgb(image), model) << m[0] << " (" << bits << " bits)";

#ifdef LUMIVEX_HAVE_OPENCV
        // The files are ordinary BMPs: a general reader sees the model too.
        if (standard) {
            const cv::Mat read = cv::imread((dir / (m[0] + ".bmp")).string(), cv::IMREAD_COLOR);
            ASSERT_FALSE(read.empty()) << m[0];
            Bytes rgb;
            for (int y = 0; y < read.rows; ++y)
                for (int x = 0; x < read.cols; ++x) {
                    const auto p = read.at<cv::Vec3b>(y, x);
                    rgb.insert(rgb.end(), {p[2], p[1], p[0]});
                }
            EXPECT_EQ(rgb, model) << m[0] << ": OpenCV reads the file otherwise";
        }
#else
        (void)standard;
#endif
    }
}

TEST_F(ImageDib, GreyOnlyWhenEveryColourIsGrey) {
    struct Case {
        const char* what;
        int bits;
        int changed;  // pixel whose first byte is changed; -1 none
        int offset;   // byte of that pixel
        int planes;
    };
    for (const Case c : {Case{"24-bit all grey", 24, -1, 0, 1}, Case{"24-bit first pixel", 24, 0, 0, 3},
                         Case{"24-bit last pixel", 24, 11, 2, 3}, Case{"32-bit middle pixel", 32, 5, 1, 3},
                         Case{"32-bit fourth byte only", 32, 7, 3, 1}}) {
        const int bpp = c.bits / 8;
        std::vector<Bytes> rows;
        for (int r = 0; r < 3; ++r) {
            Bytes row;
            for (int x = 0; x < 4; ++x) {
                const std::uint8_t v = std::uint8_t(10 * (r * 4 + x) + 1);
                for (int k = 0; k < bpp; ++k) row.push_back(k == 3 ? 0xEE : v);
                const int index = r * 4 + x;
                if (index == c.changed) row[std::size_t(x * bpp + c.offset)] ^= 0x40;
            }
            rows.push_back(row);
        }
        Bytes data;
        for (const Bytes& r : rows) data.insert(data.end(), r.begin(), r.end());
        if (c.bits == 24) data = Rows24(rows, 4);
        CImage image;
        ASSERT_TRUE(image.AttachDIB(manager, MakeDib(Header(4, -3, c.bits), data))) << c.what;
        EXPECT_EQ(image.GetPlanes(), c.planes) << c.what;
        // A grey image takes the first byte (blue) of each pixel.
        if (c.planes == 1) {
            EXPECT_EQ(Plane(image, 0)[5], 51) << c.what;
        }
    }
}

TEST_F(ImageDib, PaletteBitmapsAreGreyByTheirTable) {
    // 256 grey entries: one plane holding the entries' red values.
    Bytes grey;
    for (int i = 0; i < 256; ++i) grey.insert(grey.end(), {std::uint8_t(i), std::uint8_t(i), std::uint8_t(i), 0});
    Bytes rest = grey;
    rest.insert(rest.end(), {0, 7, 200, 255});
    CImage image;
    ASSERT_TRUE(image.AttachDIB(manager, MakeDib(Header(4, 1, 8), rest)));
    EXPECT_EQ(image.GetPlanes(), 1);
    EXPECT_EQ(Plane(image, 0), (Bytes{0, 7, 200, 255}));

    // One coloured entry that no pixel uses still makes three planes.
    rest = grey;
    rest[4 * 250 + 2] = 1;  // red of entry 250
    rest.insert(rest.end(), {0, 7, 200, 255});
    ASSERT_TRUE(image.AttachDIB(manager, MakeDib(Header(4, 1, 8), rest)));
    EXPECT_EQ(image.GetPlanes(), 3);
    EXPECT_EQ(Plane(image, 1), (Bytes{0, 7, 200, 255}));
}

TEST_F(ImageDib, OneBitRowsReadOnlyTheirPixels) {
    // 10 pixels: 1 0 1 1 0 0 1 0 | 0 1, then six set bits that are padding.
    Bytes rest = dibtest::Table({{0, 0, 0}, {255, 255, 255}});
    rest.insert(rest.end(), {0xB2, 0x7F, 0xFF, 0xFF});
    CImage image;
    ASSERT_TRUE(image.AttachDIB(manager, MakeDib(Header(10, 1, 1), rest)));
    EXPECT_EQ(Plane(image, 0), (Bytes{255, 0, 255, 255, 0, 0, 255, 0, 0, 255}));
}

TEST_F(ImageDib, IndicesPastTheColourTableAreBlack) {
    Bytes rest = dibtest::Table({{10, 20, 30}, {40, 50, 60}});
    rest.insert(rest.end(), {1, 2, 255, 0});
    CImage image;
    ASSERT_TRUE(image.AttachDIB(manager, MakeDib(Header(4, 1, 8, BI_RGB, 2), rest)));
    EXPECT_EQ(Rgb(image), (Bytes{40, 50, 60, 0, 0, 0, 0, 0, 0, 10, 20, 30}));
}

TEST_F(ImageDib, SixteenBitFieldsAndMasks) {
    struct Case {
        const char* what;
        std::uint32_t compression;
        std::vector<std::uint32_t> masks;  // after the 40-byte header
        std::uint16_t pixel;
        Bytes rgb;  // or grey when one value
    };
    const Case cases[] = {
        {"5-5-5 grey 31", BI_RGB, {}, 31 * 0x421, {248}},
        {"5-5-5 grey 16", BI_RGB, {}, 16 * 0x421, {128}},
        {"5-5-5 grey 1", BI_RGB, {}, 1 * 0x421, {8}},
        {"5-5-5 colour", BI_RGB, {}, (31 << 10) | (1 << 5) | 16, {248, 8, 128}},
        {"5-5-5 by masks", BI_BITFIELDS, {0x7C00, 0x03E0, 0x001F}, (3 << 10) | (2 << 5) | 1, {24, 16, 8}},
        {"5-6-5", BI_BITFIELDS, {0xF800, 0x07E0, 0x001F}, (31 << 11) | (63 << 5) | 2, {248, 252, 16}},
        {"5-6-5 low bits", BI_BITFIELDS, {0xF800, 0x07E0, 0x001F}, (1 << 11) | (1 << 5) | 0, {8, 4, 0}},
        {"4-4-4", BI_BITFIELDS, {0x0F00, 0x00F0, 0x000F}, 0x0F81, {240, 128, 16}},
        {"other masks: black", BI_BITFIELDS, {0x00FF, 0xFF00, 0}, 0x1234, {0, 0, 0}},
        // The grey test splits 5-5-5 whatever the masks.
        {"other masks, grey by 5-5-5", BI_BITFIELDS, {0x00FF, 0xFF00, 0}, 9 * 0x421, {72}},
    };
    for (const Case& c : cases) {
        Bytes rest = Words({});
        for (std::uint32_t m : c.masks) {
            const Bytes w = Words({m});
            rest.insert(rest.end(), w.begin(), w.end());
        }
        // The first pixel right after the masks (52 bytes in).
        rest.insert(rest.end(), {std::uint8_t(c.pixel), std::uint8_t(c.pixel >> 8), 0, 0});
        CImage image;
        ASSERT_TRUE(image.AttachDIB(manager, MakeDib(Header(1, 1, 16, c.compression), rest))) << c.what;
        ASSERT_EQ(image.GetPlanes(), c.rgb.size() == 1 ? 1 : 3) << c.what;
        const Bytes got = c.rgb.size() == 1 ? Plane(image, 0) : Rgb(image);
        EXPECT_EQ(got, c.rgb) << c.what;
    }
}

TEST_F(ImageDib, SixteenBitMasksInsideALongerHeader) {
    BITMAPINFOHEADER h = Header(2, 1, 16, BI_BITFIELDS);
    h.biSize = 108;
    Bytes rest = Words({0xF800, 0x07E0, 0x001F, 0});
    rest.resize(108 - 40, 0);
    rest.insert(rest.end(), {0x00, 0xF8, 0x1F, 0x00});  // red, blue
    CImage image;
    ASSERT_TRUE(image.AttachDIB(manager, MakeDib(h, rest)));
    EXPECT_EQ(Rgb(image), (Bytes{248, 0, 0, 0, 0, 248}));
}

TEST_F(ImageDib, RowOrderAndSourceHeight) {
    // Rows as stored: first (1, 2), second (3, 4) as blue-green-red greys,
    // plus one colour pixel so that the image has three planes.
    const std::vector<Bytes> stored = {{1, 1, 1, 2, 2, 9}, {3, 3, 3, 4, 4, 4}};
    for (const std::int32_t height : {2, -2}) {
        CImage image;
        ASSERT_TRUE(image.AttachDIB(manager, MakeDib(Header(2, height, 24), Rows24(stored, 2))));
        EXPECT_EQ(image.GetOrgHeight(), height);
        const Bytes top = height < 0 ? Bytes{1, 1, 1, 9, 2, 2} : Bytes{3, 3, 3, 4, 4, 4};
        const Bytes rgb = Rgb(image);
        EXPECT_EQ(Bytes(rgb.begin(), rgb.begin() + 6), top) << height;
    }
}

TEST_F(ImageDib, LevelsAreSetAndTheRestIsLeftAlone) {
    auto image = Target();
    const auto head = image->History()->node();
    const auto cards = image->GetHeader()->Records();
    HDIB dib = MakeDib(Header(3, 2, 24), Rows24({{1, 2, 3, 4, 5, 6, 7, 8, 9}, {9, 8, 7, 6, 5, 4, 3, 2, 1}}, 3));
    ASSERT_TRUE(image->AttachDIB(manager, dib));
    EXPECT_EQ(image->GetPlanes(), 3);
    EXPECT_EQ(image->GetLevelMin(), (std::vector<double>{0, 0, 0}));
    EXPECT_EQ(image->GetLevelMax(), (std::vector<double>{255, 255, 255}));
    EXPECT_EQ(image->GetLevelRange(), (std::vector<double>{255, 255, 255}));
    EXPECT_EQ(image->GetLevelGamma(), (std::vector<double>{2.2, 1.0, 1.0}));
    EXPECT_TRUE(image->HasOwnLevel());
    EXPECT_EQ(image->GetBscale(), 1.0);
    EXPECT_EQ(image->GetBzero(), 0.0);
    EXPECT_EQ(image->History()->node(), head);
    EXPECT_EQ(image->GetHeader()->Records(), cards);
    EXPECT_EQ(image->GetOrgFileName(), "m31.bmp");
    EXPECT_TRUE(image->IsSaveableFile());
    EXPECT_EQ(image->GetSourceType(), SourceTypeInt24);
    EXPECT_TRUE(image->IsBayerImage());
}

TEST_F(ImageDib, WithoutAManagerTheStoresManagerIsUsed) {
    auto image = Target();
    const HDIB dib = MakeDib(Header(2, 2, 24), Rows24({{5, 5, 5, 5, 5, 5}, {6, 6, 6, 6, 6, 6}}, 2));
    ASSERT_TRUE(image->AttachDIB(nullptr, dib));
    EXPECT_EQ(image->VmManager(), manager);
    EXPECT_EQ(Plane(*image, 0), (Bytes{6, 6, 5, 5}));

    // No store and no manager: nothing to make the pixels in.
    CImage empty;
    EXPECT_FALSE(empty.AttachDIB(nullptr, dib));
    EXPECT_TRUE(empty.IsEmpty());

    // The store's manager is gone.
    manager.reset();
    EXPECT_THROW((void)image->AttachDIB(nullptr, dib), lumivex::CVmManagerHandleDeletedError);
    EXPECT_EQ(image->GetWidth(), 2);
}

TEST_F(ImageDib, UnreadableBitmapsLeaveTheImageAsItWas) {
    BITMAPINFOHEADER core = Header(2, 2, 24);
    core.biSize = 12;
    BITMAPINFOHEADER longHeader = Header(2, 2, 24);
    longHeader.biSize = 100000;
    const Bytes rows = Rows24({{1, 2, 3, 4, 5, 6}, {1, 2, 3, 4, 5, 6}}, 2);
    struct Case {
        const char* what;
        Bytes bytes;
        std::size_t limit = SIZE_MAX;
    };
    const Case cases[] = {
        {"bit count 2", dibtest::DibBytes(Header(2, 2, 2), Bytes(64, 0))},
        {"bit count 0", dibtest::DibBytes(Header(2, 2, 0), Bytes(64, 0))},
        {"bit count 64", dibtest::DibBytes(Header(2, 2, 64), Bytes(64, 0))},
        {"no bitmap at all", {}},
        {"shorter than a header", Bytes(39, 0)},
        {"rows one byte short", dibtest::DibBytes(Header(2, 2, 24), Bytes(rows.begin(), rows.end() - 1))},
        {"colour table past the end", dibtest::DibBytes(Header(2, 2, 8, BI_RGB, 1000), Bytes(64, 0))},
        {"negative width", dibtest::DibBytes(Header(-2, 2, 24), rows)},
        {"most negative height", dibtest::DibBytes(Header(2, INT32_MIN, 24), rows)},
        {"huge width and height", dibtest::DibBytes(Header(INT32_MAX, INT32_MAX, 24), rows)},
        {"12-byte header", dibtest::DibBytes(core, rows)},
        {"header size past the end", dibtest::DibBytes(longHeader, rows)},
        {"16-bit masks past the end", dibtest::DibBytes(Header(0, 0, 16, BI_BITFIELDS), Bytes(8, 0))},
        {"run-length table past the end", dibtest::DibBytes(Header(4, 4, 8, BI_RLE8), Bytes(100, 0))},
        {"no memory for the copy", dibtest::DibBytes(Header(2, 2, 24), rows), 40 + 16 - 1},
        {"no memory to decode the runs", dibtest::DibBytes(Header(64, 64, 8, BI_RLE8, 1), {0, 0, 0, 0, 0, 1}), 1000},
    };
    for (const Case& c : cases) {
        auto image = Target();
        const std::uint64_t pixels = imagetest::PixelDigest(*image);
        const CVmImage* store = image->GetVmImage();
        const HDIB dib = dibtest::ToBlock(c.bytes);
        {
            lumivex::GlobalBlockAllocationLimit limit(c.limit);
            EXPECT_FALSE(image->AttachDIB(manager, dib)) << c.what;
        }
        EXPECT_EQ(image->GetVmImage(), store) << c.what;
        EXPECT_EQ(imagetest::PixelDigest(*image), pixels) << c.what;
        EXPECT_EQ(image->GetBitsPixel(), DataTypeInt16) << c.what;
        EXPECT_EQ(image->GetWidth(), 20) << c.what;
        EXPECT_EQ(image->GetLevelMax(), (std::vector<double>{77.0})) << c.what;
        EXPECT_EQ(image->GetBscale(), 2.0) << c.what;
        EXPECT_FALSE(image->HasOwnLevel()) << c.what;
        EXPECT_EQ(dibtest::BlockBytes(dib), c.bytes) << c.what;
    }
}

TEST_F(ImageDib, NoPixelMemoryLeavesTheImageAsItWas) {
    // 1 MB of memory and 1 MB of swap hold no 2000 x 2000 x 3 image.
    UseManager(1, 1);
    auto image = Target();
    const std::uint64_t pixels = imagetest::PixelDigest(*image);
    std::vector<Bytes> rows(2000, Bytes(6000, 0));
    rows[0][0] = 1;  // colour
    const HDIB dib = MakeDib(Header(2000, 2000, 24), Rows24(rows, 2000));
    ::testing::internal::CaptureStderr();
    EXPECT_FALSE(image->AttachDIB(manager, dib));
    EXPECT_NE(::testing::internal::GetCapturedStderr().find("std::bad_alloc occurred.\n"), std::string::npos);
    EXPECT_EQ(imagetest::PixelDigest(*image), pixels);
    EXPECT_EQ(image->GetWidth(), 20);

    // An empty bitmap cannot have a store either.
    ::testing::internal::CaptureStderr();
    EXPECT_FALSE(image->AttachDIB(manager, MakeDib(Header(0, 0, 24), {})));
    ::testing::internal::GetCapturedStderr();
    EXPECT_EQ(image->GetWidth(), 20);
}

namespace {

class Recorder : public lumivex::msg::MessageTarget {
public:
    lumivex::msg::LRESULT on_message(std::uint32_t message, lumivex::msg::WPARAM code,
                                     lumivex::msg::LPARAM arg) override {
        if (message == lumivex::WM_PROGRESS)
            events.emplace_back(int(code), code == lumivex::PROGRESS_POS ? int(arg) : -1);
        return 0;
    }
    std::vector<std::pair<int, int>> events;
};

}  // namespace

TEST_F(ImageDib, RowProgressEndsTheReport) {
    Recorder recorder;
    std::vector<Bytes> rows(4, Bytes(6, 9));
    CImage image;
    ASSERT_TRUE(image.AttachDIB(manager, MakeDib(Header(2, 4, 24), Rows24(rows, 2)), recorder.handle(), "BMP"));
    using P = std::pair<int, int>;
    const std::vector<P> tail = {P{lumivex::PROGRESS_BEGIN, -1}, P{lumivex::PROGRESS_POS, 25},
                                 P{lumivex::PROGRESS_POS, 50},   P{lumivex::PROGRESS_POS, 75},
                                 P{lumivex::PROGRESS_POS, 100},  P{lumivex::PROGRESS_END, -1}};
    ASSERT_GE(recorder.events.size(), tail.size());
    EXPECT_EQ(std::vector<P>(recorder.events.end() - std::ptrdiff_t(tail.size()), recorder.events.end()), tail);

    // A colour image is filled plane after plane: the rows of all planes
    // make up the report.
    Recorder colour;
    std::vector<Bytes> coloured(2, Bytes{1, 2, 3, 4, 5, 6});
    ASSERT_TRUE(image.AttachDIB(manager, MakeDib(Header(2, 2, 24), Rows24(coloured, 2)), colour.handle(), "BMP"));
    ASSERT_EQ(image.GetPlanes(), 3);
    const std::vector<P> planes = {P{lumivex::PROGRESS_BEGIN, -1}, P{lumivex::PROGRESS_POS, 16},
                                   P{lumivex::PROGRESS_POS, 33},   P{lumivex::PROGRESS_POS, 50},
                                   P{lumivex::PROGRESS_POS, 66},   P{lumivex::PROGRESS_POS, 83},
                                   P{lumivex::PROGRESS_POS, 100},  P{lumivex::PROGRESS_END, -1}};
    ASSERT_GE(colour.events.size(), planes.size());
    EXPECT_EQ(std::vector<P>(colour.events.end() - std::ptrdiff_t(planes.size()), colour.events.end()), planes);
}
