// Defaults of the job base: a job of type 0 with no limit that does nothing.
#include "core/async_task.h"

namespace Tavrik {

AsyncTask::~AsyncTask() = default;

int32_t AsyncTask::TypeId() const { return 0; }

int32_t AsyncTask::MaxRunning() const { return 0; }

bool AsyncTask::IsSameAs(const AsyncTask* other) const {
  return other != nullptr && other->TypeId() == TypeId();
}

void AsyncTask::Cancel() {}

bool AsyncTask::IsCancelled() const { return false; }

void AsyncTask::Run() {}

void AsyncTask::OnComplete() {}

}  // namespace Tavrik
