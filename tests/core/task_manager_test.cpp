/*
 * Drives the task manager with jobs whose progress the tests control. A job's run, on a worker
 * thread, notes its start in a journal and then blocks until it is released or cancelled; Poll
 * later completes and deletes it on the calling thread. Tests wait for starts through the journal
 * and for completions by polling. The manager owns what it accepts, so job pointers can dangle
 * after a poll or a cancel. The journal is declared before the manager in each test, so it is
 * still alive when the last jobs record their destruction.
 */
#include "core/task_manager.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <functional>
#include <mutex>
#include <stdexcept>
#include <thread>
#include <vector>

namespace {

// How long a test waits for worker threads before it fails instead of hanging. Generous so
// that a loaded machine under the sanitizers never trips it; nothing is timed.
constexpr auto kPatience = std::chrono::seconds(30);

constexpr int32_t kListType = 3;
constexpr int32_t kDownloadType = 4;
constexpr int32_t kDownloadLimit = 4;
constexpr int32_t kTileType = 5;
constexpr int32_t kUpdateType = 101;

// What the test's jobs did, shared between the test and the workers. Each job's run waits until
// the test releases it or it is cancelled.
class Journal {
 private:
  // Takes no lock itself; callers must already hold mutex_.
  static bool Contains(const std::vector<int>& ids, int id) { return std::find(ids.begin(), ids.end(), id) != ids.end(); }
  // Applies one change under the lock, then wakes every waiter. One condition variable serves both
  // the workers, which wait for different ids, and the test, which waits for a start count, so
  // waking a single thread could reach the wrong one.
  template <typename F>
  void Change(F change) {
    {
      std::lock_guard lock(mutex_);
      change();
    }
    changed_.notify_all();
  }
  // The plain auto return type gives a copy made under the lock, so a returned list stays stable
  // while workers go on adding to the original.
  template <typename F>
  auto Read(F read) const {
    std::lock_guard lock(mutex_);
    return read();
  }

 public:
  void Started(int id) { Change([&] { started_.push_back(id); }); }
  void Release(int id) { Change([&] { released_.push_back(id); }); }
  void ReleaseAll() { Change([&] { releaseAll_ = true; }); }
  // The empty change still takes the mutex. A job sets its cancel flag outside that mutex, and
  // without this step the wake could fall between a waiter's test of the flag and its going to
  // sleep, and be lost.
  void Notify() { Change([] {}); }
  // Id and thread are added in one step, so both lists keep the same length and order.
  void Completed(int id) { Change([&] { completed_.push_back(id); completionThreads_.push_back(std::this_thread::get_id()); }); }
  void Destroyed(int id) { Change([&] { destroyed_.push_back(id); }); }

  // Blocks the calling worker until the job is released or `cancelled` holds.
  void AwaitRelease(int id, const std::atomic<bool>& cancelled) {
    std::unique_lock lock(mutex_);
    // The condition is tested before sleeping and again after each wake. Releases are remembered,
    // so a job released before it starts does not block at all. `cancelled` is a reference, so
    // each test sees its current value.
    changed_.wait(lock, [&] { return releaseAll_ || cancelled || Contains(released_, id); });
  }
  // Waits until at least `count` runs have begun in total, including those that have ended since.
  // Gives false once the patience runs out.
  bool AwaitStarted(size_t count) {
    std::unique_lock lock(mutex_);
    return changed_.wait_for(lock, kPatience, [&] { return started_.size() >= count; });
  }

  bool HasStarted(int id) const { return Read([&] { return Contains(started_, id); }); }
  bool HasCompleted(int id) const { return Read([&] { return Contains(completed_, id); }); }
  bool IsDestroyed(int id) const { return Read([&] { return Contains(destroyed_, id); }); }
  size_t StartedCount() const { return Read([&] { return started_.size(); }); }
  std::vector<int> CompletedIds() const { return Read([&] { return completed_; }); }
  std::vector<int> DestroyedIds() const { return Read([&] { return destroyed_; }); }
  std::vector<std::thread::id> CompletionThreads() const { return Read([&] { return completionThreads_; }); }

 private:
  mutable std::mutex mutex_;
  std::condition_variable changed_;
  std::vector<int> started_;
  std::vector<int> released_;
  // Never reset: jobs that start after ReleaseAll pass straight through as well.
  bool releaseAll_ = false;
  std::vector<int> completed_;
  std::vector<std::thread::id> completionThreads_;
  std::vector<int> destroyed_;
};

// Describes one job through named fields. A limit of 0 means no limit for its type; `key` is the
// value that HasTask and CancelTasks select by.
struct JobSpec {
  int id = 0;
  int32_t type = kUpdateType;
  int32_t limit = 0;
  int32_t key = 0;
  bool throws = false;
  bool honoursCancel = true;  // false: Cancel leaves no mark, as the base job's does
};

// A job that reports each stage of its life to the journal. Run executes on a worker, while
// OnComplete and the callback execute on the thread that polls. The destructor reports too, so the
// journal must outlive every job, including probes that are never submitted.
class TestJob : public Tavrik::AsyncTask {
 public:
  // `key` belongs to the base class, so it is assigned in the body; an initializer list can name
  // just a class's own members and its bases.
  TestJob(Journal& journal, const JobSpec& spec) : journal_(journal), spec_(spec) { key = spec.key; }
  ~TestJob() override { journal_.Destroyed(spec_.id); }

  int32_t TypeId() const override { return spec_.type; }
  int32_t MaxRunning() const override { return spec_.limit; }
  // Like a tile download: the same type and the same thing to fetch.
  bool IsSameAs(const Tavrik::AsyncTask* other) const override {
    // The cast yields null both for a null pointer and for a job of another class, and either
    // counts as different.
    const auto* job = dynamic_cast<const TestJob*>(other);
    return job != nullptr && job->spec_.type == spec_.type && job->spec_.id == spec_.id;
  }
  void Cancel() override {
    // Without the mark nobody is woken either, so such a job stays blocked until the test releases
    // it.
    if (!spec_.honoursCancel) return;
    // The flag must be set before the wake, or the worker could test it too early and sleep on.
    cancelled_ = true;
    journal_.Notify();
  }
  bool IsCancelled() const override { return cancelled_; }
  void Run() override {
    journal_.Started(spec_.id);
    journal_.AwaitRelease(spec_.id, cancelled_);
    // Thrown after the wait, so the job is seen as started and holds its slot before it fails.
    if (spec_.throws) throw std::runtime_error("transfer failed");
  }
  void OnComplete() override {
    journal_.Completed(spec_.id);
    if (onComplete) onComplete(*this);
  }

  // Called after the completion is recorded, so a callback already finds its own id among the
  // completed ones.
  std::function<void(TestJob&)> onComplete;

 private:
  Journal& journal_;
  JobSpec spec_;
  // Atomic because the test thread sets it while a worker is waiting on it.
  std::atomic<bool> cancelled_{false};
};

// Polls until the condition holds; false when the workers did not get there in time.
template <typename Condition>
bool PollUntil(TaskManager& manager, Condition condition) {
  // A steady clock keeps the deadline from moving when the system time is set.
  const auto deadline = std::chrono::steady_clock::now() + kPatience;
  while (std::chrono::steady_clock::now() < deadline) {
    manager.Poll();
    // Tested after the poll, so a condition that already holds still gets one poll first.
    if (condition()) return true;
    std::this_thread::yield();
  }
  return false;
}

bool PollUntilIdle(TaskManager& manager) {
  return PollUntil(manager, [&manager] { return manager.IsIdle(); });
}

TEST(TaskManager, PerTypeLimitQueuesAndThePollThatCompletesARunStartsTheNext) {
  Journal journal;
  TaskManager manager;
  for (int id = 1; id <= 5; ++id) {
    manager.Submit(new TestJob(journal, {.id = id, .type = kDownloadType, .limit = kDownloadLimit, .key = id}));
  }
  // With a limit of 4, jobs 1 to 4 start at once and 5 stays queued. Each blocks in its run, so no
  // slot can come free by itself.
  ASSERT_TRUE(journal.AwaitStarted(4));
  manager.Poll();  // nothing has finished: nothing starts
  EXPECT_FALSE(journal.HasStarted(5)) << "the fifth download must wait in the queue";
  EXPECT_TRUE(manager.HasTask(kDownloadType, 5));

  journal.Release(2);
  // Give a queued job that wrongly starts without a poll the time to show itself.
  std::this_thread::sleep_for(std::chrono::milliseconds(50));
  EXPECT_FALSE(journal.HasStarted(5)) << "a finished run keeps its slot until a poll completes it";
  EXPECT_TRUE(manager.HasTask(kDownloadType, 2)) << "a finished job counts until its completion";
  ASSERT_TRUE(PollUntil(manager, [&] { return journal.HasCompleted(2); }));
  // The poll that completes a job also deletes it before it returns, so no further wait is needed.
  EXPECT_TRUE(journal.IsDestroyed(2));
  ASSERT_TRUE(journal.AwaitStarted(5)) << "the poll that completed a download starts the queued one";

  journal.ReleaseAll();
  ASSERT_TRUE(PollUntilIdle(manager));
  std::vector<int> completed = journal.CompletedIds();
  // Sorted because the order in which the released jobs finish depends on the workers.
  std::sort(completed.begin(), completed.end());
  EXPECT_EQ(completed, (std::vector<int>{1, 2, 3, 4, 5}));
  EXPECT_EQ(journal.DestroyedIds().size(), 5u);
}

TEST(TaskManager, StartedJobsBeyondThePoolWaitForAFreeWorker) {
  Journal journal;
  TaskManager manager;
  const int started = static_cast<int>(TaskManager::kMaxWorkers);
  // These jobs have no type limit, so the number of workers is what holds back the last three.
  for (int id = 1; id <= started + 3; ++id) manager.Submit(new TestJob(journal, {.id = id, .type = kUpdateType}));
  ASSERT_TRUE(journal.AwaitStarted(started));
  // Give a wrongly made extra worker the time to show itself.
  std::this_thread::sleep_for(std::chrono::milliseconds(50));
  EXPECT_EQ(journal.StartedCount(), TaskManager::kMaxWorkers);
  journal.Release(1);
  // No poll happens in between: a free worker takes waiting work by itself, unlike a type's slot,
  // which a poll has to free.
  ASSERT_TRUE(journal.AwaitStarted(started + 1)) << "a worker that ends its run takes the next job";
  journal.ReleaseAll();
  ASSERT_TRUE(PollUntilIdle(manager));
  EXPECT_EQ(journal.CompletedIds().size(), TaskManager::kMaxWorkers + 3);
}

TEST(TaskManager, CompletionRunsOnlyOnThePollingThread) {
  Journal journal;
  TaskManager manager;
  for (int id = 1; id <= 6; ++id) manager.Submit(new TestJob(journal, {.id = id, .type = kTileType, .limit = 2}));
  journal.ReleaseAll();
  std::thread::id pollingThread;
  std::thread poller([&] {
    pollingThread = std::this_thread::get_id();
    PollUntilIdle(manager);
  });
  // The join comes before pollingThread is read, which orders that read after the write in the
  // other thread.
  poller.join();
  const std::vector<std::thread::id> threads = journal.CompletionThreads();
  ASSERT_EQ(threads.size(), 6u);
  for (const std::thread::id thread : threads) EXPECT_EQ(thread, pollingThread);
}

TEST(TaskManager, JobsWithoutALimitAreNeverQueued) {
  Journal journal;
  TaskManager manager;
  manager.Submit(new TestJob(journal, {.id = 100, .type = kDownloadType, .limit = 1}));
  manager.Submit(new TestJob(journal, {.id = 101, .type = kDownloadType, .limit = 1}));
  // None of these jobs ends before the release, so seeing 13 starts, these 12 and download 100,
  // takes 13 workers at the same time.
  constexpr int kUnlimited = 12;
  for (int id = 1; id <= kUnlimited; ++id) manager.Submit(new TestJob(journal, {.id = id, .type = kUpdateType}));
  ASSERT_TRUE(journal.AwaitStarted(kUnlimited + 1));
  EXPECT_FALSE(journal.HasStarted(101));
  journal.ReleaseAll();
  ASSERT_TRUE(PollUntilIdle(manager));
  EXPECT_EQ(journal.CompletedIds().size(), kUnlimited + 2u);
}

TEST(TaskManager, SubmittingAnOwnedJobAgainIsIgnored) {
  Journal journal;
  TaskManager manager;
  auto* running = new TestJob(journal, {.id = 1, .type = kDownloadType, .limit = 1});
  auto* queued = new TestJob(journal, {.id = 2, .type = kDownloadType, .limit = 1});
  auto* completing = new TestJob(journal, {.id = 3, .type = kUpdateType});
  // Resubmitting from its own completion, while the manager still holds it.
  completing->onComplete = [&manager](TestJob& self) { manager.Submit(&self); };
  manager.Submit(running);
  manager.Submit(queued);
  manager.Submit(completing);
  // Jobs 1 and 3 run while 2 waits for the single download slot, so the repeated submits below
  // meet one running and one queued job.
  ASSERT_TRUE(journal.AwaitStarted(2));
  manager.Submit(running);
  manager.Submit(queued);
  manager.Submit(nullptr);
  journal.ReleaseAll();
  ASSERT_TRUE(PollUntilIdle(manager));
  std::vector<int> completed = journal.CompletedIds();
  std::sort(completed.begin(), completed.end());
  EXPECT_EQ(completed, (std::vector<int>{1, 2, 3}));
  // Three starts and three destructions show that the repeats neither ran a job twice nor deleted
  // it twice.
  EXPECT_EQ(journal.StartedCount(), 3u);
  EXPECT_EQ(journal.DestroyedIds().size(), 3u);
}

TEST(TaskManager, CancellingAWebMapDropsItsQueuedTilesAndStopsItsRunningOnes) {
  Journal journal;
  TaskManager manager;
  constexpr int32_t kMap = 7;
  constexpr int32_t kOtherMap = 8;
  // Tiles 1 and 2 take the two slots; 3 and 4 queue ahead of the other map's tile.
  for (int id = 1; id <= 4; ++id) manager.Submit(new TestJob(journal, {.id = id, .type = kTileType, .limit = 2, .key = kMap}));
  manager.Submit(new TestJob(journal, {.id = 5, .type = kTileType, .limit = 2, .key = kOtherMap}));
  ASSERT_TRUE(journal.AwaitStarted(2));

  // With false, running jobs are cancelled too. Queued ones are deleted within the call, which is
  // why the next checks need no poll.
  manager.CancelTasks(kTileType, false, kMap);
  EXPECT_TRUE(journal.IsDestroyed(3));
  EXPECT_TRUE(journal.IsDestroyed(4));
  EXPECT_FALSE(journal.IsDestroyed(5));
  EXPECT_TRUE(manager.HasTask(kTileType, kMap)) << "cancelled runs count until a poll deletes them";

  // Nothing releases tiles 1 and 2; the cancel alone ends their runs.
  ASSERT_TRUE(PollUntil(manager, [&] { return journal.IsDestroyed(1) && journal.IsDestroyed(2); }));
  EXPECT_FALSE(manager.HasTask(kTileType, kMap));
  ASSERT_TRUE(journal.AwaitStarted(3)) << "freed slots start the other map's tile";
  journal.Release(5);
  ASSERT_TRUE(PollUntilIdle(manager));
  // Cancelled runs are deleted without OnComplete, so tile 5 is the only completion.
  EXPECT_EQ(journal.CompletedIds(), (std::vector<int>{5}));
}

TEST(TaskManager, CancellingQueuedOnlyLeavesRunningJobsAlone) {
  Journal journal;
  TaskManager manager;
  std::vector<TestJob*> jobs;
  const JobSpec specs[] = {
      {.id = 1, .type = kDownloadType, .limit = 2, .key = 10000}, {.id = 2, .type = kDownloadType, .limit = 2, .key = 10000},
      {.id = 3, .type = kDownloadType, .limit = 2, .key = 10000}, {.id = 4, .type = kDownloadType, .limit = 2, .key = 1}};
  for (const JobSpec& spec : specs) {
    // The pointers are kept to look at the running jobs later. They hold as long as the manager
    // keeps those jobs, and jobs[2] dangles once the first cancel has deleted it.
    jobs.push_back(new TestJob(journal, spec));
    manager.Submit(jobs.back());
  }
  ASSERT_TRUE(journal.AwaitStarted(2));
  // Job 3 matches both the key and the queued state; 4 differs by key, and 1 and 2 are already
  // running.
  manager.CancelTasks(kDownloadType, true, 10000);
  EXPECT_TRUE(journal.IsDestroyed(3));
  EXPECT_FALSE(journal.IsDestroyed(4));
  EXPECT_FALSE(jobs[0]->IsCancelled());
  EXPECT_FALSE(jobs[1]->IsCancelled());
  EXPECT_TRUE(manager.HasTask(kDownloadType, 10000));
  EXPECT_TRUE(manager.HasTask(kDownloadType, 1));

  // Key 0 selects every key, so job 4 goes although its key is 1.
  manager.CancelTasks(kDownloadType, true, 0);
  EXPECT_TRUE(journal.IsDestroyed(4));
  journal.ReleaseAll();
  ASSERT_TRUE(PollUntilIdle(manager));
  std::vector<int> completed = journal.CompletedIds();
  std::sort(completed.begin(), completed.end());
  EXPECT_EQ(completed, (std::vector<int>{1, 2}));
}

TEST(TaskManager, HasTaskCountsACancelledRunUntilAPollDeletesIt) {
  Journal journal;
  TaskManager manager;
  EXPECT_FALSE(manager.HasTask(kListType, 0));
  manager.Submit(new TestJob(journal, {.id = 1, .type = kListType}));
  ASSERT_TRUE(journal.AwaitStarted(1));
  EXPECT_TRUE(manager.HasTask(kListType, 0));
  EXPECT_FALSE(manager.HasTask(kListType, 5));
  EXPECT_FALSE(manager.HasTask(kDownloadType, 0));
  manager.CancelTasks(kListType, false, 0);
  // This cannot race with the worker: even if the cancelled run has ended by now, the job counts
  // until a poll.
  EXPECT_TRUE(manager.HasTask(kListType, 0));
  ASSERT_TRUE(PollUntil(manager, [&] { return journal.IsDestroyed(1); }));
  EXPECT_FALSE(manager.HasTask(kListType, 0));
  EXPECT_TRUE(journal.CompletedIds().empty());
  EXPECT_TRUE(manager.IsIdle());
}

TEST(TaskManager, SimilarTasksAndCancelByProbe) {
  Journal journal;
  TaskManager manager;
  for (int id = 1; id <= 3; ++id) manager.Submit(new TestJob(journal, {.id = id, .type = kTileType, .limit = 1}));
  ASSERT_TRUE(journal.AwaitStarted(1));

  // Probes are never submitted. They are compared by type and id through IsSameAs, so each stands
  // for a job without being it.
  const TestJob runningProbe(journal, {.id = 1, .type = kTileType, .limit = 1});
  TestJob queuedProbe(journal, {.id = 3, .type = kTileType, .limit = 1});
  const TestJob absentProbe(journal, {.id = 9, .type = kTileType, .limit = 1});
  const TestJob otherType(journal, {.id = 1, .type = kDownloadType});
  EXPECT_TRUE(manager.HasSimilarTask(&runningProbe));
  EXPECT_TRUE(manager.HasSimilarTask(&queuedProbe));
  EXPECT_FALSE(manager.HasSimilarTask(&absentProbe));
  EXPECT_FALSE(manager.HasSimilarTask(&otherType));
  EXPECT_FALSE(manager.HasSimilarTask(nullptr));

  // A queued match is deleted; the probe stays the caller's.
  EXPECT_TRUE(manager.Cancel(&queuedProbe));
  // The probe with the same id is still alive, so this record can only come from the queued job.
  EXPECT_TRUE(journal.IsDestroyed(3));
  EXPECT_FALSE(manager.HasSimilarTask(&queuedProbe));
  // A running match is asked to cancel; a second request finds no uncancelled match.
  TestJob runningAgain(journal, {.id = 1, .type = kTileType, .limit = 1});
  // The request goes to the matching job in the manager, not to the probe, whose own flag stays
  // clear.
  EXPECT_TRUE(manager.Cancel(&runningAgain));
  EXPECT_FALSE(manager.Cancel(&runningAgain));
  EXPECT_FALSE(manager.Cancel(nullptr));

  ASSERT_TRUE(PollUntil(manager, [&] { return journal.IsDestroyed(1); }));
  ASSERT_TRUE(journal.AwaitStarted(2));
  journal.ReleaseAll();
  ASSERT_TRUE(PollUntilIdle(manager));
  // Job 3 was deleted from the queue and job 1 was cancelled, so 2 alone reaches completion.
  EXPECT_EQ(journal.CompletedIds(), (std::vector<int>{2}));
}

TEST(TaskManager, CancelOfTheQueuedJobItselfDeletesIt) {
  Journal journal;
  TaskManager manager;
  manager.Submit(new TestJob(journal, {.id = 1, .type = kTileType, .limit = 1}));
  auto* queued = new TestJob(journal, {.id = 2, .type = kTileType, .limit = 1});
  manager.Submit(queued);
  // Here the argument is the very job that gets deleted, so `queued` must not be used after this
  // call.
  EXPECT_TRUE(manager.Cancel(queued));
  EXPECT_TRUE(journal.IsDestroyed(2));
  journal.ReleaseAll();
  ASSERT_TRUE(PollUntilIdle(manager));
}

TEST(TaskManager, ACompletingJobHoldsItsSlotAndItsPollStartsWhatItSubmits) {
  Journal journal;
  TaskManager manager;
  auto* first = new TestJob(journal, {.id = 1, .type = kDownloadType, .limit = 1});
  // Plain flags are enough, as the callback runs inside Poll on this same thread.
  bool sawItself = false;
  bool secondWaited = false;
  first->onComplete = [&](TestJob& self) {
    // Asking and submitting from a completion must work, so the manager may not hold a lock here
    // that these calls would need.
    sawItself = manager.HasTask(kDownloadType, 0) && manager.HasSimilarTask(&self);
    manager.Submit(new TestJob(journal, {.id = 2, .type = kDownloadType, .limit = 1}));
    // Gives a second job that wrongly starts during the completion the time to show itself.
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    secondWaited = !journal.HasStarted(2);
  };
  manager.Submit(first);
  // May come before the run has begun; the journal remembers the release.
  journal.Release(1);
  ASSERT_TRUE(PollUntil(manager, [&] { return journal.HasCompleted(1); }));
  EXPECT_TRUE(sawItself);
  EXPECT_TRUE(secondWaited) << "the completing job still fills its type's one slot";
  ASSERT_TRUE(journal.AwaitStarted(2)) << "the poll that completed the first starts the second";
  journal.ReleaseAll();
  ASSERT_TRUE(PollUntilIdle(manager));
  EXPECT_EQ(journal.CompletedIds(), (std::vector<int>{1, 2}));
}

TEST(TaskManager, AThrowingRunFinishesAsFailed) {
  Journal journal;
  TaskManager manager;
  auto* failing = new TestJob(journal, {.id = 1, .type = kDownloadType, .limit = 1, .throws = true});
  std::string failure;
  failing->onComplete = [&failure](TestJob& self) {
    try {
      // Rethrowing turns the stored exception back into its type, so its text can be compared.
      std::rethrow_exception(self.Failure());
    } catch (const std::runtime_error& error) {
      failure = error.what();
    }
  };
  auto* next = new TestJob(journal, {.id = 2, .type = kDownloadType, .limit = 1});
  // Starts as true, so a callback that never runs fails the check as well.
  bool nextFailed = true;
  next->onComplete = [&nextFailed](TestJob& self) { nextFailed = self.Failure() != nullptr; };
  manager.Submit(failing);
  manager.Submit(next);
  journal.ReleaseAll();
  ASSERT_TRUE(PollUntilIdle(manager)) << "the failed job must free its slot for the queued one";
  EXPECT_EQ(failure, "transfer failed");
  EXPECT_FALSE(nextFailed);
  // The order is fixed here: with one slot, job 2 cannot start before job 1 has completed.
  EXPECT_EQ(journal.CompletedIds(), (std::vector<int>{1, 2}));
}

TEST(TaskManager, ShutdownCancelsEverythingAndCompletesOnlyUncancelledJobs) {
  Journal journal;
  TaskManager manager;
  for (int id = 1; id <= 6; ++id) manager.Submit(new TestJob(journal, {.id = id, .type = kTileType, .limit = 2}));
  manager.Submit(new TestJob(journal, {.id = 10, .type = kListType}));
  // A job whose Cancel leaves no mark runs on and is completed by the final polls.
  manager.Submit(new TestJob(journal, {.id = 20, .type = kUpdateType, .honoursCancel = false}));
  // Two of the six tiles, job 10 and job 20 start; four tiles stay queued.
  ASSERT_TRUE(journal.AwaitStarted(4));
  // Job 20 ignores its cancel and would keep Shutdown waiting, so it is released beforehand.
  journal.Release(20);
  manager.Shutdown();
  EXPECT_TRUE(manager.IsIdle());
  EXPECT_EQ(journal.CompletedIds(), (std::vector<int>{20}));
  // Six tiles and two others: all eight are deleted, whether they ran or not.
  EXPECT_EQ(journal.DestroyedIds().size(), 8u);
  EXPECT_EQ(journal.StartedCount(), 4u) << "queued jobs are deleted without running";
}

TEST(TaskManager, DestroyingTheManagerWaitsForRunningWork) {
  Journal journal;
  {
    TaskManager manager;
    manager.Submit(new TestJob(journal, {.id = 1, .type = kUpdateType}));
    manager.Submit(new TestJob(journal, {.id = 2, .type = kTileType, .limit = 1}));
    manager.Submit(new TestJob(journal, {.id = 3, .type = kTileType, .limit = 1}));
    // Jobs 1 and 2 are running and 3 is queued, so the destructor meets both kinds.
    ASSERT_TRUE(journal.AwaitStarted(2));
    // Needed before the scope closes, as the destructor waits for the runs to end.
    journal.ReleaseAll();
  }
  EXPECT_EQ(journal.DestroyedIds().size(), 3u);
  // The destructor deletes finished and queued jobs without completing them, unlike Shutdown,
  // which completes an uncancelled one.
  EXPECT_TRUE(journal.CompletedIds().empty());
}

TEST(TaskManager, InstanceIsOneManager) {
  EXPECT_EQ(&TaskManager::Instance(), &TaskManager::Instance());
  // The other tests use managers of their own, so the shared one has received no jobs.
  EXPECT_TRUE(TaskManager::Instance().IsIdle());
}

}  // namespace
