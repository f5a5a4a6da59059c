#include "cli/output_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <vector>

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

std::string OutputPolicyCheck(const std::string& target, const OutputPolicy& policy, bool* kept) {
  *kept = false;
  struct stat link;
  if (target == "-" || ::lstat(target.c_str(), &link) != 0) return "";
  if (S_ISLNK(link.st_mode) && !policy.force) {
    return "the output " + target + " is a symbolic link; nothing written (--force replaces the file it points to)";
  }
  if (policy.noClobber) {
    *kept = true;
    return target + " exists: kept (--no-clobber)";
  }
  return "";
}

namespace {
// The file a forced output names: a symbolic link's target, else the name.
std::string ResolvedTarget(const std::string& target, const OutputPolicy& policy) {
  struct stat link;
  if (!policy.force || ::lstat(target.c_str(), &link) != 0 || !S_ISLNK(link.st_mode)) return target;
  char* real = ::realpath(target.c_str(), nullptr);
  if (real) {
    std::string resolved = real;
    std::free(real);
    return resolved;
  }
  // A dangling link: the file it names, beside the link when relative.
  std::vector<char> to(4096);
  const ssize_t n = ::readlink(target.c_str(), to.data(), to.size() - 1);
  if (n <= 0) return target;
  const std::string named(to.data(), static_cast<size_t>(n));
  return named[0] == '/' ? named : DirName(target) + "/" + named;
}

// The temporary file takes the permission bits (and, where allowed, the
// owner) of the file it replaces, else the umask's.
void TakeModeOf(int fd, const std::string& target, mode_t mode) {
  struct stat old;
  if (::stat(target.c_str(), &old) == 0 && S_ISREG(old.st_mode)) {
    if (::fchown(fd, old.st_uid, old.st_gid) != 0) {
      // Not ours to give away: the file stays the writer's.
    }
    ::fchmod(fd, old.st_mode & 07777);
  } else {
    ::fchmod(fd, mode);
  }
}

// Renames temp to target; under noClobber only while target does not exist.
int Rename(const std::string& temp, const std::string& target, bool noClobber) {
  if (!noClobber) return std::rename(temp.c_str(), target.c_str());
  return ::renameat2(AT_FDCWD, temp.c_str(), AT_FDCWD, target.c_str(), RENAME_NOREPLACE);
}
}  // namespace

std::string WriteOutput(const std::string& requested, const Writer& write, const OutputPolicy& policy) {
  if (requested == "-") {
    std::string error = write(stdout);
    if (error.empty() && std::fflush(stdout) != 0) error = std::strerror(errno);
    return error.empty() ? error : "cannot write to standard output: " + error;
  }
  bool kept = false;
  const std::string refusal = OutputPolicyCheck(requested, policy, &kept);
  if (!refusal.empty()) return refusal;
  const std::string target = ResolvedTarget(requested, policy);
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
  TakeModeOf(fd, target, createMode);
  FILE* out = ::fdopen(fd, "wb");
  std::string error;
  if (!out) {
    error = std::strerror(errno);
    ::close(fd);
  } else {
    error = write(out);
    if (std::fclose(out) != 0 && error.empty()) error = std::strerror(errno);
  }
  if (error.empty() && Rename(temp, target, policy.noClobber) != 0) {
    error = errno == EEXIST ? "it exists already (--no-clobber)" : std::strerror(errno);
  }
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
