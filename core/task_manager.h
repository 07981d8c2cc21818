// The program's single manager of background jobs. It runs each submitted job on one of a bounded
// pool of worker threads, runs at most MaxRunning jobs of a type at once and queues the rest in
// submission order; it answers whether jobs are present, cancels them, and, when the UI thread
// polls it, delivers finished jobs to their OnComplete, deletes them and starts the queued jobs
// whose type they made room in.
//
// The manager owns every job from an accepted Submit until it deletes it. Submit, HasTask,
// HasSimilarTask, CancelTasks and Cancel may be called from any thread; Poll, CancelAll, IsIdle
// and Shutdown belong to the polling (UI) thread. OnComplete always runs on the polling thread
// with no lock held, so a completion may submit new jobs.
#pragma once

#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <deque>
#include <memory>
#include <mutex>
#include <thread>
#include <unordered_map>
#include <vector>

#include "core/async_task.h"

class TaskManager {
 public:
  // The program uses the single instance; tests may own managers of their own.
  TaskManager() = default;
  TaskManager(const TaskManager&) = delete;
  TaskManager& operator=(const TaskManager&) = delete;
  // Waits for the runs under way to end, then deletes all jobs without completing them; started
  // jobs that no worker has taken yet are deleted without running.
  ~TaskManager();

  // The most worker threads the manager keeps. Jobs without a running limit are never queued and
  // may block for a service's whole time-out, so the pool is far larger than the limited types
  // need (8 tiles and 4 chart downloads); started jobs beyond it wait for a free worker in start
  // order. Workers are made on demand and kept until the manager is destroyed.
  static constexpr std::size_t kMaxWorkers = 64;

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
  // Completes finished jobs and deletes cancelled ones unseen, then starts the queued jobs of
  // the types whose slots they gave back.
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
  // Hands a job that is already in running to a worker, making one when every worker is busy and
  // the pool is below its bound.
  void StartLocked(Tavrik::AsyncTask* job);
  // Gives back the slot of a limited job that leaves running, noting its type in freedTypes.
  void ReleaseSlotLocked(const Tavrik::AsyncTask& job, std::vector<int32_t>& freedTypes);
  // Moves the queued jobs of the freed types to running and starts them, while their limit allows.
  void StartQueuedLocked(const std::vector<int32_t>& freedTypes);
  // A worker's life: take a started job, run it without the lock, finish it, until stopping.
  void WorkerLoop();

  mutable std::mutex mutex_;
  // Started jobs in start order.
  JobList running_;
  // Type id → running jobs of a type with a limit; an entry that drops to 0 is removed.
  std::unordered_map<int32_t, int32_t> runningCount_;
  // Type id → waiting jobs in submission order; an entry that becomes empty is removed.
  std::unordered_map<int32_t, JobQueue> queues_;

  // Jobs of running that no worker has taken yet, in start order.
  std::deque<Tavrik::AsyncTask*> unserved_;
  std::condition_variable workAvailable_;
  std::vector<std::thread> workers_;
  std::size_t idleWorkers_ = 0;
  // Set by the destructor: workers take no more jobs.
  bool stopping_ = false;
};
