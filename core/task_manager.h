// The program's single manager of background jobs. It starts each submitted job on a worker
// thread, runs at most MaxRunning jobs of a type at once and queues the rest in submission order,
// answers whether jobs are present, cancels them, and, when the UI thread polls it, delivers
// finished jobs to their OnComplete and deletes them.
//
// The manager owns every job from an accepted Submit until it deletes it. Submit, HasTask,
// HasSimilarTask, CancelTasks and Cancel may be called from any thread; Poll, CancelAll, IsIdle
// and Shutdown belong to the polling (UI) thread. OnComplete always runs on the polling thread
// with no lock held, so a completion may submit new jobs.
#pragma once

#include <cstdint>
#include <deque>
#include <memory>
#include <mutex>
#include <unordered_map>
#include <vector>

#include "core/async_task.h"

class TaskManager {
 public:
  // The program uses the single instance; tests may own managers of their own.
  TaskManager() = default;
  TaskManager(const TaskManager&) = delete;
  TaskManager& operator=(const TaskManager&) = delete;
  // Waits for every running job's work to end, then deletes all jobs without completing them.
  ~TaskManager();

  static TaskManager& Instance();

  // Takes ownership of the job and starts or queues it. A null job, or one the manager
  // already owns (queued or running), is ignored.
  void Submit(Tavrik::AsyncTask* job);
  // A queued or running job of the type and, for a non-zero key, with that key.
  bool HasTask(int32_t type, int32_t key) const;
  // A queued or running job of the job's type that is the job itself or passes its IsSameAs.
  bool HasSimilarTask(const Tavrik::AsyncTask* job) const;
  // Deletes the queued jobs of the type (only those with the key when it is not 0) and,
  // unless queuedOnly, asks the matching running jobs to cancel.
  void CancelTasks(int32_t type, bool queuedOnly, int32_t key);
  // Deletes the first queued job that is the job or passes its IsSameAs (the job passed in may
  // be that one), else asks the first such running job to cancel. False when there is none.
  bool Cancel(Tavrik::AsyncTask* job);
  // Completes finished jobs, deletes cancelled ones unseen and starts waiting jobs.
  void Poll();
  // Deletes every queued job and asks every running job to cancel.
  void CancelAll();
  // No running job and no queue.
  bool IsIdle() const;
  // The program's last use of the manager: CancelAll, then poll until idle, yielding the
  // processor between polls.
  void Shutdown();

 private:
  using JobPtr = std::unique_ptr<Tavrik::AsyncTask>;
  using JobList = std::vector<JobPtr>;
  using JobQueue = std::deque<JobPtr>;

  bool OwnsLocked(const Tavrik::AsyncTask* job) const;
  // Launches the job's Run on a worker and stores its completion; the job is already in running.
  void Start(Tavrik::AsyncTask* job);
  void ReleaseRunningSlotLocked(const Tavrik::AsyncTask& job, std::vector<int32_t>& freedTypes);
  // Moves waiting jobs of the freed types into running while their type is below its limit.
  void PromoteQueuedLocked(const std::vector<int32_t>& freedTypes,
                           std::vector<Tavrik::AsyncTask*>& toStart);

  mutable std::mutex mutex_;
  // Started jobs in start order.
  JobList running_;
  // Type id → running jobs of a type with a limit; an entry that drops to 0 is removed.
  std::unordered_map<int32_t, int32_t> runningCount_;
  // Type id → waiting jobs in submission order; an entry that becomes empty is removed.
  std::unordered_map<int32_t, JobQueue> queues_;
};
