#pragma once

#include <optional>
#include <string>

#include "task_runner.h"
#include "wire.h"

namespace zelk {

// A checked "/Task.Start": the work to run and the output it reports.
struct PreparedTask {
  TaskWork work;
  std::string output;
};

struct TaskRefusal {
  int code = 0;
  std::string error;  // never holds a password
};

// Checks the request before the task is started: its type and parameters,
// every input opening with its password, page indexes and ranges inside
// their file, and the output's folder. "Split" makes its output folder
// here, which must not exist yet; the work removes it again when it ends
// without finishing (or is dropped unstarted). None, with the failure,
// when anything does not hold.
std::optional<PreparedTask> prepareTask(const Json& request, TaskRefusal& refusal);

}  // namespace zelk
