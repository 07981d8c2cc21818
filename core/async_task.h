// The base of every background job: slow work (HTTP transfers above all) that runs on a worker
// thread while its result is applied on the thread that polls the task manager.
//
// A caller creates a job with new and hands it to TaskManager::Submit; from then on the manager
// owns it and deletes it after its completion, when it is cancelled while queued, or when a
// cancelled run has ended. Callers never delete a submitted job.
#pragma once

#include <cstdint>
#include <exception>

class TaskManager;

namespace Tavrik {

class AsyncTask {
 public:
  AsyncTask() = default;
  AsyncTask(const AsyncTask&) = delete;
  AsyncTask& operator=(const AsyncTask&) = delete;
  virtual ~AsyncTask();

  // Job type; jobs of one type share the running limit and the queue.
  virtual int32_t TypeId() const;
  // The most jobs of this type that run at once; 0 means no limit.
  virtual int32_t MaxRunning() const;
  // The duplicate test used by the manager's look-ups: same type by default.
  virtual bool IsSameAs(const AsyncTask* other) const;
  // Cancel and IsCancelled may be called while Run executes: derived jobs keep their cancel
  // state in an atomic flag that their work tests. The manager calls these and TypeId,
  // MaxRunning and IsSameAs with its mutex held, so they must not call back into it.
  virtual void Cancel();
  virtual bool IsCancelled() const;
  // The work, on a worker thread. A job catches its own failures and leaves them for
  // OnComplete to report; what escapes anyway is kept in Failure().
  virtual void Run();
  // The result, on the thread that polls the manager.
  virtual void OnComplete();

  // The exception that ended Run, or null; set before OnComplete is called.
  std::exception_ptr Failure() const noexcept { return failure_; }

  // Caller-chosen grouping value that the manager's look-ups and cancellation can filter on.
  int32_t key = 0;

 private:
  friend class ::TaskManager;

  // Set by the worker, under the manager's mutex, once Run has returned; from then on only the
  // polling thread touches the job.
  bool finished_ = false;
  std::exception_ptr failure_;
};

}  // namespace Tavrik
