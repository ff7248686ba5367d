#include "FileWriteHook.h"

#include <atomic>
#include <memory>
#include <mutex>

namespace {
// Never destroyed: a writer thread left in a write may call the hook after main returns.
struct HookSlot {
    std::mutex lock;
    std::shared_ptr<const FileWriteHook> hook;
    std::atomic<bool> set{false};
};
HookSlot& slot() {
    static auto* s = new HookSlot;
    return *s;
}
} // namespace

void SetFileWriteHook(FileWriteHook hook) {
    HookSlot& s = slot();
    std::lock_guard guard(s.lock);
    s.hook = hook ? std::make_shared<const FileWriteHook>(std::move(hook)) : nullptr;
    s.set = s.hook != nullptr;
}

void CallFileWriteHook(const QString& path) {
    HookSlot& s = slot();
    if (!s.set.load(std::memory_order_acquire))
        return;
    std::shared_ptr<const FileWriteHook> hook;
    {
        std::lock_guard guard(s.lock);
        hook = s.hook;
    }
    if (hook)
        (*hook)(path);
}
