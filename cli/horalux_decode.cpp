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
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "cli/batch_runner.h"
#include "cli/decode_formats.h"
#include "cli/input_tree.h"
#include "cli/output_file.h"
#include "cli/png_output.h"
#include "cli/tool_conventions.h"

namespace {
constexpr char kToolVersion[] = "1.1.0";
constexpr char kLibraryVersion[] = "2.0.0.2";

const char kTool[] = "horalux-decode";

// help2man reads this: a usage line, then sections of option lines.
const char kUsage[] =
    "Usage: horalux-decode [OPTION]... FILE...\n"
    "Convert Pi, BMP and JPEG pictures to PNG with the HORALUX.hpi loaders: each FILE\n"
    "gives FILE's name ending in .png, beside it or in -o DIR. FILE - reads standard\n"
    "input and writes the PNG to standard output.\n"
    "\n"
    "Output:\n"
    "  -o, --output DIR|FILE.png|-\n"
    "                         a folder for the PNGs (one input or many); a name ending\n"
    "                         in .png, or -, for the PNG of one input\n"
    "      --output-dir DIR   the same as -o DIR\n"
    "  -r, --recursive        a FILE that is a folder: convert the BMP, JPEG and Pi\n"
    "                         pictures in it and below it, keeping the tree under -o DIR\n"
    "                         (links to folders are not followed)\n"
    "  -j, --jobs N           convert N files at once (default: one per processor);\n"
    "                         the lines still come in the order of the FILEs\n"
    "      --png FILE|-       the PNG's name, any name (one input only; - for standard output)\n"
    "      --raw FILE|-       write the screen memory (bottom-up rows padded to 4 bytes)\n"
    "      --palette-out FILE\n"
    "                         write the 768-byte palette buffer\n"
    "                         (with --raw or --palette-out only those are written)\n"
    "      --png-level 0-9    zlib level of the PNG (default 2; 9 is smallest and slowest)\n"
    "      --info             print what the format's info export reports (no conversion\n"
    "                         unless an output is named)\n"
    "      --always-write     write the screen whatever the loader's status, as the DLL\n"
    "                         leaves a host screen\n"
    "      --max-side N       refuse pictures larger than N on a side (default 16384)\n"
    "  -n, --no-clobber       keep an output that exists already, and say so\n"
    "      --force            write an output that is a symbolic link (the file it\n"
    "                         points to is replaced; the link stays)\n"
    "  -q, --quiet            report only files that were not drawn whole\n"
    "  -v, --verbose          add each file's format and time to its report\n"
    "\n"
    "The screen, as a host would pass it:\n"
    "      --format bmp|jpeg|pi  the loader to use (default: by content)\n"
    "      --screen WxH       screen size (default: the picture's own size)\n"
    "      --palette          a 256-colour screen (default: full colour)\n"
    "      --pos X,Y          the screen's drawing position\n"
    "      --flags N          _PiLoad@16 flags (0x0F no refresh, 0xF0 at drawing position)\n"
    "      --option N         _JpegLoad@16 option word (low 4 bits: 1 accurate, 2 fast, 3 float)\n"
    "      --offset N         _JpegLoad@16/_JpegSize@16 byte offset (-1: find the JFIF stream)\n"
    "\n"
    "  -h, --help             this text\n"
    "      --version          the tool's version and the library's\n"
    "\n";

// After the conventions both tools share.
const char kExitStatusHelp[] =
    "Exit status:\n"
    "  0  every picture drawn whole and its outputs written\n"
    "  1  a file not converted: unreadable, refused, nothing drawn, or an output not written\n"
    "  2  a wrong command line: nothing was read or written\n"
    "  3  a picture drawn in part (a file cut short): its outputs written, with a warning\n"
    "A run of many files gives the worst of its files: 1, then 3, then 0.\n";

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
  std::string png, raw, paletteOut, output;
  bool outputIsFolder = false;  // given as --output-dir: a folder whatever its name
  int32_t pngLevel = kDefaultPngLevel;
  int32_t maxSide = kDefaultMaxSide;
  bool info = false, alwaysWrite = false;
  CommonFlags common;
};

enum DecodeOption : int {
  kOptionOutputDir = kOptionOwn,
  kOptionPng,
  kOptionRaw,
  kOptionPaletteOut,
  kOptionPngLevel,
  kOptionInfo,
  kOptionAlwaysWrite,
  kOptionMaxSide,
  kOptionFormat,
  kOptionScreen,
  kOptionPalette,
  kOptionPos,
  kOptionFlags,
  kOptionJpegOption,
  kOptionOffset,
};

// The tool's own options, after the common ones.
const std::vector<OptionDef>& DecodeOptionTable() {
  static const std::vector<OptionDef> table = WithCommonOptions({
      {kOptionOutputDir, nullptr, "--output-dir", true},
      {kOptionPng, nullptr, "--png", true},
      {kOptionRaw, nullptr, "--raw", true},
      {kOptionPaletteOut, nullptr, "--palette-out", true},
      {kOptionPngLevel, nullptr, "--png-level", true},
      {kOptionInfo, nullptr, "--info", false},
      {kOptionAlwaysWrite, nullptr, "--always-write", false},
      {kOptionMaxSide, nullptr, "--max-side", true},
      {kOptionFormat, nullptr, "--format", true},
      {kOptionScreen, nullptr, "--screen", true},
      {kOptionPalette, nullptr, "--palette", false},
      {kOptionPos, nullptr, "--pos", true},
      {kOptionFlags, nullptr, "--flags", true},
      {kOptionJpegOption, nullptr, "--option", true},
      {kOptionOffset, nullptr, "--offset", true},
  });
  return table;
}

// A loader's 32-bit argument: 0xFFFFFFFF reads as -1, as the host passes it.
bool ParseLoaderWord(const std::string& text, int32_t* value) {
  int64_t v = 0;
  if (!ParseNumber(text, INT32_MIN, 0xFFFFFFFFLL, &v)) return false;
  *value = static_cast<int32_t>(static_cast<uint32_t>(v));
  return true;
}

bool ParsePair(const std::string& text, char separator, int32_t* a, int32_t* b) {
  const size_t sep = text.find(separator);
  return sep != std::string::npos && ParseLoaderWord(text.substr(0, sep), a) &&
         ParseLoaderWord(text.substr(sep + 1), b);
}

bool ParseRange(const ParsedOption& option, int32_t low, int32_t high, int32_t* target, std::string* error) {
  int64_t v = 0;
  if (ParseNumber(option.value, low, high, &v)) {
    *target = static_cast<int32_t>(v);
    return true;
  }
  *error = option.spelled + " takes " + std::to_string(low) + " to " + std::to_string(high) + ", not " + option.value;
  return false;
}

// One option into o; false with the rule its value breaks.
bool TakeOption(const ParsedOption& option, Options* o, std::string* error) {
  if (TakeCommonFlag(option, &o->common, error)) return error->empty();
  const std::string& v = option.value;
  switch (option.id) {
    case kOptionInfo: o->info = true; return true;
    case kOptionAlwaysWrite: o->alwaysWrite = true; return true;
    case kOptionPalette: o->palette = true; return true;
    case kOptionPngLevel: return ParseRange(option, 0, 9, &o->pngLevel, error);
    case kOptionMaxSide: return ParseRange(option, 1, 65535, &o->maxSide, error);
    case kOptionFormat:
      o->format = FormatByName(v);
      if (o->format == PictureFormat::kUnknown) *error = "--format takes bmp, jpeg or pi, not " + v;
      return o->format != PictureFormat::kUnknown;
    case kOptionScreen:
      if (ParsePair(v, 'x', &o->screenWidth, &o->screenHeight) && o->screenWidth > 0 && o->screenHeight > 0) return true;
      *error = "--screen takes WIDTHxHEIGHT, both above 0, not " + v;
      return false;
    case kOptionPos:
      if (ParsePair(v, ',', &o->posX, &o->posY)) return true;
      *error = "--pos takes X,Y, not " + v;
      return false;
    case kOptionFlags:
    case kOptionJpegOption:
    case kOptionOffset: {
      int32_t* target = option.id == kOptionFlags ? &o->loader.piFlags
                        : option.id == kOptionJpegOption ? &o->loader.jpegOption : &o->loader.jpegOffset;
      if (ParseLoaderWord(v, target)) return true;
      *error = option.spelled + " takes a number, not " + v;
      return false;
    }
    default: break;
  }
  // The options that name outputs.
  if (v.empty()) {
    *error = option.spelled + " needs a name";
    return false;
  }
  std::string* target = option.id == kOptionPng ? &o->png
                        : option.id == kOptionRaw ? &o->raw
                        : option.id == kOptionPaletteOut ? &o->paletteOut : &o->output;
  if (!target->empty()) {
    *error = option.spelled + " is given twice";
    return false;
  }
  *target = v;
  o->outputIsFolder = option.id == kOptionOutputDir;
  return true;
}

// --- Names and places -------------------------------------------------------------
struct Job {
  std::string input;
  std::string png, raw, paletteOut;
  std::string refusal;  // why the job must not run; found before anything is read
  std::string kept;     // the outputs --no-clobber keeps, said in the report
  std::string folder;   // a folder of -r's output tree, made before the outputs are written
};

std::vector<const std::string*> OutputsOf(const Job& job) {
  std::vector<const std::string*> outs;
  for (const std::string* s : {&job.png, &job.raw, &job.paletteOut}) {
    if (!s->empty()) outs.push_back(s);
  }
  return outs;
}

// Drops the outputs the policy keeps, or refuses the job for one it refuses.
void ApplyOutputPolicy(const OutputPolicy& policy, Job* job) {
  for (std::string* out : {&job->png, &job->raw, &job->paletteOut}) {
    if (out->empty() || !job->refusal.empty()) continue;
    bool kept = false;
    const std::string why = OutputPolicyCheck(*out, policy, &kept);
    if (kept) {
      job->kept += (job->kept.empty() ? "" : "; ") + why;
      out->clear();
    } else if (!why.empty()) {
      job->refusal = why;
    }
  }
}

// Where the PNGs go: -o's folder or file, or beside each input.
bool PlacePngs(const Options& o, bool named, OutputPlace* place, std::string* error) {
  if (o.output.empty()) return true;
  struct stat info;
  if (o.outputIsFolder && !(::stat(o.output.c_str(), &info) == 0 && S_ISDIR(info.st_mode))) {
    *error = "--output-dir " + o.output + ": no such folder";
    return false;
  }
  if (!ResolveOutputPlace(o.output, ".png", o.inputs.size(), "--png FILE", place, error)) return false;
  if (named && place->kind == OutputPlace::kFolder) {
    *error = "-o DIR names outputs itself; drop --png/--raw/--palette-out";
    return false;
  }
  if (!o.png.empty() && place->kind != OutputPlace::kFolder) {
    *error = "-o " + o.output + " and --png " + o.png + " both name the PNG";
    return false;
  }
  return true;
}

// The files to convert: the inputs, with -r each folder among them replaced
// by the pictures below it.
std::vector<TreeInput> FilesOf(const Options& o) {
  return WalkInputs(o.inputs, o.common.recursive,
                    [](const std::string& path) { return SniffFormat(path) != PictureFormat::kUnknown; }, o.output);
}

bool PlanJobs(const Options& o, std::vector<Job>* jobs, std::string* error) {
  const bool named = !o.png.empty() || !o.raw.empty() || !o.paletteOut.empty();
  if (named && (o.inputs.size() > 1 || o.common.recursive)) {
    *error = "--png, --raw and --palette-out name the outputs of one input; for many use -o DIR";
    return false;
  }
  OutputPlace place;
  if (!PlacePngs(o, named, &place, error)) return false;
  if (o.common.recursive && place.kind != OutputPlace::kFolder && place.kind != OutputPlace::kBesideInput) {
    *error = "-r converts many files: -o names a folder for them";
    return false;
  }
  std::vector<std::string> inputs;
  std::vector<std::vector<std::string>> outputs;
  for (const TreeInput& file : FilesOf(o)) {
    const std::string& in = file.path;
    Job job;
    job.input = in;
    job.refusal = file.problem;
    job.raw = o.raw;
    job.paletteOut = o.paletteOut;
    if (!o.png.empty()) {
      job.png = o.png;
    } else if (place.kind != OutputPlace::kBesideInput || (!named && !o.info)) {
      if (in == "-" && place.kind == OutputPlace::kFolder) {
        *error = "standard input has no name to give its PNG in -o DIR: use --png FILE";
        return false;
      }
      job.png = OutputFor(in, PlaceFor(file, place), ".png");
      if (!file.subfolder.empty() && place.kind == OutputPlace::kFolder) job.folder = DirName(job.png);
    }
    inputs.push_back(in);
    outputs.emplace_back();
    for (const std::string* out : OutputsOf(job)) outputs.back().push_back(*out);
    jobs->push_back(job);
  }
  std::vector<std::string> refusals;
  if (!CheckRunPlan(inputs, outputs, "--png NAME", &refusals, error)) return false;
  for (size_t k = 0; k < jobs->size(); ++k) {
    if ((*jobs)[k].refusal.empty()) (*jobs)[k].refusal = refusals[k];
    ApplyOutputPolicy(o.common.policy, &(*jobs)[k]);
  }
  return true;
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
  PictureFormat format = PictureFormat::kUnknown;
  bool kept = false;  // every output existed and --no-clobber kept it: nothing read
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
  if (!job.folder.empty()) error = MakeFolders(job.folder);
  if (error.empty() && !job.png.empty()) {
    error = WriteOutput(job.png, [&](FILE* out) { return WriteScreenPng(screen, out, png); }, o.common.policy);
  }
  if (error.empty() && !job.raw.empty()) {
    error = WriteOutput(
        job.raw, [&](FILE* out) { return WriteBytes(out, screen.pixels.data(), screen.pixels.size()); }, o.common.policy);
  }
  if (error.empty() && !job.paletteOut.empty()) {
    error = WriteOutput(job.paletteOut,
                        [&](FILE* out) { return WriteBytes(out, screen.paletteBuffer, sizeof screen.paletteBuffer); },
                        o.common.policy);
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
  if (!job.kept.empty()) result.message += "; " + job.kept;
  return result;
}

// Converts one input to its outputs. Touches no state beyond its own files,
// so that inputs may be converted side by side (the loaders aside).
JobResult ConvertInput(const Options& o, const Job& job, const JobProgress& progress) {
  if (!job.refusal.empty()) return Failed(job.refusal);
  if (!job.kept.empty() && OutputsOf(job).empty() && !o.info) {
    JobResult kept;
    kept.code = kExitOk;
    kept.kept = true;
    kept.message = job.kept;
    return kept;
  }
  InputFile in;
  std::string problem;
  if (!OpenInputFile(job.input, &in, &problem)) return Failed(problem);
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
  CloseInputFile(&in);
  result.format = format;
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

// How a job ended, as its worker hands it back: the summary's column, from
// which the exit code follows.
enum JobEnd : int { kEndWhole, kEndPart, kEndFailed, kEndKept, kEndCount };

int ExitCodeOf(int end) { return end == kEndPart ? kExitPartial : end == kEndFailed ? kExitFailed : kExitOk; }

// Runs one job of the batch, showing its progress and then its report.
int RunJob(const Options& o, const Job& job, size_t index, size_t count) {
  const std::string name = InputName(job.input);
  Terminal terminal;
  JobProgress progress;
  if (::isatty(STDERR_FILENO)) {
    progress.show = ShowProgress;
    progress.context = &terminal;
    terminal.label = (count > 1 ? "[" + std::to_string(index + 1) + "/" + std::to_string(count) + "] " : "") + name;
    if (count > 1) progress.Show("");
  }
  const auto start = std::chrono::steady_clock::now();
  const JobResult result = ConvertInput(o, job, progress);
  const auto took = std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - start);
  ClearProgress(&terminal);
  if (!result.facts.empty()) {
    FILE* to = result.factsToStandardError ? stderr : stdout;
    if (count > 1) std::fprintf(to, "file %s\n", name.c_str());
    std::fputs(result.facts.c_str(), to);
  }
  std::string message = result.message;
  if (o.common.verbose && !message.empty()) {
    const std::string format = result.format == PictureFormat::kUnknown ? "" : FormatName(result.format) + std::string(", ");
    message += " [" + format + std::to_string(took.count()) + " ms]";
  }
  if (!message.empty() && !(o.common.quiet && result.code == kExitOk)) {
    std::fprintf(stderr, "%s: %s: %s\n", kTool, name.c_str(), message.c_str());
  }
  return result.kept ? kEndKept : result.code == kExitOk ? kEndWhole : result.code == kExitPartial ? kEndPart : kEndFailed;
}

// The memory a job takes, for the batch's cap: its screen, what the loader
// holds beside it, and room for the process and its buffers. The loaders
// hold the Pi index image, the whole BMP file, and for a progressive JPEG
// its coefficients (2 bytes a sample, at most 3 samples a pixel). A file
// whose header does not tell its size counts as its own size. Measured on
// 4096 x 4096 pictures: BMP 99 MB, progressive JPEG 100 MB (counted 104
// and 152 MB).
uint64_t JobCost(const Options& o, const Job& job) {
  constexpr uint64_t kProcessBytes = 8 << 20;
  struct stat file;
  if (!job.refusal.empty() || job.input == "-" || ::stat(job.input.c_str(), &file) != 0 || !S_ISREG(file.st_mode)) {
    return kProcessBytes;
  }
  const PictureFormat format = FormatOf(o, job.input);
  const HeaderFacts facts = ReadHeaderFacts(format, job.input, o.loader);
  if (!facts.sizeKnown) return kProcessBytes + static_cast<uint64_t>(file.st_size);
  if (facts.refused || facts.width > o.maxSide || facts.height > o.maxSide) return kProcessBytes;  // not decoded
  const uint64_t picture = uint64_t(facts.width) * uint64_t(facts.height);
  const uint64_t screen = o.screenWidth > 0 ? uint64_t(o.screenWidth) * uint64_t(o.screenHeight) : picture;
  const uint64_t held = format == PictureFormat::kPi    ? picture
                        : format == PictureFormat::kBmp ? static_cast<uint64_t>(file.st_size)
                                                        : 6 * picture;
  return kProcessBytes + screen * (o.palette ? 1 : 3) + held;
}

int Run(const Options& o) {
  std::vector<Job> jobs;
  std::string error;
  if (!PlanJobs(o, &jobs, &error)) return UsageError(kTool, error);
  if (jobs.empty()) {
    std::fprintf(stderr, "%s: no BMP, JPEG or Pi picture in the folders given\n", kTool);
    return kExitFailed;
  }
  const BatchSettings batch = DefaultBatch(kTool, o.common.jobs, kEndFailed);
  PrepareOutputFiles();
  const std::vector<int> ends = RunBatch(
      jobs.size(), [&](size_t k) { return RunJob(o, jobs[k], k, jobs.size()); },
      [&](size_t k) { return JobCost(o, jobs[k]); }, [&](size_t k) { return InputName(jobs[k].input); }, batch);
  int tally[kEndCount] = {};
  int worst = kExitOk;
  for (int end : ends) {
    ++tally[end];
    if (Severity(ExitCodeOf(end)) > Severity(worst)) worst = ExitCodeOf(end);
  }
  if (jobs.size() > 1 && !(o.common.quiet && worst == kExitOk)) {
    std::fprintf(stderr, "%s: %zu files: %d drawn whole, %d drawn in part, %d not converted%s\n", kTool, jobs.size(),
                 tally[kEndWhole], tally[kEndPart], tally[kEndFailed],
                 tally[kEndKept] ? (", " + std::to_string(tally[kEndKept]) + " kept").c_str() : "");
  }
  return worst;
}
}  // namespace

int main(int argc, char** argv) {
  Options options;
  const std::string version = std::string(kTool) + " " + kToolVersion + ", with the loaders of HORALUX.hpi " +
                              kLibraryVersion;
  return RunCommandLine(
      argc, argv, kTool, DecodeOptionTable(), {kUsage, kExitStatusHelp}, version,
      [&](const ParsedOption& option, std::string* why) { return TakeOption(option, &options, why); },
      &options.inputs, [&] { return Run(options); });
}
