#pragma once

#include <sys/types.h>

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "support/expected.h"

namespace tv {

// The hand-over of a second launch to the running instance, one frame on a local socket:
// the marker as 8 bytes little-endian, the data's size as 4 bytes little-endian, then the data:
// the working directory and each argument in order, each ended by one NUL, which the size counts.
// Neither a path nor an argument can hold a NUL, while any other character may stand in them.
inline constexpr std::uint64_t handover_marker = 0x606;
inline constexpr std::size_t handover_header_size = 12;
// A frame claiming more data than this is answered and dropped unread.
inline constexpr std::uint32_t handover_size_limit = 1024 * 1024;
// A connection that has not sent a whole frame by then is dropped.
inline constexpr std::chrono::milliseconds handover_read_timeout{3000};

std::string handover_frame(std::string_view working_directory, const std::vector<std::string>& arguments);

struct HandOver {
  // As text: each sequence that is not UTF-8 shown as U+FFFD.
  std::string working_directory;
  std::vector<std::string> arguments;
  // Arguments that are not UTF-8 text, with each invalid sequence shown as U+FFFD: left out of
  // `arguments`, since the text they would turn into names another file.
  std::vector<std::string> not_text;
  // False when the folder's bytes are not UTF-8: a path read against its text names another one.
  bool working_directory_is_text = true;
};

// The data split into its NUL-ended pieces (empty pieces kept; bytes after the last NUL count as
// one more piece).
HandOver decode_handover_data(std::string_view data);

// Reads one frame from bytes as they arrive.
class HandOverReader {
 public:
  enum class State { Reading, Complete, WrongMarker, Oversized };
  State feed(std::string_view bytes);
  // The frame's data once Complete.
  std::string_view data() const;

 private:
  State state_ = State::Reading;
  std::string buffer_;
  std::uint32_t size_ = 0;
};

// The folder of the lock file and the socket: $XDG_RUNTIME_DIR, or else the private folder
// /tmp/tavelin-<user name>.
Expected<std::filesystem::path> runtime_folder();

// The lock file that every launch of the program `identifier` holds, in the runtime folder.
std::filesystem::path instance_lock_file(const std::filesystem::path& folder, std::string_view identifier);

// Creates the folder with mode 0700, or accepts it when it exists as a folder (not a link) of
// this user that no one else may enter.
Expected<std::filesystem::path> private_folder(const std::filesystem::path& folder);

// The working directory as the system has it, UTF-8 or not; empty when it cannot be read.
std::string current_working_directory();

// The uid of the process at the other end of a local socket.
std::optional<uid_t> peer_uid(int socket_fd);

// Every launch takes this lock on the lock file and keeps it for its life. The first takes it
// exclusively and then holds it shared; a launch that cannot take it exclusively knows another
// instance exists (or existed and left an independent one behind) and holds it shared as well.
class InstanceLock {
 public:
  enum class Role { First, Existing };
  static Expected<InstanceLock> acquire(const std::filesystem::path& file);
  InstanceLock(InstanceLock&& other) noexcept;
  InstanceLock& operator=(InstanceLock&& other) noexcept;
  ~InstanceLock();
  Role role() const { return role_; }
  void release();

 private:
  InstanceLock(int fd, Role role) : fd_(fd), role_(role) {}
  int fd_ = -1;
  Role role_ = Role::First;
};

// How long a second launch waits for the running instance to take its frame and answer.
inline constexpr std::chrono::milliseconds handover_answer_timeout{10000};

enum class HandOverResult { Delivered, NoListener, NoAnswer };

// Sends the frame to the socket's listener and waits for its one-byte answer, up to `answer_timeout`
// for the whole exchange.
HandOverResult hand_over(const std::filesystem::path& socket, std::string_view frame,
                         std::chrono::milliseconds answer_timeout = handover_answer_timeout);

// The single-instance check of one launch.
class SingleInstance {
 public:
  enum class Outcome {
    // No other instance: listen on `socket()` for later launches.
    First,
    // Another instance exists but cannot be reached, or the check itself failed: run on alone.
    Independent,
    // The arguments went to the running instance: this launch ends.
    HandedOver,
    // The running instance did not answer in time (stopped or hung): this launch ends in failure.
    NoAnswer,
  };

  // The lock file identifier + "-sim" and the socket identifier + "-siw" in `folder`.
  static SingleInstance check(const Expected<std::filesystem::path>& folder, std::string_view identifier,
                              const std::vector<std::string>& arguments);

  Outcome outcome() const { return outcome_; }
  const std::filesystem::path& socket() const { return socket_; }
  // Why the check could not be made; empty when it was.
  const std::string& problem() const { return problem_; }
  // Lets go of the lock, so that the next launch can be the first.
  void release();

 private:
  Outcome outcome_ = Outcome::Independent;
  std::optional<InstanceLock> lock_;
  std::filesystem::path socket_;
  std::string problem_;
};

}  // namespace tv
