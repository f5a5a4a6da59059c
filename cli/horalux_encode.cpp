// horalux-encode: writes PNG, BMP, JPEG, Pi and binary PPM pictures as Pi
// files, through the library's encoder. Each output is written to a
// temporary file beside it and renamed into place; no output ever replaces
// one of the inputs.
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "cli/encode_colors.h"
#include "cli/encode_input.h"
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
    "  -n, --no-clobber       keep an output that exists already, and say so\n"
    "      --force            write an output that is a symbolic link (the file it\n"
    "                         points to is replaced; the link stays)\n"
    "  -q, --quiet            report only the files that were not written\n"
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

enum EncodeOption : int { kOptionOut = kOptionOwn, kOptionColors, kOptionDither, kOptionFast, kOptionComment };

// The tool's own options, after the common ones.
const std::vector<OptionSpec>& EncodeOptionSpecs() {
  static const std::vector<OptionSpec> specs = WithCommonOptions({
      {kOptionOut, nullptr, "--out", true},
      {kOptionColors, nullptr, "--colors", true},
      {kOptionDither, nullptr, "--dither", true},
      {kOptionFast, nullptr, "--fast", false},
      {kOptionComment, nullptr, "--comment", true},
  });
  return specs;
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
  if (TakeCommonFlag(option, &o->common)) return true;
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
};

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
  std::vector<std::vector<std::string>> outputs;
  for (const std::string& in : o.inputs) {
    if (in == "-" && place.kind == OutputPlace::kFolder) {
      *error = "standard input has no name to give its Pi file in -o DIR: use --out FILE";
      return false;
    }
    Job job;
    job.input = in;
    job.output = OutputFor(in, place, ".pi");
    outputs.push_back({job.output});
    jobs->push_back(job);
  }
  std::vector<std::string> refusals;
  if (!CheckRunPlan(o.inputs, outputs, "--out NAME", &refusals, error)) return false;
  for (size_t k = 0; k < jobs->size(); ++k) {
    Job& job = (*jobs)[k];
    job.refusal = refusals[k];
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
  for (size_t i = 0; i < indexed.indices.size(); ++i) {
    const uint8_t* want = &rgb.rgb[3 * i];
    const uint8_t* got = &indexed.palette[3 * size_t{indexed.indices[i]}];
    for (int k = 0; k < 3; ++k) sum += (double(want[k]) - got[k]) * (double(want[k]) - got[k]);
  }
  return indexed.indices.empty() ? 0 : sum / (3.0 * static_cast<double>(indexed.indices.size()));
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

// Encodes one input to its output. Touches no state beyond its own files.
JobResult EncodeInput(const Options& o, const Job& job) {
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
  RgbPicture rgb;
  std::string error = ReadRgbPicture(in.path, &rgb);
  CloseInputFile(&in);
  if (!error.empty()) return Failed(error);
  if (!PiSizeFits(rgb.width, rgb.height)) {
    return Failed("a Pi file holds widths " + std::to_string(kPiMinWidth) + " to " + std::to_string(kPiMaxWidth) +
                  " and heights up to " + std::to_string(kPiMaxHeight) + "; this picture is " +
                  std::to_string(rgb.width) + " x " + std::to_string(rgb.height));
  }
  IndexedPicture indexed;
  error = IndexPicture(rgb, o.colors, o.dither, &indexed);
  if (!error.empty()) return Failed(error);
  PiEncodeRequest request;
  request.indices = indexed.indices.data();
  request.width = indexed.width;
  request.height = indexed.height;
  request.colorCount = indexed.colorCount;
  request.palette = indexed.palette.data();
  request.comment = o.comment;
  request.parse = o.fast ? PiParse::kGreedy : PiParse::kOptimal;
  std::vector<uint8_t> file;
  PiEncodeStats stats;
  const int32_t status = PiEncode(request, &file, &stats);
  if (status != kPiEncodeOk) return Failed(PiEncodeStatusText(status));
  error = WriteOutput(job.output, [&](FILE* out) { return WriteBytes(out, file.data(), file.size()); }, o.common.policy);
  if (!error.empty()) return Failed(error);
  JobResult result;
  result.code = kExitOk;
  result.message = EncodedText(o, job, rgb, indexed, file.size());
  result.figures = StatsText(stats);
  return result;
}

int Run(const Options& o) {
  std::vector<Job> jobs;
  std::string error;
  if (!PlanJobs(o, &jobs, &error)) return UsageError(kTool, error);
  PrepareOutputFiles();
  int worst = kExitOk, written = 0, kept = 0, failed = 0;
  for (const Job& job : jobs) {
    const auto start = std::chrono::steady_clock::now();
    const JobResult result = EncodeInput(o, job);
    const auto took = std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - start);
    (result.kept ? kept : result.code == kExitOk ? written : failed) += 1;
    if (Severity(result.code) > Severity(worst)) worst = result.code;
    if (o.common.quiet && result.code == kExitOk) continue;
    std::string message = result.message;
    if (o.common.verbose) {
      message += " [" + result.figures + (result.figures.empty() ? "" : ", ") + std::to_string(took.count()) + " ms]";
    }
    std::fprintf(stderr, "%s: %s: %s\n", kTool, InputName(job.input).c_str(), message.c_str());
  }
  if (jobs.size() > 1 && !(o.common.quiet && worst == kExitOk)) {
    std::fprintf(stderr, "%s: %zu files: %d written, %d not written%s\n", kTool, jobs.size(), written, failed,
                 kept ? (", " + std::to_string(kept) + " kept").c_str() : "");
  }
  return worst;
}
}  // namespace

int main(int argc, char** argv) {
  Options options;
  std::string error;
  const ParseEnd end = ReadCommandLine(
      argc, argv, EncodeOptionSpecs(),
      [&](const ParsedOption& option, std::string* why) { return TakeOption(option, &options, why); },
      &options.inputs, &error);
  return FinishCommandLine(end, kTool, {kUsage, kExitStatusHelp}, std::string(kTool) + " " + kToolVersion, error, [&] { return Run(options); });
}
