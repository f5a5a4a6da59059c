// horalux-encode: writes PNG, BMP, JPEG, Pi and binary PPM pictures as Pi
// files, through the library's encoder. Each output is written to a
// temporary file beside it and renamed into place; no output ever replaces
// one of the inputs.
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "cli/batch_runner.h"
#include "cli/encode_colors.h"
#include "cli/encode_input.h"
#include "cli/encode_progress.h"
#include "cli/input_header.h"
#include "cli/input_tree.h"
#include "cli/output_file.h"
#include "cli/tool_conventions.h"
#include "image/pi_encode.h"
#include "image/pi_header.h"

namespace {
const char kTool[] = "horalux-encode";
constexpr char kToolVersion[] = "1.1.0";

// help2man reads this: a usage line, then sections of option lines.
const char kUsage[] =
    "Usage: horalux-encode [OPTION]... FILE...\n"
    "Write pictures as Pi files with the HORALUX.hpi encoder: each FILE gives FILE's\n"
    "name ending in .pi, beside it or in -o DIR. FILE - reads standard input and\n"
    "writes the Pi file to standard output.\n"
    "Inputs: PNG, BMP, JPEG, Pi, binary PPM. A picture with at most 16 (or 256) colours\n"
    "keeps them exactly; one with more is quantised with libimagequant.\n"
    "\n"
    "Output:\n"
    "  -o, --output DIR|FILE.pi|-\n"
    "                         a folder for the Pi files (one input or many); a name\n"
    "                         ending in .pi, or -, for the file of one input\n"
    "      --out FILE|-       the Pi file's name, any name (one input only)\n"
    "  -r, --recursive        a FILE that is a folder: encode the pictures in it and\n"
    "                         below it, keeping the tree under -o DIR (links to folders\n"
    "                         are not followed)\n"
    "  -j, --jobs N           encode N files at once (default: one per processor);\n"
    "                         the lines still come in the order of the FILEs\n"
    "  -n, --no-clobber       keep an output that exists already, and say so\n"
    "      --force            write an output that is a symbolic link (the file it\n"
    "                         points to is replaced; the link stays)\n"
    "  -q, --quiet            report only the files that were not written; no progress\n"
    "  -v, --verbose          add each file's parse figures and time to its report\n"
    "\n"
    "The file:\n"
    "      --colors 16|256    the file's colour count (default 16)\n"
    "      --dither on|off    dither when the picture must be quantised (default on)\n"
    "      --fast             greedy longest-copy parse: faster, larger files\n"
    "      --comment TEXT     the file's comment (default none; not the byte 0x1A, not\n"
    "                         beginning with DMY, at most 60000 bytes)\n"
    "\n"
    "  -h, --help             this text\n"
    "      --version          the tool's version\n"
    "\n";

// After the conventions both tools share.
const char kExitStatusHelp[] =
    "Exit status:\n"
    "  0  every file written (or kept by -n)\n"
    "  1  a file not written: unreadable, refused, cut short, or the output not written\n"
    "  2  a wrong command line: nothing was read or written\n";

struct Options {
  std::vector<std::string> inputs;
  std::string output, out;
  int32_t colors = 16;
  bool dither = true;
  bool fast = false;
  std::string comment;
  CommonFlags common;
};

// Pictures of at least this many pixels, a second's work or more, get a
// progress line on a terminal.
constexpr int64_t kProgressPixels = 4 << 20;

enum EncodeOption : int {
  kOptionOut = kOptionOwn,
  kOptionColors,
  kOptionDither,
  kOptionFast,
  kOptionComment,
};

// The tool's own options, after the common ones.
const std::vector<OptionDef>& EncodeOptionTable() {
  static const std::vector<OptionDef> table = WithCommonOptions({
      {kOptionOut, nullptr, "--out", true},
      {kOptionColors, nullptr, "--colors", true},
      {kOptionDither, nullptr, "--dither", true},
      {kOptionFast, nullptr, "--fast", false},
      {kOptionComment, nullptr, "--comment", true},
  });
  return table;
}

// Which rule of the header's comment check (PiCheckHeader) text breaks;
// empty when it keeps them all. Checked here so that no file is read for a
// run that cannot write.
std::string CommentProblem(const std::string& text) {
  if (text.size() > kPiMaxCommentBytes) {
    return "--comment is " + CountOf(static_cast<int64_t>(text.size()), "byte") + " long; a Pi comment holds at most " +
           std::to_string(kPiMaxCommentBytes);
  }
  if (text.find(static_cast<char>(kPiCommentEnd)) != std::string::npos) {
    char end[8];
    std::snprintf(end, sizeof end, "0x%02X", kPiCommentEnd);
    return std::string("--comment holds the byte ") + end + ", which ends a Pi comment";
  }
  if (text.compare(0, kPiDummyBlockMark.size(), kPiDummyBlockMark) == 0) {
    return "--comment begins with " + std::string(kPiDummyBlockMark) + ", which the loader reads as a dummy block";
  }
  return "";
}

bool TakeOption(const ParsedOption& option, Options* o, std::string* error) {
  if (TakeCommonFlag(option, &o->common, error)) return error->empty();
  const std::string& v = option.value;
  switch (option.id) {
    case kOptionFast: o->fast = true; return true;
    case kOptionColors:
      if (v != "16" && v != "256") *error = "--colors takes 16 or 256, not " + v;
      o->colors = v == "256" ? 256 : 16;
      return v == "16" || v == "256";
    case kOptionDither:
      if (v != "on" && v != "off") *error = "--dither takes on or off, not " + v;
      o->dither = v != "off";
      return v == "on" || v == "off";
    case kOptionComment:
      *error = CommentProblem(v);
      o->comment = v;
      return error->empty();
    default: break;
  }
  std::string* target = option.id == kOptionOut ? &o->out : &o->output;
  if (v.empty()) *error = option.spelled + " needs a name";
  if (!target->empty()) *error = option.spelled + " is given twice";
  *target = v;
  return error->empty();
}

// --- Names and places -------------------------------------------------------------
struct Job {
  std::string input;
  std::string output;
  std::string refusal;  // why the job must not run; found before anything is read
  bool kept = false;    // the output exists and --no-clobber keeps it
  std::string folder;   // a folder of -r's output tree, made before the output is written
};

// A file found by -r that this tool reads, by its first bytes.
bool TakesFile(const std::string& path) { return IsEncoderInput(path); }

// The files to encode: the inputs, with -r each folder among them replaced
// by the pictures below it, but for Pi files that would be written over
// themselves (a tree encoded into itself before).
std::vector<TreeInput> FilesOf(const Options& o, const OutputPlace& place) {
  std::vector<TreeInput> files;
  for (const TreeInput& file : WalkInputs(o.inputs, o.common.recursive, TakesFile, o.output)) {
    if (!file.walked || !SamePlace(OutputFor(file.path, PlaceFor(file, place), ".pi"), file.path)) files.push_back(file);
  }
  return files;
}

bool PlanJobs(const Options& o, std::vector<Job>* jobs, std::string* error) {
  OutputPlace place;
  if (!o.out.empty()) {
    if (o.inputs.size() > 1) {
      *error = "--out names the output of one input; for many use -o DIR";
      return false;
    }
    if (!o.output.empty()) {
      *error = "-o " + o.output + " and --out " + o.out + " both name the output";
      return false;
    }
    place.kind = o.out == "-" ? OutputPlace::kStandardOutput : OutputPlace::kFile;
    place.path = o.out;
  } else if (!o.output.empty() && !ResolveOutputPlace(o.output, ".pi", o.inputs.size(), "--out FILE", &place, error)) {
    return false;
  }
  if (o.common.recursive && place.kind != OutputPlace::kFolder && place.kind != OutputPlace::kBesideInput) {
    *error = "-r encodes many files: -o names a folder for them";
    return false;
  }
  std::vector<std::string> inputs;
  std::vector<std::vector<std::string>> outputs;
  for (const TreeInput& file : FilesOf(o, place)) {
    const std::string& in = file.path;
    if (in == "-" && place.kind == OutputPlace::kFolder) {
      *error = "standard input has no name to give its Pi file in -o DIR: use --out FILE";
      return false;
    }
    Job job;
    job.input = in;
    job.refusal = file.problem;
    job.output = OutputFor(in, PlaceFor(file, place), ".pi");
    if (!file.subfolder.empty() && place.kind == OutputPlace::kFolder) job.folder = DirName(job.output);
    inputs.push_back(in);
    outputs.push_back({job.output});
    jobs->push_back(job);
  }
  std::vector<std::string> refusals;
  if (!CheckRunPlan(inputs, outputs, "--out NAME", &refusals, error)) return false;
  for (size_t k = 0; k < jobs->size(); ++k) {
    Job& job = (*jobs)[k];
    if (job.refusal.empty()) job.refusal = refusals[k];
    if (job.refusal.empty()) {
      job.refusal = OutputPolicyCheck(job.output, o.common.policy, &job.kept);
    }
  }
  return true;
}

// --- One input to its output ------------------------------------------------------
// Per channel, of the indexed picture against the input.
double MeanSquaredError(const RgbPicture& rgb, const IndexedPicture& indexed) {
  double sum = 0;
  const size_t total = static_cast<size_t>(indexed.width) * static_cast<size_t>(indexed.height);
  for (size_t i = 0; i < total; ++i) {
    const uint8_t* want = &rgb.rgb[3 * i];
    const uint8_t* got = &indexed.palette[3 * size_t{indexed.indices.pixels[i]}];
    for (int k = 0; k < 3; ++k) sum += (double(want[k]) - got[k]) * (double(want[k]) - got[k]);
  }
  return total == 0 ? 0 : sum / (3.0 * static_cast<double>(total));
}

// What encoding one input came to: its exit code and its report's sentence.
struct JobResult {
  int code = kExitFailed;
  bool kept = false;
  std::string message;
  std::string figures;  // the parse's, for --verbose
};

JobResult Failed(const std::string& message) {
  JobResult result;
  result.message = message;
  return result;
}

std::string EncodedText(const Options& o, const Job& job, const RgbPicture& rgb, const IndexedPicture& indexed,
                        size_t bytes) {
  char errorText[64] = "";
  if (indexed.quantised) {
    std::snprintf(errorText, sizeof errorText, " (dither %s, mean squared error %.3f)", o.dither ? "on" : "off",
                  MeanSquaredError(rgb, indexed));
  }
  return "-> " + (job.output == "-" ? std::string("standard output") : job.output) + ": " + rgb.format +
         " picture of " + std::to_string(rgb.width) + " x " + std::to_string(rgb.height) + ", " +
         CountOf(indexed.usedColors, "colour") + ", " + (indexed.quantised ? "quantised" : "exact") + errorText + ", " +
         CountOf(static_cast<int64_t>(bytes), "byte");
}

std::string StatsText(const PiEncodeStats& stats) {
  return std::to_string(stats.copies) + (stats.copies == 1 ? " copy, " : " copies, ") +
         CountOf(stats.literalRuns, "literal run");
}

// Encodes one input to its output. Touches no state beyond its own files;
// with showProgress set, a large picture's progress line is drawn on
// standard error and removed before the function returns.
JobResult EncodeInput(const Options& o, const Job& job, bool showProgress) {
  if (job.kept) {
    JobResult kept;
    kept.code = kExitOk;
    kept.kept = true;
    kept.message = job.refusal;
    return kept;
  }
  if (!job.refusal.empty()) return Failed(job.refusal);
  InputFile in;
  std::string problem;
  if (!OpenInputFile(job.input, &in, &problem)) return Failed(problem);
  ProgressLine progress;
  int64_t width = 0, height = 0;
  progress.enabled = showProgress && ReadInputSize(in.path, &width, &height) && width * height >= kProgressPixels;
  progress.label = InputName(job.input);
  // The full-colour picture is kept only where it is quantised.
  RgbPicture rgb;
  IndexedPicture indexed;
  std::string error = ReadIndexedPicture(in.path, o.colors, o.dither, &indexed, &rgb, &progress);
  CloseInputFile(&in);
  if (!error.empty()) {
    ClearProgress(&progress);
    return Failed(error);
  }
  PiEncodeRequest request;
  request.image = &indexed.indices;
  request.width = indexed.width;
  request.height = indexed.height;
  request.colorCount = indexed.colorCount;
  request.palette = indexed.palette.data();
  request.comment = o.comment;
  request.parse = o.fast ? PiParse::kGreedy : PiParse::kOptimal;
  std::vector<uint8_t> file;
  request.progress = [](void* line, double done) { ShowProgress(static_cast<ProgressLine*>(line), "encoding", done); };
  request.progressContext = &progress;
  PiEncodeStats stats;
  const int32_t status = PiEncode(request, &file, &stats);
  ClearProgress(&progress);
  if (status != kPiEncodeOk) return Failed(PiEncodeStatusText(status));
  if (!job.folder.empty()) error = MakeFolders(job.folder);
  if (!error.empty()) return Failed(error);
  error = WriteOutput(job.output, [&](FILE* out) { return WriteBytes(out, file.data(), file.size()); }, o.common.policy);
  if (!error.empty()) return Failed(error);
  JobResult result;
  result.code = kExitOk;
  result.message = EncodedText(o, job, rgb, indexed, file.size());
  result.figures = StatsText(stats);
  return result;
}

// How a job ended, as its worker hands it back: the summary's column.
enum JobEnd : int { kEndWritten, kEndFailed, kEndKept, kEndCount };

// Encodes one job of the batch and says how it went.
int RunJob(const Options& o, const Job& job, bool showProgress) {
  const auto start = std::chrono::steady_clock::now();
  const JobResult result = EncodeInput(o, job, showProgress);
  const auto took = std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - start);
  const int end = result.kept ? kEndKept : result.code == kExitOk ? kEndWritten : kEndFailed;
  if (o.common.quiet && result.code == kExitOk) return end;
  std::string message = result.message;
  if (o.common.verbose) {
    message += " [" + result.figures + (result.figures.empty() ? "" : ", ") + std::to_string(took.count()) + " ms]";
  }
  std::fprintf(stderr, "%s: %s: %s\n", kTool, InputName(job.input).c_str(), message.c_str());
  return end;
}

// The memory a job takes, for the batch's cap: the picture's samples, index
// image, quantiser and encoder, about 40 bytes a pixel in all (a 2048 x 2048
// picture peaks at 162 MB), by the size in the header where it tells one,
// else by the file's size as if it held 3 bytes a pixel.
uint64_t JobCost(const Job& job) {
  constexpr uint64_t kProcessBytes = 8 << 20, kBytesPerPixel = 40;
  const uint64_t fileBytes = FileBytesOf(job.input);
  if (!job.refusal.empty() || job.kept || fileBytes == 0) return kProcessBytes;
  uint64_t pixels = fileBytes / 3;
  int64_t width = 0, height = 0;
  if (ReadInputSize(job.input, &width, &height) && width > 0 && height > 0) {
    pixels = uint64_t(width) * uint64_t(height);
  }
  return kProcessBytes + kBytesPerPixel * std::min<uint64_t>(pixels, uint64_t{8192} * 65535);
}

int Run(const Options& o) {
  std::vector<Job> jobs;
  std::string error;
  if (!PlanJobs(o, &jobs, &error)) return UsageError(kTool, error);
  if (jobs.empty()) {
    std::fprintf(stderr, "%s: no PNG, BMP, JPEG, Pi or PPM picture in the folders given\n", kTool);
    return kExitFailed;
  }
  BatchSettings batch = DefaultBatch(kTool, o.common.jobs, kEndFailed);
  // Workers' output is held back and shown whole, so a picture's progress
  // line would reach the terminal late and all at once: with several files
  // at once the batch's line counts finished files instead. -q shows neither.
  batch.progress = ProgressWanted(o.common.quiet);
  const bool pictureProgress = batch.progress && (batch.workers <= 1 || jobs.size() <= 1);
  PrepareOutputFiles();
  const std::vector<int> ends = RunBatch(
      jobs.size(), [&](size_t k) { return RunJob(o, jobs[k], pictureProgress); }, [&](size_t k) { return JobCost(jobs[k]); },
      [&](size_t k) { return InputName(jobs[k].input); }, batch);
  int tally[kEndCount] = {};
  for (int end : ends) ++tally[end];
  const int worst = tally[kEndFailed] > 0 ? kExitFailed : kExitOk;
  if (jobs.size() > 1 && !(o.common.quiet && worst == kExitOk)) {
    std::fprintf(stderr, "%s: %zu files: %d written, %d not written%s\n", kTool, jobs.size(), tally[kEndWritten],
                 tally[kEndFailed], tally[kEndKept] ? (", " + std::to_string(tally[kEndKept]) + " kept").c_str() : "");
  }
  return worst;
}
}  // namespace

int main(int argc, char** argv) {
  Options options;
  return RunCommandLine(
      argc, argv, kTool, EncodeOptionTable(), {kUsage, kExitStatusHelp}, std::string(kTool) + " " + kToolVersion,
      [&](const ParsedOption& option, std::string* why) { return TakeOption(option, &options, why); },
      &options.inputs, [&] { return Run(options); });
}
