#include "storage/record.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "storage/file_kind.h"
#include "storage/sha256.h"

namespace tarvox {
namespace {

// Every character class the escaping rules single out: a byte-order mark and
// CRLF kept raw, the five short escapes, other control characters as \u00xx in
// lower case, DEL and non-ASCII unescaped.
const std::string kTrickyText = "\xEF\xBB\xBF{\r\n\"q\\\b\f\t\x01\x1f\x7f\xC3\xA9\xF0\x9F\x98\x80";
const std::string kTrickyJson =
    "\xEF\xBB\xBF{\\r\\n\\\"q\\\\\\b\\f\\t\\u0001\\u001f\x7f\xC3\xA9\xF0\x9F\x98\x80";

Backup sample_backup() {
  return Backup{1,
                "codex",
                1700000000,
                {Entry{FileKind::CodexConfig, "/h/.codex/config.toml", kTrickyText, "aa"},
                 Entry{FileKind::CodexAuth, "/h/.codex/auth.json", std::nullopt, "bb"}}};
}

TEST(RecordWriting, BackupIsCompactWithFixedKeyOrderAndMinimalEscaping) {
  const std::string expected =
      "{\"version\":1,\"client\":\"codex\",\"createdAt\":1700000000,\"entries\":["
      "{\"kind\":\"CodexConfig\",\"path\":\"/h/.codex/config.toml\",\"before\":\"" +
      kTrickyJson +
      "\",\"after_hash\":\"aa\"},"
      "{\"kind\":\"CodexAuth\",\"path\":\"/h/.codex/auth.json\",\"before\":null,"
      "\"after_hash\":\"bb\"}]}";
  EXPECT_EQ(serialize_backup(sample_backup()), expected);
}

TEST(RecordWriting, MissingCreationTimeIsWrittenAsNull) {
  Backup backup = sample_backup();
  backup.created_at = std::nullopt;
  const auto text = serialize_backup(backup);
  ASSERT_TRUE(text);
  EXPECT_NE(text->find("\"createdAt\":null,"), std::string::npos);
}

TEST(RecordWriting, RecoveryCopyIsCompactWithFixedKeyOrder) {
  const RecoveryCopy copy{"claude",
                          42,
                          {RecoveryFile{FileKind::ClaudeSettings, "/h/s.json", kTrickyText},
                           RecoveryFile{FileKind::ClaudeVscode, "/h/v.json", std::nullopt}}};
  const std::string expected =
      "{\"version\":1,\"client\":\"claude\",\"createdAt\":42,\"files\":["
      "{\"kind\":\"ClaudeSettings\",\"path\":\"/h/s.json\",\"contents\":\"" +
      kTrickyJson + "\"},{\"kind\":\"ClaudeVscode\",\"path\":\"/h/v.json\",\"contents\":null}]}";
  EXPECT_EQ(serialize_recovery_copy(copy), expected);
}

TEST(RecordWriting, InvalidUnicodeCannotBeSerialised) {
  Backup backup = sample_backup();
  backup.entries[1].path = "/h/\xFF/auth.json";
  EXPECT_FALSE(serialize_backup(backup));
  const RecoveryCopy copy{"codex", 1, {RecoveryFile{FileKind::CodexAuth, "/h/\xC3", {}}}};
  EXPECT_FALSE(serialize_recovery_copy(copy));
}

TEST(RecordReading, RoundTripsByteForByte) {
  const auto written = serialize_backup(sample_backup());
  ASSERT_TRUE(written);
  const auto parsed = parse_backup(*written);
  ASSERT_TRUE(parsed);
  EXPECT_EQ(*parsed, sample_backup());
  EXPECT_EQ(serialize_backup(*parsed), written);
}

struct AcceptedCase {
  const char* name;
  const char* text;
  Backup expected;
};

const Entry kSettingsEntry{FileKind::ClaudeSettings, "/p", "old", "h"};
const Entry kNewSettingsEntry{FileKind::ClaudeSettings, "/p", std::nullopt, "h"};

class RecordAccepts : public ::testing::TestWithParam<AcceptedCase> {};

TEST_P(RecordAccepts, Parses) { EXPECT_EQ(parse_backup(GetParam().text), GetParam().expected); }

INSTANTIATE_TEST_SUITE_P(
    Shapes, RecordAccepts,
    ::testing::Values(
        AcceptedCase{
            "KeysInAnyOrder",
            R"({"entries":[{"after_hash":"h","before":"old","path":"/p","kind":"ClaudeSettings"}],)"
            R"("createdAt":7,"client":"claude","version":1})",
            Backup{1, "claude", 7, {kSettingsEntry}}},
        AcceptedCase{
            "UnknownKeysIgnored",
            R"({"version":1,"x":[{"y":1}],"client":"claude","createdAt":7,)"
            R"("entries":[{"kind":"ClaudeSettings","z":null,"path":"/p","before":"old","after_hash":"h"}]})",
            Backup{1, "claude", 7, {kSettingsEntry}}},
        AcceptedCase{"CreatedAtMissing",
                     R"({"version":1,"client":"claude","entries":[)"
                     R"({"kind":"ClaudeSettings","path":"/p","before":"old","after_hash":"h"}]})",
                     Backup{1, "claude", std::nullopt, {kSettingsEntry}}},
        AcceptedCase{"CreatedAtNull",
                     R"({"version":1,"client":"claude","createdAt":null,"entries":[)"
                     R"({"kind":"ClaudeSettings","path":"/p","before":"old","after_hash":"h"}]})",
                     Backup{1, "claude", std::nullopt, {kSettingsEntry}}},
        AcceptedCase{"BeforeMissing",
                     R"({"version":1,"client":"claude","createdAt":7,"entries":[)"
                     R"({"kind":"ClaudeSettings","path":"/p","after_hash":"h"}]})",
                     Backup{1, "claude", 7, {kNewSettingsEntry}}},
        AcceptedCase{"BeforeNull",
                     R"({"version":1,"client":"claude","createdAt":7,"entries":[)"
                     R"({"kind":"ClaudeSettings","path":"/p","before":null,"after_hash":"h"}]})",
                     Backup{1, "claude", 7, {kNewSettingsEntry}}},
        // Whether the version fits is the loader's question, not the reader's.
        AcceptedCase{"OtherVersionAndNoEntries",
                     R"({"version":2,"client":"codex","createdAt":7,"entries":[]})",
                     Backup{2, "codex", 7, {}}}),
    [](const auto& info) { return std::string(info.param.name); });

struct DamagedCase {
  const char* name;
  const char* text;
};

class RecordRefuses : public ::testing::TestWithParam<DamagedCase> {};

TEST_P(RecordRefuses, AsDamaged) { EXPECT_FALSE(parse_backup(GetParam().text)); }

#define TARVOX_ENTRY R"({"kind":"ClaudeSettings","path":"/p","before":"old","after_hash":"h"})"

INSTANTIATE_TEST_SUITE_P(
    Shapes, RecordRefuses,
    ::testing::Values(
        DamagedCase{"NotJson", "{\"version\":1,"}, DamagedCase{"Empty", ""},
        DamagedCase{"TopLevelArray", "[" TARVOX_ENTRY "]"},
        DamagedCase{"VersionMissing", R"({"client":"claude","entries":[)" TARVOX_ENTRY "]}"},
        DamagedCase{"VersionString",
                    R"({"version":"1","client":"claude","entries":[)" TARVOX_ENTRY "]}"},
        DamagedCase{"VersionFraction",
                    R"({"version":1.0,"client":"claude","entries":[)" TARVOX_ENTRY "]}"},
        DamagedCase{"VersionBeyondInt64",
                    R"({"version":9223372036854775808,"client":"claude","entries":[)" TARVOX_ENTRY
                    "]}"},
        DamagedCase{"ClientMissing", R"({"version":1,"entries":[)" TARVOX_ENTRY "]}"},
        DamagedCase{"ClientNumber", R"({"version":1,"client":3,"entries":[)" TARVOX_ENTRY "]}"},
        DamagedCase{"CreatedAtString",
                    R"({"version":1,"client":"claude","createdAt":"7","entries":[)" TARVOX_ENTRY
                    "]}"},
        DamagedCase{"EntriesMissing", R"({"version":1,"client":"claude"})"},
        DamagedCase{"EntriesObject",
                    R"({"version":1,"client":"claude","entries":{"a":)" TARVOX_ENTRY "}}"},
        DamagedCase{"EntryArray",
                    R"({"version":1,"client":"claude","entries":[["ClaudeSettings"]]})"},
        DamagedCase{
            "AfterHashMissing",
            R"({"version":1,"client":"claude","entries":[{"kind":"ClaudeSettings","path":"/p"}]})"},
        DamagedCase{
            "PathMissing",
            R"({"version":1,"client":"claude","entries":[{"kind":"ClaudeSettings","after_hash":"h"}]})"},
        DamagedCase{
            "KindMissing",
            R"({"version":1,"client":"claude","entries":[{"path":"/p","after_hash":"h"}]})"},
        DamagedCase{
            "BeforeNumber",
            R"({"version":1,"client":"claude","entries":[{"kind":"ClaudeSettings","path":"/p",)"
            R"("before":1,"after_hash":"h"}]})"},
        DamagedCase{
            "UnknownKind",
            R"({"version":1,"client":"claude","entries":[{"kind":"ClaudeConfig","path":"/p",)"
            R"("after_hash":"h"}]})"},
        DamagedCase{
            "KindInOtherCase",
            R"({"version":1,"client":"claude","entries":[{"kind":"claudeSettings","path":"/p",)"
            R"("after_hash":"h"}]})"},
        DamagedCase{"DuplicateTopLevelKey",
                    R"({"version":1,"client":"claude","client":"claude","entries":[)" TARVOX_ENTRY
                    "]}"},
        DamagedCase{
            "DuplicateEntryKey",
            R"({"version":1,"client":"claude","entries":[{"kind":"ClaudeSettings","path":"/p",)"
            R"("before":"old","before":"new","after_hash":"h"}]})"},
        DamagedCase{"DuplicateKeyInIgnoredMember",
                    R"({"version":1,"client":"claude","x":{"a":1,"a":1},"entries":[)" TARVOX_ENTRY
                    "]}"}),
    [](const auto& info) { return std::string(info.param.name); });

#undef TARVOX_ENTRY

TEST(RecordReading, SameNameInSiblingObjectsIsNoDuplicate) {
  EXPECT_TRUE(
      parse_backup(R"({"version":1,"client":"claude","x":{"a":1},"y":{"a":{"a":1}},)"
                   R"("entries":[{"kind":"ClaudeSettings","path":"/p","after_hash":"h"}]})"));
}

TEST(Sha256, KnownVectors) {
  EXPECT_EQ(sha256_hex(""), "e3b0c44298fc1c149afbf4c8996fb92427ae41e4649b934ca495991b7852b855");
  EXPECT_EQ(sha256_hex("abc"), "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad");
}

TEST(FileKinds, NamesRoundTripCaseSensitively) {
  for (FileKind kind : kAllFileKinds) EXPECT_EQ(kind_from_name(kind_name(kind)), kind);
  EXPECT_EQ(kind_name(FileKind::ClaudeThreepConfig), "ClaudeThreepConfig");
  EXPECT_FALSE(kind_from_name("codexconfig"));
  EXPECT_FALSE(kind_from_name(""));
}

TEST(FileKinds, LabelsAreTheDialogTexts) {
  const std::vector<std::string_view> labels = {
      "Claude Code 的 API、模型及原有设置", "Claude 桌面版原有模式与偏好", "Claude 第三方模式设置",
      "Claude 桌面版网关、密钥与模型",      "Claude 桌面版启用的网关",     "VS Code 原有用户设置",
      "Codex 原有服务商、模型与设置",       "Codex 原有登录或 API 凭据",   "Codex 模型目录"};
  for (std::size_t i = 0; i < kAllFileKinds.size(); ++i) {
    EXPECT_EQ(kind_label(kAllFileKinds[i]), labels[i]) << kind_name(kAllFileKinds[i]);
  }
}

TEST(FileKinds, OwnersFollowStorageIds) {
  const std::vector<std::pair<Client, std::vector<FileKind>>> owned = {
      {Client::Claude, {FileKind::ClaudeSettings}},
      {Client::ClaudeVscode, {FileKind::ClaudeSettings, FileKind::ClaudeVscode}},
      {Client::ClaudeDesktop,
       {FileKind::ClaudeDesktopConfig, FileKind::ClaudeThreepConfig, FileKind::ClaudeDesktopProfile,
        FileKind::ClaudeDesktopMeta}},
      {Client::Codex, {FileKind::CodexConfig, FileKind::CodexAuth, FileKind::CodexCatalog}},
      {Client::CodexDesktop, {FileKind::CodexConfig, FileKind::CodexAuth, FileKind::CodexCatalog}},
  };
  for (const auto& [client, kinds] : owned) {
    for (FileKind kind : kAllFileKinds) {
      const bool expected = std::find(kinds.begin(), kinds.end(), kind) != kinds.end();
      EXPECT_EQ(kind_owned_by(kind, client), expected) << wire_id(client) << " " << kind_name(kind);
    }
  }
}

}  // namespace
}  // namespace tarvox
