// horalux-encode: writes PNG, BMP, JPEG, Pi and binary PPM pictures as Pi
// files, through the library's encoder. Each output is written to a
// temporary file beside it and renamed into place; no output ever replaces
// one of the inputs.
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "cli/encode_colors.h"
#include "cli/encode_input.h"
#include "cli/encode_progress.h"
#include "cli/output_file.h"
#include "image/pi_encode.h"

namespace {
const char kUsage[] =
    "usage: horalux-encode IN... -o OUT.pi | -o DIR [options]\n"
    "  -o OUT.pi | DIR      the output file (one input), or a folder for IN's name with .pi\n"
    "  --colors 16|256      the file's colour count (default 16)\n"
    "  --dither on|off      dither when the picture must be quantised (default on)\n"
    "  --fast               greedy longest-copy parse: faster, larger files\n"
    "  --comment TEXT       the file's comment (default none)\n"
    "  -q, --quiet          report only failures: no line per file written, no progress\n"
    "Inputs: PNG, BMP, JPEG, Pi, binary PPM. A picture with at most 16 (or 256) colours\n"
    "keeps them exactly; one with more is quantised with libimagequant.\n"
    "Exit code: 0 when every file was written, 1 when any failed, 2 for usage errors.\n";

struct Options {
  std::vector<std::string> inputs;
  std::string output;
  int32_t colors = 16;
  bool dither = true;
  bool fast = false;
  std::string comment;
  bool quiet = false;
  bool progress = false;  // a progress line on standard error
};

constexpr int64_t kProgressPixels = 4 << 20;

bool ParseOptions(int argc, char** argv, Options* o, std::string* error) {
  bool haveOutput = false;
  for (int i = 1; i < argc; ++i) {
    const std::string arg = argv[i];
    auto value = [&](std::string* out) {
      if (i + 1 >= argc) {
        *error = arg + " needs a value";
        return false;
      }
      *out = argv[++i];
      return true;
    };
    std::string v;
    if (arg == "-o" || arg == "--output") {
      if (!value(&o->output)) return false;
      haveOutput = true;
    } else if (arg == "--colors") {
      if (!value(&v)) return false;
      if (v != "16" && v != "256") { *error = "--colors takes 16 or 256, not " + v; return false; }
      o->colors = v == "16" ? 16 : 256;
    } else if (arg == "--dither") {
      if (!value(&v)) return false;
      if (v != "on" && v != "off") { *error = "--dither takes on or off, not " + v; return false; }
      o->dither = v == "on";
    } else if (arg == "--fast") {
      o->fast = true;
    } else if (arg == "--comment") {
      if (!value(&o->comment)) return false;
    } else if (arg == "-q" || arg == "--quiet") {
      o->quiet = true;
    } else if (arg == "-h" || arg == "--help") {
      error->clear();
      return false;
    } else if (arg.size() > 1 && arg[0] == '-') {
      *error = "unknown option " + arg;
      return false;
    } else {
      o->inputs.push_back(arg);
    }
  }
  if (o->inputs.empty()) { *error = "no input file"; return false; }
  if (!haveOutput || o->output.empty()) { *error = "no output: give -o OUT.pi or -o DIR"; return false; }
  o->progress = ProgressWanted(o->quiet);
  return true;
}

bool IsDirectory(const std::string& path) {
  struct stat s;
  return stat(path.c_str(), &s) == 0 && S_ISDIR(s.st_mode);
}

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

// One input to one output; an empty string on success, else the reason.
std::string EncodeOne(const Options& o, const std::string& input, const std::string& output) {
  for (const std::string& other : o.inputs) {
    if (SamePlace(output, other)) return "output " + output + " is one of the inputs: refused";
  }
  RgbPicture rgb;
  std::string error = ReadRgbPicture(input, &rgb);
  if (!error.empty()) return error;
  // Pictures that take a second or more get a progress line.
  ProgressLine progress;
  progress.enabled = o.progress && int64_t{rgb.width} * rgb.height >= kProgressPixels;
  progress.label = input;
  IndexedPicture indexed;
  error = IndexPicture(rgb, o.colors, o.dither, &indexed, &progress);
  if (!error.empty()) {
    ClearProgress(&progress);
    return error;
  }
  PiEncodeRequest request;
  request.indices = indexed.indices.data();
  request.width = indexed.width;
  request.height = indexed.height;
  request.colorCount = indexed.colorCount;
  request.palette = indexed.palette.data();
  request.comment = o.comment;
  request.parse = o.fast ? PiParse::kGreedy : PiParse::kOptimal;
  std::vector<uint8_t> file;
  request.progress = [](void* line, double done) { ShowProgress(static_cast<ProgressLine*>(line), "encoding", done); };
  request.progressContext = &progress;
  const int32_t status = PiEncode(request, &file);
  ClearProgress(&progress);
  if (status != kPiEncodeOk) return PiEncodeStatusText(status);
  error = WriteOutput(output, [&](FILE* out) { return WriteBytes(out, file.data(), file.size()); });
  if (!error.empty()) return error;
  if (o.quiet) return "";
  // Standard output may carry the file itself.
  FILE* report = output == "-" ? stderr : stdout;
  std::fprintf(report, "%s -> %s: %s %d x %d, %d colours, %s", input.c_str(), output.c_str(), rgb.format.c_str(),
               rgb.width, rgb.height, indexed.usedColors, indexed.quantised ? "quantised" : "exact");
  if (indexed.quantised) {
    std::fprintf(report, " (dither %s, mean squared error %.3f)", o.dither ? "on" : "off",
                 MeanSquaredError(rgb, indexed));
  }
  std::fprintf(report, ", %zu bytes\n", file.size());
  return "";
}

int Run(const Options& o) {
  const bool toDirectory = IsDirectory(o.output);
  if (o.inputs.size() > 1 && !toDirectory) {
    std::fprintf(stderr, "horalux-encode: %s: several inputs need -o to name an existing folder\n", o.output.c_str());
    return 2;
  }
  std::vector<std::string> outputs;
  for (const std::string& input : o.inputs) {
    std::string out = toDirectory ? OutputNameFor(input, o.output, ".pi") : o.output;
    for (const std::string& earlier : outputs) {
      if (earlier == out) {
        std::fprintf(stderr, "horalux-encode: %s and an earlier input would both be written to %s\n",
                     input.c_str(), out.c_str());
        return 2;
      }
    }
    outputs.push_back(out);
  }
  int rc = 0;
  for (size_t k = 0; k < o.inputs.size(); ++k) {
    const std::string error = EncodeOne(o, o.inputs[k], outputs[k]);
    if (!error.empty()) {
      std::fprintf(stderr, "horalux-encode: %s: %s\n", o.inputs[k].c_str(), error.c_str());
      rc = 1;
    }
  }
  return rc;
}
}  // namespace

int main(int argc, char** argv) {
  Options options;
  std::string error;
  if (!ParseOptions(argc, argv, &options, &error)) {
    if (!error.empty()) std::fprintf(stderr, "horalux-encode: %s\n", error.c_str());
    std::fputs(kUsage, error.empty() ? stdout : stderr);
    return error.empty() ? 0 : 2;
  }
  PrepareOutputFiles();
  return Run(options);
}
