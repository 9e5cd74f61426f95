// Finding and running the command-line clients on Windows: the search path,
// the extension order, batch files through the command interpreter, and the
// version probe's limits.

#include <chrono>
#include <optional>
#include <string>
#include <vector>

#include "detect/detect_client.h"
#include "detect/version_probe.h"
#include "platform/platform.h"
#include "windows_test_support.h"

namespace tarvox {
namespace {

using platform::ChildProgram;
using testing::ScopedVariable;
using testing::TempFolder;
using testing::fs::path;

// Polls as the probe does, but without its time limit.
ChildProgram::Poll wait_for_exit(ChildProgram& child) {
  for (int poll = 0; poll < 1500; ++poll) {
    const ChildProgram::Poll state = child.poll();
    if (state.state != ChildProgram::State::Running) return state;
    ::Sleep(20);
  }
  return {ChildProgram::State::Running, -1};
}

// Batch files are written the way Windows editors write them.
void write_script(const path& file, const std::string& lines) {
  std::string text;
  for (const char c : lines) text += c == '\n' ? std::string("\r\n") : std::string(1, c);
  testing::write_file(file, text);
}

class WindowsProgramsTest : public ::testing::Test {
 protected:
  // The stand-in client (tests/windows/helpers/fake_client.cpp) as `file`.
  void place_fake_client(const path& file) const {
    testing::fs::create_directories(file.parent_path());
    testing::fs::copy_file(testing::helper_program(L"fake_client"), file);
  }

  // Runs `program` to its end; its output, or none when it cannot start.
  std::optional<std::string> output_of(const path& program,
                                       const std::vector<std::string>& arguments,
                                       const std::vector<std::string>& environment = {}) {
    auto child = os.start_program(testing::narrow(program), arguments, environment);
    if (!child) return std::nullopt;
    const ChildProgram::Poll ended = wait_for_exit(*child);
    EXPECT_EQ(ended.state, ChildProgram::State::Exited);
    EXPECT_EQ(ended.exit_code, 0);
    return child->read_output(64 * 1024);
  }

  ConfigLocations locations_with_home() const {
    ConfigLocations locations;
    locations.home = folder.at(L"home");
    return locations;
  }

  TempFolder folder;
  platform::SystemPlatform os;
  ScopedVariable path_variable{L"PATH", std::nullopt};
  ScopedVariable roaming{L"APPDATA", std::nullopt};
  ScopedVariable local{L"LOCALAPPDATA", std::nullopt};
};

TEST_F(WindowsProgramsTest, SearchDirsArePathThenThePerUserInstallFolders) {
  const std::string home = "C:\\Users\\ann";
  const struct {
    std::optional<std::wstring> path, appdata, localappdata;
    std::vector<std::string> directories;
  } cases[] = {
      {L"C:\\a;relative;;\"C:\\b;c\";\\rooted;D:drive-relative;\\\\server\\share\\bin",
       L"D:\\roam",
       L"relative\\local",
       {"C:\\a", "C:\\b;c", "\\\\server\\share\\bin", "C:\\Users\\ann\\.local/bin", "D:\\roam\\npm",
        "C:\\Users\\ann\\AppData/Local\\Microsoft/WinGet/Links"}},
      {std::nullopt,
       L"",
       L"E:\\loc\\",
       {"C:\\Users\\ann\\.local/bin", "C:\\Users\\ann\\AppData/Roaming\\npm",
        "E:\\loc\\Microsoft/WinGet/Links"}},
  };
  for (const auto& expected : cases) {
    const ScopedVariable path_value(L"PATH", expected.path);
    const ScopedVariable appdata(L"APPDATA", expected.appdata);
    const ScopedVariable localappdata(L"LOCALAPPDATA", expected.localappdata);
    EXPECT_EQ(os.program_search_dirs(home), expected.directories);
  }
}

TEST_F(WindowsProgramsTest, ExtensionsAreTriedInTheOrderExeComCmdBat) {
  const struct {
    std::vector<std::wstring> present;
    std::optional<std::wstring> found;
  } cases[] = {
      {{L"claude.bat", L"claude.cmd", L"claude.com", L"claude.exe"}, L"claude.exe"},
      {{L"claude.bat", L"claude.cmd", L"claude.com"}, L"claude.com"},
      {{L"claude.bat", L"claude.cmd"}, L"claude.cmd"},
      {{L"claude.bat", L"claude"}, L"claude.bat"},
      {{L"claude", L"claude.ps1"}, std::nullopt},
  };
  int number = 0;
  for (const auto& expected : cases) {
    const path directory = folder.path() / std::to_wstring(++number);
    for (const std::wstring& name : expected.present) testing::write_file(directory / name, "");
    const auto found = os.find_program(testing::narrow(directory), "claude");
    const auto wanted =
        expected.found ? std::optional(testing::narrow(directory / *expected.found)) : std::nullopt;
    EXPECT_EQ(found, wanted) << number;
  }
  // A folder of that name is not a program.
  testing::fs::create_directories(folder.path() / L"folder" / L"claude.exe");
  testing::write_file(folder.path() / L"folder" / L"claude.cmd", "");
  EXPECT_EQ(os.find_program(testing::narrow(folder.path() / L"folder"), "claude"),
            testing::narrow(folder.path() / L"folder" / L"claude.cmd"));
}

TEST_F(WindowsProgramsTest, AnEarlierClaudeCmdWinsOverALaterClaudeExeAndRunsThroughCmd) {
  // A folder name full of what the command interpreter would otherwise act on.
  const path first = folder.path() / L"npm (x86) & co^";
  const path second = folder.path() / L"second";
  write_script(first / L"claude.cmd", "@echo 2.0.14 (Claude Code)\n");
  place_fake_client(second / L"claude.exe");
  const ScopedVariable output(L"TARVOX_FAKE_OUTPUT", L"9.9.9 (the later one)");
  const ScopedVariable search(L"PATH", first.wstring() + L";relative;;" + second.wstring());

  const Compatibility found = detect_client(os, locations_with_home(), Client::Claude);
  EXPECT_TRUE(found.installed);
  EXPECT_EQ(found.version, "2.0.14");

  testing::fs::remove(first / L"claude.cmd");
  EXPECT_EQ(detect_client(os, locations_with_home(), Client::Claude).version, "9.9.9");
}

// The process the fake client wrote into `pid_file` has ended, and not by
// itself (it would have exited with 0).
void expect_killed(const path& pid_file) {
  const auto pid = testing::read_file(pid_file);
  ASSERT_TRUE(pid) << "the program never started";
  const HANDLE process = ::OpenProcess(SYNCHRONIZE | PROCESS_QUERY_LIMITED_INFORMATION, FALSE,
                                       static_cast<DWORD>(std::stoul(*pid)));
  // Gone so completely that the system forgot it: ended too.
  if (process == nullptr) return;
  DWORD code = 0;
  EXPECT_EQ(::WaitForSingleObject(process, 0), WAIT_OBJECT_0);
  EXPECT_TRUE(::GetExitCodeProcess(process, &code));
  EXPECT_NE(code, 0u);
  ::CloseHandle(process);
}

TEST_F(WindowsProgramsTest, AProbeThatSleepsIsKilledAfterTwoSecondsAndReaped) {
  const path pid_file = folder.path() / L"pid";
  const ScopedVariable sleep(L"TARVOX_FAKE_SLEEP_MS", L"60000");
  const ScopedVariable pid(L"TARVOX_FAKE_PID_FILE", pid_file.wstring());
  const ScopedVariable version(L"TARVOX_FAKE_OUTPUT", L"2.0.14");
  // Directly, and as an npm shim would start it: through a batch file, whose
  // interpreter must not leave the program running.
  const path direct = folder.path() / L"direct" / L"codex.exe";
  place_fake_client(direct);
  const path shim = folder.path() / L"shim" / L"codex.cmd";
  write_script(shim, "@\"" + testing::narrow(direct) + "\" %*\n");
  for (const path& program : {direct, shim}) {
    testing::fs::remove(pid_file);
    platform::SystemPlatform clock;
    const auto started = clock.monotonic_now();
    EXPECT_EQ(probe_version(os, testing::narrow(program)), std::nullopt);
    EXPECT_GE(clock.monotonic_now() - started, kVersionProbeLimit);
    expect_killed(pid_file);
  }
}

TEST_F(WindowsProgramsTest, OutputUpToTheCapIsReadWhole) {
  const path program = folder.path() / L"codex.exe";
  place_fake_client(program);
  const std::wstring version = L"codex-cli 0.46.0";
  const struct {
    std::size_t size;
    std::optional<std::string> version;
  } cases[] = {{kMaxVersionOutputBytes, "0.46.0"}, {kMaxVersionOutputBytes + 1, std::nullopt}};
  for (const auto& expected : cases) {
    const ScopedVariable output(L"TARVOX_FAKE_OUTPUT",
                                version + std::wstring(expected.size - version.size(), L' '));
    EXPECT_EQ(probe_version(os, testing::narrow(program)), expected.version) << expected.size;
  }
}

TEST_F(WindowsProgramsTest, ArgumentsReachAProgramUnchanged) {
  const path program = folder.path() / L"echo.exe";
  place_fake_client(program);
  const std::vector<std::string> arguments = {"two words",        "trailing\\",
                                              "quote\"inside",    "",
                                              "%PATH% & | < > ^", "\xE4\xB8\xAD\xE6\x96\x87"};
  std::string lines;
  for (const std::string& argument : arguments) lines += argument + "\n";
  EXPECT_EQ(output_of(program, arguments, {"TARVOX_FAKE_ECHO=1"}), lines);
}

TEST_F(WindowsProgramsTest, ArgumentsReachABatchFileUnchangedOrTheStartIsRefused) {
  const path script = folder.path() / L"a (x86) & b^" / L"echo.cmd";
  write_script(script, "@echo %1\n@echo %2\n");
  EXPECT_EQ(output_of(script, {"a&b|c<d>e^f(g)", "two words"}),
            "\"a&b|c<d>e^f(g)\"\r\n\"two words\"\r\n");
  for (const std::string unsafe : {"%PATH%", "say \"hi\"", "line\nbreak"}) {
    EXPECT_FALSE(os.start_program(testing::narrow(script), {unsafe}, {})) << unsafe;
  }
}

TEST_F(WindowsProgramsTest, ExtraVariablesReplaceInheritedOnesOfAnyLetterCase) {
  const path script = folder.path() / L"show.cmd";
  write_script(script, "@set TARVOX_CASE_TEST\n");
  const ScopedVariable inherited(L"Tarvox_Case_Test", L"inherited");
  EXPECT_EQ(output_of(script, {}, {"TARVOX_CASE_TEST=extra"}),
            std::string("TARVOX_CASE_TEST=extra\r\n"));
  EXPECT_EQ(output_of(script, {}), std::string("Tarvox_Case_Test=inherited\r\n"));
}

TEST_F(WindowsProgramsTest, TheExitCodeIsReported) {
  const path script = folder.path() / L"fail.cmd";
  write_script(script, "@exit /b 7\n");
  auto child = os.start_program(testing::narrow(script), {}, {});
  ASSERT_TRUE(child);
  const ChildProgram::Poll ended = wait_for_exit(*child);
  EXPECT_EQ(ended.state, ChildProgram::State::Exited);
  EXPECT_EQ(ended.exit_code, 7);
}

}  // namespace
}  // namespace tarvox
