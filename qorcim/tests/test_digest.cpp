// Digests against coreutils' sha1sum and sha256sum, and the file-digest cache.
#include "qorcim/HashGenerator.h"

#include "ChildProcess.h"
#include "TestSupport.h"

#include <gtest/gtest.h>

#include <chrono>
#include <fstream>
#include <random>

namespace fs = std::filesystem;
using lumivex::crypto::CachedFileDigestSha1;
using lumivex::crypto::CachedFileDigestSha256;
using lumivex::crypto::FileDigest;
using lumivex::crypto::HashAlgorithm;
using lumivex::crypto::HashGenerator;

namespace {

void WriteFile(const fs::path& path, const std::string& bytes) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    ASSERT_TRUE(out.good()) << path;
}

std::string RandomBytes(std::size_t n, unsigned seed) {
    std::mt19937 rng(seed);
    std::string s(n, '\0');
    for (char& c : s) c = static_cast<char>(rng() & 0xFF);
    return s;
}

// The digest that coreutils prints for a file ("<hex>  <name>").
std::string Oracle(const char* tool, const fs::path& path) {
    const auto r = lumivex::test::RunChild({std::string("/usr/bin/") + tool, path.string()});
    EXPECT_EQ(r.exit_code, 0) << tool;
    return r.out.substr(0, r.out.find(' '));
}

// Rewrites a file with new bytes of the same size and puts its last-write
// time back, so that only a cache that rereads the file sees the change.
void ChangeBytesKeepStamp(const fs::path& path, const std::string& bytes) {
    const auto time = fs::last_write_time(path);
    WriteFile(path, bytes);
    fs::last_write_time(path, time);
}

void Touch(const fs::path& path) { fs::last_write_time(path, fs::last_write_time(path) + std::chrono::seconds(3)); }

struct ContentCase {
    const char* name;
    std::string bytes;
};

std::vector<ContentCase> ContentCases() {
    return {
        {"empty", ""},
        {"abc", "abc"},
        {"one_chunk", RandomBytes(4096, 1)},
        {"chunk_plus_one", RandomBytes(4097, 2)},
        {"three_mib", RandomBytes(3 * 1024 * 1024 + 123, 3)},
        // Large files are read on a second thread a few pieces ahead.
        {"eight_mib", RandomBytes(8 * 1024 * 1024, 4)},
        {"nine_mib_and_a_part", RandomBytes(9 * 1024 * 1024 + 321, 5)},
    };
}

}  // namespace

TEST(Digest, FilesAndStreamsMatchCoreutils) {
    const fs::path dir = lumivex::test::MakeTempDir("digest");
    for (const ContentCase& c : ContentCases()) {
        SCOPED_TRACE(c.name);
        const fs::path file = dir / c.name;
        WriteFile(file, c.bytes);
        const std::string sha1 = Oracle("sha1sum", file);
        const std::string sha256 = Oracle("sha256sum", file);
        ASSERT_EQ(sha1.size(), 40u);
        ASSERT_EQ(sha256.size(), 64u);

        EXPECT_EQ(FileDigest(HashAlgorithm::SHA1, file), sha1);
        EXPECT_EQ(FileDigest(HashAlgorithm::SHA256, file), sha256);
        EXPECT_EQ(CachedFileDigestSha1(file), sha1);
        EXPECT_EQ(CachedFileDigestSha256(file), sha256);

        // Fed in uneven pieces, the stream gives the same digest.
        for (auto algorithm : {HashAlgorithm::SHA1, HashAlgorithm::SHA256}) {
            auto g = HashGenerator::Create(algorithm);
            std::size_t pos = 0, piece = 1;
            while (pos < c.bytes.size()) {
                const std::size_t n = std::min(piece, c.bytes.size() - pos);
                g->update(c.bytes.data() + pos, n);
                pos += n;
                piece = piece * 3 + 1;
            }
            g->finalize();
            EXPECT_EQ(g->hex_digest(), algorithm == HashAlgorithm::SHA1 ? sha1 : sha256);
        }
    }
}

TEST(Digest, GeneratorStates) {
    struct Case {
        const char* name;
        std::unique_ptr<HashGenerator> generator;
        std::size_t digest_bytes;
    };
    Case cases[] = {
        {"sha1", HashGenerator::SHA1(), 20},
        {"sha256", HashGenerator::SHA256(), 32},
        {"unknown algorithm", HashGenerator::Create(static_cast<HashAlgorithm>(7)), 0},
    };
    for (Case& c : cases) {
        SCOPED_TRACE(c.name);
        HashGenerator& g = *c.generator;
        g.update("ab", 2);
        EXPECT_FALSE(g.is_finalized());
        EXPECT_EQ(g.hex_digest(), "");
        EXPECT_EQ(g.digest(), "");
        g.finalize();
        EXPECT_EQ(g.is_finalized(), c.digest_bytes != 0);
        EXPECT_EQ(g.digest().size(), c.digest_bytes);
        EXPECT_EQ(g.hex_digest(), lumivex::crypto::ToHex(g.digest()));
        // Bytes after the end and a second finalize change nothing.
        const std::string before = g.hex_digest();
        g.update("c", 1);
        g.finalize();
        EXPECT_EQ(g.hex_digest(), before);
    }
    // "ab" then the ignored "c": the digest of "ab" (printf ab | sha1sum).
    auto g = HashGenerator::SHA1();
    g->update("ab", 2);
    g->finalize();
    g->update("c", 1);
    EXPECT_EQ(g->hex_digest(), "da23614e02469a0d7c7bd1bdab5c9c474b1904dc");
}

TEST(Digest, TaggedTexts) {
    using lumivex::crypto::TaggedDigest;
    EXPECT_EQ(TaggedDigest(HashAlgorithm::SHA1, "abcd"), "sha1:abcd");
    EXPECT_EQ(TaggedDigest(HashAlgorithm::SHA256, "abcd"), "sha256:abcd");
    EXPECT_EQ(TaggedDigest(HashAlgorithm::SHA1, ""), "");
    EXPECT_EQ(lumivex::crypto::ToHex(std::string("\x00\x0f\xf0\xff", 4)), "000ff0ff");
}

TEST(Digest, NothingForMissingPathsAndDirectories) {
    const fs::path dir = lumivex::test::MakeTempDir("digest");
    WriteFile(dir / "File.bin", "x");
    for (const fs::path& p : {dir / "missing", fs::path(dir), dir / "file.bin"}) {
        SCOPED_TRACE(p.string());
        EXPECT_EQ(CachedFileDigestSha1(p), "");
        EXPECT_EQ(CachedFileDigestSha256(p), "");
        EXPECT_EQ(FileDigest(HashAlgorithm::SHA1, p), "");
    }
}

class DigestCache : public ::testing::Test {
protected:
    void SetUp() override {
        dir_ = lumivex::test::MakeTempDir("cache");
        file_ = dir_ / "frame.fits";
        WriteFile(file_, first_);
        sha1_first_ = Oracle("sha1sum", file_);
    }
    // Digest of `second_` in the file's place, from the oracle.
    std::string SecondSha1() {
        const fs::path other = dir_ / "second";
        WriteFile(other, second_);
        return Oracle("sha1sum", other);
    }

    fs::path dir_, file_;
    const std::string first_ = RandomBytes(10000, 11);
    const std::string second_ = RandomBytes(10000, 12);
    std::string sha1_first_;
};

TEST_F(DigestCache, UnchangedFileIsHashedOnce) {
    EXPECT_EQ(CachedFileDigestSha1(file_), sha1_first_);
    ChangeBytesKeepStamp(file_, second_);
    EXPECT_EQ(CachedFileDigestSha1(file_), sha1_first_) << "the file was read again";
    // The same file under another spelling of its path is the same entry.
    const fs::path doubled = dir_.string() + "//" + file_.filename().string();
    EXPECT_EQ(CachedFileDigestSha1(doubled), sha1_first_);
}

TEST_F(DigestCache, NewLastWriteTimeRehashes) {
    EXPECT_EQ(CachedFileDigestSha1(file_), sha1_first_);
    ChangeBytesKeepStamp(file_, second_);
    Touch(file_);
    EXPECT_EQ(CachedFileDigestSha1(file_), SecondSha1());
}

TEST_F(DigestCache, NewSizeRehashesEvenWithTheSameTime) {
    EXPECT_EQ(CachedFileDigestSha1(file_), sha1_first_);
    const std::string longer = second_ + "tail";
    ChangeBytesKeepStamp(file_, longer);
    WriteFile(dir_ / "longer", longer);
    EXPECT_EQ(CachedFileDigestSha1(file_), Oracle("sha1sum", dir_ / "longer"));
}

TEST_F(DigestCache, ReplacedFileRehashesWithTheSameTimeAndSize) {
    // A save writes a temporary file and renames it over the old one: the
    // same size and, on a coarse clock, the same time, but another file.
    EXPECT_EQ(CachedFileDigestSha1(file_), sha1_first_);
    const auto time = fs::last_write_time(file_);
    const fs::path replacement = dir_ / "replacement";
    WriteFile(replacement, second_);
    fs::last_write_time(replacement, time);
    fs::rename(replacement, file_);
    ASSERT_EQ(fs::file_size(file_), first_.size());
    EXPECT_EQ(CachedFileDigestSha1(file_), SecondSha1());
}

TEST_F(DigestCache, AlgorithmsReplaceEachOther) {
    EXPECT_EQ(CachedFileDigestSha1(file_), sha1_first_);
    EXPECT_EQ(CachedFileDigestSha256(file_), Oracle("sha256sum", file_));
    // The SHA-256 entry dropped the SHA-1 text, so SHA-1 reads the file again.
    ChangeBytesKeepStamp(file_, second_);
    EXPECT_EQ(CachedFileDigestSha1(file_), SecondSha1());
}

TEST_F(DigestCache, FileThatAppearsLaterIsHashed) {
    const fs::path later = dir_ / "later";
    EXPECT_EQ(CachedFileDigestSha1(later), "");
    WriteFile(later, first_);
    EXPECT_EQ(CachedFileDigestSha1(later), sha1_first_);
}
