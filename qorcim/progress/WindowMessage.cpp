#include "qorcim/WindowMessage.h"

#include <algorithm>
#include <condition_variable>
#include <deque>
#include <iterator>
#include <memory>
#include <mutex>
#include <unordered_map>
#include <utility>

namespace lumivex::msg {
namespace {

struct ThreadQueue;

// The answer to a message sent from another thread; guarded by the mutex of
// the sender's queue, whose condition variable the sender waits on.
struct SendState {
    std::shared_ptr<ThreadQueue> sender;
    bool done = false;
    LRESULT result = 0;
};

struct Item {
    std::uint64_t seq = 0;
    std::uint64_t target = 0;
    std::uint32_t message = 0;
    WPARAM wparam = 0;
    LPARAM lparam = 0;
    std::unique_ptr<std::string> text;  // posted text; LPARAM points at it
    std::shared_ptr<SendState> reply;   // set for a message sent from another thread
};

struct ThreadQueue {
    std::mutex mutex;
    std::condition_variable cv;
    std::deque<Item> items;
    std::uint64_t next_seq = 1;
    std::function<void()> wake;
    bool closed = false;
};

void complete(SendState& state, LRESULT result) {
    ThreadQueue& q = *state.sender;
    {
        std::lock_guard lock(q.mutex);
        state.done = true;
        state.result = result;
    }
    q.cv.notify_all();
}

// A thread's queue lives as long as anything refers to it; when the thread
// ends, the queue is closed so that senders waiting on it get 0 and later
// messages are refused.
struct QueueHolder {
    std::shared_ptr<ThreadQueue> queue = std::make_shared<ThreadQueue>();
    ~QueueHolder() {
        std::deque<Item> dropped;
        {
            std::lock_guard lock(queue->mutex);
            queue->closed = true;
            queue->wake = nullptr;
            dropped.swap(queue->items);
        }
        for (Item& item : dropped)
            if (item.reply) complete(*item.reply, 0);
    }
};

const std::shared_ptr<ThreadQueue>& current_queue() {
    thread_local QueueHolder holder;
    return holder.queue;
}

struct Slot {
    MessageTarget* target = nullptr;
    std::shared_ptr<ThreadQueue> queue;
};

struct Registry {
    std::mutex mutex;
    std::unordered_map<std::uint64_t, Slot> slots;
    std::uint64_t next_id = 1;
};

// Never destroyed: targets and queues may outlive static destruction at exit.
Registry& registry() {
    static Registry* r = new Registry;
    return *r;
}

Slot find_slot(WindowHandle target) {
    if (!target) return {};
    Registry& r = registry();
    std::lock_guard lock(r.mutex);
    auto it = r.slots.find(target.id());
    return it == r.slots.end() ? Slot{} : it->second;
}

// The target of a message delivered on the calling thread, or null when it
// has gone. Only the owning thread destroys a target, so the pointer stays
// valid while this thread runs its handler.
MessageTarget* find_local_target(std::uint64_t id) {
    Slot slot = find_slot(WindowHandle(id));
    return slot.queue == current_queue() ? slot.target : nullptr;
}

// Queues an item; false when the owner's thread has ended.
bool enqueue(ThreadQueue& q, Item item) {
    std::function<void()> wake;
    {
        std::lock_guard lock(q.mutex);
        if (q.closed) return false;
        item.seq = q.next_seq++;
        q.items.push_back(std::move(item));
        wake = q.wake;
    }
    q.cv.notify_all();
    if (wake) wake();
    return true;
}

void deliver(Item& item) {
    struct ReplyGuard {
        std::shared_ptr<SendState> state;
        LRESULT result = 0;
        ~ReplyGuard() {
            if (state) complete(*state, result);
        }
    } guard{item.reply};

    if (MessageTarget* target = find_local_target(item.target)) {
        const LPARAM lparam = item.text ? reinterpret_cast<LPARAM>(item.text->c_str()) : item.lparam;
        guard.result = target->on_message(item.message, item.wparam, lparam);
    }
}

// Takes the first queued item that `accept` admits, if any.
template <class Accept>
bool take(ThreadQueue& q, Accept accept, Item& out) {
    std::lock_guard lock(q.mutex);
    auto it = std::find_if(q.items.begin(), q.items.end(), accept);
    if (it == q.items.end()) return false;
    out = std::move(*it);
    q.items.erase(it);
    return true;
}

std::size_t dispatch(const std::uint32_t* only) {
    ThreadQueue& q = *current_queue();
    std::uint64_t limit;
    {
        std::lock_guard lock(q.mutex);
        limit = q.next_seq;
    }
    std::size_t count = 0;
    Item item;
    while (take(
        q, [&](const Item& i) { return i.seq < limit && (i.reply || !only || i.message == *only); }, item)) {
        deliver(item);
        ++count;
    }
    return count;
}

}  // namespace

MessageTarget::MessageTarget() {
    Registry& r = registry();
    std::lock_guard lock(r.mutex);
    handle_ = WindowHandle(r.next_id++);
    r.slots.emplace(handle_.id(), Slot{this, current_queue()});
}

MessageTarget::~MessageTarget() {
    std::shared_ptr<ThreadQueue> queue;
    {
        Registry& r = registry();
        std::lock_guard lock(r.mutex);
        auto it = r.slots.find(handle_.id());
        if (it == r.slots.end()) return;
        queue = std::move(it->second.queue);
        r.slots.erase(it);
    }
    // Drop what is still queued for this target now, not at the owner's next
    // dispatch: a thread blocked sending to it gets its 0 at once, even when
    // the owner goes on to wait for that thread instead of dispatching.
    std::deque<Item> dropped;
    {
        std::lock_guard lock(queue->mutex);
        auto keep = std::stable_partition(queue->items.begin(), queue->items.end(),
                                          [&](const Item& i) { return i.target != handle_.id(); });
        std::move(keep, queue->items.end(), std::back_inserter(dropped));
        queue->items.erase(keep, queue->items.end());
    }
    for (Item& item : dropped)
        if (item.reply) complete(*item.reply, 0);
}

bool is_target(WindowHandle target) { return find_slot(target).target != nullptr; }

LRESULT send_message(WindowHandle target, std::uint32_t message, WPARAM wparam, LPARAM lparam) {
    Slot slot = find_slot(target);
    if (!slot.target) return 0;
    const std::shared_ptr<ThreadQueue>& own = current_queue();
    if (slot.queue == own) return slot.target->on_message(message, wparam, lparam);

    auto state = std::make_shared<SendState>();
    state->sender = own;
    Item item;
    item.target = target.id();
    item.message = message;
    item.wparam = wparam;
    item.lparam = lparam;
    item.reply = state;
    if (!enqueue(*slot.queue, std::move(item))) return 0;

    // Wait for the answer, serving what other threads send to this one.
    ThreadQueue& q = *own;
    std::unique_lock lock(q.mutex);
    while (!state->done) {
        auto it = std::find_if(q.items.begin(), q.items.end(), [](const Item& i) { return i.reply != nullptr; });
        if (it == q.items.end()) {
            q.cv.wait(lock);
            continue;
        }
        Item incoming = std::move(*it);
        q.items.erase(it);
        lock.unlock();
        deliver(incoming);
        lock.lock();
    }
    return state->result;
}

bool post_message(WindowHandle target, std::uint32_t message, WPARAM wparam, LPARAM lparam) {
    Slot slot = find_slot(target);
    if (!slot.target) return false;
    Item item;
    item.target = target.id();
    item.message = message;
    item.wparam = wparam;
    item.lparam = lparam;
    return enqueue(*slot.queue, std::move(item));
}

bool post_message_text(WindowHandle target, std::uint32_t message, WPARAM wparam, std::string text) {
    Slot slot = find_slot(target);
    if (!slot.target) return false;
    Item item;
    item.target = target.id();
    item.message = message;
    item.wparam = wparam;
    item.text = std::make_unique<std::string>(std::move(text));
    return enqueue(*slot.queue, std::move(item));
}

std::size_t dispatch_messages() { return dispatch(nullptr); }

std::size_t dispatch_messages(std::uint32_t message) { return dispatch(&message); }

void wait_message() {
    ThreadQueue& q = *current_queue();
    std::unique_lock lock(q.mutex);
    q.cv.wait(lock, [&] { return !q.items.empty(); });
}

void set_wake_hook(std::function<void()> hook) {
    ThreadQueue& q = *current_queue();
    std::lock_guard lock(q.mutex);
    q.wake = std::move(hook);
}

}  // namespace lumivex::msg
