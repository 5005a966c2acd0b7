#pragma once
// Runs one of the project's command-line programs as a person would (no
// shell in between), with standard input empty, and keeps its exit status,
// standard output and standard error apart.

#include <chrono>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

struct ToolRun {
    int status = -1; // the exit status; -1 when killed by a signal or never started
    std::string out;
    std::string err;
    std::string All() const { return out + err; }
};

// The path of a program of the build: build/bin/NAME.
std::string ToolPath(const std::string& name);

// Runs the program with the words given; env holds "NAME=value" entries added
// to the test's environment. A program still running after two minutes is
// killed (status -1), so a tool that waits for ever fails its test instead
// of hanging the run.
ToolRun RunToolProgram(const std::string& name, const std::vector<std::string>& args,
                       const std::vector<std::string>& env = {});

// Runs a shell command line (through popen) and returns what it wrote to its
// standard output without the last line break, followed by "[status N]" when
// it did not exit with 0.
std::string ShellOutput(const std::string& command);

// A file's bytes as they stand; empty when it cannot be read.
std::string ReadFile(const std::filesystem::path& file);
// A file of /proc/PID: empty when that process ends before or while it is read.
std::string ReadProcFile(const std::filesystem::path& file);

// Asks the condition every 50 ms until it holds (true) or the time is up
// (false, after asking once more): the tests wait for processes by what they
// do, never by a fixed pause.
bool WaitUntil(const std::function<bool()>& condition,
               std::chrono::milliseconds deadline = std::chrono::minutes(1));

// A folder made under /tmp, its name starting with the prefix given; removed
// with everything in it when the object goes. Pasta() is empty when it could
// not be made.
class TemporaryDir
{
  public:
    explicit TemporaryDir(const std::string& prefix);
    ~TemporaryDir();
    TemporaryDir(const TemporaryDir&) = delete;
    TemporaryDir& operator=(const TemporaryDir&) = delete;
    const std::filesystem::path& Pasta() const { return FPasta; }

  private:
    std::filesystem::path FPasta;
};
