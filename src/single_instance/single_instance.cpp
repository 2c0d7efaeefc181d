/*
 * Decides whether a launch is the first of the program or passes its arguments to one already
 * running. The check locks a file in the given folder; a launch that finds the lock taken connects
 * to the socket beside it and sends one frame with its working directory and arguments. The reader
 * and decoder for the listening side are here too, and they must agree with the frame builder on
 * marker, byte order and NUL-ended pieces. The result of the check owns the lock, so it has to
 * live as long as this launch should count as running.
 */
#include "single_instance/single_instance.h"

#include <fcntl.h>
#include <poll.h>
#include <pwd.h>
#include <sys/file.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>

#include "support/utf8.h"

namespace tv {

namespace {

// Reads errno, so the message has to be built before a `close` that could overwrite it.
std::string system_error(const std::string& what) {
  return what + ": " + std::strerror(errno);
}

void append_little_endian(std::string& out, std::uint64_t value, int bytes) {
  for (int i = 0; i < bytes; ++i) out.push_back(static_cast<char>((value >> (8 * i)) & 0xFF));
}

// Walks from the last byte to the first, so the bytes 05 00 00 00 give 5. The unsigned cast keeps
// bytes from 0x80 up from spreading sign bits over the value.
std::uint64_t read_little_endian(std::string_view bytes) {
  std::uint64_t value = 0;
  for (std::size_t i = bytes.size(); i-- > 0;) value = (value << 8) | static_cast<unsigned char>(bytes[i]);
  return value;
}

}  // namespace

// The folder "/a" with the one argument "b" gives the data "/a", NUL, "b", NUL: size 5, so a frame
// of 12 + 5 = 17 bytes.
std::string handover_frame(std::string_view working_directory, const std::vector<std::string>& arguments) {
  std::string data(working_directory);
  data += '\0';
  for (const auto& argument : arguments) {
    data += argument;
    data += '\0';
  }
  std::string frame;
  append_little_endian(frame, handover_marker, 8);
  append_little_endian(frame, data.size(), 4);
  return frame + data;
}

HandOver decode_handover_data(std::string_view data) {
  std::vector<std::string_view> pieces;
  while (!data.empty()) {
    const auto end = data.find('\0');
    pieces.push_back(data.substr(0, end));
    // Without a further NUL the rest was the last piece, and the loop ends. The data "/a", NUL,
    // NUL, "x" gives the pieces "/a", "" and "x".
    data.remove_prefix(end == std::string_view::npos ? data.size() : end + 1);
  }
  HandOver handover;
  // Empty data yields no piece at all, and `front` below needs one.
  if (pieces.empty()) return handover;
  handover.working_directory_is_text = is_utf8(pieces.front());
  handover.working_directory = utf8_lossy(pieces.front());
  for (auto piece = pieces.begin() + 1; piece != pieces.end(); ++piece) {
    if (is_utf8(*piece))
      handover.arguments.emplace_back(*piece);
    else
      handover.not_text.push_back(utf8_lossy(*piece));
  }
  return handover;
}

// An end state sticks: later bytes are ignored. Until then the header is parsed again on each
// call, so a frame may arrive in chunks of any length. Marker and size are judged as soon as 12
// bytes are in, without waiting for the data.
HandOverReader::State HandOverReader::feed(std::string_view bytes) {
  if (state_ != State::Reading) return state_;
  buffer_.append(bytes);
  if (buffer_.size() < handover_header_size) return state_;
  if (read_little_endian(std::string_view(buffer_).substr(0, 8)) != handover_marker) return state_ = State::WrongMarker;
  size_ = static_cast<std::uint32_t>(read_little_endian(std::string_view(buffer_).substr(8, 4)));
  if (size_ > handover_size_limit) return state_ = State::Oversized;
  // Bytes beyond the frame may already be buffered; `data` cuts them off by `size_`.
  if (buffer_.size() >= handover_header_size + size_) state_ = State::Complete;
  return state_;
}

// The view points into the reader's buffer, so it must not outlive the reader. With fewer than 12
// bytes buffered, `substr` throws.
std::string_view HandOverReader::data() const {
  return std::string_view(buffer_).substr(handover_header_size, size_);
}

std::filesystem::path instance_lock_file(const std::filesystem::path& folder, std::string_view identifier) {
  return folder / (std::string(identifier) + "-sim");
}

Expected<std::filesystem::path> runtime_folder() {
  // An empty or relative value is passed over in favour of the folder in /tmp.
  if (const char* runtime = std::getenv("XDG_RUNTIME_DIR"); runtime && runtime[0] == '/')
    return std::filesystem::path(runtime);
  const passwd* user = getpwuid(getuid());
  // Without a user entry or name the numeric id stands in: uid 1000 gives /tmp/tavelin-1000.
  const std::string name = user && user->pw_name[0] ? user->pw_name : std::to_string(getuid());
  return private_folder("/tmp/tavelin-" + name);
}

Expected<std::filesystem::path> private_folder(const std::filesystem::path& folder) {
  // An existing entry is no error yet; the checks below decide whether it is acceptable.
  if (::mkdir(folder.c_str(), 0700) != 0 && errno != EEXIST)
    return Expected<std::filesystem::path>::failure(system_error("cannot create " + folder.string()));
  struct stat info {};
  // `lstat` does not follow a link, so a link to a folder fails the folder test below.
  if (::lstat(folder.c_str(), &info) != 0)
    return Expected<std::filesystem::path>::failure(system_error("cannot read " + folder.string()));
  // Any permission bit for group or others refuses the folder: 0700 passes, while 0750 leaves 050
  // and fails.
  if (!S_ISDIR(info.st_mode) || info.st_uid != getuid() || (info.st_mode & 077) != 0)
    return Expected<std::filesystem::path>::failure(folder.string() + " is not a private folder of this user");
  return folder;
}

std::string current_working_directory() {
  std::string buffer(4096, '\0');
  while (::getcwd(buffer.data(), buffer.size()) == nullptr) {
    // ERANGE means the buffer is too small, so it doubles (4096, 8192 and so on); any other error
    // gives the empty answer.
    if (errno != ERANGE) return "";
    buffer.resize(buffer.size() * 2);
  }
  buffer.resize(std::strlen(buffer.c_str()));
  return buffer;
}

// The kernel supplies these credentials; the peer does not send them as data.
std::optional<uid_t> peer_uid(int socket_fd) {
  ucred credentials{};
  socklen_t length = sizeof credentials;
  if (::getsockopt(socket_fd, SOL_SOCKET, SO_PEERCRED, &credentials, &length) != 0) return std::nullopt;
  return credentials.uid;
}

Expected<InstanceLock> InstanceLock::acquire(const std::filesystem::path& file) {
  // Close-on-exec keeps a program started from here from inheriting the descriptor, which would
  // hold the lock beyond this process.
  const int fd = ::open(file.c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600);
  if (fd < 0) return Expected<InstanceLock>::failure(system_error("cannot open " + file.string()));
  Role role = Role::First;
  if (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
    // EWOULDBLOCK is the expected sign of another holder, shared or exclusive; other errors fail
    // the check.
    if (errno != EWOULDBLOCK) {
      const auto error = system_error("cannot lock " + file.string());
      ::close(fd);
      return Expected<InstanceLock>::failure(error);
    }
    role = Role::Existing;
  }
  // A shared hold tells later launches that this one runs, whichever role it has. The first
  // launch's conversion is not atomic; a launch racing into that gap may also believe it is first.
  while (::flock(fd, LOCK_SH) != 0) {
    if (errno == EINTR) continue;
    const auto error = system_error("cannot lock " + file.string());
    ::close(fd);
    return Expected<InstanceLock>::failure(error);
  }
  return InstanceLock(fd, role);
}

// The source gives up its descriptor, or its destructor would close it and drop the lock.
InstanceLock::InstanceLock(InstanceLock&& other) noexcept : fd_(other.fd_), role_(other.role_) {
  other.fd_ = -1;
}

InstanceLock& InstanceLock::operator=(InstanceLock&& other) noexcept {
  if (this != &other) {
    release();
    fd_ = other.fd_;
    role_ = other.role_;
    other.fd_ = -1;
  }
  return *this;
}

InstanceLock::~InstanceLock() {
  release();
}

void InstanceLock::release() {
  // Closing drops the lock with the descriptor; the -1 makes a second call harmless.
  if (fd_ >= 0) ::close(fd_);
  fd_ = -1;
}

HandOverResult hand_over(const std::filesystem::path& socket, std::string_view frame,
                         std::chrono::milliseconds answer_timeout) {
  sockaddr_un address{};
  address.sun_family = AF_UNIX;
  const std::string path = socket.string();
  // The path and its NUL must fit in `sun_path`: with 108 bytes there, 107 characters is the
  // longest.
  if (path.size() >= sizeof address.sun_path) return HandOverResult::NoListener;
  std::memcpy(address.sun_path, path.c_str(), path.size() + 1);
  const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
  if (fd < 0) return HandOverResult::NoListener;
  // A stopped or hung instance accepts nothing, reads nothing and answers nothing: every step
  // waits until one deadline and no longer.
  const auto deadline = std::chrono::steady_clock::now() + answer_timeout;
  const auto wait_for = [fd, deadline](short events) {
    for (;;) {
      // The time left is computed anew on each round, so interrupted polls cannot stretch the
      // deadline.
      const auto left =
          std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
      if (left.count() <= 0) return false;
      pollfd watched{fd, events, 0};
      const int ready = ::poll(&watched, 1, static_cast<int>(left.count()));
      // Errors and hang-ups also count as ready; the following `send` or `recv` then reports them.
      if (ready > 0) return true;
      if (ready < 0 && errno != EINTR) return false;
    }
  };
  const auto give_up = [fd](HandOverResult result) {
    ::close(fd);
    return result;
  };
  for (;;) {
    if (::connect(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address) == 0) break;
    if (errno == EINTR) continue;
    // A full backlog: the listener takes no connections now; try again until the deadline.
    if (errno != EAGAIN) return give_up(HandOverResult::NoListener);
    if (std::chrono::steady_clock::now() >= deadline) return give_up(HandOverResult::NoAnswer);
    ::usleep(20000);
  }
  // Once a listener took the connection the arguments are its, whatever happens next.
  for (std::size_t sent = 0; sent < frame.size();) {
    // If the peer has closed, MSG_NOSIGNAL makes this an error return instead of a SIGPIPE that
    // would end the process.
    const ssize_t n = ::send(fd, frame.data() + sent, frame.size() - sent, MSG_NOSIGNAL);
    if (n > 0) {
      sent += static_cast<std::size_t>(n);
      continue;
    }
    if (n < 0 && errno == EINTR) continue;
    if (n < 0 && errno == EAGAIN) {
      if (!wait_for(POLLOUT)) return give_up(HandOverResult::NoAnswer);
      continue;
    }
    // A failed send still goes on to the wait for an answer and counts as delivered unless the
    // deadline passes.
    break;
  }
  for (;;) {
    char answer;
    const ssize_t n = ::recv(fd, &answer, 1, 0);
    // A byte, a closed connection or a hard error all end the wait as delivered; the byte's value
    // is not looked at.
    if (n >= 0 || (errno != EINTR && errno != EAGAIN)) break;
    if (errno == EAGAIN && !wait_for(POLLIN)) return give_up(HandOverResult::NoAnswer);
  }
  return give_up(HandOverResult::Delivered);
}

SingleInstance SingleInstance::check(const Expected<std::filesystem::path>& folder, std::string_view identifier,
                                     const std::vector<std::string>& arguments) {
  SingleInstance instance;
  if (!folder) {
    // The outcome keeps its default, Independent, so a failed check lets the program run on alone
    // with the reason in `problem_`.
    instance.problem_ = folder.error();
    return instance;
  }
  auto lock = InstanceLock::acquire(instance_lock_file(folder.value(), identifier));
  if (!lock) {
    instance.problem_ = lock.error();
    return instance;
  }
  instance.socket_ = folder.value() / (std::string(identifier) + "-siw");
  if (lock.value().role() == InstanceLock::Role::First) {
    instance.outcome_ = Outcome::First;
  } else {
    switch (hand_over(instance.socket_, handover_frame(current_working_directory(), arguments))) {
      case HandOverResult::Delivered: instance.outcome_ = Outcome::HandedOver; break;
      case HandOverResult::NoAnswer: instance.outcome_ = Outcome::NoAnswer; break;
      // The lock is held but nobody listens: the outcome stays Independent and `problem_` stays
      // empty.
      case HandOverResult::NoListener: break;
    }
  }
  // The lock is kept in every role, so a launch running on alone also stops later ones from being
  // first.
  instance.lock_ = std::move(lock.value());
  return instance;
}

// Destroying the lock closes its descriptor. While another instance still holds the file shared,
// the next launch is not first.
void SingleInstance::release() {
  lock_.reset();
}

}  // namespace tv
