#pragma once
// The standard streams of a Windows program as the core expects them: bytes
// in and out unchanged (no CR LF translation: the bridge's lines and every
// diff are exact), and a console that shows UTF-8 text, colours included.

namespace tarvox::shell::windows {

void prepare_standard_streams();

}  // namespace tarvox::shell::windows
