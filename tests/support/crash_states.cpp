// The weak persistence model: what the minimum of POSIX (and Windows' caches,
// which promise no more) lets a power cut leave behind.
//
// - The disk before the operation is durable.
// - A file's data is durable only once a flush of that file (fsync,
//   FlushFileBuffers) has returned. Data written after the last flush may be
//   lost, kept, or torn (kept only up to some point: here its first half); a
//   flush covers every write made before it.
// - A name change in a directory (making a directory, creating a file, a
//   rename, an unlink) is durable only once a flush of that directory has
//   returned after it. A flush of a file does not make its name durable, and a
//   flush of a directory does not make the name of the directory itself
//   durable in its own parent.
// - Name changes not yet made durable may each, independently, be lost or
//   kept. They are atomic (a rename never half happens), and for one name the
//   latest kept change wins: a file system never lets an older name change
//   overwrite a newer one. A rename carries its file with it even when the
//   file's creation under the old name is lost.
// - A swap (the replace that keeps the replaced file under a third name) is
//   one name change: the target's file moves to the third name and the new
//   file to the target together, or neither does.
// - What lies in a directory whose own name is lost is lost with it.
//
// A crash point is the moment after the first k recorded operations, for
// every k from 0 to all of them. At each point every combination of the
// choices above is generated, and states that come out byte for byte the
// same are kept once. With more than kFreeChoices undecided name changes at
// one point, the older ones are decided together (all kept or all lost), which
// keeps the count bounded; the result says at how many points that happened.

#include "support/crash_states.h"

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <variant>

#include "platform/paths.h"
#include "support/temp_home.h"

namespace tarvox::testing {
namespace {

namespace fs = std::filesystem;

constexpr std::size_t kFreeChoices = 12;

// One spelling per path: the core may join a path with "/" where the system
// lists it with "\".
std::string canonical(std::string path) {
#ifdef _WIN32
  std::replace(path.begin(), path.end(), '/', '\\');
#endif
  return path;
}

bool is_name_change(const DiskOp& op) {
  return op.kind == DiskOp::Kind::MakeDirectory || op.kind == DiskOp::Kind::CreateFile ||
         op.kind == DiskOp::Kind::Rename || op.kind == DiskOp::Kind::Swap ||
         op.kind == DiskOp::Kind::Unlink;
}

std::string directory_of(const DiskOp& op) {
  const bool moves = op.kind == DiskOp::Kind::Rename || op.kind == DiskOp::Kind::Swap;
  return *platform::parent(moves ? op.target : op.path);
}

// The data of one file at a crash point: what a flush made durable, and what
// was written after it.
struct FileData {
  std::string durable;
  std::string unflushed;
};

enum class DataChoice { Lost, Kept, Torn };

struct Directory {};
struct BaseFile {
  std::string bytes;
};
using Binding = std::variant<Directory, BaseFile, int>;  // int: a recorded file

class CrashPoint {
 public:
  CrashPoint(const std::string& root, const DiskState& before, const std::vector<DiskOp>& ops,
             std::size_t done)
      : root_(root), before_(before), ops_(ops), done_(done) {
    for (std::size_t i = 0; i < done; ++i) note(i);
  }

  // Calls `emit` with every state this point allows; true when the choices
  // had to be bounded.
  template <class Emit>
  bool each_state(Emit&& emit) const {
    const std::size_t free = std::min(undecided_.size(), kFreeChoices);
    const std::size_t grouped = undecided_.size() - free;
    const std::size_t name_bits = free + (grouped > 0 ? 1 : 0);
    std::vector<int> torn_files;
    for (const auto& [id, data] : data_) {
      if (!data.unflushed.empty()) torn_files.push_back(id);
    }
    for (std::size_t names = 0; names < (std::size_t{1} << name_bits); ++names) {
      std::vector<bool> kept(undecided_.size());
      for (std::size_t u = 0; u < undecided_.size(); ++u) {
        const std::size_t bit = u < grouped ? free : u - grouped;
        kept[u] = ((names >> bit) & 1U) != 0;
      }
      std::vector<DataChoice> choices(torn_files.size(), DataChoice::Lost);
      do {
        emit(state_of(kept, torn_files, choices));
      } while (next(choices));
    }
    return grouped > 0;
  }

 private:
  void note(std::size_t i) {
    const DiskOp& op = ops_[i];
    switch (op.kind) {
      case DiskOp::Kind::Write: data_[op.file].unflushed += op.bytes; break;
      case DiskOp::Kind::FlushFile: {
        FileData& data = data_[op.file];
        data.durable += data.unflushed;
        data.unflushed.clear();
        break;
      }
      case DiskOp::Kind::FlushDirectory:
        std::erase_if(undecided_, [&](std::size_t u) { return directory_of(ops_[u]) == op.path; });
        break;
      case DiskOp::Kind::CreateFile:
        data_.try_emplace(op.file);
        undecided_.push_back(i);
        break;
      default: undecided_.push_back(i);
    }
  }

  static bool next(std::vector<DataChoice>& choices) {
    for (DataChoice& choice : choices) {
      if (choice != DataChoice::Torn) {
        choice = static_cast<DataChoice>(static_cast<int>(choice) + 1);
        return true;
      }
      choice = DataChoice::Lost;
    }
    return false;
  }

  DiskState state_of(const std::vector<bool>& kept, const std::vector<int>& torn_files,
                     const std::vector<DataChoice>& choices) const {
    std::map<std::string, Binding> names;
    for (const auto& [path, bytes] : before_) {
      names[path] = bytes ? Binding(BaseFile{*bytes}) : Binding(Directory{});
    }
    std::size_t u = 0;
    for (std::size_t i = 0; i < done_; ++i) {
      const DiskOp& op = ops_[i];
      if (!is_name_change(op)) continue;
      const bool undecided = u < undecided_.size() && undecided_[u] == i;
      if (undecided && !kept[u++]) continue;
      switch (op.kind) {
        case DiskOp::Kind::MakeDirectory: names[op.path] = Directory{}; break;
        case DiskOp::Kind::CreateFile: names[op.path] = op.file; break;
        case DiskOp::Kind::Rename:
          names[op.target] = op.file;
          names.erase(op.path);
          break;
        case DiskOp::Kind::Swap: swap(names, op); break;
        default: names.erase(op.path);
      }
    }
    DiskState state;
    for (const auto& [path, binding] : names) {
      if (!reachable(names, path)) continue;
      if (std::holds_alternative<Directory>(binding)) {
        state[path] = std::nullopt;
      } else if (const auto* base = std::get_if<BaseFile>(&binding)) {
        state[path] = base->bytes;
      } else {
        state[path] = bytes_of(std::get<int>(binding), torn_files, choices);
      }
    }
    return state;
  }

  // Whatever the target holds at this point, which earlier lost or kept name
  // changes decide, is what the swap keeps under the third name.
  static void swap(std::map<std::string, Binding>& names, const DiskOp& op) {
    if (const auto replaced = names.find(op.target); replaced != names.end()) {
      names[op.displaced] = replaced->second;
    }
    names[op.target] = op.file;
    names.erase(op.path);
  }

  // Every directory between the root and the path must still have its name.
  bool reachable(const std::map<std::string, Binding>& names, const std::string& path) const {
    for (auto above = platform::parent(path); above && *above != root_;
         above = platform::parent(*above)) {
      const auto found = names.find(*above);
      if (found == names.end() || !std::holds_alternative<Directory>(found->second)) return false;
    }
    return true;
  }

  std::string bytes_of(int id, const std::vector<int>& torn_files,
                       const std::vector<DataChoice>& choices) const {
    const FileData& data = data_.at(id);
    for (std::size_t t = 0; t < torn_files.size(); ++t) {
      if (torn_files[t] != id) continue;
      switch (choices[t]) {
        case DataChoice::Lost: return data.durable;
        case DataChoice::Kept: return data.durable + data.unflushed;
        case DataChoice::Torn: return data.durable + data.unflushed.substr(0, data.unflushed.size() / 2);
      }
    }
    return data.durable;
  }

  const std::string& root_;
  const DiskState& before_;
  const std::vector<DiskOp>& ops_;
  std::size_t done_;
  std::vector<std::size_t> undecided_;  // name changes not yet durable, in order
  std::map<int, FileData> data_;
};

}  // namespace

DiskState disk_state(const std::string& root) {
  DiskState state;
  for (const auto& entry : fs::recursive_directory_iterator(native_path(root))) {
    const std::string path = canonical(from_native(entry.path()));
    state[path] = entry.is_directory() ? std::nullopt : read_file(path);
  }
  return state;
}

CrashStates crash_states(const std::string& root, const DiskState& before,
                         std::vector<DiskOp> ops) {
  for (DiskOp& op : ops) {
    op.path = canonical(op.path);
    op.target = canonical(op.target);
    op.displaced = canonical(op.displaced);
  }
  const std::string canonical_root = canonical(root);
  CrashStates result;
  std::map<DiskState, std::size_t> seen;
  for (std::size_t done = 0; done <= ops.size(); ++done) {
    const bool after_return = done == ops.size();
    const CrashPoint point(canonical_root, before, ops, done);
    const bool bounded = point.each_state([&](DiskState state) {
      ++result.generated;
      const auto [found, fresh] = seen.try_emplace(std::move(state), result.states.size());
      if (fresh) {
        result.states.push_back({found->first, after_return, done});
      } else if (after_return) {
        result.states[found->second].after_return = true;
      }
    });
    if (bounded) ++result.bounded_points;
  }
  return result;
}

void materialise(const std::string& root, const DiskState& state) {
  const fs::path native_root = native_path(root);
  for (const auto& entry : fs::directory_iterator(native_root)) fs::remove_all(entry.path());
  const auto earlier = fs::file_time_type::clock::now() - std::chrono::minutes(2);
  for (const auto& [path, bytes] : state) {
    if (bytes) {
      write_file(path, *bytes);
      fs::last_write_time(native_path(path), earlier);
    } else {
      fs::create_directories(native_path(path));
    }
  }
}

}  // namespace tarvox::testing
