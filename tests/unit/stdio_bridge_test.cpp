#include "shell/stdio_bridge.h"

#include <gtest/gtest.h>

#include <atomic>
#include <future>
#include <sstream>
#include <streambuf>
#include <stdexcept>

#include "support/temp_home.h"

namespace tarvox::shell {
namespace {

using app::AppState;
using app::Reply;

class StdioBridgeTest : public ::testing::Test {
 protected:
  // Runs the bridge over `input` and returns its reply lines, parsed.
  std::vector<json::Value> run(const std::string& input) {
    std::istringstream in(input);
    std::ostringstream out;
    run_stdio_bridge(state, table, in, out);
    std::vector<json::Value> replies;
    std::istringstream lines(out.str());
    for (std::string line; std::getline(lines, line);) replies.push_back(json::parse(line).value());
    return replies;
  }

  testing::TempHome home;
  platform::SystemPlatform os;
  AppState state{home.locations(), os};
  app::CommandTable table;
};

TEST_F(StdioBridgeTest, EchoesTheIdWithTheResult) {
  table.register_restore_points([](AppState&) -> Reply { return json::Value::array(); });
  const auto replies = run(R"({"id":{"n":[1]},"cmd":"restore_points","args":{}})" "\n");
  ASSERT_EQ(replies.size(), 1u);
  EXPECT_EQ(json::write_compact(replies[0]).value(), R"({"id":{"n":[1]},"ok":true,"result":[]})");
}

TEST_F(StdioBridgeTest, RefusesWhatCannotBeDispatched) {
  int handler_runs = 0;
  table.register_discover_models([&](AppState&, const app::DiscoveryInput&) -> Reply {
    ++handler_runs;
    return json::Value();
  });
  ASSERT_TRUE(state.with_slot([](app::DiscoverySlot& slot) { slot.emplace().id = "k"; }));

  const auto replies = run(
      "not json\n"
      R"(["id","cmd","args"])" "\n"
      R"({"cmd":"discover_models","args":{}})" "\n"
      R"({"id":1,"cmd":"discover_models","args":{},"extra":true})" "\n"
      R"({"id":2,"cmd":"no_such_command","args":{}})" "\n"
      R"({"id":3,"cmd":"import_config","args":{"input":{}}})" "\n"
      R"({"id":4,"cmd":"discover_models","args":{"input":{"client":"codex","apiKey":"k"}}})" "\n"
      R"({"id":5,"cmd":"discover_models","args":{"input":{"client":"Codex","apiKey":"k","baseUrl":"u"}}})" "\n"
      "\xff\n");

  const char* malformed = "请求格式无效：每行应为含 id、cmd 和 args 的 JSON 对象。";
  const std::vector<std::pair<json::Value, std::string>> expected = {
      {nullptr, malformed},
      {nullptr, malformed},
      {nullptr, malformed},
      {nullptr, malformed},
      {2, "未知命令。"},
      {3, "未知命令。"},  // no import handler registered
      {4, "参数无效：缺少 input.baseUrl。"},
      {5, "参数无效：input.client 不是已知的客户端。"},
      {nullptr, malformed},
  };
  ASSERT_EQ(replies.size(), expected.size());
  for (std::size_t i = 0; i < expected.size(); ++i) {
    EXPECT_EQ(replies[i]["id"], expected[i].first) << i;
    EXPECT_EQ(replies[i]["ok"], false) << i;
    EXPECT_EQ(replies[i]["error"], expected[i].second) << i;
  }
  EXPECT_EQ(handler_runs, 0);
  auto kept = state.with_slot([](app::DiscoverySlot& slot) { return slot.has_value(); });
  EXPECT_TRUE(kept.value());
}

TEST_F(StdioBridgeTest, SynchronousCommandsAnswerInInputOrder) {
  std::vector<std::string> seen;
  table.register_restore_config([&](AppState&, const app::RestoreArgs& args) -> Reply {
    seen.push_back(args.review_id);
    return json::Value(args.review_id);
  });
  std::string input;
  for (int i = 0; i < 5; ++i) {
    input += R"({"id":)" + std::to_string(i) +
             R"(,"cmd":"restore_config","args":{"client":"claude","reviewId":"r)" +
             std::to_string(i) + R"(","overwriteModified":false}})" "\n";
  }
  const auto replies = run(input);
  ASSERT_EQ(replies.size(), 5u);
  for (int i = 0; i < 5; ++i) {
    EXPECT_EQ(replies[i]["id"], i);
    EXPECT_EQ(replies[i]["result"], "r" + std::to_string(i));
  }
  EXPECT_EQ(seen, (std::vector<std::string>{"r0", "r1", "r2", "r3", "r4"}));
}

TEST_F(StdioBridgeTest, SecondGatedCommandIsRefusedWhileTheFirstRuns) {
  // A promise rather than std::latch: MinGW's libstdc++ 12 can lose the
  // wake-up of a latch counted down while the other thread starts to wait.
  std::promise<void> loser_answered;
  const std::shared_future<void> refusal_decided = loser_answered.get_future().share();
  table.register_discover_models([&](AppState& s, const app::DiscoveryInput&) -> Reply {
    auto busy = s.acquire_busy();
    if (!busy) {
      loser_answered.set_value();
      return fail(busy.error());
    }
    refusal_decided.wait();  // still "waiting for the station"
    return json::Value("fetched");
  });
  const std::string call =
      R"("cmd":"discover_models","args":{"input":{"client":"claude","apiKey":"k","baseUrl":"u"}}})";
  const auto replies = run(R"({"id":1,)" + call + "\n" + R"({"id":2,)" + call + "\n");

  ASSERT_EQ(replies.size(), 2u);
  // The winner finishes only after the refusal was decided, but the two
  // replies are written by different workers: match them by outcome.
  const bool refused_first = replies[0]["ok"] == false;
  const json::Value& refusal = replies[refused_first ? 0 : 1];
  const json::Value& winner = replies[refused_first ? 1 : 0];
  EXPECT_EQ(refusal["error"], "正在处理另一个操作，请稍候。");
  EXPECT_EQ(winner["result"], "fetched");
  EXPECT_NE(refusal["id"], winner["id"]);
}

TEST_F(StdioBridgeTest, AHandlerFaultBecomesAMessageAndBreaksTheGateItHeld) {
  table.register_import_config([](AppState& s, const app::SelectionInput&) -> Reply {
    auto busy = s.acquire_busy();
    if (!busy) return fail(busy.error());
    throw std::runtime_error("boom");
  });
  const std::string call =
      R"("cmd":"import_config","args":{"input":{"discoveryId":"d","selectedModels":[],"defaultModel":"m"}}})";
  const auto replies = run(R"({"id":1,)" + call + "\n" + R"({"id":2,)" + call + "\n");
  ASSERT_EQ(replies.size(), 2u);
  EXPECT_EQ(replies[0]["error"], "发生内部错误，请重新打开 Tarvox Connect。");
  EXPECT_EQ(replies[1]["error"], "配置器状态异常，请重新打开。");
}

// The reading thread must not touch the output while a worker writes a reply,
// not even through a stream the input is tied to (as std::cin is to
// std::cout): the input below holds its next line back until a reply is being
// written, and the output holds that reply until the input has been read to
// its end, so every read happens in the middle of the write.
class InputBetweenWrites : public std::streambuf {
 public:
  InputBetweenWrites(std::string first_line, std::shared_future<void> reply_started)
      : first_line_(std::move(first_line)), reply_started_(std::move(reply_started)) {}
  std::shared_future<void> read_to_end() { return read_to_end_.get_future().share(); }

 protected:
  int_type underflow() override {
    ++reads_;
    if (reads_ == 1) return serve(first_line_);
    if (reads_ == 2) {
      reply_started_.wait();
      return serve(blank_line_);
    }
    if (reads_ == 3) read_to_end_.set_value();
    return traits_type::eof();
  }

 private:
  int_type serve(std::string& text) {
    setg(text.data(), text.data(), text.data() + text.size());
    return traits_type::to_int_type(text[0]);
  }

  std::string first_line_;
  std::string blank_line_ = "\n";
  std::shared_future<void> reply_started_;
  std::promise<void> read_to_end_;
  int reads_ = 0;
};

class OutputThatSeesOverlaps : public std::streambuf {
 public:
  std::shared_future<void> reply_started() { return reply_started_.get_future().share(); }
  void hold_first_write_until(std::shared_future<void> release) { release_ = std::move(release); }
  bool overlapped() const { return overlapped_; }
  const std::string& text() const { return text_; }

 protected:
  int_type overflow(int_type c) override {
    writing_ = true;
    if (text_.empty()) {
      reply_started_.set_value();
      release_.wait();
    }
    text_.push_back(traits_type::to_char_type(c));
    writing_ = false;
    return c;
  }
  int sync() override {
    if (writing_) overlapped_ = true;
    return 0;
  }

 private:
  std::promise<void> reply_started_;
  std::shared_future<void> release_;
  std::string text_;
  std::atomic<bool> writing_ = false;
  std::atomic<bool> overlapped_ = false;
};

TEST_F(StdioBridgeTest, ReadingTheNextRequestLeavesAReplyBeingWrittenAlone) {
  table.register_discover_models(
      [](AppState&, const app::DiscoveryInput&) -> Reply { return json::Value("fetched"); });
  OutputThatSeesOverlaps output;
  InputBetweenWrites input(
      R"({"id":1,"cmd":"discover_models","args":{"input":{"client":"claude","apiKey":"k","baseUrl":"u"}}})"
      "\n",
      output.reply_started());
  output.hold_first_write_until(input.read_to_end());
  std::istream in(&input);
  std::ostream out(&output);
  in.tie(&out);

  EXPECT_EQ(run_stdio_bridge(state, table, in, out), 0);
  EXPECT_FALSE(output.overlapped());
  EXPECT_EQ(output.text(), R"({"id":1,"ok":true,"result":"fetched"})" "\n");
  EXPECT_EQ(in.tie(), &out);
}

}  // namespace
}  // namespace tarvox::shell
