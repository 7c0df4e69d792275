// The frame list: copies of added images, index checks through the message
// hook, the selection description and the abort check with its pump.
#include "qormov/Movie.h"

#include "qorcim/Header.h"
#include "qorcst/Services.h"

#include "ImageTestSupport.h"

#include <gtest/gtest.h>

#include <stdexcept>

namespace {

// Collects the texts sent through the message hook while it lives. The handler holds this object's
// address, so a log must not be copied or moved, and the destructor installs an empty handler
// before the address goes stale. That does not bring back an earlier handler, so two logs should
// not be nested.
class MessageLog {
public:
    MessageLog() {
        lumivex::SetMessageHandler([this](const std::string& text, unsigned) {
            texts.push_back(text);
            return 1;
        });
    }
    ~MessageLog() { lumivex::SetMessageHandler({}); }
    std::vector<std::string> texts;
};

// Each pixel is value + x + 10 * y. With x below 4 no two pixels of the image are equal, so a
// swapped row or column shows up in a comparison. The manager is static: it is made on the first
// call and shared by the later images.
CZylImage MakeImage(float value) {
    static const auto manager = lumivex::test::MakeManager(CVmManager::AllocationPolicy::WholeImage);
    CZylImage image(manager, DataTypeReal32, 4, 3, 1, 1.0, 0.0, 0);
    for (int y = 0; y < 3; ++y)
        for (int x = 0; x < 4; ++x) *image.GetImageAdr(x, y, 0, CZylImage::ModeWrite, nullptr) = value + x + 10 * y;
    image.GetHeader()->Add("INSTRUME= 'cam'");
    return image;
}

float Pixel(const CZylImage& image, int x, int y) { return image.GetPixelGrayRaw(x, y, 0); }

// The using-declaration makes AbortEval callable from a test, which can then run one check at a
// time without a real evaluation.
class ProbeMovie : public CMovie {
public:
    using CMovie::AbortEval;
    using CMovie::CMovie;
};

}  // namespace

TEST(Movie, AddCopiesTheImageAndSetSizeGivesEmptyEntries) {
    CMovie movie("/data/jupiter.ser");
    EXPECT_EQ(movie.GetMovieName(), "/data/jupiter.ser");
    EXPECT_EQ(CMovie().GetMovieName(), "");

    // A null image adds no entry, not even an empty one with the frame number 5.
    movie.Add(5, nullptr, 0.1, 1.0);
    EXPECT_EQ(movie.GetSize(), 0);

    CZylImage source = MakeImage(100.0f);
    movie.Add(7, &source, 0.25, 3.5);
    movie.Add(9, &source, 0.5, 2.0);
    // Changing the source after the add leaves the entries as they were.
    *source.GetImageAdr(1, 2, 0, CZylImage::ModeWrite, nullptr) = -1.0f;
    ASSERT_EQ(movie.GetSize(), 2);
    const SMovieFrame& first = movie.GetAt(0);
    EXPECT_EQ(first.frame, 7);
    EXPECT_DOUBLE_EQ(first.time, 0.25);
    EXPECT_DOUBLE_EQ(first.value, 3.5);
    EXPECT_EQ(first.use, 1);
    EXPECT_EQ(first.image.GetWidth(), 4);
    EXPECT_EQ(first.image.GetHeight(), 3);
    // Pixel (1, 2) was 100 + 1 + 10 * 2 = 121 when the image was added. The -1 written to the
    // source afterwards must not show here.
    EXPECT_EQ(Pixel(first.image, 1, 2), 121.0f);
    EXPECT_GE(first.image.GetHeader()->Find("INSTRUME"), 0);
    EXPECT_EQ(movie.GetAt(1).frame, 9);

    // A copied entry is independent of the list.
    SMovieFrame copy = movie.GetAt(1);
    *copy.image.GetImageAdr(0, 0, 0, CZylImage::ModeWrite, nullptr) = -5.0f;
    copy.use = 0;
    EXPECT_EQ(Pixel(movie.GetAt(1).image, 0, 0), 100.0f);
    // SetAt replaces the whole entry: number, use flag and pixels all come from the copy, so frame
    // 9 now stands at both indexes.
    movie.SetAt(0, copy);
    EXPECT_EQ(movie.GetAt(0).frame, 9);
    EXPECT_EQ(movie.GetAt(0).use, 0);
    EXPECT_EQ(Pixel(movie.GetAt(0).image, 0, 0), -5.0f);

    // Growing keeps the two old entries and appends blank ones. A blank entry has use 0, whereas
    // Add sets it to 1.
    movie.SetSize(4);
    ASSERT_EQ(movie.GetSize(), 4);
    EXPECT_EQ(movie.GetAt(1).frame, 9);
    for (int i : {2, 3}) {
        const SMovieFrame& e = movie.GetAt(i);
        EXPECT_TRUE(e.image.IsEmpty());
        EXPECT_EQ(e.frame, 0);
        EXPECT_EQ(e.time, 0.0);
        EXPECT_EQ(e.value, 0.0);
        EXPECT_EQ(e.use, 0);
    }
    // Shrinking drops entries from the end, so the frame 9 that SetAt put at index 0 is what
    // remains.
    movie.SetSize(1);
    EXPECT_EQ(movie.GetSize(), 1);
    EXPECT_EQ(movie.GetAt(0).frame, 9);
    movie.RemoveAll();
    EXPECT_EQ(movie.GetSize(), 0);
}

TEST(Movie, IndexesOutOfRange) {
    const CZylImage source = MakeImage(0.0f);
    struct Case {
        int entries;
        int index;
        bool set;
        // Matters for reads alone: the set branch below expects an exception whatever this says.
        bool throws;
    };
    const Case cases[] = {
        {3, 3, false, false},                        // the message, then the first entry
        {3, -1, false, false}, {0, 0, false, true},  // nothing to return
        {3, 3, true, true},                          // a set never falls back
        {3, -1, true, true},   {0, 0, true, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.entries << " entries, index " << c.index << (c.set ? " set" : " get"));
        MessageLog log;
        CMovie movie("m.avi");
        // Entries carry the frame numbers 11, 12 and 13, so a read that falls back to the first
        // entry is recognised by its 11.
        for (int i = 0; i < c.entries; ++i) movie.Add(11 + i, &source, i, i);
        SMovieFrame replacement;
        replacement.frame = 99;
        if (c.set) {
            EXPECT_THROW(movie.SetAt(c.index, replacement), std::invalid_argument);
        } else if (c.throws) {
            EXPECT_THROW(movie.GetAt(c.index), std::invalid_argument);
        } else {
            EXPECT_EQ(movie.GetAt(c.index).frame, 11);
        }
        // Exactly one message per bad index, also when the call goes on to throw. The log is new
        // in each case, so nothing carries over from the one before.
        EXPECT_EQ(log.texts, std::vector<std::string>{"Out of range."});
        ASSERT_EQ(movie.GetSize(), c.entries);
        // A refused set must leave the list untouched: no entry may have become frame 99.
        for (int i = 0; i < c.entries; ++i) EXPECT_EQ(movie.GetAt(i).frame, 11 + i);
    }
}

TEST(Movie, SelectionAndAbortCheck) {
    ProbeMovie movie("m.ser");
    EXPECT_EQ(movie.GetInfo(), std::make_tuple(0, 0, 0.0));
    EXPECT_EQ(movie.GetInEval(), 0);
    EXPECT_EQ(movie.GetAbortEval(), 0);
    movie.SetInfo(30, 101, 0.04);
    EXPECT_EQ(movie.GetInfo(), std::make_tuple(30, 101, 0.04));
    EXPECT_EQ(movie.GetTimePerFrame(), 0.04);

    // No pump: the flags alone decide.
    movie.SetInEval(1);
    EXPECT_EQ(movie.AbortEval(), 0);
    EXPECT_EQ(movie.GetInEval(), 1);
    // A check that finds the abort flag returns nonzero and also clears the in-evaluation flag,
    // while the check before it left that flag at 1.
    movie.SetAbortEval(1);
    EXPECT_NE(movie.AbortEval(), 0);
    EXPECT_EQ(movie.GetInEval(), 0);

    // A cancel click handled during the pump is seen by the same check.
    movie.SetAbortEval(0);
    movie.SetInEval(1);
    int pumped = 0;
    movie.SetEventPump([&] {
        ++pumped;
        // The first check pumps once and finds no abort. The second sets the flag inside its own
        // pump and must already report it, which holds only if the pump runs before the flag is
        // read.
        if (pumped == 2) movie.SetAbortEval(1);
    });
    EXPECT_EQ(movie.AbortEval(), 0);
    EXPECT_EQ(movie.GetInEval(), 1);
    EXPECT_NE(movie.AbortEval(), 0);
    EXPECT_EQ(movie.GetInEval(), 0);
    // Two checks, two pumps: a check calls the pump once.
    EXPECT_EQ(pumped, 2);
}
