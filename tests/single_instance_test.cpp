/*
 * Checks how a second launch passes its working directory and arguments to the instance already
 * running, over a Unix socket in a private folder. The first tests cover the message itself: a
 * frame is built, collected piece by piece by a reader, and its data decoded into texts. The later
 * ones launch instances against a folder of their own, where a lock file decides who is first and
 * a listening socket, played by the test, decides whether a hand-over happens. The rest cover the
 * folder's permissions, the user at the other end and the reading of the working directory.
 */
#include <gtest/gtest.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <thread>

#include "single_instance/single_instance.h"

namespace tv {
namespace {

namespace fs = std::filesystem;

// Builds the expected 12 bytes by hand: eight of marker, then four of size, lowest byte first.
// header(0x606, 3) gives 06 06, six zeros, 03 and three zeros. Shifting keeps the result
// independent of the machine's byte order.
std::string header(std::uint64_t marker, std::uint32_t size) {
  std::string bytes;
  for (int i = 0; i < 8; ++i) bytes.push_back(static_cast<char>((marker >> (8 * i)) & 0xFF));
  for (int i = 0; i < 4; ++i) bytes.push_back(static_cast<char>((size >> (8 * i)) & 0xFF));
  return bytes;
}

// One row serves both directions: the inputs must encode to `data`, and `data` must decode to the
// last fields. These differ from the inputs only where bytes are not valid UTF-8.
struct CodecCase {
  const char* name;
  std::string working_directory;
  std::vector<std::string> arguments;
  std::string data;  // what goes on the wire after the header
  std::string decoded_directory;
  std::vector<std::string> decoded_arguments;
  // Arguments that are not UTF-8 land here with replacement marks and are left out of
  // decoded_arguments. The defaults let ordinary rows omit this field and the next.
  std::vector<std::string> not_text = {};
  bool directory_is_text = true;
};

void PrintTo(const CodecCase& c, std::ostream* out) {
  *out << c.name;
}

class HandOverCodec : public testing::TestWithParam<CodecCase> {};

TEST_P(HandOverCodec, EncodesThenDecodes) {
  const auto& c = GetParam();
  const std::string frame = handover_frame(c.working_directory, c.arguments);
  // The size counts the data without the header. For NoArguments that is 10 bytes for the folder
  // and 17 for the program, each with its NUL, so 27.
  ASSERT_EQ(frame, header(0x606, static_cast<std::uint32_t>(c.data.size())) + c.data);
  HandOverReader reader;
  // Must hold before data() is read below, hence an assertion that ends the test.
  ASSERT_EQ(reader.feed(frame), HandOverReader::State::Complete);
  const HandOver handover = decode_handover_data(reader.data());
  EXPECT_EQ(handover.working_directory, c.decoded_directory);
  EXPECT_EQ(handover.arguments, c.decoded_arguments);
  EXPECT_EQ(handover.not_text, c.not_text);
  EXPECT_EQ(handover.working_directory_is_text, c.directory_is_text);
}

using namespace std::string_literals;

// The s suffix keeps the NULs inside a literal; a plain C string would end at the first. The
// number of replacement marks follows the UTF-8 rules: E2 82 is the valid start of a three-byte
// sequence and gives one mark, whereas in ED A0 80 C0 AF no byte continues the one before it,
// giving five.
INSTANTIATE_TEST_SUITE_P(
    Table, HandOverCodec,
    testing::Values(
        CodecCase{"NoArguments",
                  "/home/ada",
                  {"/usr/bin/tavelin"},
                  "/home/ada\0/usr/bin/tavelin\0"s,
                  "/home/ada",
                  {"/usr/bin/tavelin"}},
        CodecCase{"UnreadableWorkingDirectory", "", {"prog"}, "\0prog\0"s, "", {"prog"}},
        // A bar is a character of a path like any other, in an argument as in the folder.
        CodecCase{"BarInsideAnArgument",
                  "/w",
                  {"prog", "/docs/my|list.tvl"},
                  "/w\0prog\0/docs/my|list.tvl\0"s,
                  "/w",
                  {"prog", "/docs/my|list.tvl"}},
        CodecCase{"BarInTheWorkingDirectory",
                  "/a|b",
                  {"prog", "x.tvl|"},
                  "/a|b\0prog\0x.tvl|\0"s,
                  "/a|b",
                  {"prog", "x.tvl|"}},
        CodecCase{
            "EmptyArgumentsKept", "/w", {"prog", "", "y.tvl"}, "/w\0prog\0\0y.tvl\0"s, "/w", {"prog", "", "y.tvl"}},
        CodecCase{"Utf8",
                  "/home/zoé",
                  {"prog", "café.tvl"},
                  "/home/zoé\0prog\0café.tvl\0"s,
                  "/home/zoé",
                  {"prog", "café.tvl"}},
        // Bytes that are no UTF-8 would turn into another path once replaced, so such an argument
        // is set apart, shown with one U+FFFD for each invalid sequence.
        CodecCase{"CutOffSequence",
                  "/w",
                  {"prog", "a\xE2\x82.tvl", "b.tvl"},
                  "/w\0prog\0a\xE2\x82.tvl\0b.tvl\0"s,
                  "/w",
                  {"prog", "b.tvl"},
                  {"a\uFFFD.tvl"}},
        CodecCase{"StrayBytes",
                  "/w",
                  {"prog", "\xFF\xFEx.tvl"},
                  "/w\0prog\0\xFF\xFEx.tvl\0"s,
                  "/w",
                  {"prog"},
                  {"\uFFFD\uFFFDx.tvl"}},
        CodecCase{"SurrogateAndOverlong",
                  "/w",
                  {"prog", "\xED\xA0\x80\xC0\xAF"},
                  "/w\0prog\0\xED\xA0\x80\xC0\xAF\0"s,
                  "/w",
                  {"prog"},
                  {"\uFFFD\uFFFD\uFFFD\uFFFD\uFFFD"}},
        // Its text is kept, marked: a path read against it names another folder.
        CodecCase{"WorkingDirectoryNotText",
                  "/\xFFw",
                  {"prog", "a.tvl"},
                  "/\xFFw\0prog\0a.tvl\0"s,
                  "/\uFFFDw",
                  {"prog", "a.tvl"},
                  {},
                  false}),
    [](const testing::TestParamInfo<CodecCase>& info) { return info.param.name; });

// A NUL ends a piece, but the last piece may lack one and still counts: "b.tvl" is returned here.
// A closing NUL does not add an empty argument.
TEST(HandOverData, EachPieceEndsAtItsNul) {
  EXPECT_EQ(decode_handover_data("/w\0prog\0a.tvl\0b.tvl"s).arguments,
            (std::vector<std::string>{"prog", "a.tvl", "b.tvl"}));
  EXPECT_EQ(decode_handover_data("/w\0prog"s).arguments, (std::vector<std::string>{"prog"}));
  // Bars do not separate anything, so this whole text is the folder.
  EXPECT_EQ(decode_handover_data("/w|prog|a.tvl\0"s).working_directory, "/w|prog|a.tvl");
  // No data at all decodes to an empty folder and no arguments, not even a program name.
  const HandOver empty = decode_handover_data(""s);
  EXPECT_EQ(empty.working_directory, "");
  EXPECT_TRUE(empty.arguments.empty());
}

struct ReaderCase {
  const char* name;
  // Fed to one reader in this order; the row's state is the one after the last chunk.
  std::vector<std::string> chunks;
  HandOverReader::State state;
  std::string data;  // when Complete
};

void PrintTo(const ReaderCase& c, std::ostream* out) {
  *out << c.name;
}

class HandOverFrames : public testing::TestWithParam<ReaderCase> {};

TEST_P(HandOverFrames, ReadsAsBytesArrive) {
  const auto& c = GetParam();
  HandOverReader reader;
  HandOverReader::State state = HandOverReader::State::Reading;
  // Only the final state is kept. In LaterBytesChangeNothing a good frame follows a bad marker, so
  // the row passes only if the first verdict sticks.
  for (const auto& chunk : c.chunks) state = reader.feed(chunk);
  ASSERT_EQ(state, c.state);
  if (state == HandOverReader::State::Complete) {
    EXPECT_EQ(reader.data(), c.data);
  }
}

// Splits a text into strings of one character. NULs are kept, because both the loop and the
// count-and-character constructor go by length.
std::vector<std::string> bytewise(const std::string& text) {
  std::vector<std::string> bytes;
  for (char c : text) bytes.emplace_back(1, c);
  return bytes;
}

// The header is judged as soon as its 12 bytes are there, before any data; with 11 the reader
// still waits. Bit 40 lies in the sixth marker byte, so that row fails a reader that compares only
// the low 32 bits. The limit of 1 MiB is inclusive: 1048576 is accepted and awaited, one more is
// refused.
INSTANTIATE_TEST_SUITE_P(
    Table, HandOverFrames,
    testing::Values(
        ReaderCase{"Whole", {header(0x606, 4) + "|p\0\0"s}, HandOverReader::State::Complete, "|p\0\0"s},
        ReaderCase{"ByteByByte", bytewise(header(0x606, 3) + "|p\0"s), HandOverReader::State::Complete, "|p\0"s},
        ReaderCase{"HeaderCutOff", {header(0x606, 3).substr(0, 11)}, HandOverReader::State::Reading, ""},
        ReaderCase{"DataCutOff", {header(0x606, 3) + "|p"}, HandOverReader::State::Reading, ""},
        ReaderCase{
            "BytesAfterTheFrameIgnored", {header(0x606, 3) + "|p\0junk"s}, HandOverReader::State::Complete, "|p\0"s},
        ReaderCase{"OtherMarkerBeforeItsData", {header(0x605, 3)}, HandOverReader::State::WrongMarker, ""},
        ReaderCase{"MarkerInItsHighBytes",
                   {header(0x606 | (1ull << 40), 3) + "|p\0"s},
                   HandOverReader::State::WrongMarker,
                   ""},
        ReaderCase{"OverTheLimit", {header(0x606, 1024 * 1024 + 1)}, HandOverReader::State::Oversized, ""},
        ReaderCase{"AtTheLimitWaitsForItsData", {header(0x606, 1024 * 1024)}, HandOverReader::State::Reading, ""},
        ReaderCase{"LaterBytesChangeNothing",
                   {header(0x605, 3), header(0x606, 3) + "|p\0"s},
                   HandOverReader::State::WrongMarker,
                   ""}),
    [](const testing::TestParamInfo<ReaderCase>& info) { return info.param.name; });

// A folder of its own for each test, as the runtime folder would be.
class InstanceFolder : public testing::Test {
 protected:
  fs::path folder = fs::temp_directory_path() / ("tavelin-instance-test-" + std::to_string(::getpid()) + "-" +
                                                 testing::UnitTest::GetInstance()->current_test_info()->name());
  void SetUp() override {
    fs::remove_all(folder);
    // Creates parents as well, because the name of a table test holds a slash and so adds a level.
    fs::create_directories(folder);
  }
  void TearDown() override { fs::remove_all(folder); }

  // The returned object stands for a running launch, so a test keeps it in a variable for as long
  // as the lock should stay taken.
  SingleInstance launch(const std::vector<std::string>& arguments = {"/usr/bin/tavelin"}) {
    return SingleInstance::check(folder, "com.tavelin", arguments);
  }

  // A listening socket where the running instance's would be.
  int listen_socket() {
    const int fd = ::socket(AF_UNIX, SOCK_STREAM, 0);
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    // The path and its NUL must fit into sun_path, 108 bytes on Linux. The test's name is part of
    // the folder, so a long name uses up that room.
    std::strcpy(address.sun_path, (folder / "com.tavelin-siw").c_str());
    // Binding creates the socket file and fails if one is already there, so a test that listens
    // repeatedly must remove it in between.
    EXPECT_EQ(::bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
    // Thanks to the backlog, a client can connect and send before anyone accepts.
    EXPECT_EQ(::listen(fd, 4), 0);
    return fd;
  }
};

TEST_F(InstanceFolder, LaunchesWithoutAListenerRunIndependentlyUntilEveryoneHasExited) {
  SingleInstance a = launch();
  EXPECT_EQ(a.outcome(), SingleInstance::Outcome::First);
  EXPECT_EQ(a.socket(), folder / "com.tavelin-siw");
  EXPECT_TRUE(fs::exists(folder / "com.tavelin-sim"));
  // A is still starting: its lock is held but nobody listens yet.
  SingleInstance b = launch();
  EXPECT_EQ(b.outcome(), SingleInstance::Outcome::Independent);
  // Running independently is a normal result here, so no problem is reported.
  EXPECT_EQ(b.problem(), "");
  // While the independent one runs, later launches find the lock taken too.
  a.release();
  // The first launch has let go and only b remains, yet c is not first. An independent launch
  // therefore holds the lock as well.
  SingleInstance c = launch();
  EXPECT_EQ(c.outcome(), SingleInstance::Outcome::Independent);
  b.release();
  c.release();
  // With all three released, the next launch is first again.
  EXPECT_EQ(launch().outcome(), SingleInstance::Outcome::First);
}

TEST_F(InstanceFolder, AStaleSocketOfAKilledInstanceIsNoListener) {
  // Stays alive to keep the lock taken; otherwise the launch below would simply be first and not
  // try the socket.
  SingleInstance a = launch();
  ::close(listen_socket());  // the socket file stays behind, as after a kill
  ASSERT_TRUE(fs::exists(folder / "com.tavelin-siw"));
  EXPECT_EQ(launch().outcome(), SingleInstance::Outcome::Independent);
}

// A stopped or hung instance answers nothing; the second launch gives up at the deadline, also
// when the instance never takes the connection or the frame fills the socket's buffer.
TEST_F(InstanceFolder, AHandOverWithoutAnAnswerEndsAtTheDeadline) {
  // The rows stall the hand-over at different points. A small frame goes out even if nobody
  // accepts, so the wait for the answer must end. A frame of 8 MiB does not fit into the socket's
  // buffer, so the sending must end as well.
  const struct {
    const char* name;
    bool accepts;
    std::size_t frame_size;
  } cases[] = {
      {"never accepted", false, 100},
      {"accepted, never answered", true, 100},
      {"more than the buffer holds, never read", false, 8 * 1024 * 1024},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const int server = listen_socket();
    int connection = -1;
    std::thread taker;
    // Accepts and then stays silent. The call returns because hand_over() connects.
    if (c.accepts) taker = std::thread([&] { connection = ::accept(server, nullptr, nullptr); });
    const auto result =
        hand_over(folder / "com.tavelin-siw", std::string(c.frame_size, 'x'), std::chrono::milliseconds(300));
    EXPECT_EQ(result, HandOverResult::NoAnswer);
    // Joined before `connection` is read, since the thread writes it without a lock.
    if (taker.joinable()) taker.join();
    if (connection >= 0) ::close(connection);
    ::close(server);
    // Closing leaves the file in place, and the next row could not bind to the same path.
    fs::remove(folder / "com.tavelin-siw");
  }
}

TEST_F(InstanceFolder, ASecondLaunchHandsOverAndWaitsForTheAnswer) {
  SingleInstance a = launch();
  const int server = listen_socket();
  // The second flag starts as true, so the test fails if the listener does not get as far as
  // sampling it.
  std::atomic<bool> returned = false, returned_before_answer = true;
  std::string received;
  std::thread listener([&] {
    const int connection = ::accept(server, nullptr, nullptr);
    HandOverReader reader;
    char buffer[256];
    // Feeding no bytes merely asks for the current state. The loop ends on a complete frame, a
    // refused one, or when reading fails or the other end closes.
    while (reader.feed({}) == HandOverReader::State::Reading) {
      const ssize_t n = ::read(connection, buffer, sizeof buffer);
      if (n <= 0) break;
      reader.feed(std::string_view(buffer, static_cast<std::size_t>(n)));
    }
    received = std::string(reader.data());
    // Leaves time for a launch that does not wait to come back and set `returned`, which is then
    // sampled before the answer goes out.
    std::this_thread::sleep_for(std::chrono::milliseconds(200));
    returned_before_answer = returned.load();
    ASSERT_EQ(::write(connection, "\x01", 1), 1);
    ::close(connection);
  });
  // Blocks this thread until the listener's one-byte answer, so the listener has to run beside it.
  SingleInstance b = launch({"/usr/bin/tavelin", "x.tvl"});
  returned = true;
  // Joined first, because `received` and the sampled flag are written by that thread.
  listener.join();
  ::close(server);
  EXPECT_EQ(b.outcome(), SingleInstance::Outcome::HandedOver);
  EXPECT_FALSE(returned_before_answer);
  // The length is given because the text starts with a NUL: 1 + 16 + 1 + 5 + 1 = 24 bytes, to be
  // appended to the folder.
  EXPECT_EQ(received, current_working_directory() + std::string("\0/usr/bin/tavelin\0x.tvl\0", 24));
}

// A missing runtime folder must not prevent the start. A failure passed in is reported with its
// own text, and a folder that does not exist shows up as a lock file that cannot be opened.
TEST_F(InstanceFolder, AnUnusableFolderMeansRunningAlone) {
  const SingleInstance alone =
      SingleInstance::check(Expected<fs::path>::failure("no folder"), "com.tavelin", {"/usr/bin/tavelin"});
  EXPECT_EQ(alone.outcome(), SingleInstance::Outcome::Independent);
  EXPECT_EQ(alone.problem(), "no folder");
  const SingleInstance missing = SingleInstance::check(folder / "missing", "com.tavelin", {"/usr/bin/tavelin"});
  EXPECT_EQ(missing.outcome(), SingleInstance::Outcome::Independent);
  EXPECT_NE(missing.problem().find("cannot open"), std::string::npos) << missing.problem();
}

struct FolderCase {
  const char* name;
  // Receives a path at which nothing exists yet and sets up what private_folder() will find.
  std::function<void(const fs::path&)> prepare;
  bool accepted;
};

void PrintTo(const FolderCase& c, std::ostream* out) {
  *out << c.name;
}

class PrivateFolder : public InstanceFolder, public testing::WithParamInterface<FolderCase> {};

TEST_P(PrivateFolder, IsTheUsersOwnAndClosedToOthers) {
  const fs::path target = folder / "runtime";
  GetParam().prepare(target);
  const auto result = private_folder(target);
  EXPECT_EQ(result.ok(), GetParam().accepted) << (result ? "" : result.error());
  if (result) {
    struct stat info {};
    // lstat looks at the entry itself, so a link would not be mistaken for the folder it points
    // to.
    ASSERT_EQ(::lstat(target.c_str(), &info), 0);
    EXPECT_EQ(info.st_mode & 0777, 0700u);
  }
}

// In the Created row nothing is prepared, so private_folder() must make the folder itself.
// OpenToOthers sets its mode with chmod, because the umask can cut the mode given to mkdir. The
// link leads to a folder that would pass on its own, so the refusal is due to the link.
INSTANTIATE_TEST_SUITE_P(
    Table, PrivateFolder,
    testing::Values(FolderCase{"Created", [](const fs::path&) {}, true},
                    FolderCase{"ExistingPrivate", [](const fs::path& p) { ::mkdir(p.c_str(), 0700); }, true},
                    FolderCase{"OpenToOthers",
                               [](const fs::path& p) {
                                 ::mkdir(p.c_str(), 0700);
                                 ::chmod(p.c_str(), 0755);
                               },
                               false},
                    FolderCase{"LinkToAPrivateFolder",
                               [](const fs::path& p) {
                                 ::mkdir((p.string() + "-real").c_str(), 0700);
                                 fs::create_directory_symlink(p.string() + "-real", p);
                               },
                               false},
                    FolderCase{"AFile", [](const fs::path& p) { std::ofstream(p) << "x"; }, false}),
    [](const testing::TestParamInfo<FolderCase>& info) { return info.param.name; });

// Both ends of a socketpair belong to this process, so the peer is the current user. An invalid
// descriptor gives no value instead of some user id.
TEST(PeerCheck, NamesTheUserAtTheOtherEnd) {
  int pair[2];
  ASSERT_EQ(::socketpair(AF_UNIX, SOCK_STREAM, 0, pair), 0);
  EXPECT_EQ(peer_uid(pair[0]), getuid());
  ::close(pair[0]);
  ::close(pair[1]);
  EXPECT_EQ(peer_uid(-1), std::nullopt);
}

// The folder goes over as its bytes, so that the instance can tell one that is not UTF-8.
TEST_F(InstanceFolder, AWorkingDirectoryThatCannotBeReadIsEmptyAndOneNotTextIsKept) {
  // The working directory belongs to the whole process, so it is put back at the end, before
  // TearDown() deletes the folder the test stands in.
  const fs::path before = fs::current_path();
  const fs::path gone = folder / "gone";
  fs::create_directory(gone);
  fs::current_path(gone);
  EXPECT_EQ(current_working_directory(), gone.string());
  // Linux allows removing the current directory. Its path can then no longer be found, and the
  // result is empty.
  fs::remove(gone);
  EXPECT_EQ(current_working_directory(), "");
  // E9 opens a three-byte sequence in UTF-8 and nothing follows it, so the name is not valid text.
  // It must come back byte for byte, without replacement marks.
  const fs::path not_text = folder / "caf\xE9";
  fs::create_directory(not_text);
  fs::current_path(not_text);
  EXPECT_EQ(current_working_directory(), not_text.string());
  fs::current_path(before);
}

}  // namespace
}  // namespace tv
