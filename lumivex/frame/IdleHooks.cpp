#include "lumivex/IdleHooks.h"

#include <algorithm>

namespace lumivex {

int IdleHooks::Add(Hook hook) {
    const int id = nextId_++;
    hooks_.push_back({id, std::make_shared<Hook>(std::move(hook))});
    return id;
}

void IdleHooks::Remove(int id) {
    std::erase_if(hooks_, [id](const Entry& e) { return e.id == id; });
}

bool IdleHooks::Run(long count) {
    // A snapshot, so that hooks may change the list; a hook removed meanwhile
    // is skipped.
    const std::vector<Entry> snapshot = hooks_;
    bool more = false;
    for (const Entry& e : snapshot) {
        const bool present = std::any_of(hooks_.begin(), hooks_.end(), [&](const Entry& h) { return h.id == e.id; });
        if (present && (*e.hook)(count)) more = true;
    }
    return more;
}

}  // namespace lumivex
