#pragma once
// Writing the command-line tools' outputs so that a user's files are safe:
// an output never replaces an input, and a file appears only when complete.
#include <cstdio>
#include <functional>
#include <string>

std::string DirName(const std::string& path);
std::string BaseName(const std::string& path);
// The base name without its last extension (a leading dot is kept).
std::string Stem(const std::string& path);
// input's stem with extension: in dir, or beside input when dir is empty
// (pic.pi -> pic.png).
std::string OutputNameFor(const std::string& input, const std::string& dir, const std::string& extension);

// Whether writing out would replace the file in: the same name, or another
// name of the same file.
bool SamePlace(const std::string& out, const std::string& in);

// Takes the process's umask for new files and removes a half-written output
// if a signal ends the run. Once, before the first WriteOutput.
void PrepareOutputFiles();

// What happens to an output that exists already. By default it is replaced
// and keeps its permission bits (as ImageMagick replaces it); noClobber
// keeps it. An output that is a symbolic link is refused unless force is
// set; then the file it points to is replaced and the link stays.
struct OutputPolicy {
  bool noClobber = false;
  bool force = false;
};

// Why the policy keeps target from being written, checked before anything
// is read: kept is set for an existing file under noClobber, else the
// sentence is a refusal. Empty when target may be written.
std::string OutputPolicyCheck(const std::string& target, const OutputPolicy& policy, bool* kept);

using Writer = std::function<std::string(FILE*)>;
// Writes target through a temporary file in its folder, renamed over it only
// when complete; a device or a pipe is written in place; "-" is standard
// output. The policy is checked again at the rename. Empty on success, else
// a sentence naming the target and the reason.
std::string WriteOutput(const std::string& target, const Writer& write, const OutputPolicy& policy = OutputPolicy());

// Writes size bytes for WriteOutput's writer; empty on success, else the reason.
std::string WriteBytes(FILE* out, const void* data, size_t size);
