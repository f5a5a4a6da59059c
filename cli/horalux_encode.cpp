// horalux-encode: writes PNG, BMP, JPEG, Pi and binary PPM pictures as Pi
// files, through the library's encoder. Each output is written to a
// temporary file beside it and renamed into place; no output ever replaces
// one of the inputs.
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "cli/batch_runner.h"
#include "cli/decode_formats.h"
#include "cli/encode_colors.h"
#include "cli/encode_input.h"
#include "cli/input_tree.h"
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
    "  -r, --recursive      an IN that is a folder: encode the pictures in it and\n"
    "                       below it into -o DIR, keeping the tree (links to folders\n"
    "                       are not followed)\n"
    "  -j, --jobs N         encode N files at once (default: one per processor);\n"
    "                       the lines still come in the order of the INs\n"
    "Inputs: PNG, BMP, JPEG, Pi, binary PPM. A picture with at most 16 (or 256) colours\n"
    "keeps them exactly; one with more is quantised with libimagequant.\n"
    "Exit code: 0 when every file was written, 1 when any failed, 2 for usage errors.\n";

struct Options {
  std::vector<std::string> inputs;
  std::string output;
  int32_t colors = 16;
  bool dither = true;
  bool fast = false;
  bool recursive = false;
  int jobs = 0;  // files at once; 0: one per processor
  std::string comment;
};

constexpr int kMaxJobs = 512;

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
    } else if (arg == "-j" || arg == "--jobs") {
      if (!value(&v)) return false;
      char* end = nullptr;
      const long n = std::strtol(v.c_str(), &end, 10);
      if (v.empty() || *end != '\0' || n < 1 || n > kMaxJobs) {
        *error = arg + " takes 1 to " + std::to_string(kMaxJobs) + ", not " + v;
        return false;
      }
      o->jobs = static_cast<int>(n);
    } else if (arg == "-r" || arg == "--recursive") {
      o->recursive = true;
    } else if (arg == "--fast") {
      o->fast = true;
    } else if (arg == "--comment") {
      if (!value(&o->comment)) return false;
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
std::string EncodeOne(const Options& o, const std::vector<std::string>& inputs, const std::string& input,
                      const std::string& output, const std::string& folder) {
  for (const std::string& other : inputs) {
    if (SamePlace(output, other)) return "output " + output + " is one of the inputs: refused";
  }
  RgbPicture rgb;
  std::string error = ReadRgbPicture(input, &rgb);
  if (!error.empty()) return error;
  if (rgb.width < 3 || rgb.width > 8192 || rgb.height > 65535) {
    return "a Pi file holds widths 3 to 8192 and heights up to 65535; this picture is " +
           std::to_string(rgb.width) + " x " + std::to_string(rgb.height);
  }
  IndexedPicture indexed;
  error = IndexPicture(rgb, o.colors, o.dither, &indexed);
  if (!error.empty()) return error;
  PiEncodeRequest request;
  request.indices = indexed.indices.data();
  request.width = indexed.width;
  request.height = indexed.height;
  request.colorCount = indexed.colorCount;
  request.palette = indexed.palette.data();
  request.comment = o.comment;
  request.parse = o.fast ? PiParse::kGreedy : PiParse::kOptimal;
  std::vector<uint8_t> file;
  const int32_t status = PiEncode(request, &file);
  if (status != kPiEncodeOk) return PiEncodeStatusText(status);
  if (!folder.empty()) error = MakeFolders(folder);
  if (!error.empty()) return error;
  error = WriteOutput(output, [&](FILE* out) { return WriteBytes(out, file.data(), file.size()); });
  if (!error.empty()) return error;
  // Standard output may carry the file itself.
  FILE* report = output == "-" ? stderr : stdout;
  std::fprintf(report, "%s -> %s: %s %d x %d, %d colours, %s", input.c_str(), output.c_str(), rgb.format.c_str(),
               rgb.width, rgb.height, indexed.usedColors, indexed.quantised ? "quantised" : "exact");
  if (indexed.quantised) {
    std::fprintf(report, " (dither %s, mean squared error %.3f)", o.dither ? "on" : "off",
                 MeanSquaredError(rgb, indexed));
  }
  std::fprintf(report, ", %zu bytes\n", file.size());
  // Out now, so that the line comes before a later file's error line when
  // both streams go to one place.
  std::fflush(report);
  return "";
}

bool IsPng(const std::vector<uint8_t>& head) {
  static const uint8_t signature[8] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
  return head.size() >= 8 && std::memcmp(head.data(), signature, 8) == 0;
}

// A file found by -r that this tool reads, by its first bytes.
bool TakesFile(const std::string& path) {
  const std::vector<uint8_t> head = FirstBytes(path, 8);
  return IsPng(head) || (head.size() >= 2 && head[0] == 'P' && head[1] == '6') ||
         SniffFormat(path) != PictureFormat::kUnknown;
}

// The memory a job takes, for the batch's cap: the picture's samples, index
// image, quantiser and encoder, about 40 bytes a pixel in all (a 2048 x 2048
// picture peaks at 162 MB), by the size in the header where it tells one
// (PNG, BMP, JPEG, Pi), else by the file's size as if it held 3 bytes a pixel.
uint64_t JobCost(const std::string& path) {
  constexpr uint64_t kProcessBytes = 8 << 20, kBytesPerPixel = 40;
  struct stat file;
  if (::stat(path.c_str(), &file) != 0 || !S_ISREG(file.st_mode)) return kProcessBytes;
  uint64_t pixels = static_cast<uint64_t>(file.st_size) / 3;
  const std::vector<uint8_t> head = FirstBytes(path, 24);
  const PictureFormat format = SniffFormat(path);
  if (head.size() >= 24 && IsPng(head)) {
    auto big32 = [&](size_t at) {
      return uint64_t{head[at]} << 24 | uint64_t{head[at + 1]} << 16 | uint64_t{head[at + 2]} << 8 | head[at + 3];
    };
    pixels = big32(16) * big32(20);
  } else if (format != PictureFormat::kUnknown) {
    const HeaderFacts facts = ReadHeaderFacts(format, path, LoaderArguments());
    if (facts.sizeKnown && facts.width > 0 && facts.height > 0) pixels = uint64_t(facts.width) * uint64_t(facts.height);
  }
  return kProcessBytes + kBytesPerPixel * std::min<uint64_t>(pixels, uint64_t{8192} * 65535);
}

// The files to encode and the folder each output goes in.
std::vector<TreeInput> FilesOf(const Options& o) {
  if (!o.recursive) {
    std::vector<TreeInput> files;
    for (const std::string& in : o.inputs) files.push_back(TreeInput{in, "", false, ""});
    return files;
  }
  std::vector<TreeInput> files;
  for (TreeInput& file : WalkInputs(o.inputs, TakesFile, o.output)) {
    // A Pi file in the tree written to itself is this tool's own output.
    if (file.walked && SamePlace(OutputNameFor(file.path, OutputFolderFor(file, o.output), ".pi"), file.path)) continue;
    files.push_back(file);
  }
  return files;
}

int Run(const Options& o) {
  const bool toDirectory = IsDirectory(o.output);
  const std::vector<TreeInput> files = FilesOf(o);
  if ((files.size() > 1 || o.recursive) && !toDirectory) {
    std::fprintf(stderr, "horalux-encode: %s: several inputs need -o to name an existing folder\n", o.output.c_str());
    return 2;
  }
  if (files.empty()) {
    std::fprintf(stderr, "horalux-encode: no PNG, BMP, JPEG, Pi or PPM picture in the folders given\n");
    return 1;
  }
  std::vector<std::string> inputs, outputs, folders;
  for (const TreeInput& file : files) {
    std::string out = toDirectory ? OutputNameFor(file.path, OutputFolderFor(file, o.output), ".pi") : o.output;
    for (const std::string& earlier : outputs) {
      if (earlier == out) {
        std::fprintf(stderr, "horalux-encode: %s and an earlier input would both be written to %s\n",
                     file.path.c_str(), out.c_str());
        return 2;
      }
    }
    inputs.push_back(file.path);
    outputs.push_back(out);
    folders.push_back(file.subfolder.empty() ? "" : DirName(out));
  }
  BatchSettings batch;
  batch.workers = o.jobs > 0 ? o.jobs : ProcessorCount();
  batch.memoryCap = DefaultMemoryCap();
  batch.toolName = "horalux-encode";
  batch.progress = ::isatty(STDERR_FILENO) != 0;
  const std::vector<int> codes = RunBatch(
      files.size(),
      [&](size_t k) {
        const std::string error = !files[k].problem.empty() ? files[k].problem
                                                            : EncodeOne(o, inputs, inputs[k], outputs[k], folders[k]);
        if (error.empty()) return 0;
        std::fprintf(stderr, "horalux-encode: %s: %s\n", inputs[k].c_str(), error.c_str());
        return 1;
      },
      [&](size_t k) { return JobCost(inputs[k]); }, [&](size_t k) { return inputs[k]; }, batch);
  return std::count(codes.begin(), codes.end(), 0) == static_cast<std::ptrdiff_t>(codes.size()) ? 0 : 1;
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
