#include "cli/batch_runner.h"

#include <fcntl.h>
#include <sched.h>
#include <sys/mman.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstring>

namespace {
// The signals that end a run. A run ended by one ends its workers with it,
// and waits for them, so that each has removed its half-written output
// before the tool is gone.
constexpr int kEndingSignals[] = {SIGINT, SIGTERM, SIGHUP, SIGQUIT};
constexpr size_t kEndingCount = sizeof kEndingSignals / sizeof kEndingSignals[0];
struct sigaction toolActions[kEndingCount];
// A SIGCHLD ignored by whoever started the tool (it is inherited) would
// leave no exit code to wait for: the batch takes the default while it runs.
struct sigaction toolChildAction;
// The workers running now, for the signal handler; 0 marks a free slot.
constexpr int kMaxWorkers = 512;
volatile pid_t workerPids[kMaxWorkers];

void EndWorkersAndDie(int signal) {
  for (volatile pid_t& pid : workerPids) {
    if (pid > 0) ::kill(pid, signal);
  }
  for (volatile pid_t& pid : workerPids) {
    if (pid > 0) ::waitpid(pid, nullptr, 0);
  }
  for (size_t i = 0; i < kEndingCount; ++i) {
    if (kEndingSignals[i] == signal) ::sigaction(signal, &toolActions[i], nullptr);
  }
  ::raise(signal);
}

void TakeEndingSignals() {
  struct sigaction action {};
  action.sa_handler = EndWorkersAndDie;
  sigfillset(&action.sa_mask);
  for (size_t i = 0; i < kEndingCount; ++i) ::sigaction(kEndingSignals[i], &action, &toolActions[i]);
  struct sigaction childDefault {};
  childDefault.sa_handler = SIG_DFL;
  ::sigaction(SIGCHLD, &childDefault, &toolChildAction);
}

void GiveBackEndingSignals() {
  for (size_t i = 0; i < kEndingCount; ++i) ::sigaction(kEndingSignals[i], &toolActions[i], nullptr);
  ::sigaction(SIGCHLD, &toolChildAction, nullptr);
}

sigset_t EndingSet() {
  sigset_t set;
  sigemptyset(&set);
  for (int signal : kEndingSignals) sigaddset(&set, signal);
  return set;
}

void CopyAll(int from, int to) {
  char buffer[1 << 16];
  if (::lseek(from, 0, SEEK_SET) != 0) return;
  for (;;) {
    ssize_t got = ::read(from, buffer, sizeof buffer);
    if (got < 0 && errno == EINTR) continue;
    if (got <= 0) return;
    for (ssize_t done = 0; done < got;) {
      ssize_t put = ::write(to, buffer + done, static_cast<size_t>(got - done));
      if (put < 0 && errno == EINTR) continue;
      if (put < 0) return;
      done += put;
    }
  }
}

// A memory file for what a worker prints, never one of the standard
// descriptors (a tool started with one of them closed would get it).
int MakeCapture(const char* name) {
  const int fd = ::memfd_create(name, MFD_CLOEXEC);
  if (fd < 0 || fd > STDERR_FILENO) return fd;
  const int moved = ::fcntl(fd, F_DUPFD_CLOEXEC, STDERR_FILENO + 1);
  ::close(fd);
  return moved;
}

enum class State { kWaiting, kRunning, kFinished, kShown };

struct Job {
  State state = State::kWaiting;
  pid_t pid = 0;
  int slot = -1;
  int out = -1, err = -1;  // what the worker printed, held until its turn
  bool costKnown = false;
  uint64_t cost = 0;
  int code = 0;
  int signal = 0;          // the signal that ended the worker, if one did
};

// What one batch has to hand: the caller's functions and the jobs' states.
struct Batch {
  const std::function<int(size_t)>& run;
  const std::function<uint64_t(size_t)>& cost;
  const std::function<std::string(size_t)>& name;
  const BatchSettings& settings;
  std::vector<Job> jobs;
  int running = 0;
  uint64_t inFlight = 0;
  size_t finished = 0;
  bool progressShown = false;
};

void ClearProgress(Batch* b) {
  if (b->progressShown) std::fputs("\r\033[K", stderr);
  std::fflush(stderr);
  b->progressShown = false;
}

void ShowProgress(Batch* b) {
  if (!b->settings.progress) return;
  std::fprintf(stderr, "\r\033[K%s: %zu of %zu files done, %d at work", b->settings.toolName.c_str(), b->finished,
               b->jobs.size(), b->running);
  std::fflush(stderr);
  b->progressShown = true;
}

// The job's own code, or the worker's death as a failure.
int RunInWorker(const Batch& b, size_t k) {
  try {
    return b.run(k);
  } catch (...) {
    std::fprintf(stderr, "%s: %s: internal error; not converted\n", b.settings.toolName.c_str(),
                 b.name(k).c_str());
    return b.settings.crashCode;
  }
}

// Starts job k in a worker of its own; false when the system has no process
// or memory for one.
bool StartWorker(Batch* b, size_t k, const sigset_t& toolMask) {
  Job& job = b->jobs[k];
  job.out = MakeCapture("horalux-job-out");
  job.err = MakeCapture("horalux-job-err");
  int slot = 0;
  while (slot < kMaxWorkers && workerPids[slot] != 0) ++slot;
  if (job.out < 0 || job.err < 0 || slot == kMaxWorkers) {
    if (job.out >= 0) ::close(job.out);
    if (job.err >= 0) ::close(job.err);
    job.out = job.err = -1;
    return false;
  }
  // Anything buffered now would be written again by the worker.
  std::fflush(nullptr);
  const sigset_t ending = EndingSet();
  sigset_t before;
  ::sigprocmask(SIG_BLOCK, &ending, &before);
  const pid_t pid = ::fork();
  if (pid == 0) {
    GiveBackEndingSignals();
    ::sigprocmask(SIG_SETMASK, &toolMask, nullptr);
    ::dup2(job.out, STDOUT_FILENO);
    ::dup2(job.err, STDERR_FILENO);
    const int code = RunInWorker(*b, k);
    std::fflush(nullptr);
    ::_exit(code & 0xFF);
  }
  if (pid > 0) workerPids[slot] = pid;
  ::sigprocmask(SIG_SETMASK, &before, nullptr);
  if (pid < 0) {
    ::close(job.out);
    ::close(job.err);
    job.out = job.err = -1;
    return false;
  }
  job.pid = pid;
  job.slot = slot;
  job.state = State::kRunning;
  ++b->running;
  b->inFlight += job.cost;
  return true;
}

// Without a worker to be had and none running, the job runs here: every
// earlier job has been shown, so its lines still come in order.
void RunHere(Batch* b, size_t k) {
  ClearProgress(b);
  b->jobs[k].code = RunInWorker(*b, k);
  std::fflush(nullptr);
  b->jobs[k].state = State::kFinished;
  ++b->finished;
}

void StartWhatFits(Batch* b, size_t* next, const sigset_t& toolMask) {
  const BatchSettings& s = b->settings;
  while (*next < b->jobs.size() && b->running < s.workers) {
    Job& job = b->jobs[*next];
    if (!job.costKnown) {
      job.cost = b->cost(*next);
      job.costKnown = true;
    }
    if (b->running > 0 && s.memoryCap > 0 && b->inFlight + job.cost > s.memoryCap) return;
    if (!StartWorker(b, *next, toolMask)) {
      if (b->running > 0) return;  // one will free its place
      RunHere(b, *next);
    }
    ++*next;
  }
}

void MarkFinished(Batch* b, Job* job, int code, int signal) {
  workerPids[job->slot] = 0;
  job->state = State::kFinished;
  job->code = code;
  job->signal = signal;
  --b->running;
  b->inFlight -= job->cost;
  ++b->finished;
}

void Finish(Batch* b, pid_t pid, int status) {
  for (Job& job : b->jobs) {
    if (job.state != State::kRunning || job.pid != pid) continue;
    if (WIFEXITED(status)) {
      MarkFinished(b, &job, WEXITSTATUS(status), 0);
    } else {
      MarkFinished(b, &job, b->settings.crashCode, WIFSIGNALED(status) ? WTERMSIG(status) : 0);
    }
    return;
  }
}

// The workers can no longer be waited for (something else reaped them): what
// they did is unknown, so their jobs count as failed.
void ForgetWorkers(Batch* b) {
  for (Job& job : b->jobs) {
    if (job.state == State::kRunning) MarkFinished(b, &job, b->settings.crashCode, 0);
  }
}

void Show(Batch* b, size_t k) {
  Job& job = b->jobs[k];
  if (job.out >= 0) {
    CopyAll(job.out, STDOUT_FILENO);
    CopyAll(job.err, STDERR_FILENO);
    ::close(job.out);
    ::close(job.err);
    job.out = job.err = -1;
  }
  if (job.pid > 0 && job.signal != 0) {
    std::fprintf(stderr, "%s: %s: its worker was ended by signal %d (%s); not converted\n",
                 b->settings.toolName.c_str(), b->name(k).c_str(), job.signal, strsignal(job.signal));
  }
  job.state = State::kShown;
}

// Shows every finished job whose earlier jobs are all shown.
void ShowInOrder(Batch* b, size_t* shown) {
  bool any = false;
  while (*shown < b->jobs.size() && b->jobs[*shown].state == State::kFinished) {
    if (!any) ClearProgress(b);
    any = true;
    Show(b, (*shown)++);
  }
  std::fflush(stdout);
  std::fflush(stderr);
}

std::vector<int> RunOneAfterAnother(size_t count, const std::function<int(size_t)>& run) {
  std::vector<int> codes;
  for (size_t k = 0; k < count; ++k) codes.push_back(run(k));
  return codes;
}
}  // namespace

std::vector<int> RunBatch(size_t count, const std::function<int(size_t)>& run,
                          const std::function<uint64_t(size_t)>& cost,
                          const std::function<std::string(size_t)>& name, const BatchSettings& settings) {
  if (settings.workers <= 1 || count <= 1) return RunOneAfterAnother(count, run);
  BatchSettings s = settings;
  s.workers = std::min(s.workers, kMaxWorkers);
  Batch b{run, cost, name, s, std::vector<Job>(count)};
  sigset_t toolMask;
  ::sigprocmask(SIG_SETMASK, nullptr, &toolMask);
  TakeEndingSignals();
  size_t next = 0, shown = 0;
  while (shown < count) {
    ShowInOrder(&b, &shown);
    StartWhatFits(&b, &next, toolMask);
    ShowInOrder(&b, &shown);
    if (b.running == 0) {
      if (shown == count) break;
      continue;
    }
    ShowProgress(&b);
    int status = 0;
    const pid_t pid = ::waitpid(-1, &status, 0);
    if (pid > 0) Finish(&b, pid, status);
    if (pid < 0 && errno == ECHILD) ForgetWorkers(&b);
  }
  ClearProgress(&b);
  GiveBackEndingSignals();
  std::vector<int> codes;
  for (const Job& job : b.jobs) codes.push_back(job.code);
  return codes;
}

BatchSettings DefaultBatch(const std::string& toolName, int jobs, int crashCode) {
  BatchSettings settings;
  settings.crashCode = crashCode;
  settings.workers = jobs > 0 ? jobs : ProcessorCount();
  settings.memoryCap = DefaultMemoryCap();
  settings.toolName = toolName;
  settings.progress = ::isatty(STDERR_FILENO) != 0;
  return settings;
}

int ProcessorCount() {
  cpu_set_t set;
  if (::sched_getaffinity(0, sizeof set, &set) == 0) return std::max(1, CPU_COUNT(&set));
  return static_cast<int>(std::max(1L, ::sysconf(_SC_NPROCESSORS_ONLN)));
}

uint64_t DefaultMemoryCap() {
  const long pages = ::sysconf(_SC_PHYS_PAGES), pageSize = ::sysconf(_SC_PAGESIZE);
  if (pages <= 0 || pageSize <= 0) return 0;
  return static_cast<uint64_t>(pages) * static_cast<uint64_t>(pageSize) / 2;
}
