// The conventions horalux-decode and horalux-encode share, as one table of
// command lines run against each tool: options and their values, "--" and
// "-", what -o names, the same-stem rule, usage errors, the overwrite policy.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstring>
#include <fstream>
#include <string>
#include <vector>

#include "tests/fixtures/bmp_writer.h"
#include "tests/fixtures/jpeg_writer.h"
#include "tests/native/tool_test_support.h"

namespace {
// One tool under test, with the texts in which the two differ; Substitute puts them into the
// shared cases.
struct Tool {
  const char* name;
  const char* path;
  const char* ext;         // what it writes: ".png", ".pi"
  const char* fileOption;  // the option that takes any output name
  const char* badValue;    // an option value the tool refuses
};

const Tool kTools[] = {
    {"horalux-decode", HORALUX_DECODE_TOOL, ".png", "--png", "--png-level 12"},
    {"horalux-encode", HORALUX_ENCODE_TOOL, ".pi", "--out", "--colors 17"},
};

// A case's command line and words. TOOL, EXT, FILEOPT and BADVALUE stand for
// the tool's own; the command runs in a scratch folder holding a.bmp,
// b.bmp, a.jpg (the same stem as a.bmp) and an empty folder out/.
struct Case {
  const char* what;
  const char* command;
  int exitCode;
  // Looked for in standard output and standard error together, after Substitute has filled in the
  // marks.
  std::vector<const char*> words;          // each in the tool's messages
  // Each must be longer than 8 bytes, so the four bytes that "echo old" leaves do not count as
  // written. An output that -n keeps is therefore not listed here.
  std::vector<const char*> written = {};   // files that must exist afterwards
  std::vector<const char*> absent = {};    // files that must not
  // -1 leaves the count unchecked, while 0 demands silence.
  int lines = -1;                     // lines of messages, when it matters
};

// The expected exit code is 0 for success, 1 when a file fails and 2 for a usage error. The
// bad-value case also names a missing file: getting 2 and not 1 shows that the options are judged
// first. Fields left out at the end of a row take the defaults above.
const Case kCases[] = {
    {"version", "TOOL --version", 0, {"TOOL 1."}, {}, {}, 1},
    {"help", "TOOL --help", 0, {"Usage: TOOL [OPTION]... FILE...", "  -q, --quiet", "  -n, --no-clobber", "FILEOPT FILE"}},
    {"unknown option", "TOOL --bogus a.bmp", 2, {"TOOL: unknown option --bogus\n", "Try 'TOOL --help'"}, {}, {"aEXT"}, 2},
    {"no input", "TOOL", 2, {"no input file"}, {}, {}, 2},
    {"a flag given a value", "TOOL --quiet=yes a.bmp", 2, {"--quiet takes no value"}, {}, {"aEXT"}, 2},
    {"a value missing", "TOOL a.bmp -o", 2, {"-o needs a value"}, {}, {"aEXT"}, 2},
    {"a bad value before any file is read", "TOOL missing.bmp BADVALUE", 2, {"not "}, {}, {}, 2},
    {"--opt=value", "TOOL --output=out a.bmp", 0, {}, {"out/aEXT"}, {"aEXT"}},
    {"--opt value", "TOOL --output out a.bmp", 0, {}, {"out/aEXT"}, {"aEXT"}},
    {"-ovalue", "TOOL -oout a.bmp", 0, {}, {"out/aEXT"}, {}},
    {"beside the input by default", "TOOL a.bmp", 0, {}, {"aEXT"}, {}},
    {"-- ends the options", "cp a.bmp ./-a.bmp && TOOL -- -a.bmp", 0, {}, {"-aEXT"}, {}},
    {"-o a folder for one input", "TOOL a.bmp -o out", 0, {}, {"out/aEXT"}, {}},
    {"-o a folder for many", "TOOL a.bmp b.bmp -o out/", 0, {"2 files"}, {"out/aEXT", "out/bEXT"}, {}},
    {"-o a file by its extension", "TOOL a.bmp -o mineEXT", 0, {}, {"mineEXT"}, {"aEXT"}},
    {"-o a file for many", "TOOL a.bmp b.bmp -o mineEXT", 2, {"for 2 inputs give a folder"}, {}, {"mineEXT"}, 2},
    {"-o a missing folder", "TOOL a.bmp -o nowhere", 2, {"nowhere: no such folder", "FILEOPT FILE takes any name"}, {}, {}, 2},
    {"any name with the file option", "TOOL a.bmp FILEOPT mine.data", 0, {}, {"mine.data"}, {}},
    {"the same stem", "TOOL a.bmp a.jpg b.bmp", 1,
     {"a.jpg: its output aEXT is also the output of a.bmp; nothing written (FILEOPT NAME converts it alone)", "3 files"},
     {"aEXT", "bEXT"}, {}},
    {"the same stem in a folder", "TOOL a.bmp a.jpg -o out", 1, {"is also the output of a.bmp"}, {"out/aEXT"}, {}},
    {"an output over the input", "TOOL a.bmp FILEOPT a.bmp", 1, {"is the input itself"}, {}, {}, 1},
    {"standard input to standard output", "TOOL - < a.bmp > pipedEXT", 0, {"standard input: "}, {"pipedEXT"}, {}},
    {"-o - is standard output", "TOOL a.bmp -o - > pipedEXT", 0, {"standard output"}, {"pipedEXT"}, {"aEXT"}},
    {"standard input twice", "TOOL - - < a.bmp", 2, {"only once"}, {}, {}, 2},
    {"standard output on a terminal", "script -qec 'TOOL a.bmp -o -' /dev/null", 2, {"standard output is a terminal"}},
    {"standard input on a terminal", "script -qec 'TOOL - -o xEXT' /dev/null", 2, {"standard input is a terminal"}},
    {"quiet when all is well", "TOOL -q a.bmp b.bmp", 0, {}, {"aEXT", "bEXT"}, {}, 0},
    {"quiet still reports failures", "TOOL -q a.bmp missing.bmp", 1, {"missing.bmp: cannot open"}, {"aEXT"}, {}, 2},
    {"verbose", "TOOL -v a.bmp", 0, {" ms]"}, {"aEXT"}, {}, 1},
    {"an existing output is replaced", "echo old > aEXT && TOOL a.bmp", 0, {}, {"aEXT"}, {}},
    {"-n keeps it", "echo old > aEXT && TOOL -n a.bmp b.bmp", 0, {"aEXT exists: kept (--no-clobber)", "1 kept"},
     {"bEXT"}, {}},
    {"a symbolic link is refused", "echo old > real && ln -s real aEXT && TOOL a.bmp", 1,
     {"aEXT is a symbolic link; nothing written (--force"}, {}, {}, 1},
    {"--force writes through it", "echo old > real && ln -s real aEXT && TOOL --force a.bmp", 0, {}, {"aEXT"}, {}},
};

// Turns a text of the table into the one for this tool: "TOOL a.bmp -o mineEXT" becomes
// "horalux-decode a.bmp -o mine.png".
std::string Substitute(std::string text, const Tool& tool) {
  // The marks are replaced one after another, so a later mark is also searched for in text put in
  // earlier. A tool's name or option must not contain a mark.
  const std::pair<const char*, std::string> marks[] = {
      {"TOOL", tool.name}, {"FILEOPT", tool.fileOption}, {"BADVALUE", tool.badValue}, {"EXT", tool.ext}};
  for (const auto& mark : marks) {
    // Stepping over the inserted text keeps the loop from finding the mark again inside its own
    // replacement, which would not end.
    for (size_t at = 0; (at = text.find(mark.first, at)) != std::string::npos; at += mark.second.size()) {
      text.replace(at, std::strlen(mark.first), mark.second);
    }
  }
  return text;
}

class ToolConventions : public ToolScratchTest {
 protected:
  // The inputs are written once and serve every case of both tools. The cleaning step in the test
  // spares them by name, so an input added here has to be added there too.
  void SetUp() override {
    ToolScratchTest::SetUp();
    Write("a.bmp", WriteBmp(BmpPattern(12, 6, 24, 2)));
    Write("b.bmp", WriteBmp(BmpPattern(9, 5, 8, 3)));
    Write("a.jpg", WriteJpeg(JpegFixture()));
  }
  void Write(const std::string& name, const std::vector<uint8_t>& bytes) {
    // The temporary stream is closed at the end of the statement, so the file is complete before a
    // command reads it.
    std::ofstream(Path(name), std::ios::binary)
        .write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
  }
};

TEST_F(ToolConventions, BothToolsKeepEveryConvention) {
  for (const Tool& tool : kTools) {
    for (const Case& c : kCases) {
      SCOPED_TRACE(std::string(tool.name) + ": " + c.what);
      const std::string command = Substitute(c.command, tool);
      // The shell line deletes everything but the three inputs and makes out/ anew, so no output
      // of an earlier case remains. It puts the tool's folder first in PATH, so the bare name
      // finds it, and sends standard error to a file. RunCommand reads standard output only, so
      // that file is printed at the end; rc keeps the case's exit code, which tr would otherwise
      // replace with its own.
      const RunResult r = RunCommand("cd '" + dir_ + "' && find . -mindepth 1 ! -name a.bmp ! -name b.bmp ! -name a.jpg -delete; mkdir out; PATH='" +
                                     std::string(tool.path).substr(0, std::string(tool.path).find_last_of('/')) +
                                     "':\"$PATH\"; exec 2>messages; " + command + "; rc=$?; tr -d '\\r' < messages; exit $rc");
      // Expectations rather than assertions let the remaining cases run after a failure.
      EXPECT_EQ(r.exitCode, c.exitCode) << r.out;
      for (const char* word : c.words) {
        EXPECT_NE(r.out.find(Substitute(word, tool)), std::string::npos) << "wants: " << Substitute(word, tool) << "\n" << r.out;
      }
      if (c.lines >= 0) {
        EXPECT_EQ(std::count(r.out.begin(), r.out.end(), '\n'), c.lines) << r.out;
      }
      for (const char* name : c.written) {
        struct stat info;
        const std::string path = Path(Substitute(name, tool));
        // stat follows symbolic links, so the --force case measures the file behind the link.
        EXPECT_TRUE(stat(path.c_str(), &info) == 0 && info.st_size > 8) << path << " written\n" << r.out;
      }
      for (const char* name : c.absent) {
        EXPECT_NE(access(Path(Substitute(name, tool)).c_str(), F_OK), 0) << name << " not written\n" << r.out;
      }
    }
  }
}
}  // namespace
