#include "qorcim/HashGenerator.h"

// libcrypto's own SHA routines, not its EVP interface: the first EVP fetch
// reads the library's configuration, starts its providers and builds their
// method store, about 2 MiB held from the first file digest (every open) to
// the end of the run, for two fixed algorithms that need none of it. Both
// ways run the same assembly (SHA extensions, AVX2). The routines are marked
// deprecated in OpenSSL 3 in favour of EVP, not removed.
#define OPENSSL_SUPPRESS_DEPRECATED
#include <openssl/sha.h>

#include <variant>

namespace lumivex::crypto {
namespace impl {

// One running digest.
class Hash {
public:
    static std::shared_ptr<Hash> Create(HashAlgorithm algorithm) {
        auto hash = std::make_shared<Hash>();
        switch (algorithm) {
            case HashAlgorithm::SHA1:
                if (SHA1_Init(&hash->state_.emplace<SHA_CTX>()) != 1) return {};
                return hash;
            case HashAlgorithm::SHA256:
                if (SHA256_Init(&hash->state_.emplace<SHA256_CTX>()) != 1) return {};
                return hash;
        }
        return {};
    }

    void update(const void* data, std::size_t size) {
        if (finished_ || failed_ || size == 0) return;
        // A failed update would leave a digest of other bytes: never finish.
        const int ok = std::holds_alternative<SHA_CTX>(state_)
                           ? SHA1_Update(&std::get<SHA_CTX>(state_), data, size)
                           : SHA256_Update(&std::get<SHA256_CTX>(state_), data, size);
        if (ok != 1) failed_ = true;
    }

    void finalize() {
        if (finished_ || failed_) return;
        unsigned char buffer[SHA256_DIGEST_LENGTH];
        const bool sha1 = std::holds_alternative<SHA_CTX>(state_);
        const int ok =
            sha1 ? SHA1_Final(buffer, &std::get<SHA_CTX>(state_)) : SHA256_Final(buffer, &std::get<SHA256_CTX>(state_));
        if (ok != 1) {
            failed_ = true;
            return;
        }
        digest_.assign(reinterpret_cast<const char*>(buffer), sha1 ? SHA_DIGEST_LENGTH : SHA256_DIGEST_LENGTH);
        finished_ = true;
    }

    bool finished() const noexcept { return finished_; }
    const std::string& digest() const noexcept { return digest_; }

private:
    std::variant<SHA_CTX, SHA256_CTX> state_;
    std::string digest_;
    bool finished_ = false;
    bool failed_ = false;
};

}  // namespace impl

std::unique_ptr<HashGenerator> HashGenerator::Create(HashAlgorithm algorithm) {
    return std::make_unique<ShaHashGenerator>(algorithm);
}

ShaHashGenerator::ShaHashGenerator(HashAlgorithm algorithm) : hash_(impl::Hash::Create(algorithm)) {}

ShaHashGenerator::~ShaHashGenerator() = default;

void ShaHashGenerator::update(const void* data, std::size_t size) {
    if (hash_) hash_->update(data, size);
}

void ShaHashGenerator::finalize() {
    if (hash_) hash_->finalize();
}

bool ShaHashGenerator::is_finalized() const { return hash_ && hash_->finished(); }

std::string ShaHashGenerator::hex_digest() const { return is_finalized() ? ToHex(hash_->digest()) : std::string(); }

std::string ShaHashGenerator::digest() const { return is_finalized() ? hash_->digest() : std::string(); }

std::string ToHex(std::string_view bytes) {
    static constexpr char kDigits[] = "0123456789abcdef";
    std::string out;
    out.reserve(bytes.size() * 2);
    for (const char c : bytes) {
        const auto b = static_cast<unsigned char>(c);
        out.push_back(kDigits[b >> 4]);
        out.push_back(kDigits[b & 0x0F]);
    }
    return out;
}

std::string TaggedDigest(HashAlgorithm algorithm, std::string_view hex) {
    if (hex.empty()) return {};
    switch (algorithm) {
        case HashAlgorithm::SHA1: return "sha1:" + std::string(hex);
        case HashAlgorithm::SHA256: return "sha256:" + std::string(hex);
    }
    return {};
}

}  // namespace lumivex::crypto
