#include "cli/output_file.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <cstring>

namespace {
// The temporary file being written, removed if a signal ends the run, so an
// interrupted run leaves no half file.
char pendingTemp[4096];
volatile sig_atomic_t pendingSet = 0;
mode_t createMode = 0644;

void RemovePendingAndDie(int signal) {
  if (pendingSet) ::unlink(pendingTemp);
  std::signal(signal, SIG_DFL);
  std::raise(signal);
}
}  // namespace

std::string DirName(const std::string& path) {
  size_t slash = path.find_last_of('/');
  if (slash == std::string::npos) return ".";
  return slash == 0 ? "/" : path.substr(0, slash);
}

std::string BaseName(const std::string& path) {
  size_t slash = path.find_last_of('/');
  return slash == std::string::npos ? path : path.substr(slash + 1);
}

std::string Stem(const std::string& path) {
  std::string base = BaseName(path);
  const size_t dot = base.find_last_of('.');
  if (dot != std::string::npos && dot > 0) base.resize(dot);
  return base;
}

std::string OutputNameFor(const std::string& input, const std::string& dir, const std::string& extension) {
  const std::string base = Stem(input) + extension;
  if (!dir.empty()) return dir.back() == '/' ? dir + base : dir + "/" + base;
  return input.find('/') == std::string::npos ? base : DirName(input) + "/" + base;
}

namespace {
// The path with its folder resolved, for comparing names that are not files yet.
std::string Canonical(const std::string& path) {
  char* dir = ::realpath(DirName(path).c_str(), nullptr);
  if (!dir) return path;
  std::string result = std::string(dir) + "/" + BaseName(path);
  std::free(dir);
  return result;
}

}  // namespace

// Whether writing out would replace the file in: the same name, or another
// name of the same file.
bool SamePlace(const std::string& out, const std::string& in) {
  if (out == in || Canonical(out) == Canonical(in)) return true;
  struct stat a, b;
  return ::stat(out.c_str(), &a) == 0 && ::stat(in.c_str(), &b) == 0 && a.st_dev == b.st_dev &&
         a.st_ino == b.st_ino;
}

void PrepareOutputFiles() {
  createMode = ::umask(0);
  ::umask(createMode);
  createMode = 0666 & ~createMode;
  for (int signal : {SIGINT, SIGTERM, SIGHUP, SIGQUIT}) std::signal(signal, RemovePendingAndDie);
}

std::string WriteOutput(const std::string& target, const Writer& write) {
  if (target == "-") {
    std::string error = write(stdout);
    if (error.empty() && std::fflush(stdout) != 0) error = std::strerror(errno);
    return error.empty() ? error : "cannot write to standard output: " + error;
  }
  // A device or a pipe (/dev/null, a named pipe) is written as it is: a
  // rename would replace it with a plain file.
  struct stat existing;
  if (::stat(target.c_str(), &existing) == 0 && !S_ISREG(existing.st_mode) && !S_ISDIR(existing.st_mode)) {
    FILE* out = std::fopen(target.c_str(), "wb");
    if (!out) return "cannot open " + target + ": " + std::strerror(errno);
    std::string error = write(out);
    if (std::fclose(out) != 0 && error.empty()) error = std::strerror(errno);
    return error.empty() ? error : "cannot write " + target + ": " + error;
  }
  const std::string dir = DirName(target);
  const std::string pattern = dir + "/." + BaseName(target) + ".XXXXXX";
  if (pattern.size() >= sizeof pendingTemp) return "cannot write " + target + ": " + std::strerror(ENAMETOOLONG);
  sigset_t all, old;
  sigfillset(&all);
  sigprocmask(SIG_BLOCK, &all, &old);
  std::memcpy(pendingTemp, pattern.c_str(), pattern.size() + 1);
  int fd = ::mkstemp(pendingTemp);
  const int createError = errno;
  pendingSet = fd >= 0 ? 1 : 0;
  sigprocmask(SIG_SETMASK, &old, nullptr);
  if (fd < 0) return "cannot create " + target + ": " + std::strerror(createError);
  const std::string temp = pendingTemp;
  ::fchmod(fd, createMode);
  FILE* out = ::fdopen(fd, "wb");
  std::string error;
  if (!out) {
    error = std::strerror(errno);
    ::close(fd);
  } else {
    error = write(out);
    if (std::fclose(out) != 0 && error.empty()) error = std::strerror(errno);
  }
  if (error.empty() && std::rename(temp.c_str(), target.c_str()) != 0) error = std::strerror(errno);
  if (!error.empty()) ::unlink(temp.c_str());
  // A plain store is enough: a signal arriving before it finds the
  // temporary file already renamed or removed, and its unlink does nothing.
  pendingSet = 0;
  return error.empty() ? error : "cannot write " + target + ": " + error;
}

std::string WriteBytes(FILE* out, const void* data, size_t size) {
  errno = 0;
  if (std::fwrite(data, 1, size, out) == size && std::fflush(out) == 0) return std::string();
  return errno ? std::strerror(errno) : "short write";
}
