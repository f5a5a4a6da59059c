#pragma once
// The conventions horalux-decode and horalux-encode share as command-line
// tools: exit codes, the command line's shape (--opt=value and --opt value,
// "--", "-" for standard input and output), what -o means, which outputs a
// run may write, usage errors, and the way messages count things.
#include <cstdint>
#include <functional>
#include <initializer_list>
#include <string>
#include <vector>

#include "cli/output_file.h"

// Exit codes; a run of many files gives the worst of its files, by Severity.
enum ExitCode : int {
  kExitOk = 0,       // every file converted whole
  kExitFailed = 1,   // a file not converted
  kExitUsage = 2,    // a wrong command line: nothing read or written
  kExitPartial = 3,  // a picture drawn in part; its outputs written
};

// Failed is worse than partial, which is worse than ok.
int Severity(int code);

// "1 colour", "16 colours": count and noun, the noun plural unless the count is 1.
std::string CountOf(int64_t count, const std::string& noun);

// --- The command line -----------------------------------------------------------
// The options both tools take; a tool numbers its own from kOptionOwn on.
enum CommonOption : int {
  kOptionHelp = 1,
  kOptionVersion,
  kOptionQuiet,
  kOptionVerbose,
  kOptionOutput,     // -o: a folder, or one output file (see ResolveOutputPlace)
  kOptionNoClobber,  // -n: keep existing outputs
  kOptionForce,      // write through a symbolic link
  kOptionRecursive,  // -r: the pictures in folders among the inputs and below them
  kOptionJobs,       // -j N: files converted at once
  kOptionOwn = 100,
};

struct OptionDef {
  int id;
  const char* shortName;  // "-o", or nullptr
  const char* longName;   // "--output", or nullptr
  bool takesValue;
};

// The common options' entries followed by a tool's own.
std::vector<OptionDef> WithCommonOptions(std::initializer_list<OptionDef> own);

struct ParsedOption {
  int id;
  std::string spelled;  // as the user wrote the name, for messages
  std::string value;
};

// What the common flags set.
struct CommonFlags {
  bool quiet = false;    // -q: report only what did not go well
  bool verbose = false;  // -v: more on each file's line
  OutputPolicy policy;   // -n, --force
  bool recursive = false;  // -r
  int32_t jobs = 0;        // -j: files at once; 0: one per processor
};

// The most files -j lets a run convert at once.
constexpr int32_t kMaxJobs = 512;

// Takes -q, -v, -n, --force, -r or -j into flags; false for any other
// option. error gets the rule a common option's value breaks.
bool TakeCommonFlag(const ParsedOption& option, CommonFlags* flags, std::string* error);

struct CommandLine {
  std::vector<ParsedOption> options;  // in the order given
  std::vector<std::string> operands;  // the inputs; "-" is standard input
};

// Reads argv. A long option takes its value as --opt=value or --opt value, a
// short one as -o value or -ovalue; "--" ends the options, and "-" is an
// operand. False with a one-line error for an unknown option, a missing
// value, or a value given to an option that takes none.
bool ParseCommandLine(int argc, char** argv, const std::vector<OptionDef>& table, CommandLine* line,
                      std::string* error);

// How reading the command line ended.
enum class ParseEnd { kRun, kHelp, kVersion, kUsageError };

// Reads argv by table: --help or --version anywhere ends it at once; else
// take gets every option in order (false with the rule its value breaks),
// and the operands become the inputs, of which there must be one at least.
ParseEnd ReadCommandLine(int argc, char** argv, const std::vector<OptionDef>& table,
                         const std::function<bool(const ParsedOption&, std::string* error)>& take,
                         std::vector<std::string>* inputs, std::string* error);

// A tool's --help: its usage and options, then the conventions both tools
// share (written once, in the same sections), then its exit status.
struct ToolHelp {
  const char* usage;
  const char* exitStatus;
};

// What a tool's main returns once its command line is read: the help on
// standard output, the version line, a usage error, or run's exit code.
int FinishCommandLine(ParseEnd end, const char* tool, const ToolHelp& help, const std::string& versionLine,
                      const std::string& error, const std::function<int()>& run);

// A tool's main: ReadCommandLine, then FinishCommandLine.
int RunCommandLine(int argc, char** argv, const char* tool, const std::vector<OptionDef>& table, const ToolHelp& help,
                   const std::string& versionLine,
                   const std::function<bool(const ParsedOption&, std::string* error)>& take,
                   std::vector<std::string>* inputs, const std::function<int()>& run);

// Prints a usage error as one line and a pointer to --help on standard
// error; returns kExitUsage.
int UsageError(const char* tool, const std::string& error);

// Reads a whole decimal or 0x number within low..high; false otherwise.
bool ParseNumber(const std::string& text, int64_t low, int64_t high, int64_t* value);

// --- Where outputs go ---------------------------------------------------------
struct OutputPlace {
  enum Kind { kBesideInput, kFolder, kFile, kStandardOutput } kind = kBesideInput;
  std::string path;
};

// What -o's value names for a run of inputCount inputs: "-" is standard
// output; an existing folder is that folder; a name ending in extension
// (".png", ".pi") one output file. Anything else, a missing folder too (a
// name ending in "/" is always taken for one), is a usage error that says
// so; fileOption names the option that takes any file name ("--png FILE").
bool ResolveOutputPlace(const std::string& value, const std::string& extension, size_t inputCount,
                        const std::string& fileOption, OutputPlace* place, std::string* error);

// The output's name for input in place: dir/STEM.ext, STEM.ext beside the
// input, the file itself, or "-".
std::string OutputFor(const std::string& input, const OutputPlace& place, const std::string& extension);

// Checks the run's plan before anything is read. inputs[k] writes
// outputs[k] (none, or several for one input). Usage errors: standard input
// twice or on a terminal, standard output twice or on a terminal, or two
// outputs of one input in one place. Then refusals[k] says why input k must
// not run: an output that is an input, or that an earlier input also writes
// (the same stem); empty for inputs that may run. aloneHint tells how to
// convert such an input on its own.
bool CheckRunPlan(const std::vector<std::string>& inputs, const std::vector<std::vector<std::string>>& outputs,
                  const std::string& aloneHint, std::vector<std::string>* refusals, std::string* error);

// --- Inputs ---------------------------------------------------------------------
// The loaders open a file by name, some of them more than once. A pipe,
// standard input or another stream is read once into memory, and the
// loaders are given a name of that memory.
struct InputFile {
  std::string path;  // the name to open
  int memoryFd = -1;
};

// Opens name ("-" for standard input); false with the reason ("empty file",
// "cannot open: ...").
bool OpenInputFile(const std::string& name, InputFile* in, std::string* problem);
void CloseInputFile(InputFile* in);

// How a report names an input: "standard input" for "-".
std::string InputName(const std::string& input);
