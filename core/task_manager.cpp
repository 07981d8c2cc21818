// The task manager: one mutex over the running list, the per-type running counts, the
// per-type queues and the workers' hand-off list. A worker only marks its job finished; the
// poll delivers it, and only then does the job give back its type's slot and the poll start the
// queued jobs that the freed slots allow. A job that is still completing thus counts against its
// type's limit, and the completion's own look-ups see it. Jobs removed under the mutex are
// destroyed after it is released, so a job's destructor never runs with the manager locked.
#include "core/task_manager.h"

#include <algorithm>
#include <exception>

using Tavrik::AsyncTask;

namespace {

bool Matches(const AsyncTask& job, int32_t type, int32_t key) {
  return job.TypeId() == type && (key == 0 || job.key == key);
}

}  // namespace

TaskManager::~TaskManager() {
  // A job may not be destroyed while its Run still executes on a worker.
  {
    std::lock_guard lock(mutex_);
    stopping_ = true;
  }
  workAvailable_.notify_all();
  for (std::thread& worker : workers_) worker.join();
}

TaskManager& TaskManager::Instance() {
  static TaskManager instance;
  return instance;
}

bool TaskManager::OwnsLocked(const AsyncTask* job) const {
  const auto isJob = [job](const JobPtr& owned) { return owned.get() == job; };
  if (std::any_of(running_.begin(), running_.end(), isJob)) return true;
  return std::any_of(queues_.begin(), queues_.end(), [&isJob](const auto& entry) {
    return std::any_of(entry.second.begin(), entry.second.end(), isJob);
  });
}

void TaskManager::StartLocked(AsyncTask* job) {
  unserved_.push_back(job);
  if (unserved_.size() <= idleWorkers_ || workers_.size() >= kMaxWorkers) {
    workAvailable_.notify_one();
    return;
  }
  try {
    workers_.emplace_back([this] { WorkerLoop(); });
  } catch (...) {
    // No worker could be made. With none at all the job finishes at once as failed, so that the
    // next poll delivers it (and gives back its slot) instead of keeping it in running for ever;
    // otherwise it waits for a busy worker.
    if (!workers_.empty()) return;
    unserved_.pop_back();
    job->failure_ = std::current_exception();
    job->finished_ = true;
  }
}

void TaskManager::ReleaseSlotLocked(const AsyncTask& job, std::vector<int32_t>& freedTypes) {
  if (job.MaxRunning() <= 0) return;
  const int32_t type = job.TypeId();
  if (const auto count = runningCount_.find(type); count != runningCount_.end() && --count->second <= 0) {
    runningCount_.erase(count);
  }
  if (std::find(freedTypes.begin(), freedTypes.end(), type) == freedTypes.end()) freedTypes.push_back(type);
}

void TaskManager::StartQueuedLocked(const std::vector<int32_t>& freedTypes) {
  for (const int32_t type : freedTypes) {
    const auto queue = queues_.find(type);
    if (queue == queues_.end()) continue;
    JobQueue& jobs = queue->second;
    const auto count = runningCount_.find(type);
    int32_t running = count == runningCount_.end() ? 0 : count->second;
    while (!jobs.empty() && running < jobs.front()->MaxRunning()) {
      AsyncTask* next = jobs.front().get();
      running_.push_back(std::move(jobs.front()));
      jobs.pop_front();
      ++running;
      StartLocked(next);
    }
    if (running > 0) runningCount_[type] = running;
    if (jobs.empty()) queues_.erase(queue);
  }
}

void TaskManager::WorkerLoop() {
  std::unique_lock lock(mutex_);
  ++idleWorkers_;
  for (;;) {
    workAvailable_.wait(lock, [this] { return stopping_ || !unserved_.empty(); });
    --idleWorkers_;
    if (stopping_) return;
    AsyncTask* job = unserved_.front();
    unserved_.pop_front();
    lock.unlock();
    std::exception_ptr failure;
    try {
      job->Run();
    } catch (...) {
      failure = std::current_exception();
    }
    lock.lock();
    ++idleWorkers_;
    job->failure_ = std::move(failure);
    job->finished_ = true;
  }
}

void TaskManager::Submit(AsyncTask* job) {
  if (job == nullptr) return;
  std::lock_guard lock(mutex_);
  if (OwnsLocked(job)) return;
  const int32_t limit = job->MaxRunning();
  if (limit > 0) {
    const int32_t type = job->TypeId();
    int32_t& count = runningCount_[type];
    if (count >= limit) {
      queues_[type].emplace_back(job);
      return;
    }
    ++count;
  }
  running_.emplace_back(job);
  StartLocked(job);
}

bool TaskManager::HasTask(int32_t type, int32_t key) const {
  std::lock_guard lock(mutex_);
  if (const auto queue = queues_.find(type); queue != queues_.end()) {
    if (key == 0) return true;
    if (std::any_of(queue->second.begin(), queue->second.end(),
                    [key](const JobPtr& job) { return job->key == key; })) {
      return true;
    }
  }
  return std::any_of(running_.begin(), running_.end(),
                     [type, key](const JobPtr& job) { return Matches(*job, type, key); });
}

bool TaskManager::HasSimilarTask(const AsyncTask* job) const {
  if (job == nullptr) return false;
  const auto similar = [job](const JobPtr& owned) {
    return owned.get() == job || job->IsSameAs(owned.get());
  };
  std::lock_guard lock(mutex_);
  const int32_t type = job->TypeId();
  if (const auto queue = queues_.find(type); queue != queues_.end()) {
    if (std::any_of(queue->second.begin(), queue->second.end(), similar)) return true;
  }
  return std::any_of(running_.begin(), running_.end(), [&](const JobPtr& owned) {
    return owned->TypeId() == type && similar(owned);
  });
}

void TaskManager::CancelTasks(int32_t type, bool queuedOnly, int32_t key) {
  JobQueue removed;
  std::lock_guard lock(mutex_);
  if (const auto queue = queues_.find(type); queue != queues_.end()) {
    JobQueue& jobs = queue->second;
    const auto kept = std::stable_partition(jobs.begin(), jobs.end(), [key](const JobPtr& job) {
      return key != 0 && job->key != key;
    });
    std::move(kept, jobs.end(), std::back_inserter(removed));
    jobs.erase(kept, jobs.end());
    if (jobs.empty()) queues_.erase(queue);
  }
  if (queuedOnly) return;
  for (const JobPtr& job : running_) {
    if (Matches(*job, type, key) && !job->IsCancelled()) job->Cancel();
  }
}

bool TaskManager::Cancel(AsyncTask* job) {
  if (job == nullptr) return false;
  const auto similar = [job](const JobPtr& owned) {
    return owned.get() == job || job->IsSameAs(owned.get());
  };
  // Declared before the lock so that the dropped job (perhaps the one passed in) is destroyed
  // after the mutex is released.
  JobPtr removed;
  std::lock_guard lock(mutex_);
  if (const auto queue = queues_.find(job->TypeId()); queue != queues_.end()) {
    JobQueue& jobs = queue->second;
    if (const auto found = std::find_if(jobs.begin(), jobs.end(), similar); found != jobs.end()) {
      removed = std::move(*found);
      jobs.erase(found);
      if (jobs.empty()) queues_.erase(queue);
      return true;
    }
  }
  for (const JobPtr& owned : running_) {
    if (!owned->IsCancelled() && similar(owned)) {
      owned->Cancel();
      return true;
    }
  }
  return false;
}

void TaskManager::Poll() {
  // Destroyed last, after every lock below has been released.
  JobList deleted;
  std::vector<AsyncTask*> finished;
  std::vector<int32_t> freedTypes;
  {
    std::lock_guard lock(mutex_);
    for (auto it = running_.begin(); it != running_.end();) {
      AsyncTask& job = **it;
      if (!job.finished_) {
        ++it;
      } else if (job.IsCancelled()) {
        ReleaseSlotLocked(job, freedTypes);
        deleted.push_back(std::move(*it));
        it = running_.erase(it);
      } else {
        finished.push_back(&job);
        ++it;
      }
    }
  }
  // Finished jobs stay in running, and in their type's count, while they complete, so look-ups
  // from a completion see them.
  for (AsyncTask* job : finished) job->OnComplete();

  std::lock_guard lock(mutex_);
  for (AsyncTask* job : finished) {
    const auto it = std::find_if(running_.begin(), running_.end(),
                                 [job](const JobPtr& owned) { return owned.get() == job; });
    if (it == running_.end()) continue;
    ReleaseSlotLocked(*job, freedTypes);
    deleted.push_back(std::move(*it));
    running_.erase(it);
  }
  StartQueuedLocked(freedTypes);
}

void TaskManager::CancelAll() {
  std::unordered_map<int32_t, JobQueue> removed;
  std::lock_guard lock(mutex_);
  removed.swap(queues_);
  for (const JobPtr& job : running_) {
    if (!job->IsCancelled()) job->Cancel();
  }
}

bool TaskManager::IsIdle() const {
  std::lock_guard lock(mutex_);
  return running_.empty() && queues_.empty();
}

void TaskManager::Shutdown() {
  CancelAll();
  while (!IsIdle()) {
    Poll();
    // Let the workers finish their runs instead of spinning against them.
    std::this_thread::yield();
  }
}
