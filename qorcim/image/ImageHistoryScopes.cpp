// The image's history records (scopes), its head, the payload digest of its
// pixel bytes and the time-stamp text of the image library.
#include "qorcim/Image.h"

#include "qorcim/HashGenerator.h"
#include "qorcim/ImageHistoryCommitter.h"

#include <chrono>
#include <cstdio>
#include <ctime>

using lumivex::ImageHistoryCommitter;
using lumivex::ImageParameters;
using Type = lumivex::ImageHistoryCommitter::Type;

std::shared_ptr<lumivex::ImageHistoryNode> CImage::HistoryNode() const {
    return m_History ? m_History->node() : nullptr;
}

void CImage::RefreshHistoryFlow() {
    if (m_History && m_History->node()) m_History->reset(m_History->node());
}

ImageHistoryCommitter CImage::OpenImageScope(const std::string& name, const std::filesystem::path& path,
                                             const ImageParameters& params, const ContextPtr& context) {
    return ImageHistoryCommitter(this, Type::OpenImage, name, path, params, context);
}

ImageHistoryCommitter CImage::GenerateImageScope(const std::string& name, const ImageParameters& params,
                                                 const ContextPtr& context) {
    return ImageHistoryCommitter(this, Type::GenerateImage, name, params, context);
}

ImageHistoryCommitter CImage::OnMemoryDataScope(const std::string& name, const ImageParameters& params,
                                                const ContextPtr& context) {
    return ImageHistoryCommitter(this, Type::OnMemoryData, name, params, context);
}

ImageHistoryCommitter CImage::InplaceProcessingScope(const std::string& name, const ImageParameters& params,
                                                     const ContextPtr& context) {
    return ImageHistoryCommitter(this, Type::InplaceProcessing, name, this, params, context);
}

ImageHistoryCommitter CImage::UnaryProcessingScope(const std::string& name, CImage* source,
                                                   const ImageParameters& params, const ContextPtr& context) {
    return ImageHistoryCommitter(this, Type::UnaryProcessing, name, source, params, context);
}

ImageHistoryCommitter CImage::BinaryProcessingScope(const std::string& name, CImage* source1, CImage* source2,
                                                    const ImageParameters& params, const ContextPtr& context) {
    return ImageHistoryCommitter(this, Type::BinaryProcessing, name, source1, source2, params, context);
}

ImageHistoryCommitter CImage::TernaryProcessingScope(const std::string& name, CImage* source1, CImage* source2,
                                                     CImage* source3, const ImageParameters& params,
                                                     const ContextPtr& context) {
    return ImageHistoryCommitter(this, Type::TernaryProcessing, name, source1, source2, source3, params, context);
}

lumivex::StackHistoryCommitter CImage::StackProcessingScope(const std::string& name, const ImageParameters& params,
                                                            const ContextPtr& context) {
    return lumivex::StackHistoryCommitter(this, name, params, context);
}

std::string CImage::ComputePayloadDigest() const {
    using lumivex::crypto::HashAlgorithm;
    const auto generator = lumivex::crypto::HashGenerator::Create(HashAlgorithm::SHA1);
    if (!generator) return {};

    // The store's own shape is hashed, not the description: the two differ
    // between a change of the description and the next allocation, and only
    // the store's bytes exist. An image without pixels gives the digest of
    // no bytes.
    CVmImage* store = m_pVmImage.get();
    const std::int64_t planes = store ? store->GetPlanes() : 0;
    const std::int64_t height = store ? store->GetHeight() : 0;
    const std::int64_t lineBytes = store ? store->GetBytesPerLine() : 0;
    if (planes > 0 && height > 0 && lineBytes > 0) {
        // Each piece is pinned while it is read: another thread's fetch for
        // another image could otherwise push its block out. The store's own
        // block layout decides the pieces, not the manager's policy now: the
        // policy may have changed since the store was allocated.
        if (store->GetLinesPerBlock() % height == 0) {
            // Each plane lies whole in one block.
            for (std::int64_t p = 0; p < planes; ++p) {
                CVmImage::AutoReleaseHandle pin(store);
                const std::uint8_t* first = store->GetImageAdr(0, 0, p, true, true, pin);
                generator->update(first, static_cast<std::size_t>(lineBytes * height));
            }
        } else {
            for (std::int64_t p = 0; p < planes; ++p)
                for (std::int64_t y = 0; y < height; ++y) {
                    CVmImage::AutoReleaseHandle pin(store);
                    const std::uint8_t* line = store->GetImageAdr(0, y, p, true, true, pin);
                    generator->update(line, static_cast<std::size_t>(lineBytes));
                }
        }
    }
    generator->finalize();
    return lumivex::crypto::TaggedDigest(HashAlgorithm::SHA1, generator->hex_digest());
}

std::string MakeTimestampText() {
    using namespace std::chrono;
    const std::int64_t ticks =
        duration_cast<duration<std::int64_t, std::ratio<1, 10000000>>>(system_clock::now().time_since_epoch()).count();
    const std::time_t seconds = static_cast<std::time_t>(ticks / 10000000);
    const int millis = static_cast<int>((ticks / 10000) % 1000);
    std::tm local{};
    if (!localtime_r(&seconds, &local)) return {};
    char text[64];
    const std::size_t n = std::strftime(text, sizeof text, "%FT%T", &local);
    if (n == 0) return {};
    char fraction[8];
    std::snprintf(fraction, sizeof fraction, ".%03d", millis);
    return std::string(text, n) + fraction;
}
