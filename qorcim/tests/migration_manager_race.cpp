// Asks for the process's migration rule manager for the first time from many
// threads at once, as the tests start it:
//
//   qorcim_migration_manager_race <threads>
//
// Every thread waits at one gate, then takes Instance() and keeps what it
// got. Prints the number of distinct managers the threads were given (1 when
// the manager is made once) and exits 0; 1 for bad arguments.
#include "qorcim/ImageHistoryScriptMigrationRule.h"

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <set>
#include <thread>
#include <vector>

using lumivex::ImageHistoryScriptMigrationRuleManager;

int main(int argc, char** argv) {
    if (argc != 2) return 1;
    const int count = std::atoi(argv[1]);
    if (count < 2 || count > 256) return 1;
    std::vector<std::shared_ptr<ImageHistoryScriptMigrationRuleManager>> got(static_cast<std::size_t>(count));
    std::atomic<int> waiting{count};
    std::vector<std::thread> threads;
    for (int i = 0; i < count; ++i)
        threads.emplace_back([&, i] {
            // All threads spin at the gate so that their first calls overlap.
            waiting.fetch_sub(1);
            while (waiting.load() > 0) {
            }
            got[static_cast<std::size_t>(i)] = ImageHistoryScriptMigrationRuleManager::Instance();
        });
    for (auto& t : threads) t.join();
    // The threads keep what they got alive, so two managers never share an
    // address.
    std::set<const void*> distinct;
    for (const auto& manager : got) distinct.insert(manager.get());
    std::printf("%zu\n", distinct.size());
    return 0;
}
