// The task manager: one mutex over the running list, the per-type running counts and the
// per-type queues. Jobs removed under the mutex are destroyed after it is released, so a job's
// destructor never runs with the manager locked.
#include "core/task_manager.h"

#include <algorithm>
#include <chrono>
#include <thread>

using Tavrik::AsyncTask;

namespace {

bool IsReady(const std::future<void>& completion) {
  return completion.valid() &&
         completion.wait_for(std::chrono::seconds(0)) == std::future_status::ready;
}

bool Matches(const AsyncTask& job, int32_t type, int32_t key) {
  return job.TypeId() == type && (key == 0 || job.key == key);
}

}  // namespace

TaskManager::~TaskManager() {
  // A job may not be destroyed while its Run still executes on a worker.
  for (const JobPtr& job : running_) {
    if (job->completion_.valid()) job->completion_.wait();
  }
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

void TaskManager::Start(AsyncTask* job) {
  std::future<void> completion;
  try {
    completion = std::async(std::launch::async, [job] { job->Run(); });
  } catch (...) {
    // No worker could be started: the job finishes at once as failed, so that the next poll
    // delivers it instead of keeping it in running for ever.
    std::promise<void> failed;
    failed.set_exception(std::current_exception());
    completion = failed.get_future();
  }
  std::lock_guard lock(mutex_);
  job->completion_ = std::move(completion);
}

void TaskManager::Submit(AsyncTask* job) {
  if (job == nullptr) return;
  {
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
  }
  Start(job);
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

void TaskManager::ReleaseRunningSlotLocked(const AsyncTask& job, std::vector<int32_t>& freedTypes) {
  if (job.MaxRunning() <= 0) return;
  const int32_t type = job.TypeId();
  if (std::find(freedTypes.begin(), freedTypes.end(), type) == freedTypes.end()) {
    freedTypes.push_back(type);
  }
  if (const auto count = runningCount_.find(type); count != runningCount_.end()) {
    if (--count->second <= 0) runningCount_.erase(count);
  }
}

void TaskManager::PromoteQueuedLocked(const std::vector<int32_t>& freedTypes,
                                      std::vector<AsyncTask*>& toStart) {
  for (const int32_t type : freedTypes) {
    const auto queue = queues_.find(type);
    if (queue == queues_.end()) continue;
    JobQueue& jobs = queue->second;
    const auto count = runningCount_.find(type);
    int32_t n = count == runningCount_.end() ? 0 : count->second;
    while (!jobs.empty() && n < jobs.front()->MaxRunning()) {
      toStart.push_back(jobs.front().get());
      running_.push_back(std::move(jobs.front()));
      jobs.pop_front();
      ++n;
    }
    if (n > 0) runningCount_[type] = n;
    if (jobs.empty()) queues_.erase(queue);
  }
}

void TaskManager::Poll() {
  // Destroyed last, after every lock below has been released.
  JobList deleted;
  std::vector<int32_t> freedTypes;
  std::vector<AsyncTask*> finished;
  {
    std::lock_guard lock(mutex_);
    for (auto it = running_.begin(); it != running_.end();) {
      AsyncTask& job = **it;
      if (!IsReady(job.completion_)) {
        ++it;
        continue;
      }
      try {
        job.completion_.get();
      } catch (...) {
        job.failure_ = std::current_exception();
      }
      if (job.IsCancelled()) {
        ReleaseRunningSlotLocked(job, freedTypes);
        deleted.push_back(std::move(*it));
        it = running_.erase(it);
      } else {
        finished.push_back(&job);
        ++it;
      }
    }
  }
  // Finished jobs stay in running while they complete, so look-ups from a completion see them.
  for (AsyncTask* job : finished) job->OnComplete();

  std::vector<AsyncTask*> toStart;
  {
    std::lock_guard lock(mutex_);
    for (AsyncTask* job : finished) {
      const auto it = std::find_if(running_.begin(), running_.end(),
                                   [job](const JobPtr& owned) { return owned.get() == job; });
      if (it == running_.end()) continue;
      ReleaseRunningSlotLocked(*job, freedTypes);
      deleted.push_back(std::move(*it));
      running_.erase(it);
    }
    PromoteQueuedLocked(freedTypes, toStart);
  }
  for (AsyncTask* job : toStart) Start(job);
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
