// The walk for -r: which files, in which order, below which folder, and
// where their outputs go.
#include "cli/input_tree.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <fstream>
#include <string>
#include <vector>

#include "cli/output_file.h"
#include "tests/native/tool_test_support.h"

namespace {
class InputTree : public ToolScratchTest {
 protected:
  void File(const std::string& name) {
    const std::string path = Path(name);
    ASSERT_EQ(MakeFolders(DirName(path)), "");
    std::ofstream(path) << "x";
  }
  // The walk with a tool that takes every .pi file, relative to the scratch
  // folder, as "subfolder|path" lines.
  std::vector<std::string> Walked(const std::vector<std::string>& inputs, const std::string& skip = "") {
    std::vector<std::string> full;
    for (const std::string& in : inputs) full.push_back(in == "-" ? in : Path(in));
    std::vector<std::string> result;
    auto takes = [&](const std::string& p) {
      asked_.push_back(p);
      return p.size() > 3 && p.compare(p.size() - 3, 3, ".pi") == 0;
    };
    for (const TreeInput& t : WalkInputs(full, recursive_, takes, skip.empty() ? "" : Path(skip))) {
      const std::string rel = t.path.compare(0, dir_.size() + 1, dir_ + "/") == 0 ? t.path.substr(dir_.size() + 1) : t.path;
      result.push_back(t.subfolder + "|" + rel + (t.walked ? "" : " (named)") + (t.problem.empty() ? "" : " " + t.problem));
    }
    return result;
  }
  std::vector<std::string> asked_;
  bool recursive_ = true;
};

using Lines = std::vector<std::string>;

TEST_F(InputTree, FoldersAreWalkedInByteOrderDepthFirstAmongTheNamedFiles) {
  for (const char* name : {"t/b.pi", "t/a.pi", "t/B.pi", "t/m/z.pi", "t/m/k/y.pi", "t/n/x.pi", "t/notes.txt", "one.pi"}) {
    File(name);
  }
  EXPECT_EQ(Walked({"one.pi", "t", "-"}),
            (Lines{"|one.pi (named)", "|t/B.pi", "|t/a.pi", "|t/b.pi", "m/k/|t/m/k/y.pi", "m/|t/m/z.pi",
                   "n/|t/n/x.pi", "|- (named)"}));
  // A file named on the command line is taken whatever it holds.
  EXPECT_EQ(Walked({"t/notes.txt"}), (Lines{"|t/notes.txt (named)"}));
  // Without -r a folder is an input that says why it is not converted.
  recursive_ = false;
  EXPECT_EQ(Walked({"one.pi", "t"}),
            (Lines{"|one.pi (named)", "|t (named) Is a directory (-r converts the pictures in a folder)"}));
}

TEST_F(InputTree, LinksToFoldersAreNotFollowedSoLoopsEndAndNoFolderIsWalkedTwice) {
  File("t/a/p.pi");
  File("t/b/q.pi");
  ASSERT_EQ(symlink("..", Path("t/a/up").c_str()), 0);           // a loop
  ASSERT_EQ(symlink("../b", Path("t/a/bb").c_str()), 0);         // t/b a second time
  ASSERT_EQ(symlink("../a/p.pi", Path("t/b/r.pi").c_str()), 0);  // a linked file is a file
  ASSERT_EQ(symlink("gone.pi", Path("t/dangling.pi").c_str()), 0);
  EXPECT_EQ(Walked({"t", "t/b"}), (Lines{"a/|t/a/p.pi", "b/|t/b/q.pi", "b/|t/b/r.pi"}));
  // A link named on the command line is the folder it leads to.
  EXPECT_EQ(Walked({"t/a/bb"}), (Lines{"|t/a/bb/q.pi", "|t/a/bb/r.pi"}));
}

TEST_F(InputTree, TheOutputFolderIsNotWalkedAndOnlyRegularFilesAreAsked) {
  File("t/a.pi");
  File("t/png/a.pi");
  ASSERT_EQ(mkfifo(Path("t/pipe.pi").c_str(), 0600), 0);  // reading it would wait for ever
  EXPECT_EQ(Walked({"t"}, "t/png"), (Lines{"|t/a.pi"}));
  EXPECT_EQ(asked_, (Lines{Path("t/a.pi")}));
  // The output folder named as the folder to walk is walked.
  EXPECT_EQ(Walked({"t/png"}, "t/png"), (Lines{"|t/png/a.pi"}));
}

TEST_F(InputTree, OutputsKeepTheTreeAndShareAFolderOnlyWithTheirNeighbours) {
  const std::vector<TreeInput> inputs = {
      {"in/a.pi", "", true, ""},      {"in/a.bmp", "", true, ""},   {"in/x/a.pi", "x/", true, ""},
      {"in/y/z/a.pi", "y/z/", true, ""}, {"elsewhere/b.pi", "", false, ""},
  };
  const Lines want = {"out/a.png", "out/a.png", "out/x/a.png", "out/y/z/a.png", "out/b.png"};
  const Lines beside = {"in/a.png", "in/a.png", "in/x/a.png", "in/y/z/a.png", "elsewhere/b.png"};
  OutputPlace folder, slashed, besideInput, file;
  folder.kind = slashed.kind = OutputPlace::kFolder;
  folder.path = "out";
  slashed.path = "out/";
  file.kind = OutputPlace::kFile;
  file.path = "one.png";
  for (size_t k = 0; k < inputs.size(); ++k) {
    EXPECT_EQ(OutputFor(inputs[k].path, PlaceFor(inputs[k], folder), ".png"), want[k]) << k;
    EXPECT_EQ(OutputFor(inputs[k].path, PlaceFor(inputs[k], slashed), ".png"), want[k]) << k;
    EXPECT_EQ(OutputFor(inputs[k].path, PlaceFor(inputs[k], besideInput), ".png"), beside[k]) << k;
    EXPECT_EQ(OutputFor(inputs[k].path, PlaceFor(inputs[k], file), ".png"), "one.png") << k;
  }
  // The same-stem rule then meets only outputs of one folder.
  std::vector<std::string> paths;
  std::vector<std::vector<std::string>> outputs;
  for (size_t k = 0; k < inputs.size(); ++k) {
    paths.push_back(inputs[k].path);
    outputs.push_back({want[k]});
  }
  std::vector<std::string> refusals;
  std::string error;
  ASSERT_TRUE(CheckRunPlan(paths, outputs, "--png NAME", &refusals, &error)) << error;
  for (size_t k = 0; k < inputs.size(); ++k) EXPECT_EQ(refusals[k].empty(), k != 1) << k << ": " << refusals[k];
}

TEST_F(InputTree, MakeFoldersMakesWhatIsMissingAndNamesWhatIsInTheWay) {
  EXPECT_EQ(MakeFolders(Path("a/b/c")), "");
  EXPECT_EQ(MakeFolders(Path("a/b/c/")), "") << "again, with a slash";
  struct stat info;
  EXPECT_EQ(stat(Path("a/b/c").c_str(), &info), 0);
  EXPECT_TRUE(S_ISDIR(info.st_mode));
  File("f");
  EXPECT_EQ(MakeFolders(Path("f/g")), "cannot make the folder " + Path("f/g") + ": Not a directory");
  EXPECT_EQ(MakeFolders(Path("f")), "cannot make the folder " + Path("f") + ": Not a directory");
}
}  // namespace
