#include "shell/windows/webview_loader.h"

#include <string>

namespace tarvox::shell::windows {
namespace {

constexpr const wchar_t* kLoaderName = L"WebView2Loader.dll";

// The folder of this program, with its trailing backslash; empty if unknown.
std::wstring program_folder() {
  std::wstring path(MAX_PATH, L'\0');
  for (;;) {
    const DWORD length =
        ::GetModuleFileNameW(nullptr, path.data(), static_cast<DWORD>(path.size()));
    if (length == 0) return {};
    if (length < path.size()) {
      path.resize(length);
      break;
    }
    path.resize(path.size() * 2);
  }
  return path.substr(0, path.find_last_of(L'\\') + 1);
}

// By its full path; what the loader itself imports comes from its own folder
// and System32 only.
HMODULE load_from_program_folder() {
  const std::wstring folder = program_folder();
  if (folder.empty()) return nullptr;
  const std::wstring path = folder + kLoaderName;
  return ::LoadLibraryExW(path.c_str(), nullptr,
                          LOAD_LIBRARY_SEARCH_DLL_LOAD_DIR | LOAD_LIBRARY_SEARCH_SYSTEM32);
}

template <typename Function>
Function exported(HMODULE module, const char* name) {
  // GetProcAddress's generic pointer, cast to the export's known signature.
  return reinterpret_cast<Function>(reinterpret_cast<void*>(::GetProcAddress(module, name)));
}

bool runtime_installed(const WebViewLoader& loader) {
  LPWSTR version = nullptr;
  const HRESULT result = loader.available_browser_version(nullptr, &version);
  const bool found = SUCCEEDED(result) && version != nullptr;
  ::CoTaskMemFree(version);
  return found;
}

}  // namespace

std::optional<WebViewLoader> load_webview_runtime() {
  HMODULE module = load_from_program_folder();
  if (module == nullptr) return std::nullopt;
  // The module stays loaded for the life of the process: the environment's
  // objects run its code.
  const WebViewLoader loader{
      exported<WebViewLoader::VersionQuery>(module, "GetAvailableCoreWebView2BrowserVersionString"),
      exported<WebViewLoader::EnvironmentFactory>(module,
                                                  "CreateCoreWebView2EnvironmentWithOptions"),
  };
  if (loader.available_browser_version == nullptr || loader.create_environment == nullptr ||
      !runtime_installed(loader)) {
    return std::nullopt;
  }
  return loader;
}

}  // namespace tarvox::shell::windows
