#include "shell/windows/webview_settings.h"

#include <array>
#include <string_view>

#include "shell/windows/com_handler.h"
#include "shell/windows/com_string.h"

namespace tarvox::shell::windows {
namespace {

// The editing commands of the default menu, by their unlocalised names.
constexpr std::array<std::string_view, 4> kEditingItems = {"cut", "copy", "paste", "selectAll"};

bool is_editing_item(ICoreWebView2ContextMenuItem* item) {
  LPWSTR name = nullptr;
  if (FAILED(item->get_Name(&name))) return false;
  const std::string text = take_co_string(name);
  for (const std::string_view editing : kEditingItems) {
    if (text == editing) return true;
  }
  return false;
}

HRESULT keep_editing_items(ICoreWebView2ContextMenuItemCollection* items) {
  UINT32 count = 0;
  HRESULT result = items->get_Count(&count);
  if (FAILED(result)) return result;
  for (UINT32 index = count; index-- > 0;) {
    ComPtr<ICoreWebView2ContextMenuItem> item;
    result = items->GetValueAtIndex(index, item.put());
    if (FAILED(result)) return result;
    if (!is_editing_item(item.get())) {
      result = items->RemoveValueAtIndex(index);
      if (FAILED(result)) return result;
    }
  }
  return S_OK;
}

// Outside a text field no menu shows at all (handled, nothing chosen).
HRESULT on_context_menu(ICoreWebView2*, ICoreWebView2ContextMenuRequestedEventArgs* arguments) {
  ComPtr<ICoreWebView2ContextMenuTarget> target;
  HRESULT result = arguments->get_ContextMenuTarget(target.put());
  if (FAILED(result)) return result;
  BOOL editable = FALSE;
  result = target->get_IsEditable(&editable);
  if (FAILED(result)) return result;
  if (!editable) return arguments->put_Handled(TRUE);
  ComPtr<ICoreWebView2ContextMenuItemCollection> items;
  result = arguments->get_MenuItems(items.put());
  if (FAILED(result)) return result;
  return keep_editing_items(items.get());
}

// The menu stays on only where its items can be filtered (ICoreWebView2_11).
HRESULT limit_context_menu(ICoreWebView2* webview, ICoreWebView2Settings* settings) {
  auto menus = ComPtr<ICoreWebView2>::keep(webview).as<ICoreWebView2_11>(IID_ICoreWebView2_11);
  if (!menus) return settings->put_AreDefaultContextMenusEnabled(FALSE);
  EventRegistrationToken token;
  const HRESULT result = menus->add_ContextMenuRequested(
      make_handler<ICoreWebView2ContextMenuRequestedEventHandler>(
          IID_ICoreWebView2ContextMenuRequestedEventHandler, on_context_menu)
          .get(),
      &token);
  if (FAILED(result)) return result;
  return settings->put_AreDefaultContextMenusEnabled(TRUE);
}

HRESULT apply_base(ICoreWebView2Settings* settings) {
  const HRESULT results[] = {
      settings->put_IsScriptEnabled(TRUE),
      settings->put_IsWebMessageEnabled(TRUE),
      settings->put_AreHostObjectsAllowed(FALSE),
      settings->put_AreDevToolsEnabled(kDeveloperTools ? TRUE : FALSE),
      settings->put_IsStatusBarEnabled(FALSE),
      settings->put_IsZoomControlEnabled(TRUE),
      settings->put_IsBuiltInErrorPageEnabled(FALSE),
  };
  for (const HRESULT result : results) {
    if (FAILED(result)) return result;
  }
  return S_OK;
}

// The later settings, where the runtime has them; an older runtime simply
// lacks the feature they switch off.
HRESULT apply_later(const ComPtr<ICoreWebView2Settings>& settings) {
  if (auto keys = settings.as<ICoreWebView2Settings3>(IID_ICoreWebView2Settings3)) {
    const HRESULT result = keys->put_AreBrowserAcceleratorKeysEnabled(FALSE);
    if (FAILED(result)) return result;
  }
  if (auto forms = settings.as<ICoreWebView2Settings4>(IID_ICoreWebView2Settings4)) {
    HRESULT result = forms->put_IsPasswordAutosaveEnabled(FALSE);
    if (SUCCEEDED(result)) result = forms->put_IsGeneralAutofillEnabled(FALSE);
    if (FAILED(result)) return result;
  }
  if (auto swipe = settings.as<ICoreWebView2Settings6>(IID_ICoreWebView2Settings6)) {
    const HRESULT result = swipe->put_IsSwipeNavigationEnabled(FALSE);
    if (FAILED(result)) return result;
  }
  // The page never leaves the program: no navigated address goes to the
  // reputation service either.
  if (auto reputation = settings.as<ICoreWebView2Settings8>(IID_ICoreWebView2Settings8)) {
    const HRESULT result = reputation->put_IsReputationCheckingRequired(FALSE);
    if (FAILED(result)) return result;
  }
  return S_OK;
}

}  // namespace

HRESULT apply_settings(ICoreWebView2* webview) {
  ComPtr<ICoreWebView2Settings> settings;
  HRESULT result = webview->get_Settings(settings.put());
  if (FAILED(result)) return result;
  result = apply_base(settings.get());
  if (SUCCEEDED(result)) result = apply_later(settings);
  if (SUCCEEDED(result)) result = limit_context_menu(webview, settings.get());
  return result;
}

}  // namespace tarvox::shell::windows
