#pragma once
// Hands work from any thread to the thread the poster was created on (the user-interface thread):
// each piece is queued behind everything posted before and runs there, in order. What is still
// queued when the poster is destroyed, or when DropPending is called, never runs.

#include <QObject>

#include <functional>
#include <memory>

namespace luma {

class TUiPoster {
public:
    TUiPoster() : receiver_(std::make_unique<QObject>()) {}

    void Post(std::function<void()> work) {
        QMetaObject::invokeMethod(receiver_.get(), std::move(work), Qt::QueuedConnection);
    }
    // Discards the work still queued. Only once no other thread posts any more (its thread joined).
    void DropPending() { receiver_ = std::make_unique<QObject>(); }

private:
    std::unique_ptr<QObject> receiver_;
};

}  // namespace luma
