#include "detect/warning_texts.h"

#include "detect/guidance.h"

namespace tarvox {

std::string not_found_warning(Client client) {
  return "未在常用位置检测到" + std::string(display_name(client)) +
         "。可以先保存配置；安装或打开支持此配置的版本后才能验证生效。";
}

}  // namespace tarvox
