// The demo's paths (scripts/demo-paths, sourced by scripts/demo): the build
// folder given absolute or relative to the repository leads to the SAT
// emulator library and the printer emulator of this build.

#include <filesystem>
#include <string>

#include <gtest/gtest.h>

#include "ToolRunner.h"

namespace
{

// Runs the shell text after sourcing the path routines; its output without
// the last line break.
std::string DemoPaths(const std::string& texto)
{
    return ShellOutput("bash -c 'set -eu; source \"$0\"; " + texto +
                       "' '" PDV_SOURCE_DIR "/scripts/demo-paths' 2>&1");
}

TEST(DemoPathsTest, BuildFolderAbsoluteOrRelativeFindsTheSATLibraryAndTheEmulator)
{
    namespace fs = std::filesystem;
    const fs::path fonte = fs::canonical(PDV_SOURCE_DIR);
    const fs::path build = fs::canonical(PDV_BINARY_DIR);
    // An absolute folder owes nothing to the repository's folder.
    const struct {
        const char* nome;
        std::string raiz;
        std::string dado;
    } casos[] = {{"absolute", "/nao/existe", build.string()},
                 {"relative", fonte.string(), fs::relative(build, fonte).string()}};
    for (const auto& caso : casos) {
        SCOPED_TRACE(caso.nome);
        const std::string pasta = DemoPaths("demo_build_dir \"" + caso.raiz + "\" \"" + caso.dado + "\"");
        std::error_code erro;
        EXPECT_EQ(fs::canonical(pasta, erro), build) << pasta;
        const std::string lib = DemoPaths("demo_sat_lib \"" + pasta + "\"");
        EXPECT_TRUE(fs::is_regular_file(lib)) << lib;
        const std::string emu = DemoPaths("demo_printer_emu \"" + pasta + "\"");
        EXPECT_TRUE(fs::is_regular_file(emu)) << emu;
    }
}

} // namespace
