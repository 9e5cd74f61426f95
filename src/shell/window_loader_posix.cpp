#include "shell/window_loader.h"

#include <dlfcn.h>

#include <filesystem>
#include <string>
#include <string_view>
#include <system_error>

namespace tarvox::shell {
namespace {

// The program's real file: links to it (/usr/bin/tarvox-connect) resolved.
Result<std::filesystem::path> program_folder() {
  std::error_code error;
  const std::filesystem::path self = std::filesystem::read_symlink("/proc/self/exe", error);
  if (error) return fail("无法确定本程序所在的文件夹（" + error.message() + "）。");
  return self.parent_path();
}

// The loader's reason usually starts with the file's path, already named.
std::string unloadable(const std::filesystem::path& module, const char* reason) {
  std::string_view why = reason != nullptr ? reason : "";
  const std::string named = module.string() + ": ";
  if (why.starts_with(named)) why.remove_prefix(named.size());
  return "无法加载窗口组件 " + module.string() + "（" + std::string(why) +
         "），暂时无法打开窗口，请重新安装 Tarvox Connect。";
}

}  // namespace

Result<const WindowModule*> load_window_module() {
  auto folder = program_folder();
  if (!folder) return fail(folder.error());
  const std::filesystem::path module = *folder / kWindowModuleFile;
  // Loaded for good: the window runs until the process ends. The toolkit's
  // libraries are bound as their functions are first called (the module's
  // own references are bound at once where it is linked with -z now): most
  // of their functions are never called, and resolving every one up front
  // cost tens of millions of instructions.
  void* handle = dlopen(module.c_str(), RTLD_LAZY | RTLD_LOCAL);
  if (handle == nullptr) return fail(unloadable(module, dlerror()));
  const auto entry = reinterpret_cast<WindowModuleEntry>(dlsym(handle, kWindowModuleEntry));
  if (entry == nullptr) return fail(unloadable(module, dlerror()));
  return entry();
}

}  // namespace tarvox::shell
