#include "qorcim/HashGenerator.h"

#include <openssl/evp.h>

namespace lumivex::crypto {
namespace impl {

// One running digest. The message-digest context is released before the
// algorithm object it was made from.
class Hash {
public:
    static std::shared_ptr<Hash> Create(HashAlgorithm algorithm) {
        const char* name = nullptr;
        switch (algorithm) {
            case HashAlgorithm::SHA1: name = "SHA1"; break;
            case HashAlgorithm::SHA256: name = "SHA256"; break;
        }
        if (!name) return {};
        auto hash = std::make_shared<Hash>();
        hash->md_.reset(EVP_MD_fetch(nullptr, name, nullptr));
        hash->ctx_.reset(EVP_MD_CTX_new());
        if (!hash->md_ || !hash->ctx_ || EVP_DigestInit_ex(hash->ctx_.get(), hash->md_.get(), nullptr) != 1) return {};
        return hash;
    }

    void update(const void* data, std::size_t size) {
        if (finished_ || failed_ || size == 0) return;
        // A failed update would leave a digest of other bytes: never finish.
        if (EVP_DigestUpdate(ctx_.get(), data, size) != 1) failed_ = true;
    }

    void finalize() {
        if (finished_ || failed_) return;
        unsigned char buffer[EVP_MAX_MD_SIZE];
        unsigned int length = 0;
        if (EVP_DigestFinal_ex(ctx_.get(), buffer, &length) != 1) {
            failed_ = true;
            return;
        }
        digest_.assign(reinterpret_cast<const char*>(buffer), length);
        finished_ = true;
    }

    bool finished() const noexcept { return finished_; }
    const std::string& digest() const noexcept { return digest_; }

private:
    struct MdFree {
        void operator()(EVP_MD* md) const noexcept { EVP_MD_free(md); }
    };
    struct CtxFree {
        void operator()(EVP_MD_CTX* ctx) const noexcept { EVP_MD_CTX_free(ctx); }
    };

    std::string digest_;
    bool finished_ = false;
    bool failed_ = false;
    std::unique_ptr<EVP_MD, MdFree> md_;
    std::unique_ptr<EVP_MD_CTX, CtxFree> ctx_;
};

}  // namespace impl

std::unique_ptr<HashGenerator> HashGenerator::Create(HashAlgorithm algorithm) {
    return std::make_unique<EvpHashGenerator>(algorithm);
}

EvpHashGenerator::EvpHashGenerator(HashAlgorithm algorithm) : hash_(impl::Hash::Create(algorithm)) {}

EvpHashGenerator::~EvpHashGenerator() = default;

void EvpHashGenerator::update(const void* data, std::size_t size) {
    if (hash_) hash_->update(data, size);
}

void EvpHashGenerator::finalize() {
    if (hash_) hash_->finalize();
}

bool EvpHashGenerator::is_finalized() const { return hash_ && hash_->finished(); }

std::string EvpHashGenerator::hex_digest() const { return is_finalized() ? ToHex(hash_->digest()) : std::string(); }

std::string EvpHashGenerator::digest() const { return is_finalized() ? hash_->digest() : std::string(); }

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
