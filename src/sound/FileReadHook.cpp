#include "FileReadHook.h"

#include <atomic>
#include <memory>
#include <mutex>

namespace {
// Never destroyed: a reader thread left in a read may call the hook after main returns.
struct HookSlot {
    std::mutex lock;
    std::shared_ptr<const FileReadHook> hook;
    std::atomic<bool> set{false};
};
HookSlot& slot() {
    static auto* s = new HookSlot;
    return *s;
}
} // namespace

void SetFileReadHook(FileReadHook hook) {
    HookSlot& s = slot();
    std::lock_guard guard(s.lock);
    s.hook = hook ? std::make_shared<const FileReadHook>(std::move(hook)) : nullptr;
    s.set = s.hook != nullptr;
}

void CallFileReadHook(const QString& path, qint64 bytes) {
    HookSlot& s = slot();
    // Every read of a stream passes here: without a hook it costs one load.
    if (!s.set.load(std::memory_order_acquire))
        return;
    std::shared_ptr<const FileReadHook> hook;
    {
        std::lock_guard guard(s.lock);
        hook = s.hook;
    }
    if (hook)
        (*hook)(path, bytes);
}
