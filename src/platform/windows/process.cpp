// Starting a client program and watching it on Windows: CreateProcessW
// without a console, the null device on standard input and error, a pipe on
// standard output, nothing else of ours inherited, and the program inside a
// job so that a kill also ends what it started.

#include <algorithm>
#include <array>
#include <utility>

#include "platform/platform.h"
#include "platform/windows/command_line.h"
#include "platform/windows/environment_block.h"
#include "platform/windows/handle.h"
#include "platform/wtf8.h"

namespace tarvox::platform {
namespace {

// More than a reader ever takes (the version probe stops after 8193 bytes), so
// a program printing up to that never waits on a full pipe before it exits.
constexpr DWORD kPipeCapacity = 64 * 1024;
constexpr UINT kKilledExitCode = 1;

struct Pipe {
  Handle read_end;
  Handle write_end;
};

// Only the child's end can be inherited.
std::optional<Pipe> make_output_pipe() {
  HANDLE read_end = nullptr;
  HANDLE write_end = nullptr;
  if (!::CreatePipe(&read_end, &write_end, nullptr, kPipeCapacity)) return std::nullopt;
  Pipe pipe{Handle(read_end), Handle(write_end)};
  if (!::SetHandleInformation(pipe.write_end.get(), HANDLE_FLAG_INHERIT, HANDLE_FLAG_INHERIT)) {
    return std::nullopt;
  }
  return pipe;
}

Handle open_null_device(DWORD access) {
  SECURITY_ATTRIBUTES inheritable{sizeof inheritable, nullptr, TRUE};
  return Handle(::CreateFileW(L"NUL", access, FILE_SHARE_READ | FILE_SHARE_WRITE, &inheritable,
                              OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr));
}

// The handles the child inherits, named one by one: without the list it would
// get every inheritable handle of this process, including those another thread
// makes inheritable for a program it starts at the same moment.
class InheritedHandles {
 public:
  explicit InheritedHandles(std::array<HANDLE, 3> handles) : handles_(handles) {
    SIZE_T size = 0;
    ::InitializeProcThreadAttributeList(nullptr, 1, 0, &size);
    storage_.resize(size);
    if (!::InitializeProcThreadAttributeList(list(), 1, 0, &size)) return;
    initialized_ = true;
    ready_ =
        ::UpdateProcThreadAttribute(list(), 0, PROC_THREAD_ATTRIBUTE_HANDLE_LIST, handles_.data(),
                                    sizeof(HANDLE) * handles_.size(), nullptr, nullptr) != 0;
  }
  ~InheritedHandles() {
    if (initialized_) ::DeleteProcThreadAttributeList(list());
  }
  InheritedHandles(const InheritedHandles&) = delete;
  InheritedHandles& operator=(const InheritedHandles&) = delete;

  // Null when the list could not be built.
  LPPROC_THREAD_ATTRIBUTE_LIST get() { return ready_ ? list() : nullptr; }

 private:
  LPPROC_THREAD_ATTRIBUTE_LIST list() {
    return reinterpret_cast<LPPROC_THREAD_ATTRIBUTE_LIST>(storage_.data());
  }

  // The list points into `handles_`, which must live as long as it.
  std::array<HANDLE, 3> handles_;
  std::vector<unsigned char> storage_;
  bool initialized_ = false;
  bool ready_ = false;
};

// Every process in the job ends when its last handle closes.
Handle make_job() {
  Handle job(::CreateJobObjectW(nullptr, nullptr));
  JOBOBJECT_EXTENDED_LIMIT_INFORMATION limits{};
  limits.BasicLimitInformation.LimitFlags = JOB_OBJECT_LIMIT_KILL_ON_JOB_CLOSE;
  if (!job.valid() || !::SetInformationJobObject(job.get(), JobObjectExtendedLimitInformation,
                                                 &limits, sizeof limits)) {
    return Handle();
  }
  return job;
}

class WindowsChild : public ChildProgram {
 public:
  WindowsChild(Handle process, Handle job, Handle output)
      : process_(std::move(process)), job_(std::move(job)), output_(std::move(output)) {}
  // What the program left running ends with the job when `job_` closes.
  ~WindowsChild() override {
    if (!ended_) kill_and_reap();
  }
  WindowsChild(const WindowsChild&) = delete;
  WindowsChild& operator=(const WindowsChild&) = delete;

  Poll poll() override {
    if (ended_) return finished_;
    const DWORD waited = ::WaitForSingleObject(process_.get(), 0);
    if (waited == WAIT_TIMEOUT) return {State::Running, -1};
    DWORD code = 0;
    if (waited != WAIT_OBJECT_0 || !::GetExitCodeProcess(process_.get(), &code)) {
      return {State::Unknown, -1};
    }
    ended_ = true;
    finished_ = {State::Exited, static_cast<int>(code)};
    return finished_;
  }

  void kill_and_reap() override {
    if (ended_) return;
    if (!job_.valid() || !::TerminateJobObject(job_.get(), kKilledExitCode)) {
      ::TerminateProcess(process_.get(), kKilledExitCode);
    }
    ::WaitForSingleObject(process_.get(), INFINITE);
    // Killed: no exit code of its own.
    ended_ = true;
    finished_ = {State::Exited, -1};
  }

  // Takes only what is already in the pipe, so it never waits: once the
  // program has exited, an empty pipe that still has a writer means a process
  // it left behind holds the other end, and the program's output is complete.
  std::optional<std::string> read_output(std::size_t limit) override {
    std::string output;
    std::array<char, 4096> chunk{};
    for (;;) {
      DWORD available = 0;
      if (!::PeekNamedPipe(output_.get(), nullptr, 0, nullptr, &available, nullptr)) {
        // Every writer has closed its end.
        if (::GetLastError() == ERROR_BROKEN_PIPE) return output;
        return std::nullopt;
      }
      if (available == 0) return output;
      const auto wanted = static_cast<DWORD>(
          std::min({chunk.size(), static_cast<std::size_t>(available), limit + 1 - output.size()}));
      DWORD got = 0;
      if (!::ReadFile(output_.get(), chunk.data(), wanted, &got, nullptr)) return std::nullopt;
      output.append(chunk.data(), got);
      if (output.size() > limit) return std::nullopt;
    }
  }

 private:
  Handle process_;
  Handle job_;
  Handle output_;
  bool ended_ = false;
  Poll finished_;
};

bool ends_with_ignoring_case(std::string_view text, std::string_view suffix) {
  if (text.size() < suffix.size()) return false;
  return std::equal(suffix.begin(), suffix.end(), text.end() - suffix.size(), [](char a, char b) {
    const auto lower = [](char c) { return c >= 'A' && c <= 'Z' ? c - 'A' + 'a' : c; };
    return lower(a) == lower(b);
  });
}

bool is_batch_file(std::string_view program) {
  return ends_with_ignoring_case(program, ".cmd") || ends_with_ignoring_case(program, ".bat");
}

// The interpreter in the system folder, never one found on PATH: a cmd.exe put
// into some PATH folder must not run in its place.
std::optional<std::wstring> command_interpreter() {
  std::wstring directory(MAX_PATH, L'\0');
  for (;;) {
    const UINT length =
        ::GetSystemDirectoryW(directory.data(), static_cast<UINT>(directory.size()));
    if (length == 0) return std::nullopt;
    // Too small a buffer gets the size needed, terminator included.
    const bool fits = length < directory.size();
    directory.resize(length);
    if (fits) return directory + L"\\cmd.exe";
  }
}

struct Command {
  std::wstring application;
  std::wstring line;
};

// Batch files run through the command interpreter; programs run directly.
std::optional<Command> command_for(const std::string& program,
                                   const std::vector<std::string>& arguments) {
  const std::wstring wide_program = to_utf16(program);
  std::vector<std::wstring> wide_arguments;
  for (const std::string& argument : arguments) wide_arguments.push_back(to_utf16(argument));
  if (!is_batch_file(program)) {
    return Command{wide_program, argument_command_line(wide_program, wide_arguments)};
  }
  auto interpreter = command_interpreter();
  if (!interpreter) return std::nullopt;
  auto line = script_command_line(*interpreter, wide_program, wide_arguments);
  if (!line) return std::nullopt;
  return Command{std::move(*interpreter), std::move(*line)};
}

}  // namespace

std::unique_ptr<ChildProgram> SystemPlatform::start_program(
    const std::string& program, const std::vector<std::string>& arguments,
    const std::vector<std::string>& extra_environment) {
  auto command = command_for(program, arguments);
  auto pipe = make_output_pipe();
  const Handle input = open_null_device(GENERIC_READ);
  const Handle errors = open_null_device(GENERIC_WRITE);
  if (!command || !pipe || !input.valid() || !errors.valid()) return nullptr;
  InheritedHandles inherited({input.get(), pipe->write_end.get(), errors.get()});
  if (inherited.get() == nullptr) return nullptr;

  STARTUPINFOEXW startup{};
  startup.StartupInfo.cb = sizeof startup;
  startup.StartupInfo.dwFlags = STARTF_USESTDHANDLES;
  startup.StartupInfo.hStdInput = input.get();
  startup.StartupInfo.hStdOutput = pipe->write_end.get();
  startup.StartupInfo.hStdError = errors.get();
  startup.lpAttributeList = inherited.get();
  std::wstring environment = environment_block(extra_environment);
  // Suspended until it is in the job, so nothing it starts escapes the job.
  const DWORD flags = CREATE_NO_WINDOW | CREATE_UNICODE_ENVIRONMENT | CREATE_SUSPENDED |
                      EXTENDED_STARTUPINFO_PRESENT;
  PROCESS_INFORMATION started{};
  const bool created =
      ::CreateProcessW(command->application.c_str(), command->line.data(), nullptr, nullptr, TRUE,
                       flags, environment.data(), nullptr, &startup.StartupInfo, &started) != 0;
  // Our copy of the write end must go, or the reader never sees the end.
  pipe->write_end.reset();
  if (!created) return nullptr;

  Handle process(started.hProcess);
  const Handle thread(started.hThread);
  Handle job = make_job();
  // A program that cannot join the job is still watched; a kill then ends it
  // alone.
  if (job.valid() && !::AssignProcessToJobObject(job.get(), process.get())) job.reset();
  auto child =
      std::make_unique<WindowsChild>(std::move(process), std::move(job), std::move(pipe->read_end));
  // On failure the child, still suspended, is killed and reaped on the way out.
  if (::ResumeThread(thread.get()) == static_cast<DWORD>(-1)) return nullptr;
  return child;
}

}  // namespace tarvox::platform
