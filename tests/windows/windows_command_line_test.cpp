#include "platform/windows/command_line.h"

#include "windows_test_support.h"
// After windows.h, which it needs.
#include <shellapi.h>

#include <string>
#include <vector>

namespace tarvox::platform {
namespace {

// What a program built on the C runtime gets as argv from a command line.
std::vector<std::wstring> split_as_programs_do(const std::wstring& line) {
  int count = 0;
  wchar_t** arguments = ::CommandLineToArgvW(line.c_str(), &count);
  std::vector<std::wstring> split(arguments, arguments + count);
  ::LocalFree(arguments);
  return split;
}

TEST(ArgumentCommandLine, EveryArgumentComesBackUnchanged) {
  const std::wstring program = L"C:\\Program Files (x86)\\nodejs\\claude.exe";
  const std::vector<std::wstring> arguments = {
      L"--version",           L"",
      L"two words",           L"\ttab",
      L"trailing\\",          L"trailing\\\\",
      L"quote\"inside",       L"backslash\\\"quote",
      L"\\\\server\\share\\", L"\"",
      L"a&b|c<d>e^f%PATH%",   L"\x4E2D\x6587",
  };
  std::vector<std::wstring> expected{program};
  expected.insert(expected.end(), arguments.begin(), arguments.end());
  EXPECT_EQ(split_as_programs_do(argument_command_line(program, arguments)), expected);
}

TEST(ScriptCommandLine, QuotesTheScriptAndArgumentsInsideOneMorePair) {
  const auto line = script_command_line(L"C:\\Windows\\system32\\cmd.exe",
                                        L"C:\\Users\\ann\\AppData\\Roaming\\npm\\claude.cmd",
                                        {L"--version", L"dir\\"});
  ASSERT_TRUE(line);
  EXPECT_EQ(*line,
            L"\"C:\\Windows\\system32\\cmd.exe\" /e:ON /v:OFF /d /c "
            L"\"\"C:\\Users\\ann\\AppData\\Roaming\\npm\\claude.cmd\" \"--version\" \"dir\\\\\"\"");
}

TEST(ScriptCommandLine, CharactersNoQuotingProtectsAreRefused) {
  const std::wstring interpreter = L"C:\\Windows\\system32\\cmd.exe";
  const std::wstring script = L"C:\\tools\\claude.cmd";
  for (const std::wstring unsafe :
       {L"say \"hi\"", L"%USERPROFILE%", L"100%", L"line\nbreak", L"carriage\rreturn"}) {
    EXPECT_FALSE(script_command_line(interpreter, script, {L"--version", unsafe}))
        << to_wtf8(unsafe);
    EXPECT_FALSE(script_command_line(interpreter, L"C:\\" + unsafe + L"\\claude.cmd", {}))
        << to_wtf8(unsafe);
  }
}

TEST(ScriptCommandLine, SpecialCharactersInsideQuotesPass) {
  const auto line = script_command_line(L"C:\\Windows\\system32\\cmd.exe",
                                        L"C:\\A&B (x86)\\^!\\claude.cmd", {L"a|b<c>d"});
  ASSERT_TRUE(line);
  EXPECT_NE(line->find(L"\"C:\\A&B (x86)\\^!\\claude.cmd\" \"a|b<c>d\""), std::wstring::npos);
}

}  // namespace
}  // namespace tarvox::platform
