#include "app/arguments.h"

#include <initializer_list>
#include <string>
#include <string_view>
#include <vector>

namespace tarvox::app {
namespace {

std::string refusal(std::string_view detail) { return "参数无效：" + std::string(detail) + "。"; }

// An argument object whose key set is exactly the expected one.
class StrictObject {
 public:
  static Result<StrictObject> open(const json::Value& value, std::string name,
                                   std::initializer_list<std::string_view> keys) {
    if (!value.is_object()) return fail(refusal(name + " 必须是 JSON 对象"));
    for (std::string_view key : keys) {
      if (!value.contains(key)) return fail(refusal("缺少 " + name + "." + std::string(key)));
    }
    if (value.size() != keys.size()) return fail(refusal(name + " 含有多余的键"));
    return StrictObject(value, std::move(name));
  }

  Result<std::string> string(std::string_view key) const {
    const json::Value& member = value_->at(key);
    if (!member.is_string()) return wrong_type(key);
    return member.get<std::string>();
  }

  Result<bool> boolean(std::string_view key) const {
    const json::Value& member = value_->at(key);
    if (!member.is_boolean()) return wrong_type(key);
    return member.get<bool>();
  }

  Result<std::vector<std::string>> strings(std::string_view key) const {
    const json::Value& member = value_->at(key);
    if (!member.is_array()) return wrong_type(key);
    std::vector<std::string> items;
    items.reserve(member.size());
    for (const json::Value& item : member) {
      if (!item.is_string()) return wrong_type(key);
      items.push_back(item.get<std::string>());
    }
    return items;
  }

  Result<Client> client(std::string_view key) const {
    auto text = string(key);
    if (!text) return fail(text.error());
    auto client = client_from_wire_id(*text);
    if (!client) return fail(refusal(path(key) + " 不是已知的客户端"));
    return *client;
  }

  const json::Value& member(std::string_view key) const { return value_->at(key); }
  std::string path(std::string_view key) const { return name_ + "." + std::string(key); }

 private:
  StrictObject(const json::Value& value, std::string name)
      : value_(&value), name_(std::move(name)) {}

  tl::unexpected<std::string> wrong_type(std::string_view key) const {
    return fail(refusal(path(key) + " 的类型不对"));
  }

  const json::Value* value_;
  std::string name_;
};

Result<StrictObject> open_input(const json::Value& args,
                                std::initializer_list<std::string_view> keys) {
  auto outer = StrictObject::open(args, "args", {"input"});
  if (!outer) return fail(outer.error());
  return StrictObject::open(outer->member("input"), "input", keys);
}

}  // namespace

Status decode_no_arguments(const json::Value& args) {
  auto object = StrictObject::open(args, "args", {});
  if (!object) return fail(object.error());
  return {};
}

Result<DiscoveryInput> decode_discovery_arguments(const json::Value& args) {
  auto input = open_input(args, {"client", "apiKey", "baseUrl"});
  if (!input) return fail(input.error());
  auto client = input->client("client");
  auto api_key = input->string("apiKey");
  auto base_url = input->string("baseUrl");
  if (!client) return fail(client.error());
  if (!api_key) return fail(api_key.error());
  if (!base_url) return fail(base_url.error());
  return DiscoveryInput{*client, std::move(*api_key), std::move(*base_url)};
}

Result<SelectionInput> decode_selection_arguments(const json::Value& args) {
  auto input = open_input(args, {"discoveryId", "selectedModels", "defaultModel"});
  if (!input) return fail(input.error());
  auto discovery_id = input->string("discoveryId");
  auto selected = input->strings("selectedModels");
  auto default_model = input->string("defaultModel");
  if (!discovery_id) return fail(discovery_id.error());
  if (!selected) return fail(selected.error());
  if (!default_model) return fail(default_model.error());
  return SelectionInput{std::move(*discovery_id), std::move(*selected), std::move(*default_model)};
}

Result<RestoreArgs> decode_restore_arguments(const json::Value& args) {
  auto object = StrictObject::open(args, "args", {"client", "reviewId", "overwriteModified"});
  if (!object) return fail(object.error());
  auto client = object->client("client");
  auto review_id = object->string("reviewId");
  auto overwrite = object->boolean("overwriteModified");
  if (!client) return fail(client.error());
  if (!review_id) return fail(review_id.error());
  if (!overwrite) return fail(overwrite.error());
  return RestoreArgs{*client, std::move(*review_id), *overwrite};
}

Result<ConnectionTestInput> decode_connection_test_arguments(const json::Value& args) {
  if (args.is_object() && args.contains("client")) {
    auto object = StrictObject::open(args, "args", {"client"});
    if (!object) return fail(object.error());
    auto client = object->client("client");
    if (!client) return fail(client.error());
    return ConnectionTestInput{*client, {}, {}};
  }
  auto object = StrictObject::open(args, "args", {"discoveryId", "model"});
  if (!object) return fail(object.error());
  auto discovery_id = object->string("discoveryId");
  auto model = object->string("model");
  if (!discovery_id) return fail(discovery_id.error());
  if (!model) return fail(model.error());
  return ConnectionTestInput{std::nullopt, std::move(*discovery_id), std::move(*model)};
}

json::Value encode_discovery_arguments(const DiscoveryInput& input) {
  json::Value object = json::Value::object();
  object["client"] = wire_id(input.client);
  object["apiKey"] = input.api_key;
  object["baseUrl"] = input.base_url;
  return {{"input", std::move(object)}};
}

json::Value encode_selection_arguments(const SelectionInput& input) {
  json::Value object = json::Value::object();
  object["discoveryId"] = input.discovery_id;
  object["selectedModels"] = input.selected_models;
  object["defaultModel"] = input.default_model;
  return {{"input", std::move(object)}};
}

json::Value encode_restore_arguments(const RestoreArgs& args) {
  json::Value object = json::Value::object();
  object["client"] = wire_id(args.client);
  object["reviewId"] = args.review_id;
  object["overwriteModified"] = args.overwrite_modified;
  return object;
}

json::Value encode_connection_test_arguments(const ConnectionTestInput& input) {
  json::Value object = json::Value::object();
  if (input.client) {
    object["client"] = wire_id(*input.client);
  } else {
    object["discoveryId"] = input.discovery_id;
    object["model"] = input.model;
  }
  return object;
}

}  // namespace tarvox::app
