#pragma once
// Converting many inputs at once for the command-line tools. Each job runs in
// a worker process of its own: the loaders keep their state in module-wide
// variables, as the DLL does, so two pictures cannot share a process, and a
// file that crashes its worker stops only itself. What a job prints is held
// back and shown in input order, as a run of one job after the other would
// show it.
#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

struct BatchSettings {
  int workers = 1;         // jobs at once; 1 runs them one after the other in this process
  uint64_t memoryCap = 0;  // the most bytes of jobs at once, by their costs; 0: no cap
  // The tool's name for the progress line and for the line about a worker
  // that ended without an exit code.
  std::string toolName;
  bool progress = false;   // a line counting finished files on standard error (a terminal)
  int crashCode = 1;       // what a job whose worker died returns
};

// Runs run(k) for k = 0 .. count-1 and returns what each returned (0 to
// 255: an exit code, or the tool's own account of the job) in that order. cost(k), asked just before job k may start, is the memory the job
// will take; jobs start in input order while fewer than settings.workers run
// and their costs fit under the cap together, and a job larger than the cap
// runs alone. name(k) names job k in the line said of a worker that died.
// A job's standard output and error reach the tool's own, whole and in
// input order, as soon as every earlier job has finished.
std::vector<int> RunBatch(size_t count, const std::function<int(size_t)>& run,
                          const std::function<uint64_t(size_t)>& cost,
                          const std::function<std::string(size_t)>& name, const BatchSettings& settings);

// A batch for tool of jobs workers at once (0: one per processor) under the
// default memory cap, with progress when standard error is a terminal; a job
// whose worker dies returns crashCode.
BatchSettings DefaultBatch(const std::string& toolName, int jobs, int crashCode);

// The processors this process may run on.
int ProcessorCount();
// Half the machine's memory: what a batch keeps in flight at most by default.
uint64_t DefaultMemoryCap();
