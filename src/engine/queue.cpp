#include "engine/message.h"

#include "base/platform.h"

CommandQueue commandQueue;

void CommandQueue::postMessage(EngineMessage* message) {
  {
    std::lock_guard<std::mutex> hold(mutex_);
    message->postedAt = elapsedMs();
    messages_.push_back(message);
  }
  posted_.notify_one();
}

EngineMessage* CommandQueue::takeMessage() {
  EngineMessage* message = nullptr;
  bool nowEmpty = false;
  {
    std::lock_guard<std::mutex> hold(mutex_);
    if (messages_.empty()) return nullptr;
    message = messages_.front();
    messages_.pop_front();
    lastTakenPostedAt_ = message->postedAt;
    nowEmpty = messages_.empty();
  }
  if (nowEmpty) emptied_.notify_all();
  return message;
}

int64_t CommandQueue::lastTakenPostedAt() {
  std::lock_guard<std::mutex> hold(mutex_);
  return lastTakenPostedAt_;
}

int CommandQueue::pendingCount() {
  std::lock_guard<std::mutex> hold(mutex_);
  return static_cast<int>(messages_.size());
}

void CommandQueue::waitForMessage() {
  std::unique_lock<std::mutex> hold(mutex_);
  posted_.wait(hold, [this] { return !messages_.empty(); });
}

void CommandQueue::waitUntilEmpty() {
  std::unique_lock<std::mutex> hold(mutex_);
  emptied_.wait(hold, [this] { return messages_.empty(); });
}

EngineMessage* CommandQueue::peekMessage(const std::unique_lock<std::mutex>&) {
  return messages_.empty() ? nullptr : messages_.front();
}

void CommandQueue::removeHead(const std::unique_lock<std::mutex>&) {
  if (messages_.empty()) return;
  delete messages_.front();
  messages_.pop_front();
  if (messages_.empty()) emptied_.notify_all();
}

void CommandQueue::clear() {
  std::lock_guard<std::mutex> hold(mutex_);
  for (EngineMessage* m : messages_) delete m;
  messages_.clear();
  emptied_.notify_all();
}
