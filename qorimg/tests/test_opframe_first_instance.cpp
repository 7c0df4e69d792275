// The operation registry asked for first by many threads at once: made
// once, and every thread gets that one, with "Image" already in it.
#include "qorimg/ImageProcRegistry.h"

#include <gtest/gtest.h>

#include <atomic>
#include <set>
#include <thread>
#include <vector>

namespace lumivex {

struct ImageProcSpecificationManagerTestAccess {
    static void Reset() { ImageProcSpecificationManager::ResetInstance(); }
};

}  // namespace lumivex

namespace {

using lumivex::ImageProcSpecificationManager;
using lumivex::ImageProcSpecificationManagerTestAccess;

TEST(RegistryFirstInstance, IsOneWithImageHoweverManyThreadsAskFirst) {
    constexpr int kThreads = 16, kTrials = 200;
    int split = 0, withoutImage = 0;
    for (int trial = 0; trial < kTrials; ++trial) {
        ImageProcSpecificationManagerTestAccess::Reset();
        std::vector<const ImageProcSpecificationManager*> got(kThreads);
        std::atomic<int> missing{0};
        std::atomic<int> waiting{kThreads};
        std::vector<std::thread> threads;
        for (int i = 0; i < kThreads; ++i)
            threads.emplace_back([&, i] {
                // All threads spin at the gate so that their first calls
                // overlap.
                waiting.fetch_sub(1);
                while (waiting.load() > 0) {
                }
                const ImageProcSpecificationManager& registry = ImageProcSpecificationManager::Instance();
                if (!registry.is_generate_image("Image")) ++missing;
                got[std::size_t(i)] = &registry;
            });
        for (auto& t : threads) t.join();
        const std::set<const ImageProcSpecificationManager*> distinct(got.begin(), got.end());
        if (distinct.size() != 1 || *distinct.begin() != &ImageProcSpecificationManager::Instance()) ++split;
        if (missing.load() > 0) ++withoutImage;
    }
    ImageProcSpecificationManagerTestAccess::Reset();
    EXPECT_EQ(split, 0) << "trials in which the threads got another registry than the one kept, of " << kTrials;
    EXPECT_EQ(withoutImage, 0) << "trials in which a thread got a registry without \"Image\", of " << kTrials;
}

}  // namespace
