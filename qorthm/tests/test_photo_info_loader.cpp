// The worker pool behind the browser's views: results equal to reading on
// the calling thread, applied only by TakeResults, dropped after a new
// listing, served from the cache when the folder is listed again, and the
// cache's byte bound.
#include "qorthm/PhotoInfoLoader.h"

#include "ChildProcess.h"
#include "ImageTestSupport.h"
#include "TestSupport.h"

#include <gtest/gtest.h>

#include <fstream>

namespace fs = std::filesystem;
using Kind = CPhotoInfoLoader::Kind;

namespace {

fs::path MakeFolder() {
    const fs::path dir = lumivex::test::MakeTempDir("loader");
    const auto made =
        lumivex::test::RunChild({LUMIVEX_PYTHON, THM_TEST_DIR "/fixtures/make_photo_info.py", dir.string()});
    EXPECT_EQ(made.exit_code, 0) << made.out;
    for (const auto& f : fs::directory_iterator(FITS_HOSTILE_DIR))
        if (f.path().extension() == ".fits") fs::copy_file(f.path(), dir / ("hostile_" + f.path().filename().string()));
    return dir;
}

void List(CPhotoInfo& info, const fs::path& dir) {
    info.m_FileFilter.Init(1, 0);
    info.m_FileFilter.SetSelected(0);
    info.m_bSkipHidden = 1;
    info.m_nThumbWidth = 64;
    info.m_nThumbHeight = 48;
    info.m_strFolder = dir.string();
    info.EnumFiles();
}

// Takes results until nothing is pending.
int Drain(CPhotoInfoLoader& loader, CPhotoInfo& info) {
    int applied = 0;
    for (;;) {
        const bool idle = loader.Pending() == 0;
        applied += loader.TakeResults(info);
        if (idle) break;
        loader.WaitIdle();
    }
    return applied;
}

void ExpectSame(const CPhotoInfo& a, const CPhotoInfo& b) {
    ASSERT_EQ(a.m_nCount, b.m_nCount);
    for (int i = 0; i < a.m_nCount; ++i) {
        const auto& x = a.m_aData[static_cast<std::size_t>(i)];
        const auto& y = b.m_aData[static_cast<std::size_t>(i)];
        EXPECT_EQ(x.nState, y.nState) << x.strName;
        for (int c = 1000; c <= 2020; ++c)
            if (c != 1004)
                EXPECT_EQ(a.GetInfoText(i, c, 0, 0, 1, 1), b.GetInfoText(i, c, 0, 0, 1, 1)) << x.strName << c;
        EXPECT_EQ(static_cast<bool>(x.thumbnail), static_cast<bool>(y.thumbnail)) << x.strName;
        if (x.thumbnail && y.thumbnail) {
            EXPECT_EQ(x.thumbnail->width, y.thumbnail->width);
            EXPECT_EQ(x.thumbnail->bits, y.thumbnail->bits) << x.strName;
        }
    }
}

TEST(PhotoInfoLoader, WorkersGiveWhatTheCallingThreadReads) {
    const fs::path dir = MakeFolder();
    auto manager = lumivex::test::MakeManager(CVmManager::AllocationPolicy::FixedSize);
    for (const Kind kind : {Kind::Header, Kind::Thumbnail}) {
        CPhotoInfo direct(manager), pooled(manager);
        List(direct, dir);
        List(pooled, dir);
        ASSERT_GT(direct.m_nCount, 10);
        for (int i = 0; i < direct.m_nCount; ++i)
            kind == Kind::Header ? (void)direct.ReadPhotoInfo(i) : (void)direct.MakeThumbnail(i);
        CPhotoInfoLoader loader(3);
        loader.NewListing(pooled);
        // The views ask for the visible rows first: the last ones here.
        for (int i = pooled.m_nCount - 1; i >= 0; --i) EXPECT_EQ(loader.Request(pooled, i, kind), 1);
        // Nothing is written before the results are taken.
        loader.WaitIdle();
        for (const auto& d : pooled.m_aData) EXPECT_EQ(d.nState, 0);
        EXPECT_EQ(Drain(loader, pooled), pooled.m_nCount);
        ExpectSame(direct, pooled);
        // Read once: neither a read nor an unreadable entry is asked again.
        for (int i = 0; i < pooled.m_nCount; ++i) EXPECT_EQ(loader.Request(pooled, i, kind), 0);
        EXPECT_EQ(loader.FilesRead(), static_cast<std::uint64_t>(pooled.m_nCount));
    }
}

TEST(PhotoInfoLoader, ListingAgainReadsNothing) {
    const fs::path dir = MakeFolder();
    auto manager = lumivex::test::MakeManager(CVmManager::AllocationPolicy::FixedSize);
    CPhotoInfoLoader loader(2);
    CPhotoInfo first(manager);
    List(first, dir);
    loader.NewListing(first);
    for (int i = 0; i < first.m_nCount; ++i) loader.Request(first, i, Kind::Thumbnail);
    Drain(loader, first);
    const std::uint64_t reads = loader.FilesRead();
    EXPECT_EQ(reads, static_cast<std::uint64_t>(first.m_nCount));
    EXPECT_GT(loader.CacheBytes(), 0u);

    // Same folder, filter and box: every result comes from memory, at once.
    CPhotoInfo again(manager);
    List(again, dir);
    loader.NewListing(again);
    for (int i = 0; i < again.m_nCount; ++i) EXPECT_EQ(loader.Request(again, i, Kind::Thumbnail), 1);
    EXPECT_EQ(loader.Pending(), 0);
    EXPECT_EQ(loader.FilesRead(), reads);
    EXPECT_EQ(loader.CacheHits(), static_cast<std::uint64_t>(again.m_nCount));
    ExpectSame(first, again);

    // A changed file is read again; another box is another picture.
    const fs::path changed = dir / "b.fts";
    std::ofstream(changed, std::ios::app) << std::string(2880, ' ');
    CPhotoInfo third(manager);
    List(third, dir);
    third.m_nThumbWidth = 32;
    loader.NewListing(third);
    const int b = [&] {
        for (int i = 0; i < third.m_nCount; ++i)
            if (third.m_aData[static_cast<std::size_t>(i)].strName == "b.fts") return i;
        return -1;
    }();
    ASSERT_GE(b, 0);
    loader.Request(third, b, Kind::Header);
    loader.Request(third, 0, Kind::Thumbnail);
    EXPECT_EQ(Drain(loader, third), 2);
    EXPECT_EQ(loader.FilesRead(), reads + 2);
}

TEST(PhotoInfoLoader, ANewListingDropsTheOldOnesResults) {
    const fs::path dir = MakeFolder();
    const fs::path other = lumivex::test::MakeTempDir("loader-other");
    auto manager = lumivex::test::MakeManager(CVmManager::AllocationPolicy::FixedSize);
    for (int round = 0; round < 5; ++round) {
        CPhotoInfoLoader loader(2);
        CPhotoInfo info(manager);
        List(info, dir);
        loader.NewListing(info);
        for (int i = 0; i < info.m_nCount; ++i) loader.Request(info, i, Kind::Thumbnail);
        // The user changes folder: the same object lists a folder with a
        // copy of one frame.
        fs::copy_file(dir / "a.fts", other / "a.fts", fs::copy_options::overwrite_existing);
        List(info, other);
        loader.NewListing(info);
        // Nothing queued starts after the switch: only the reads already
        // running (one a worker) may still finish. How many the workers
        // did before it depends on the machine.
        const std::uint64_t atSwitch = loader.FilesRead();
        loader.WaitIdle();
        EXPECT_EQ(loader.TakeResults(info), 0);
        ASSERT_EQ(info.m_nCount, 1);
        EXPECT_EQ(info.m_aData[0].nState, 0);
        EXPECT_LE(loader.FilesRead(), atSwitch + static_cast<std::uint64_t>(loader.WorkerCount()));
    }
}

TEST(PhotoInfoLoader, TheCacheKeepsToItsBound) {
    const fs::path dir = MakeFolder();
    auto manager = lumivex::test::MakeManager(CVmManager::AllocationPolicy::FixedSize);
    CPhotoInfoLoader loader(1, 64 * 48 * 3 * 2);  // about two thumbnails
    CPhotoInfo info(manager);
    List(info, dir);
    loader.NewListing(info);
    for (int i = 0; i < info.m_nCount; ++i) loader.Request(info, i, Kind::Thumbnail);
    Drain(loader, info);
    EXPECT_LE(loader.CacheBytes(), std::size_t{64 * 48 * 3 * 2});
    const std::uint64_t reads = loader.FilesRead();
    CPhotoInfo again(manager);
    List(again, dir);
    loader.NewListing(again);
    for (int i = 0; i < again.m_nCount; ++i) loader.Request(again, i, Kind::Thumbnail);
    Drain(loader, again);
    EXPECT_GT(loader.FilesRead(), reads);  // the early ones were dropped
    ExpectSame(info, again);
}

}  // namespace
