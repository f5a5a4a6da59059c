/*
 * Turns a command line into a plan of inputs and outputs, and turns down a bad plan before a
 * picture is read. RunCommandLine splits argv into options and operands, offers the options to the
 * tool's callback, then prints help, version or an error, or calls the tool's run.
 * ResolveOutputPlace, OutputFor and CheckRunPlan, in that order, settle where results go and which
 * inputs must be skipped. OpenInputFile then gives the loaders a name they can open repeatedly,
 * good until CloseInputFile.
 */
#include "cli/tool_conventions.h"

#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "cli/output_file.h"

// The exit codes are not in order of badness: partial is 3 yet ranks below failed, which is 1.
// Compare codes through this rank, not directly.
int Severity(int code) { return code == kExitFailed ? 2 : code == kExitPartial ? 1 : 0; }

std::string CountOf(int64_t count, const std::string& noun) {
  return std::to_string(count) + " " + noun + (count == 1 ? "" : "s");
}

std::vector<OptionDef> WithCommonOptions(std::initializer_list<OptionDef> own) {
  std::vector<OptionDef> table = {
      {kOptionHelp, "-h", "--help", false},          {kOptionVersion, nullptr, "--version", false},
      {kOptionQuiet, "-q", "--quiet", false},        {kOptionVerbose, "-v", "--verbose", false},
      {kOptionOutput, "-o", "--output", true},       {kOptionNoClobber, "-n", "--no-clobber", false},
      {kOptionForce, nullptr, "--force", false},     {kOptionRecursive, "-r", "--recursive", false},
      {kOptionJobs, "-j", "--jobs", true},
  };
  // FindOption takes the first match, so a tool's own entry cannot take over a spelling that a
  // common option already has.
  table.insert(table.end(), own);
  return table;
}

// True means the option was one of these, not that its value was good: a bad -j also returns true
// and leaves flags->jobs as it was, so the caller has to look at error as well. Help, version and
// -o fall to the default and stay with the caller.
bool TakeCommonFlag(const ParsedOption& option, CommonFlags* flags, std::string* error) {
  switch (option.id) {
    case kOptionQuiet: flags->quiet = true; return true;
    case kOptionVerbose: flags->verbose = true; return true;
    case kOptionNoClobber: flags->policy.noClobber = true; return true;
    case kOptionForce: flags->policy.force = true; return true;
    case kOptionRecursive: flags->recursive = true; return true;
    case kOptionJobs: {
      int64_t jobs = 0;
      if (ParseNumber(option.value, 1, kMaxJobs, &jobs)) {
        flags->jobs = static_cast<int32_t>(jobs);
      } else {
        *error = option.spelled + " takes 1 to " + std::to_string(kMaxJobs) + ", not " + option.value;
      }
      return true;
    }
    default: return false;
  }
}

namespace {
const OptionDef* FindOption(const std::vector<OptionDef>& table, const std::string& name) {
  for (const OptionDef& def : table) {
    // The null tests come first because comparing a std::string with a null pointer is undefined.
    if ((def.shortName && name == def.shortName) || (def.longName && name == def.longName)) return &def;
  }
  return nullptr;
}
}  // namespace

bool ParseCommandLine(int argc, char** argv, const std::vector<OptionDef>& table, CommandLine* line,
                      std::string* error) {
  bool onlyOperands = false;
  for (int i = 1; i < argc; ++i) {
    const std::string arg = argv[i];
    // An empty word counts as an operand, and testing for it here keeps it away from the option
    // code below.
    if (onlyOperands || arg == "-" || arg.empty() || arg[0] != '-') {
      line->operands.push_back(arg);
      continue;
    }
    if (arg == "--") {
      onlyOperands = true;
      continue;
    }
    // The name and, when written into the same word, the value.
    std::string name = arg, value;
    bool joined = false;
    if (arg.compare(0, 2, "--") == 0) {
      // The first equals sign splits the word, so --output=a=b gives the value a=b. With --output=
      // the value is empty but still joined, so the next word is not consumed.
      const size_t equals = arg.find('=');
      if (equals != std::string::npos) {
        name = arg.substr(0, equals);
        value = arg.substr(equals + 1);
        joined = true;
      }
    } else if (arg.size() > 2) {
      // Short options do not bundle: -j4 is -j with value 4, while -qv is -q with value v and is
      // refused below because -q takes none.
      name = arg.substr(0, 2);
      value = arg.substr(2);
      joined = true;
    }
    const OptionDef* def = FindOption(table, name);
    if (!def) {
      *error = "unknown option " + arg;
      return false;
    }
    if (!def->takesValue && joined) {
      *error = name + " takes no value";
      return false;
    }
    if (def->takesValue && !joined) {
      if (i + 1 >= argc) {
        *error = name + " needs a value";
        return false;
      }
      // The next word is taken whatever it looks like, so "-o -" works and a value may start with
      // a dash. Advancing i keeps it from being read again as an argument.
      value = argv[++i];
    }
    line->options.push_back({def->id, name, value});
  }
  return true;
}

ParseEnd ReadCommandLine(int argc, char** argv, const std::vector<OptionDef>& table,
                         const std::function<bool(const ParsedOption&, std::string* error)>& take,
                         std::vector<std::string>* inputs, std::string* error) {
  CommandLine line;
  if (!ParseCommandLine(argc, argv, table, &line, error)) return ParseEnd::kUsageError;
  // Help and version are looked for before take sees an option, so a value that breaks a rule
  // cannot hide them. An unknown option or missing value still wins, since ParseCommandLine has
  // already failed by then.
  for (const ParsedOption& option : line.options) {
    if (option.id == kOptionHelp) return ParseEnd::kHelp;
    if (option.id == kOptionVersion) return ParseEnd::kVersion;
  }
  for (const ParsedOption& option : line.options) {
    if (!take(option, error)) return ParseEnd::kUsageError;
  }
  *inputs = line.operands;
  if (inputs->empty()) {
    *error = "no input file";
    return ParseEnd::kUsageError;
  }
  return ParseEnd::kRun;
}

namespace {
const char kConventionsHelp[] =
    "Options take their value as --opt=value or --opt value; -- ends the options.\n"
    "\n"
    "Existing outputs:\n"
    "  An existing output is replaced, keeping its permission bits; with -n it is kept.\n"
    "  An output that is a symbolic link is refused unless --force is given.\n"
    "\n";
}  // namespace

int FinishCommandLine(ParseEnd end, const char* tool, const ToolHelp& help, const std::string& versionLine,
                      const std::string& error, const std::function<int()>& run) {
  switch (end) {
    case ParseEnd::kHelp:
      std::printf("%s%s%s", help.usage, kConventionsHelp, help.exitStatus);
      return kExitOk;
    case ParseEnd::kVersion:
      std::printf("%s\n", versionLine.c_str());
      return kExitOk;
    case ParseEnd::kUsageError:
      return UsageError(tool, error);
    default:
      return run();
  }
}

int RunCommandLine(int argc, char** argv, const char* tool, const std::vector<OptionDef>& table, const ToolHelp& help,
                   const std::string& versionLine,
                   const std::function<bool(const ParsedOption&, std::string* error)>& take,
                   std::vector<std::string>* inputs, const std::function<int()>& run) {
  std::string error;
  const ParseEnd end = ReadCommandLine(argc, argv, table, take, inputs, &error);
  return FinishCommandLine(end, tool, help, versionLine, error, run);
}

int UsageError(const char* tool, const std::string& error) {
  std::fprintf(stderr, "%s: %s\nTry '%s --help' for more information.\n", tool, error.c_str(), tool);
  return kExitUsage;
}

bool ParseNumber(const std::string& text, int64_t low, int64_t high, int64_t* value) {
  // strtoll sets errno on overflow but does not clear it on success, so a stale value would reject
  // a good number.
  errno = 0;
  char* end = nullptr;
  const long long v = std::strtoll(text.c_str(), &end, 0);
  // Empty text needs its own test: strtoll stops at once on the terminator, which looks like a
  // whole number read as 0. The end test refuses trailing characters, as in 4x. On failure *value
  // is left alone.
  if (text.empty() || errno != 0 || *end != '\0' || v < low || v > high) return false;
  *value = v;
  return true;
}

namespace {
// Only text is folded to lower case, so end must be given in lower case: A.PNG then matches .png.
bool EndsWith(const std::string& text, const std::string& end) {
  if (text.size() < end.size()) return false;
  for (size_t i = 0; i < end.size(); ++i) {
    const char a = text[text.size() - end.size() + i];
    if ((a >= 'A' && a <= 'Z' ? a - 'A' + 'a' : a) != end[i]) return false;
  }
  return true;
}
}  // namespace

bool ResolveOutputPlace(const std::string& value, const std::string& extension, size_t inputCount,
                        const std::string& fileOption, OutputPlace* place, std::string* error) {
  if (value.empty()) {
    *error = "-o needs a folder or a file name";
    return false;
  }
  struct stat info;
  // stat follows symbolic links, so a link to a folder counts as a folder.
  const bool exists = ::stat(value.c_str(), &info) == 0;
  // An existing folder wins over the extension: a folder named x.png is still a folder. Calling
  // back() is allowed because an empty value was refused above.
  if (value == "-" || (!(exists && S_ISDIR(info.st_mode)) && value.back() != '/' && EndsWith(value, extension))) {
    if (inputCount > 1) {
      *error = "-o " + value + " names the output of one input; for " + CountOf(static_cast<int64_t>(inputCount), "input") +
               " give a folder";
      return false;
    }
    place->kind = value == "-" ? OutputPlace::kStandardOutput : OutputPlace::kFile;
    place->path = value;
    return true;
  }
  if (exists && S_ISDIR(info.st_mode)) {
    place->kind = OutputPlace::kFolder;
    place->path = value;
    return true;
  }
  *error = exists ? value + " is not a folder, and an output file's name ends in " + extension + " (" + fileOption +
                        " takes any name)"
                  : value + ": no such folder (an output file's name ends in " + extension + "; " + fileOption +
                        " takes any name)";
  return false;
}

// A file or standard output gives the same name for each input, which is why ResolveOutputPlace
// accepts those for one input only. With no -o place, standard input has no folder to write beside
// and goes to standard output.
std::string OutputFor(const std::string& input, const OutputPlace& place, const std::string& extension) {
  switch (place.kind) {
    case OutputPlace::kFolder: return OutputNameFor(input, place.path, extension);
    case OutputPlace::kFile: return place.path;
    case OutputPlace::kStandardOutput: return "-";
    default: return input == "-" ? "-" : OutputNameFor(input, "", extension);
  }
}

namespace {
// Why input k's output out must not be written; empty when it may.
std::string ClashOf(const std::vector<std::string>& inputs, const std::vector<std::vector<std::string>>& outputs,
                    size_t k, const std::string& out, const std::string& aloneHint) {
  // Looks at all inputs, later ones too, since writing over one that is still to be read would
  // destroy it.
  for (size_t i = 0; i < inputs.size(); ++i) {
    if (inputs[i] == "-" || !SamePlace(out, inputs[i])) continue;
    return i == k ? "the output " + out + " is the input itself; nothing written"
                  : "its output " + out + " is the input " + inputs[i] + "; nothing written";
  }
  // Only earlier inputs count, so the first to claim a name keeps it: with a/x.pi and b/x.pi both
  // going to out/x.png, the second is refused. An earlier input claims its outputs even if it was
  // itself refused.
  for (size_t e = 0; e < k; ++e) {
    for (const std::string& earlier : outputs[e]) {
      if (earlier != "-" && SamePlace(out, earlier)) {
        return "its output " + out + " is also the output of " + InputName(inputs[e]) + "; nothing written (" +
               aloneHint + " converts it alone)";
      }
    }
  }
  return "";
}
}  // namespace

bool CheckRunPlan(const std::vector<std::string>& inputs, const std::vector<std::vector<std::string>>& outputs,
                  const std::string& aloneHint, std::vector<std::string>* refusals, std::string* error) {
  int fromStdin = 0, toStdout = 0;
  for (const std::string& in : inputs) fromStdin += in == "-";
  if (fromStdin > 1) {
    *error = "standard input (-) can be read only once";
    return false;
  }
  if (fromStdin == 1 && ::isatty(STDIN_FILENO)) {
    *error = "standard input is a terminal: give a file, or redirect a file or a pipe into -";
    return false;
  }
  for (const std::vector<std::string>& outs : outputs) {
    for (size_t i = 0; i < outs.size(); ++i) {
      toStdout += outs[i] == "-";
      for (size_t j = 0; j < i; ++j) {
        if (outs[i] != "-" && SamePlace(outs[i], outs[j])) {
          *error = "two outputs named " + outs[i];
          return false;
        }
      }
    }
  }
  if (toStdout > 1) {
    *error = "only one output can go to standard output";
    return false;
  }
  if (toStdout == 1 && ::isatty(STDOUT_FILENO)) {
    *error = "standard output is a terminal: redirect it to a file or a pipe, or name an output file";
    return false;
  }
  refusals->assign(inputs.size(), std::string());
  for (size_t k = 0; k < inputs.size(); ++k) {
    for (const std::string& out : outputs[k]) {
      // Only the first reason is kept, and one clashing output holds back the whole input. Other
      // inputs may still run, so the function returns true.
      if (out != "-" && (*refusals)[k].empty()) (*refusals)[k] = ClashOf(inputs, outputs, k, out, aloneHint);
    }
  }
  return true;
}

std::string InputName(const std::string& input) { return input == "-" ? "standard input" : input; }

namespace {
// Copies the stream up to its end into an anonymous memory file. On success the descriptor belongs
// to in, for CloseInputFile to close; on failure it is closed here. The source fd stays the
// caller's.
bool ReadStreamIntoMemory(int fd, InputFile* in, std::string* problem) {
  int memory = ::memfd_create("horalux-input", MFD_CLOEXEC);
  if (memory < 0) {
    *problem = std::string("cannot hold the input in memory: ") + std::strerror(errno);
    return false;
  }
  std::vector<char> buffer(1 << 20);
  size_t total = 0;
  for (;;) {
    ssize_t got = ::read(fd, buffer.data(), buffer.size());
    if (got < 0 && errno == EINTR) continue;
    if (got < 0) {
      *problem = std::string("cannot read: ") + std::strerror(errno);
      ::close(memory);
      return false;
    }
    if (got == 0) break;
    // write may take fewer bytes than offered, so the rest is offered again until the whole block
    // is stored.
    for (ssize_t done = 0; done < got;) {
      ssize_t put = ::write(memory, buffer.data() + done, static_cast<size_t>(got - done));
      if (put < 0 && errno == EINTR) continue;
      if (put < 0) {
        *problem = std::string("cannot hold the input in memory: ") + std::strerror(errno);
        ::close(memory);
        return false;
      }
      done += put;
    }
    total += static_cast<size_t>(got);
  }
  if (total == 0) {
    *problem = "empty file";
    ::close(memory);
    return false;
  }
  in->memoryFd = memory;
  // Opening this name makes a fresh descriptor that starts at offset 0, so each open reads from
  // the beginning although the copy left its own offset at the end. The name works only while
  // memoryFd stays open.
  in->path = "/proc/self/fd/" + std::to_string(memory);
  return true;
}
}  // namespace

bool OpenInputFile(const std::string& name, InputFile* in, std::string* problem) {
  if (name == "-") return ReadStreamIntoMemory(STDIN_FILENO, in, problem);
  int fd = ::open(name.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) {
    *problem = std::string("cannot open: ") + std::strerror(errno);
    return false;
  }
  struct stat info;
  bool ok = true;
  // A folder opens without error for reading, so the kind of file is asked of the open descriptor.
  if (::fstat(fd, &info) != 0) {
    *problem = std::string("cannot open: ") + std::strerror(errno);
    ok = false;
  } else if (S_ISDIR(info.st_mode)) {
    *problem = std::strerror(EISDIR);
    ok = false;
  } else if (!S_ISREG(info.st_mode)) {
    ok = ReadStreamIntoMemory(fd, in, problem);
  } else if (info.st_size == 0) {
    *problem = "empty file";
    ok = false;
  } else {
    char byte;
    // Reading one byte brings out a read error here, before a loader opens the file again by name.
    if (::pread(fd, &byte, 1, 0) < 0) {
      *problem = std::string("cannot read: ") + std::strerror(errno);
      ok = false;
    }
    in->path = name;
  }
  ::close(fd);
  return ok;
}

// An ordinary file leaves memoryFd at -1, so nothing is closed for it. Resetting the field makes a
// second call harmless.
void CloseInputFile(InputFile* in) {
  if (in->memoryFd >= 0) ::close(in->memoryFd);
  in->memoryFd = -1;
}
