#pragma once
// Command lines for CreateProcessW. Windows hands a program one string, and
// the program splits it itself: programs built on the C runtime by the rule of
// CommandLineToArgvW, the command interpreter by rules of its own.

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace tarvox::platform {

// `program` followed by `arguments`, each quoted so that CommandLineToArgvW
// gives back exactly these strings.
std::wstring argument_command_line(std::wstring_view program,
                                   const std::vector<std::wstring>& arguments);

// The command line on which `interpreter` (cmd.exe) runs the batch file
// `script` with `arguments`: "/e:ON /v:OFF /d /c", then the quoted script and
// arguments inside one more pair of quotes, which the interpreter strips.
// Inside quotes it takes & | < > ^ ( ) literally, so they pass unchanged. None
// when the script or an argument holds what no quoting protects from it: a
// double quote (it ends the quoting), a percent sign (variables are expanded
// even inside quotes) or a control character (a line break ends the command).
std::optional<std::wstring> script_command_line(std::wstring_view interpreter,
                                                std::wstring_view script,
                                                const std::vector<std::wstring>& arguments);

}  // namespace tarvox::platform
