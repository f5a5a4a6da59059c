// horalux-decode: converts Pi, BMP and JPEG pictures with the library's own
// loaders, decoding each exactly as the load export would into a host
// screen, and writes that screen as a PNG, as raw screen memory, or the
// palette buffer. Every file gets one line on standard error saying what
// happened to it; outputs appear only complete, never over an input.
#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "cli/decode_formats.h"
#include "cli/output_file.h"
#include "cli/png_output.h"
#include "cli/tool_conventions.h"

namespace {
constexpr char kToolVersion[] = "1.1.0";
constexpr char kLibraryVersion[] = "2.0.0.2";

const char kUsage[] =
    "usage: horalux-decode [options] FILE...\n"
    "Converts Pi, BMP and JPEG pictures to PNG with the HORALUX.hpi loaders: each FILE\n"
    "gives FILE's name ending in .png, beside it or in -o DIR. FILE - reads standard\n"
    "input and writes the PNG to standard output.\n"
    "\n"
    "Output:\n"
    "  -o, --output-dir DIR   write the PNGs into DIR\n"
    "  --png FILE|-           the PNG's name (one input only; - for standard output)\n"
    "  --raw FILE|-           write the screen memory (bottom-up rows padded to 4 bytes)\n"
    "  --palette-out FILE     write the 768-byte palette buffer\n"
    "                         (with --raw or --palette-out only those are written)\n"
    "  --png-level 0-9        zlib level of the PNG (default 2; 9 is smallest and slowest)\n"
    "  --info                 print what the format's info export reports (no conversion\n"
    "                         unless an output is named)\n"
    "  --always-write         write the screen whatever the loader's status, as the DLL\n"
    "                         leaves a host screen\n"
    "  --max-side N           refuse pictures larger than N on a side (default 16384)\n"
    "  -q, --quiet            report only files that were not drawn whole\n"
    "The screen, as a host would pass it:\n"
    "  --format bmp|jpeg|pi   the loader to use (default: by content)\n"
    "  --screen WxH           screen size (default: the picture's own size)\n"
    "  --palette              a 256-colour screen (default: full colour)\n"
    "  --pos X,Y              the screen's drawing position\n"
    "  --flags N              _PiLoad@16 flags (0x0F no refresh, 0xF0 at drawing position)\n"
    "  --option N             _JpegLoad@16 option word (low 4 bits: 1 accurate, 2 fast, 3 float)\n"
    "  --offset N             _JpegLoad@16/_JpegSize@16 byte offset (-1: find the JFIF stream)\n"
    "  --version, -h, --help\n"
    "\n"
    "Exit codes (a run of many files gives the worst of its files: 1, then 3, then 0):\n"
    "  0  every picture drawn whole and its outputs written\n"
    "  1  a file not converted: unreadable, refused, nothing drawn, or an output not written\n"
    "  2  a wrong command line: nothing was read or written\n"
    "  3  a picture drawn in part (a file cut short): its outputs written, with a warning\n";

// The picture's size is checked against this before any decoding, so that a
// small file with a lying header cannot make the tool take gigabytes.
constexpr int32_t kDefaultMaxSide = 16384;
// Pictures of at least this many pixels get a progress line on a terminal.
constexpr int64_t kBigPicturePixels = 4 << 20;

struct Options {
  std::vector<std::string> inputs;
  PictureFormat format = PictureFormat::kUnknown;
  int32_t screenWidth = 0, screenHeight = 0;
  bool palette = false;
  int32_t posX = 0, posY = 0;
  LoaderArguments loader;
  std::string png, raw, paletteOut, outputDir;
  int32_t pngLevel = kDefaultPngLevel;
  int32_t maxSide = kDefaultMaxSide;
  bool info = false, alwaysWrite = false, quiet = false, version = false;
};

bool ParseInt(const char* text, int32_t* value) {
  errno = 0;
  char* end = nullptr;
  long long v = std::strtoll(text, &end, 0);
  if (errno != 0 || end == text || *end != '\0' || v < INT32_MIN || v > 0xFFFFFFFFLL) return false;
  *value = static_cast<int32_t>(static_cast<uint32_t>(v));  // 0xFFFFFFFF reads as -1, as the host passes it
  return true;
}

bool ParsePair(const char* text, char separator, int32_t* a, int32_t* b) {
  const char* sep = std::strchr(text, separator);
  if (!sep) return false;
  std::string first(text, sep);
  return ParseInt(first.c_str(), a) && ParseInt(sep + 1, b);
}

bool ParseOptions(int argc, char** argv, Options* o, std::string* error) {
  bool onlyFiles = false;
  for (int i = 1; i < argc; ++i) {
    std::string arg = argv[i];
    auto value = [&](const char** out) {
      if (i + 1 >= argc) {
        *error = arg + " needs a value";
        return false;
      }
      *out = argv[++i];
      return true;
    };
    const char* v = nullptr;
    if (onlyFiles || arg == "-" || arg.empty() || arg[0] != '-') {
      o->inputs.push_back(arg);
    } else if (arg == "--") {
      onlyFiles = true;
    } else if (arg == "--format") {
      if (!value(&v)) return false;
      o->format = FormatByName(v);
      if (o->format == PictureFormat::kUnknown) { *error = std::string("unknown format ") + v; return false; }
    } else if (arg == "--screen") {
      if (!value(&v)) return false;
      if (!ParsePair(v, 'x', &o->screenWidth, &o->screenHeight) || o->screenWidth <= 0 ||
          o->screenHeight <= 0) {
        *error = std::string("bad screen size ") + v;
        return false;
      }
    } else if (arg == "--palette") {
      o->palette = true;
    } else if (arg == "--pos") {
      if (!value(&v)) return false;
      if (!ParsePair(v, ',', &o->posX, &o->posY)) { *error = std::string("bad position ") + v; return false; }
    } else if (arg == "--flags" || arg == "--option" || arg == "--offset") {
      if (!value(&v)) return false;
      int32_t* target = arg == "--flags" ? &o->loader.piFlags
                        : arg == "--option" ? &o->loader.jpegOption : &o->loader.jpegOffset;
      if (!ParseInt(v, target)) { *error = "bad number for " + arg + ": " + v; return false; }
    } else if (arg == "--png-level" || arg == "--max-side") {
      if (!value(&v)) return false;
      int32_t* target = arg == "--png-level" ? &o->pngLevel : &o->maxSide;
      int32_t low = arg == "--png-level" ? 0 : 1, high = arg == "--png-level" ? 9 : 65535;
      if (!ParseInt(v, target) || *target < low || *target > high) {
        *error = arg + " takes " + std::to_string(low) + " to " + std::to_string(high) + ", not " + v;
        return false;
      }
    } else if (arg == "--png" || arg == "--raw" || arg == "--palette-out" || arg == "-o" ||
               arg == "--output-dir") {
      if (!value(&v)) return false;
      if (!*v) { *error = arg + " needs a name"; return false; }
      (arg == "--png" ? o->png : arg == "--raw" ? o->raw : arg == "--palette-out" ? o->paletteOut
                                                                                 : o->outputDir) = v;
    } else if (arg == "--info") {
      o->info = true;
    } else if (arg == "--always-write") {
      o->alwaysWrite = true;
    } else if (arg == "-q" || arg == "--quiet") {
      o->quiet = true;
    } else if (arg == "--version") {
      o->version = true;
      return true;
    } else if (arg == "-h" || arg == "--help") {
      *error = "";
      return false;
    } else {
      *error = "unknown option " + arg;
      return false;
    }
  }
  if (o->inputs.empty()) {
    *error = "no input file";
    return false;
  }
  return true;
}

// --- Names and places -------------------------------------------------------------
struct Job {
  std::string input;
  std::string png, raw, paletteOut;
  std::string refusal;  // why the job must not run; found before anything is read
};

std::vector<const std::string*> OutputsOf(const Job& job) {
  std::vector<const std::string*> outs;
  for (const std::string* s : {&job.png, &job.raw, &job.paletteOut}) {
    if (!s->empty()) outs.push_back(s);
  }
  return outs;
}

bool PlanJobs(const Options& o, std::vector<Job>* jobs, std::string* error) {
  const bool named = !o.png.empty() || !o.raw.empty() || !o.paletteOut.empty();
  int stdinCount = 0;
  for (const std::string& in : o.inputs) stdinCount += in == "-";
  if (stdinCount > 1) { *error = "standard input (-) can be read only once"; return false; }
  if (named && o.inputs.size() > 1) {
    *error = "--png, --raw and --palette-out name the outputs of one input; for many use -o DIR";
    return false;
  }
  if (named && !o.outputDir.empty()) { *error = "-o DIR names outputs itself; drop --png/--raw/--palette-out"; return false; }
  if (!o.outputDir.empty()) {
    struct stat info;
    if (::stat(o.outputDir.c_str(), &info) != 0) {
      *error = o.outputDir + ": " + std::strerror(errno);
      return false;
    }
    if (!S_ISDIR(info.st_mode)) { *error = o.outputDir + ": " + std::strerror(ENOTDIR); return false; }
  }
  for (const std::string& in : o.inputs) {
    Job job;
    job.input = in;
    if (named) {
      job.png = o.png;
      job.raw = o.raw;
      job.paletteOut = o.paletteOut;
    } else if (!o.info) {
      if (in == "-" && !o.outputDir.empty()) {
        *error = "standard input has no name to give its PNG in -o DIR: use --png FILE";
        return false;
      }
      job.png = in == "-" ? "-" : OutputNameFor(in, o.outputDir, ".png");
    }
    jobs->push_back(job);
  }
  int toStdout = 0;
  for (const Job& job : *jobs) {
    std::vector<const std::string*> outs = OutputsOf(job);
    for (size_t i = 0; i < outs.size(); ++i) {
      toStdout += *outs[i] == "-";
      for (size_t j = 0; j < i; ++j) {
        if (*outs[i] != "-" && SamePlace(*outs[i], *outs[j])) { *error = "two outputs named " + *outs[i]; return false; }
      }
    }
  }
  if (toStdout > 1) { *error = "only one output can go to standard output"; return false; }
  if (toStdout == 1 && ::isatty(STDOUT_FILENO)) {
    *error = "standard output is a terminal: redirect it to a file or a pipe, or give --png FILE";
    return false;
  }
  // Nothing an output names may be an input, nor another file's output.
  for (size_t k = 0; k < jobs->size(); ++k) {
    Job& job = (*jobs)[k];
    for (const std::string* out : OutputsOf(job)) {
      if (*out == "-" || !job.refusal.empty()) continue;
      for (const Job& other : *jobs) {
        if (other.input != "-" && SamePlace(*out, other.input)) {
          job.refusal = &other == &job ? "the output " + *out + " is the input itself; nothing written"
                                       : "its output " + *out + " is the input " + other.input + "; nothing written";
          break;
        }
      }
      for (size_t e = 0; e < k && job.refusal.empty(); ++e) {
        for (const std::string* earlier : OutputsOf((*jobs)[e])) {
          if (*earlier != "-" && SamePlace(*out, *earlier)) {
            job.refusal = "its output " + *out + " is also the output of " + (*jobs)[e].input +
                          "; nothing written (--png NAME converts it alone)";
            break;
          }
        }
      }
    }
  }
  return true;
}

// --- Reading an input ---------------------------------------------------------------
// The loaders open a file by name, some of them more than once. A pipe,
// standard input or another stream is read once into memory, and the loaders
// are given a name of that memory.
struct Input {
  std::string path;
  int memoryFd = -1;
};

void CloseInput(Input* in) {
  if (in->memoryFd >= 0) ::close(in->memoryFd);
  in->memoryFd = -1;
}

bool ReadStreamIntoMemory(int fd, Input* in, std::string* problem) {
  int memory = ::memfd_create("horalux-decode-input", MFD_CLOEXEC);
  if (memory < 0) { *problem = std::string("cannot hold the input in memory: ") + std::strerror(errno); return false; }
  std::vector<char> buffer(1 << 20);
  size_t total = 0;
  for (;;) {
    ssize_t got = ::read(fd, buffer.data(), buffer.size());
    if (got < 0 && errno == EINTR) continue;
    if (got < 0) { *problem = std::string("cannot read: ") + std::strerror(errno); ::close(memory); return false; }
    if (got == 0) break;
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
  if (total == 0) { *problem = "empty file"; ::close(memory); return false; }
  in->memoryFd = memory;
  in->path = "/proc/self/fd/" + std::to_string(memory);
  return true;
}

bool OpenInput(const std::string& name, Input* in, std::string* problem) {
  if (name == "-") return ReadStreamIntoMemory(STDIN_FILENO, in, problem);
  int fd = ::open(name.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) { *problem = std::string("cannot open: ") + std::strerror(errno); return false; }
  struct stat info;
  bool ok = true;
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
    if (::pread(fd, &byte, 1, 0) < 0) {
      *problem = std::string("cannot read: ") + std::strerror(errno);
      ok = false;
    }
    in->path = name;
  }
  ::close(fd);
  return ok;
}

// --- One input to its outputs ----------------------------------------------------
// A terminal's progress line for the job; show is null when none is shown.
struct JobProgress {
  void (*show)(void* context, const std::string& text) = nullptr;
  void* context = nullptr;
  void Show(const std::string& text) const {
    if (show) show(context, text);
  }
};

// What converting one input came to: its exit code, the sentence its report
// line gives, and the --info facts for standard output (standard error when
// an image goes to standard output).
struct JobResult {
  int code = kExitFailed;
  std::string message;
  std::string facts;
  bool factsToStandardError = false;
};

JobResult Failed(const std::string& message) {
  JobResult result;
  result.message = message;
  return result;
}

bool ToStandardOutput(const Job& job) {
  for (const std::string* out : OutputsOf(job)) {
    if (*out == "-") return true;
  }
  return false;
}

std::string StatusNote(PictureFormat format, int32_t status, const std::string& cause) {
  const std::string text = LoadStatusText(format, status);
  return "(status " + std::to_string(status) + (text == cause ? "" : ": " + text) + ")";
}

// The screen the loader draws on: the option's, else the picture's own size.
// When the header cannot tell it, or shows a file the loader refuses on any
// screen, the loader still runs, on a 1 x 1 screen, so that its own status
// names the problem.
void ChooseScreenSize(const Options& o, const HeaderFacts& facts, int32_t* width, int32_t* height) {
  *width = o.screenWidth;
  *height = o.screenHeight;
  if (*width != 0) return;
  const bool own = facts.sizeKnown && !facts.refused;
  *width = own ? facts.width : 1;
  *height = own ? facts.height : 1;
}

std::string OutcomeText(const LoadOutcome& outcome, PictureFormat format, int32_t status, const std::string& size) {
  const std::string note = StatusNote(format, status, outcome.cause);
  switch (outcome.drawn) {
    case Drawn::kWhole: return "drawn whole on " + size + (outcome.cause.empty() ? "" : " (" + outcome.cause + ")") + " " + note;
    case Drawn::kPart: return "drawn in part: " + outcome.cause + " " + note;
    default: return "nothing drawn: " + outcome.cause + " " + note;
  }
}

void ShowPngProgress(void* context, int32_t rowsDone, int32_t rows) {
  static_cast<const JobProgress*>(context)->Show("writing PNG " + std::to_string(rows ? 100LL * rowsDone / rows : 100) + "%");
}

// Writes every output the job names; empty on success, else the first failure.
std::string WriteJobOutputs(const Options& o, const Job& job, const SimScreen& screen, const JobProgress& progress,
                            bool showProgress) {
  PngSettings png;
  png.level = o.pngLevel;
  if (showProgress) {
    png.progress = ShowPngProgress;
    png.progressContext = const_cast<JobProgress*>(&progress);
  }
  std::string error;
  if (!job.png.empty()) {
    error = WriteOutput(job.png, [&](FILE* out) { return WriteScreenPng(screen, out, png); });
  }
  if (error.empty() && !job.raw.empty()) {
    error = WriteOutput(job.raw, [&](FILE* out) { return WriteBytes(out, screen.pixels.data(), screen.pixels.size()); });
  }
  if (error.empty() && !job.paletteOut.empty()) {
    error = WriteOutput(job.paletteOut,
                        [&](FILE* out) { return WriteBytes(out, screen.paletteBuffer, sizeof screen.paletteBuffer); });
  }
  return error;
}

std::string WrittenList(const Job& job) {
  std::string written;
  for (const std::string* out : OutputsOf(job)) {
    written += (written.empty() ? "" : ", ") + (*out == "-" ? std::string("standard output") : *out);
  }
  return written;
}

// The picture's own format, from the option or its first bytes.
PictureFormat FormatOf(const Options& o, const std::string& path) {
  return o.format != PictureFormat::kUnknown ? o.format : SniffFormat(path);
}

// The --info facts of a file; with no output named they are the whole job.
JobResult InfoOf(const Options& o, const Job& job, PictureFormat format, const std::string& path,
                 const HeaderFacts& facts) {
  const PictureInfo info = ReadPictureInfo(format, path, o.loader);
  JobResult result;
  result.factsToStandardError = ToStandardOutput(job);
  result.facts = std::string("format ") + FormatRowOf(format)->word + "\ninfo status " + std::to_string(info.status) +
                 "\n" + (info.status == 0 ? info.text : "");
  result.code = info.status == 0 ? kExitOk : kExitFailed;
  if (result.code != kExitOk) {
    result.message = "info status " + std::to_string(info.status) + (facts.cause.empty() ? "" : ": " + facts.cause);
  }
  return result;
}

// Loads the file onto a screen and writes the job's outputs from it.
JobResult DrawAndWrite(const Options& o, const Job& job, PictureFormat format, const std::string& path,
                       const HeaderFacts& facts, const JobProgress& progress) {
  int32_t width = 0, height = 0;
  ChooseScreenSize(o, facts, &width, &height);
  const std::string size = std::to_string(width) + " x " + std::to_string(height);
  SimScreen screen;
  if (!MakeSimScreen(&screen, width, height, o.palette)) return Failed("no memory for a " + size + " screen");
  screen.cursorX = o.posX;
  screen.cursorY = o.posY;
  const bool showProgress = int64_t{width} * height >= kBigPicturePixels;
  if (showProgress) progress.Show("decoding");
  const LoadResult load = LoadPicture(format, path, o.loader, &screen);
  const LoadOutcome outcome = JudgeLoad(format, facts, load);

  JobResult result;
  result.code = outcome.drawn == Drawn::kWhole ? kExitOk : outcome.drawn == Drawn::kPart ? kExitPartial : kExitFailed;
  result.message = OutcomeText(outcome, format, load.status, size);
  if (result.code == kExitFailed && !o.alwaysWrite) {
    if (!OutputsOf(job).empty()) result.message += "; no output written";
    return result;
  }
  const std::string error = WriteJobOutputs(o, job, screen, progress, showProgress);
  if (!error.empty()) {
    result.code = kExitFailed;
    result.message += ", but " + error;
    return result;
  }
  const std::string written = WrittenList(job);
  if (!written.empty()) result.message += " -> " + written;
  return result;
}

// Converts one input to its outputs. Touches no state beyond its own files,
// so that inputs may be converted side by side (the loaders aside).
JobResult ConvertInput(const Options& o, const Job& job, const JobProgress& progress) {
  if (!job.refusal.empty()) return Failed(job.refusal);
  Input in;
  std::string problem;
  if (!OpenInput(job.input, &in, &problem)) return Failed(problem);
  JobResult result;
  const PictureFormat format = FormatOf(o, in.path);
  const HeaderFacts facts = ReadHeaderFacts(format, in.path, o.loader);
  if (format == PictureFormat::kUnknown) {
    result = Failed(UnknownFormatCause(in.path));
  } else if (facts.sizeKnown && (facts.width > o.maxSide || facts.height > o.maxSide)) {
    result = Failed(std::string(FormatName(format)) + " picture of " + std::to_string(facts.width) + " x " +
                    std::to_string(facts.height) + ", larger than " + std::to_string(o.maxSide) +
                    " on a side: not decoded (--max-side raises the limit)");
  } else if (o.info && OutputsOf(job).empty()) {
    result = InfoOf(o, job, format, in.path, facts);
  } else {
    JobResult info;
    if (o.info) info = InfoOf(o, job, format, in.path, facts);
    result = DrawAndWrite(o, job, format, in.path, facts, progress);
    result.facts = info.facts;
    result.factsToStandardError = info.factsToStandardError;
  }
  CloseInput(&in);
  return result;
}

// --- Progress on a terminal -------------------------------------------------------------
struct Terminal {
  bool shown = false;
  std::string label;
};

void ClearProgress(Terminal* terminal) {
  if (terminal->shown) std::fputs("\r\033[K", stderr);
  terminal->shown = false;
}

void ShowProgress(void* context, const std::string& text) {
  auto* terminal = static_cast<Terminal*>(context);
  std::fprintf(stderr, "\r\033[Khoralux-decode: %s%s", terminal->label.c_str(), text.empty() ? "" : (": " + text).c_str());
  terminal->shown = true;
}

struct Tally {
  int whole = 0, part = 0, failed = 0;
};

// Runs one job in the batch, showing its progress and then its report.
int RunJob(const Options& o, const Job& job, size_t index, size_t count, Terminal* terminal, Tally* tally) {
  const std::string name = job.input == "-" ? "standard input" : job.input;
  JobProgress progress;
  if (::isatty(STDERR_FILENO)) {
    progress.show = ShowProgress;
    progress.context = terminal;
    terminal->label = (count > 1 ? "[" + std::to_string(index + 1) + "/" + std::to_string(count) + "] " : "") + name;
    if (count > 1) progress.Show("");
  }
  const JobResult result = ConvertInput(o, job, progress);
  ClearProgress(terminal);
  if (!result.facts.empty()) {
    FILE* to = result.factsToStandardError ? stderr : stdout;
    if (count > 1) std::fprintf(to, "file %s\n", name.c_str());
    std::fputs(result.facts.c_str(), to);
  }
  (result.code == kExitOk ? tally->whole : result.code == kExitPartial ? tally->part : tally->failed) += 1;
  if (!result.message.empty() && !(o.quiet && result.code == kExitOk)) {
    std::fprintf(stderr, "horalux-decode: %s: %s\n", name.c_str(), result.message.c_str());
  }
  return result.code;
}

int Run(const Options& o) {
  std::vector<Job> jobs;
  std::string error;
  if (!PlanJobs(o, &jobs, &error)) {
    std::fprintf(stderr, "horalux-decode: %s\n", error.c_str());
    return kExitUsage;
  }
  PrepareOutputFiles();

  Tally tally;
  Terminal terminal;
  int worst = kExitOk;
  for (size_t i = 0; i < jobs.size(); ++i) {
    int code = RunJob(o, jobs[i], i, jobs.size(), &terminal, &tally);
    if (Severity(code) > Severity(worst)) worst = code;
  }
  if (jobs.size() > 1 && !(o.quiet && worst == kExitOk)) {
    std::fprintf(stderr, "horalux-decode: %zu files: %d drawn whole, %d drawn in part, %d not converted\n",
                 jobs.size(), tally.whole, tally.part, tally.failed);
  }
  return worst;
}
}  // namespace

int main(int argc, char** argv) {
  Options options;
  std::string error;
  if (!ParseOptions(argc, argv, &options, &error)) {
    if (!error.empty()) std::fprintf(stderr, "horalux-decode: %s\n", error.c_str());
    std::fputs(kUsage, error.empty() ? stdout : stderr);
    return error.empty() ? kExitOk : kExitUsage;
  }
  if (options.version) {
    std::printf("horalux-decode %s, with the loaders of HORALUX.hpi %s\n", kToolVersion, kLibraryVersion);
    return kExitOk;
  }
  return Run(options);
}
