// SHA-1 and SHA-256 digests of byte streams and files.
//
// A generator is fed bytes, finished once, and then gives its digest as raw
// bytes or as lower-case hexadecimal text (two characters per byte, high
// nibble first). Failures never raise: a generator whose algorithm could not
// be set up ignores its input and answers with empty texts, and the file
// digests are empty for a missing, unreadable or non-regular file.
//
// Generators are independent objects: one thread per generator. The file
// digest cache is process-wide and may be used from any thread.
//
// Digests stored in a history carry their algorithm as a tag: "sha1:" or
// "sha256:" followed by the hexadecimal text (see TaggedDigest).
#pragma once

#include "qorcim/Export.h"

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <string>
#include <string_view>

namespace lumivex::crypto {

// The numbers are those stored by callers; any other value selects nothing.
enum class HashAlgorithm : int {
    SHA1 = 0,
    SHA256 = 1,
};

class QORCIM_EXPORT HashGenerator {
public:
    HashGenerator() = default;
    virtual ~HashGenerator() = default;
    HashGenerator(const HashGenerator&) = delete;
    HashGenerator& operator=(const HashGenerator&) = delete;

    // Feeds bytes; ignored once the digest is finished or when the generator
    // has no algorithm.
    virtual void update(const void* data, std::size_t size) = 0;
    // Ends the computation and keeps the digest. A second call does nothing.
    virtual void finalize() = 0;
    virtual bool is_finalized() const = 0;
    // Lower-case hexadecimal digest; empty until finished.
    virtual std::string hex_digest() const = 0;
    // Raw digest bytes (20 for SHA-1, 32 for SHA-256); empty until finished.
    virtual std::string digest() const = 0;

    // A new generator for the algorithm. Never null; for an unknown algorithm
    // or one the crypto library cannot provide, the generator has no
    // algorithm and its digests stay empty.
    static std::unique_ptr<HashGenerator> Create(HashAlgorithm algorithm);
    static std::unique_ptr<HashGenerator> SHA1() { return Create(HashAlgorithm::SHA1); }
    static std::unique_ptr<HashGenerator> SHA256() { return Create(HashAlgorithm::SHA256); }
};

namespace impl {
class Hash;
}

// The generator on OpenSSL's libcrypto (its SHA routines).
class QORCIM_EXPORT ShaHashGenerator final : public HashGenerator {
public:
    explicit ShaHashGenerator(HashAlgorithm algorithm);
    ~ShaHashGenerator() override;

    void update(const void* data, std::size_t size) override;
    void finalize() override;
    bool is_finalized() const override;
    std::string hex_digest() const override;
    std::string digest() const override;

private:
    std::shared_ptr<impl::Hash> hash_;  // empty when the algorithm is unavailable
};

// Lower-case hexadecimal text of raw bytes.
QORCIM_EXPORT std::string ToHex(std::string_view bytes);

// "sha1:" + hex or "sha256:" + hex; empty when hex is empty.
QORCIM_EXPORT std::string TaggedDigest(HashAlgorithm algorithm, std::string_view hex);

// The hexadecimal digest of a file's bytes, computed only when the file is new
// to the process-wide cache or its last-write time changed since it was
// hashed. Empty when the path names nothing, is not a regular file or cannot
// be read. The cache keeps one algorithm's text per path: asking for the other
// algorithm of the same path rehashes and replaces it.
//
// Paths are compared element by element (a run of '/' counts as one
// separator) and case-sensitively, as the file system names them.
QORCIM_EXPORT std::string CachedFileDigestSha1(const std::filesystem::path& path);
QORCIM_EXPORT std::string CachedFileDigestSha256(const std::filesystem::path& path);

// The same digests without the cache.
QORCIM_EXPORT std::string FileDigest(HashAlgorithm algorithm, const std::filesystem::path& path);

}  // namespace lumivex::crypto
