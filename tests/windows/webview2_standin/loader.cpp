// The loader's exported functions and the environment they create. A test
// puts this WebView2Loader.dll beside the program in place of the SDK's, and
// the program's WebView2 calls land here instead of in a browser runtime.

#include <shlobj.h>

#include <optional>

#include "com_object.h"
#include "page_script.h"
#include "ui_thread.h"
#include "web_resources.h"
#include "webview.h"

namespace tarvox::standin {
namespace {

// The version the stand-in says it is: one whose interfaces cover the SDK's
// ICoreWebView2_22, ICoreWebView2Controller4 and ICoreWebView2Settings9.
constexpr const wchar_t* kVersion = L"120.0.2210.91";

class Environment : public Object {
 public:
  Environment();
};

// ICoreWebView2ControllerOptions up to Options3: the background colour the
// controller starts with.
class ControllerOptions : public Object {
 public:
  ControllerOptions();
  std::optional<COREWEBVIEW2_COLOR> background;
};

const ICoreWebView2ControllerOptions3Vtbl kControllerOptionsTable = [] {
  auto table = unimplemented_table<ICoreWebView2ControllerOptions3Vtbl>();
  table.put_DefaultBackgroundColor = [](auto* face, COREWEBVIEW2_COLOR colour) -> HRESULT {
    self<ControllerOptions>(face).background = colour;
    return S_OK;
  };
  table.get_DefaultBackgroundColor = [](auto* face, COREWEBVIEW2_COLOR* colour) -> HRESULT {
    // White unless given: WebView2's default.
    *colour =
        self<ControllerOptions>(face).background.value_or(COREWEBVIEW2_COLOR{255, 255, 255, 255});
    return S_OK;
  };
  return table;
}();

ControllerOptions::ControllerOptions()
    : Object(&kControllerOptionsTable,
             {&IID_ICoreWebView2ControllerOptions, &IID_ICoreWebView2ControllerOptions2,
              &IID_ICoreWebView2ControllerOptions3}) {}

// The script's "close-during" at this stage.
void close_stage() {
  record({{"event", "closing"}});
  close_host_windows();
}

Json colour_json(const std::optional<COREWEBVIEW2_COLOR>& colour) {
  if (!colour) return nullptr;
  return {{"a", colour->A}, {"r", colour->R}, {"g", colour->G}, {"b", colour->B}};
}

HRESULT create_controller_for(ICoreWebView2Environment* face, HWND parent,
                              ICoreWebView2ControllerOptions* options,
                              ICoreWebView2CreateCoreWebView2ControllerCompletedHandler* handler) {
  std::optional<COREWEBVIEW2_COLOR> background;
  if (options != nullptr) background = self<ControllerOptions>(options).background;
  record({{"event", "create-controller"},
          {"parent_is_window", ::IsWindow(parent) != FALSE},
          {"ui_thread", on_ui_thread()},
          {"with_options", options != nullptr},
          {"background", colour_json(background)}});
  if (handler == nullptr) return E_POINTER;
  const std::optional<Failure>& planned = page_script().controller;
  const HRESULT error = planned && planned->now() ? planned->error : S_OK;
  if (FAILED(error) && !planned->in_handler) return error;
  if (page_script().close_during == "controller") close_stage();
  Object& environment = self<Environment>(face);
  environment.add_ref();
  handler->lpVtbl->AddRef(handler);
  later([&environment, handler, parent, error] {
    // A parent window destroyed before the creation completed ends it with E_ABORT.
    const HRESULT result = FAILED(error) ? error : (::IsWindow(parent) ? S_OK : E_ABORT);
    if (FAILED(result)) {
      record({{"event", "controller-refused"}, {"error", static_cast<unsigned long>(result)}});
      handler->lpVtbl->Invoke(handler, result, nullptr);
    } else {
      ICoreWebView2Controller* controller = create_controller(environment, parent);
      handler->lpVtbl->Invoke(handler, S_OK, controller);
      controller->lpVtbl->Release(controller);
    }
    handler->lpVtbl->Release(handler);
    environment.release();
  });
  return S_OK;
}

const ICoreWebView2Environment10Vtbl kEnvironmentTable = [] {
  auto table = unimplemented_table<ICoreWebView2Environment10Vtbl>();
  table.CreateCoreWebView2Controller =
      [](auto* face, HWND parent,
         ICoreWebView2CreateCoreWebView2ControllerCompletedHandler* handler) -> HRESULT {
    return create_controller_for(reinterpret_cast<ICoreWebView2Environment*>(face), parent,
                                 nullptr, handler);
  };
  table.CreateCoreWebView2ControllerOptions =
      [](auto*, ICoreWebView2ControllerOptions** options) -> HRESULT {
    if (options == nullptr) return E_POINTER;
    *options = (new ControllerOptions())->template give<ICoreWebView2ControllerOptions>();
    return S_OK;
  };
  table.CreateCoreWebView2ControllerWithOptions =
      [](auto* face, HWND parent, ICoreWebView2ControllerOptions* options,
         ICoreWebView2CreateCoreWebView2ControllerCompletedHandler* handler) -> HRESULT {
    if (options == nullptr) return E_INVALIDARG;
    return create_controller_for(reinterpret_cast<ICoreWebView2Environment*>(face), parent,
                                 options, handler);
  };
  table.CreateWebResourceResponse = [](auto*, IStream* content, int status, LPCWSTR reason,
                                       LPCWSTR headers,
                                       ICoreWebView2WebResourceResponse** response) -> HRESULT {
    const auto& failure = page_script().response_failure;
    if (failure && failure->first == status) {
      record({{"event", "response-refused"}, {"status", status}});
      return failure->second;
    }
    return create_response(content, status, reason, headers, response);
  };
  table.get_BrowserVersionString = [](auto*, LPWSTR* version) -> HRESULT {
    return give_string(kVersion, version);
  };
  return table;
}();

Environment::Environment()
    : Object(&kEnvironmentTable,
             {&IID_ICoreWebView2Environment, &IID_ICoreWebView2Environment2,
              &IID_ICoreWebView2Environment3, &IID_ICoreWebView2Environment4,
              &IID_ICoreWebView2Environment5, &IID_ICoreWebView2Environment6,
              &IID_ICoreWebView2Environment7, &IID_ICoreWebView2Environment8,
              &IID_ICoreWebView2Environment9, &IID_ICoreWebView2Environment10}) {}


Json options_json(ICoreWebView2EnvironmentOptions* options) {
  if (options == nullptr) return nullptr;
  Json read = Json::object();
  const auto text = [&](const char* name, auto getter) {
    LPWSTR value = nullptr;
    if (SUCCEEDED(getter(options, &value)) && value != nullptr) {
      read[name] = utf8(value);
      ::CoTaskMemFree(value);
    }
  };
  text("additional_browser_arguments", options->lpVtbl->get_AdditionalBrowserArguments);
  text("language", options->lpVtbl->get_Language);
  text("target_compatible_browser_version", options->lpVtbl->get_TargetCompatibleBrowserVersion);
  return read;
}

}  // namespace
}  // namespace tarvox::standin

using namespace tarvox::standin;

STDAPI GetAvailableCoreWebView2BrowserVersionStringWithOptions(
    PCWSTR browser_folder, ICoreWebView2EnvironmentOptions* options, LPWSTR* version) {
  load_page_script();
  record({{"event", "version-query"},
          {"browser_folder", browser_folder == nullptr ? Json() : Json(utf8(browser_folder))},
          {"options", options_json(options)}});
  if (version == nullptr) return E_POINTER;
  *version = nullptr;
  if (const auto& failure = page_script().version) return failure->error;
  return give_string(kVersion, version);
}

STDAPI GetAvailableCoreWebView2BrowserVersionString(PCWSTR browser_folder, LPWSTR* version) {
  return GetAvailableCoreWebView2BrowserVersionStringWithOptions(browser_folder, nullptr, version);
}

STDAPI CompareBrowserVersions(PCWSTR first, PCWSTR second, int* result) {
  if (first == nullptr || second == nullptr || result == nullptr) return E_INVALIDARG;
  // Dotted numbers, compared part by part.
  const auto parts = [](PCWSTR text) {
    std::vector<unsigned long> numbers;
    for (const wchar_t* at = text; *at != L'\0';) {
      wchar_t* end = nullptr;
      numbers.push_back(std::wcstoul(at, &end, 10));
      at = *end == L'.' ? end + 1 : end + wcslen(end);
    }
    return numbers;
  };
  const auto a = parts(first);
  const auto b = parts(second);
  *result = a < b ? -1 : (b < a ? 1 : 0);
  return S_OK;
}

STDAPI CreateCoreWebView2EnvironmentWithOptions(
    PCWSTR browser_folder, PCWSTR user_data_folder, ICoreWebView2EnvironmentOptions* options,
    ICoreWebView2CreateCoreWebView2EnvironmentCompletedHandler* handler) {
  load_page_script();
  APTTYPE apartment = APTTYPE_CURRENT;
  APTTYPEQUALIFIER qualifier = APTTYPEQUALIFIER_NONE;
  const bool single_threaded = SUCCEEDED(::CoGetApartmentType(&apartment, &qualifier)) &&
                               (apartment == APTTYPE_STA || apartment == APTTYPE_MAINSTA);
  record({{"event", "create-environment"},
          {"browser_folder", browser_folder == nullptr ? Json() : Json(utf8(browser_folder))},
          {"user_data_folder", user_data_folder == nullptr ? Json() : Json(utf8(user_data_folder))},
          {"options", options_json(options)},
          {"single_threaded_apartment", single_threaded}});
  if (handler == nullptr) return E_POINTER;
  if (!single_threaded) return RPC_E_CHANGED_MODE;
  adopt_ui_thread();
  const std::optional<Failure>& planned = page_script().environment;
  const HRESULT error = planned && planned->now() ? planned->error : S_OK;
  if (FAILED(error) && !planned->in_handler) return error;
  if (page_script().close_during == "environment") close_stage();
  if (SUCCEEDED(error) && user_data_folder != nullptr) {
    // The runtime makes its data folder (and fails when it cannot).
    const int made = ::SHCreateDirectoryExW(nullptr, user_data_folder, nullptr);
    if (made != ERROR_SUCCESS && made != ERROR_ALREADY_EXISTS) return HRESULT_FROM_WIN32(made);
  }
  handler->lpVtbl->AddRef(handler);
  later([handler, error] {
    if (FAILED(error)) {
      handler->lpVtbl->Invoke(handler, error, nullptr);
    } else {
      auto* environment = new Environment();
      handler->lpVtbl->Invoke(handler, S_OK,
                              environment->template give<ICoreWebView2Environment>());
      environment->release();
    }
    handler->lpVtbl->Release(handler);
  });
  return S_OK;
}

STDAPI CreateCoreWebView2Environment(
    ICoreWebView2CreateCoreWebView2EnvironmentCompletedHandler* handler) {
  return CreateCoreWebView2EnvironmentWithOptions(nullptr, nullptr, nullptr, handler);
}
