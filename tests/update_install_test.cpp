/*
 * Runs the download and installation of an update against a temporary program folder, with a
 * scripted network and a scripted launcher in place of real ones. The Install fixture joins the
 * parts: pend() places a signed update in the app, run() takes it, the network feeds its
 * callbacks, and `events` and `launches` record what came out. A test therefore sets up the
 * network and calls pend() before run(), then looks at the answer, the log and the files left in
 * the folder. Signature checking, content lengths and the set of running tasks are also tested on
 * their own.
 */
#include <archive.h>
#include <archive_entry.h>
#include <gtest/gtest.h>
#include <sodium.h>
#include <sys/stat.h>

#include <atomic>
#include <deque>
#include <fstream>
#include <nlohmann/json.hpp>
#include <regex>
#include <thread>

#include "app/app.h"
#include "build_config.h"
#include "test_files.h"
#include "updates/download.h"
#include "updates/new_version.h"
#include "updates/self_update.h"
#include "updates/signature.h"
#include "updates/update_endpoint.h"
#include "updates/updater.h"

namespace tv {
namespace {

namespace fs = std::filesystem;
using Lines = std::vector<std::string>;

// The build supplies this folder. Constants within one file are initialised from top to bottom, so
// it has to stand above those that read from it.
const fs::path fixtures = TAVELIN_TEST_FIXTURES;

std::string base64(std::string_view bytes) {
  // The macro's length includes the terminating NUL that libsodium writes, which is why the last
  // character is removed afterwards.
  std::string text(sodium_base64_ENCODED_LEN(bytes.size(), sodium_base64_VARIANT_ORIGINAL), '\0');
  sodium_bin2base64(text.data(), text.size(), reinterpret_cast<const unsigned char*>(bytes.data()), bytes.size(),
                    sodium_base64_VARIANT_ORIGINAL);
  text.pop_back();  // the terminating NUL
  return text;
}

std::string unbase64(const std::string& text) {
  // Decoded bytes never outnumber the Base64 characters, so the text's own size is room enough;
  // `length` then trims the buffer to what was written.
  std::string bytes(text.size(), '\0');
  std::size_t length = 0;
  sodium_base642bin(reinterpret_cast<unsigned char*>(bytes.data()), bytes.size(), text.data(), text.size(), nullptr,
                    &length, nullptr, sodium_base64_VARIANT_ORIGINAL);
  bytes.resize(length);
  return bytes;
}

// Fixtures are read once at start-up. An unreadable one yields an empty string and no error, so a
// wrong fixture folder shows up as failing comparisons further down.
const std::string test_key = read_file(fixtures / "updater-test-public-key.txt");
const std::string payload = read_file(fixtures / "update-payload.bin");

std::string signature_file(const char* name) {
  return read_file(fixtures / name);
}

// The last two cases sit on either side of 2^64 - 1, the largest value that fits. One more gives
// no length at all, not a wrapped or clamped one.
TEST(ContentLength, IsDigitsWithAnOptionalPlusThatFitSixtyFourBits) {
  EXPECT_EQ(parse_content_length(std::nullopt), std::nullopt);
  EXPECT_EQ(parse_content_length(""), std::nullopt);
  EXPECT_EQ(parse_content_length("abc"), std::nullopt);
  EXPECT_EQ(parse_content_length("-5"), std::nullopt);
  EXPECT_EQ(parse_content_length("+"), std::nullopt);
  EXPECT_EQ(parse_content_length("+100"), 100u);
  EXPECT_EQ(parse_content_length("18446744073709551615"), 18446744073709551615u);
  EXPECT_EQ(parse_content_length("18446744073709551616"), std::nullopt);
}

TEST(DownloadStatus, IsTheCodeAndItsPhrase) {
  EXPECT_EQ(status_text(404), "404 Not Found");
  EXPECT_EQ(status_text(500), "500 Internal Server Error");
  // 599 has no registered phrase, so the placeholder stands in for it.
  EXPECT_EQ(status_text(599), "599 <unknown status code>");
}

// The remainder after division by 10,000 decides: 10,500 leaves 500 and 20,999 leaves 999, so both
// are logged; 1,000 leaves 1,000 and 16,384 leaves 6,384, so neither is.
TEST(DownloadProgress, OnlyChunkLengthsBelowAThousandModuloTenThousandAreLogged) {
  for (std::uint64_t logged : {999u, 10500u, 20999u}) EXPECT_TRUE(progress_logged(logged)) << logged;
  for (std::uint64_t quiet : {1000u, 8192u, 16384u}) EXPECT_FALSE(progress_logged(quiet)) << quiet;
}

struct SignatureRow {
  const char* name;
  std::string data;
  std::string signature;
  std::string key;
  // Empty when the signature holds.
  std::string error;
};

void PrintTo(const SignatureRow& c, std::ostream* out) {
  *out << c.name;
}

class Signature : public testing::TestWithParam<SignatureRow> {};

// When an error is expected, a signature that verifies is turned into the text "verified", so the
// mismatch is reported instead of an error being read from a success.
TEST_P(Signature, IsCheckedAgainstThePublicKey) {
  const auto& row = GetParam();
  const auto verified = verify_update_signature(row.data, row.signature, row.key);
  if (row.error.empty())
    EXPECT_TRUE(verified) << verified.error();
  else
    EXPECT_EQ(verified ? std::string("verified") : verified.error(), row.error);
}

// The signature file with line `index` passed through `change`.
std::string changed_line(const char* file, std::size_t index, const std::function<std::string(std::string)>& change) {
  std::istringstream in(signature_file(file));
  std::string out;
  std::size_t at = 0;
  // getline drops the line break, so it is added back to each line.
  for (std::string line; std::getline(in, line); ++at) out += (at == index ? change(line) : line) + "\n";
  return base64(out);
}

// Flipping one bit keeps the length the same, so only the content differs. The text must not be
// empty.
std::string flipped_first_byte(std::string text) {
  text[0] = static_cast<char>(text[0] ^ 1);
  return text;
}

const std::string different_key = "The signature was created with a different key than the one provided";
const std::string failed = "The signature verification failed";

// The key id is compared before the signature itself, so a foreign key has its own message and is
// not reported as a failed verification. The changed trusted comment leaves the payload's
// signature intact and breaks only the second one, which covers the comment. Dropping one
// character from the Base64 text leaves its length no longer a multiple of four. A signature file
// with carriage returns must still verify.
INSTANTIATE_TEST_SUITE_P(
    Rows, Signature,
    testing::Values(
        SignatureRow{"LegacyEd", payload, base64(signature_file("update-payload.Ed.minisig")), test_key, ""},
        SignatureRow{"PrehashedED", payload, base64(signature_file("update-payload.ED.minisig")), test_key, ""},
        SignatureRow{"CarriageReturns", payload,
                     base64(std::regex_replace(signature_file("update-payload.ED.minisig"), std::regex("\n"), "\r\n")),
                     test_key, ""},
        SignatureRow{"AnotherKey", payload, base64(signature_file("update-payload.other-key.minisig")), test_key,
                     different_key},
        SignatureRow{"UnknownAlgorithm", payload,
                     changed_line("update-payload.ED.minisig", 1,
                                  [](std::string line) {
                                    // The record opens with two bytes naming the algorithm.
                                    // Replacing just those keeps the key id valid, so the
                                    // algorithm is the sole thing left to object to.
                                    std::string record = unbase64(line);
                                    record.replace(0, 2, "Xx");
                                    return base64(record);
                                  }),
                     test_key, "This signature algorithm is not supported by this implementation"},
        SignatureRow{"FlippedPayloadByte", flipped_first_byte(payload),
                     base64(signature_file("update-payload.ED.minisig")), test_key, failed},
        SignatureRow{"ChangedTrustedComment", payload,
                     changed_line("update-payload.Ed.minisig", 2, [](std::string line) { return line + "!"; }),
                     test_key, failed},
        SignatureRow{"BrokenBase64", payload, base64(signature_file("update-payload.ED.minisig")).substr(1), test_key,
                     "Invalid encoding in minisign data"},
        SignatureRow{"EmptyBody", "", base64(signature_file("update-payload.ED.minisig")), test_key, failed},
        // The release program's own key: an update signed with the test key is refused.
        SignatureRow{"ReleaseKeyRefusesTheTestKey", payload, base64(signature_file("update-payload.ED.minisig")),
                     build::updater_public_key, different_key}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(ReleaseKey, IsNotTheTestKey) {
  EXPECT_NE(std::string(build::updater_public_key), test_key);
}

const std::vector<std::string> my_lists = {"/home/me/My lists/home.tvl"};

// A network that serves one scripted download and counts the requests.
class ScriptedNetwork : public UpdateNetwork {
 public:
  int status = 200;
  // Unset stands for a response without a Content-Length.
  std::optional<std::string> content_length;
  std::vector<std::string> chunks;
  // The last chunk is sent this many times.
  std::size_t last_chunk_repeats = 1;
  // Ends the body with this transport error instead of finishing it.
  std::optional<std::string> failure;
  int requests = 0;

  // Fails by design, but counts the request first, so a test can prove that a check never reached
  // the network.
  Expected<Reply> fetch_manifest(const std::string&, std::size_t) override {
    ++requests;
    return Expected<Reply>::failure("not scripted");
  }
  // Follows the order of a real transfer: the response with its status and length, then the
  // chunks, then the end. A refusal from either callback is returned at once and nothing more is
  // sent. The request is counted before any callback runs, so a refused response still counts as
  // one.
  Status download(const std::string&, const DownloadCallbacks& callbacks) override {
    ++requests;
    if (Status accepted = callbacks.on_response(status, content_length); !accepted) return accepted;
    for (std::size_t index = 0; index < chunks.size(); ++index)
      for (std::size_t sent = 0; sent < (index + 1 == chunks.size() ? last_chunk_repeats : 1); ++sent)
        if (Status taken = callbacks.on_chunk(chunks[index]); !taken) return taken;
    if (failure) return Status::failure(*failure);
    return success();
  }
};

// Members are initialised in the order they are declared, and later ones lean on earlier ones:
// `installed` needs `temp`, and `updater` needs `app`, `network` and `installed`. Keep that order
// when adding members. The temporary folder comes first and so is removed last.
class Install : public testing::Test {
 protected:
  Install() {
    app.arguments = {"/usr/bin/tavelin", my_lists[0]};
    // The payload arrives as plain `nlohmann::json`, which sorts its members by name, so the
    // expected texts below have `data` ahead of `event`.
    app.emit_event = [this](const std::string& name, const nlohmann::json& payload) {
      events.push_back(name + " " + payload.dump());
    };
  }
  // Stands in for a successful check by filling the app's pending update. The signature's trusted
  // comment has to name this version and target, or the installation refuses it before
  // downloading. The default signature belongs to `payload`; tests that send `new_program` name
  // its own.
  void pend(const std::string& signature_name = "update-payload.ED.minisig",
            const std::string& url = "https://updates.example/t.exe") {
    app.pending_update.update = AvailableUpdate{.version = "0.1.40",
                                                .date = std::nullopt,
                                                .body = std::nullopt,
                                                .target = "linux-x86_64",
                                                .download = {url, base64(signature_file(signature_name.c_str()))}};
  }
  Answer run() { return download_and_install_update(updater); }
  // The installed program's folder: the program, and whatever an update left beside it.
  std::vector<std::string> installed_files() const {
    std::vector<std::string> names;
    for (const auto& entry : fs::directory_iterator(installed)) names.push_back(entry.path().filename().string());
    // Directory iteration has no fixed order, so the names are sorted before they are compared.
    std::sort(names.begin(), names.end());
    return names;
  }

  TempFolder temp;
  const fs::path installed = [this] {
    fs::create_directory(temp.path() / "bin");
    write_file(temp.path() / "bin" / "tavelin", "the running program");
    // An unusual mode, so that a test can tell a mode carried over from the old program from a
    // default one.
    fs::permissions(temp.path() / "bin" / "tavelin", fs::perms(0750));
    return temp.path() / "bin";
  }();
  AppHandle app;
  ScriptedNetwork network;
  std::vector<InstallerLaunch> launches;
  // When set, the new version does not start, for this reason.
  std::optional<std::string> refusal;
  Lines events;
  Updater updater{.host = update_host(app),
                  .base_address = "https://updates.example",
                  .public_key = test_key,
                  .current_version = "0.1.39",
                  .program = installed / "tavelin",
                  .network = network,
                  .start_and_exit = [this](const InstallerLaunch& launch, const std::function<void()>& after_start) {
                    // The launch is recorded even when it is then refused. `after_start` runs only
                    // on the successful path, and control returns to the test where the real
                    // program would end.
                    launches.push_back(launch);
                    if (refusal) return Status::failure(*refusal);
                    after_start();
                    return success();
                  }};
};

const std::string started_none = R"(update-download-event {"data":{"content_length":null},"event":"Started"})";
// The text of one progress event. It carries the length of that chunk, not a running total.
std::string progress(std::size_t length) {
  return R"(update-download-event {"data":{"chunk_length":)" + std::to_string(length) + "},\"event\":\"Progress\"}";
}
const std::string finished = R"(update-download-event {"event":"Finished"})";

TEST_F(Install, NothingPendingAnswersWithoutAnEventAndWritesOnlyTheStartLine) {
  LogCapture log(updater_log_target);
  EXPECT_EQ(run().error(), "No pending update. Please check for updates first.");
  EXPECT_EQ(log.lines(), Lines{"INFO 📥 UPDATER - Starting download and installation..."});
  EXPECT_TRUE(events.empty());
  EXPECT_EQ(network.requests, 0);
}

const std::string new_program = read_file(fixtures / "update-program.bin");

// Follows one update from the pending state to the launched program: events, launch, file content,
// mode, leftovers and log are each compared. The launched path is the updater's `program`, not the
// first entry of the app's arguments, and that first entry is not passed on.
TEST_F(Install, AGoodUpdateReplacesTheProgramWithItsModeAndStartsItWithTheArguments) {
  pend("update-program.minisig");
  // The leading plus must be accepted, and it has vanished from both the event and the log line.
  network.content_length = "+" + std::to_string(new_program.size());
  network.chunks = {new_program.substr(0, 10), new_program.substr(10)};
  LogCapture log(updater_log_target);
  EXPECT_TRUE(run());
  const std::string started = R"(update-download-event {"data":{"content_length":)" +
                              std::to_string(new_program.size()) + R"(},"event":"Started"})";
  EXPECT_EQ(events, (Lines{started, progress(10), progress(new_program.size() - 10), finished}));
  ASSERT_EQ(launches.size(), 1u);
  EXPECT_EQ(launches[0].program, (installed / "tavelin").string());
  EXPECT_EQ(launches[0].arguments, Lines{my_lists[0]});
  EXPECT_EQ(read_file(installed / "tavelin"), new_program);
  EXPECT_EQ(fs::status(installed / "tavelin").permissions(), fs::perms(0750));
  EXPECT_EQ(installed_files(), Lines{"tavelin"});
  EXPECT_EQ(
      log.lines(),
      (Lines{"INFO 📥 UPDATER - Starting download and installation...", "INFO 🚀 UPDATER - Installing version: 0.1.40",
             "DEBUG 📡 UPDATER - Download started (size: Some(" + std::to_string(new_program.size()) + "))",
             "DEBUG 📊 UPDATER - Progress: +10 bytes",
             "DEBUG 📊 UPDATER - Progress: +" + std::to_string(new_program.size() - 10) + " bytes",
             "INFO ✅ UPDATER - Download finished"}));
  // The update was taken: a second call finds none.
  EXPECT_EQ(run().error(), "No pending update. Please check for updates first.");
}

// By the time the launch fails the new file has already been put in place, so the old content and
// mode must both be restored, with no backup or partial file left in the folder.
TEST_F(Install, ANewVersionThatDoesNotStartLeavesThePreviousOneInPlace) {
  pend("update-program.minisig");
  network.chunks = {new_program};
  refusal = "it ended with exit code 127";
  EXPECT_EQ(run().error(),
            "Installation error: the update could not start (it ended with exit code 127); the previous version is "
            "back in place");
  EXPECT_EQ(read_file(installed / "tavelin"), "the running program");
  EXPECT_EQ(fs::status(installed / "tavelin").permissions(), fs::perms(0750));
  EXPECT_EQ(installed_files(), Lines{"tavelin"});
}

TEST_F(Install, ArgumentsThatAreNotUtf8ReachTheNewVersionByteForByte) {
  // Two of these are not valid UTF-8, which `nlohmann::json` refuses to dump, so arguments must
  // not travel through JSON text. The empty last argument must survive as well.
  app.arguments = {"/usr/bin/tavelin", "caf\xe9.tvl", "\xff\xfe", ""};
  pend("update-program.minisig");
  network.chunks = {new_program};
  ASSERT_TRUE(run());
  ASSERT_EQ(launches.size(), 1u);
  EXPECT_EQ(launches[0].arguments, (Lines{"caf\xe9.tvl", "\xff\xfe", ""}));
}

// A minisign key made for one test, which signs in the prehashed form.
struct MadeKey {
  unsigned char public_key[crypto_sign_PUBLICKEYBYTES];
  unsigned char secret_key[crypto_sign_SECRETKEYBYTES];
  // Eight bytes, the length of a minisign key id, and none of them zero: a zero would end the
  // string early. The same id goes into the key and the signature, as they are matched by it.
  const std::string id = "\x01\x02\x03\x04\x05\x06\x07\x08";
  MadeKey() { crypto_sign_keypair(public_key, secret_key); }

  // The record is 2 + 8 + 32 = 42 bytes: algorithm, key id, public key. A key says `Ed` even when
  // its signatures use the prehashed form, which is marked `ED`.
  std::string public_key_text() const {
    const std::string record = "Ed" + id + std::string(reinterpret_cast<const char*>(public_key), sizeof public_key);
    return base64("untrusted comment: made\n" + base64(record) + "\n");
  }
  // Signs twice. The first signature covers the payload's hash; the second covers the first one's
  // bytes followed by the comment, which ties the comment to this payload. The comment is signed
  // without its `trusted comment: ` label.
  std::string signature_of_hash(const unsigned char* hash, std::size_t size, const std::string& comment) const {
    unsigned char signature[crypto_sign_BYTES];
    crypto_sign_detached(signature, nullptr, hash, size, secret_key);
    const std::string bytes(reinterpret_cast<const char*>(signature), sizeof signature);
    const std::string covered = bytes + comment;
    unsigned char global[crypto_sign_BYTES];
    crypto_sign_detached(global, nullptr, reinterpret_cast<const unsigned char*>(covered.data()), covered.size(),
                         secret_key);
    return base64("untrusted comment: made\n" + base64("ED" + id + bytes) + "\ntrusted comment: " + comment + "\n" +
                  base64(std::string(reinterpret_cast<const char*>(global), sizeof global)) + "\n");
  }
};

// The peak of this process's resident memory since the last reset, and the reset, which answers
// the resident memory at that moment; in bytes.
std::uint64_t status_bytes(const std::string& field) {
  // The kernel writes lines such as `VmHWM:    2048 kB`. The number is read past the blanks up to
  // the unit and multiplied by 1024, giving 2,097,152 here. A field that is not found gives 0.
  std::ifstream status("/proc/self/status");
  for (std::string line; std::getline(status, line);)
    if (line.starts_with(field)) return std::stoull(line.substr(field.size())) * 1024;
  return 0;
}

// Sends nearly 512 MiB from one small buffer and measures how far resident memory rises meanwhile.
// A version that collected the body in memory would grow by about the size of the download.
TEST_F(Install, ADownloadAtTheSizeLimitIsWrittenAsItArrivesNotHeld) {
  // Written as two literals because a hex escape takes in every hex digit after it, and the `E`
  // would become part of the number.
  const std::string head =
      "\x7f"
      "ELF";
  const std::string zeros(64 * 1024, '\0');
  // Whole chunks that fit beside the four-byte head: (536,870,912 - 4) / 65,536 rounds down to
  // 8,191. The body is then 536,805,380 bytes, just under the limit.
  const std::size_t repeats = (max_download_size - head.size()) / zeros.size();
  crypto_generichash_state state;
  crypto_generichash_init(&state, nullptr, 0, crypto_generichash_BYTES_MAX);
  crypto_generichash_update(&state, reinterpret_cast<const unsigned char*>(head.data()), head.size());
  // The hash is fed in the same sequence as the network will send, so the body never has to exist
  // in one piece here either.
  for (std::size_t sent = 0; sent < repeats; ++sent)
    crypto_generichash_update(&state, reinterpret_cast<const unsigned char*>(zeros.data()), zeros.size());
  unsigned char hash[crypto_generichash_BYTES_MAX];
  crypto_generichash_final(&state, hash, sizeof hash);
  const MadeKey key;
  updater.public_key = key.public_key_text();
  app.pending_update.update =
      AvailableUpdate{.version = "0.1.40",
                      .date = std::nullopt,
                      .body = std::nullopt,
                      .target = "linux-x86_64",
                      .download = {"https://updates.example/t",
                                   key.signature_of_hash(hash, sizeof hash, "tavelin 0.1.40 linux-x86_64")}};
  network.chunks = {head, zeros};
  network.last_chunk_repeats = repeats;
  // One started event, one progress event for the head, one for each repeated chunk and one
  // finished event. Reserving them keeps the growing array from being copied during the
  // measurement.
  events.reserve(repeats + 3);
  // Writing 5 resets the process's peak resident size to its present size. This must come right
  // before the starting value is read, or an earlier peak would hide the growth. The temporary
  // stream closes at the end of the statement, so the write has happened by then.
  std::ofstream("/proc/self/clear_refs") << "5";
  const std::uint64_t start = status_bytes("VmRSS:");
  const Answer answer = run();
  const std::uint64_t grown = status_bytes("VmHWM:") - start;
  ASSERT_TRUE(answer) << answer.error();
  EXPECT_EQ(fs::file_size(installed / "tavelin"), head.size() + repeats * zeros.size());
  // Allows 50 MiB of growth, about a tenth of the body, which leaves room for buffers and the
  // recorded events.
  EXPECT_LT(grown, 50u << 20);
}

TEST_F(Install, AReadOnlyFolderIsOfferedWithoutAButtonAndNeverWritten) {
  // Reading and entering stay allowed, so the program can still be found and read while nothing
  // can be created beside it.
  fs::permissions(installed, fs::perms(0555));
  pend("update-program.minisig");
  network.chunks = {new_program};
  EXPECT_EQ(run().error(), "Installation error: this copy cannot replace itself: its folder " + installed.string() +
                               " is not writable");
  // Known before the download: nothing was asked for.
  EXPECT_EQ(network.requests, 0);
  EXPECT_TRUE(launches.empty());
  EXPECT_EQ(read_file(installed / "tavelin"), "the running program");
  fs::permissions(installed, fs::perms(0755));
  EXPECT_EQ(installed_files(), Lines{"tavelin"});
}

TEST(UpdateTasks, AClosedSetRefusesNewTasksAndIsIdleOnceTheLastLeft) {
  UpdateTasks tasks;
  ASSERT_TRUE(tasks.enter());
  tasks.close();
  EXPECT_FALSE(tasks.enter());
  // A wait of zero only asks for the present state: the task that entered before the close is
  // still inside.
  EXPECT_FALSE(tasks.idle_within(std::chrono::milliseconds(0)));
  std::thread last([&] { tasks.leave(); });
  // The minute is an upper bound for a slow machine; the wait should end as soon as the other
  // thread leaves.
  EXPECT_TRUE(tasks.idle_within(std::chrono::seconds(60)));
  // A thread must be joined before its object is destroyed, or the process is terminated.
  last.join();
}

// An empty base address is a successful answer with no update, not an error, and it is settled
// before any request goes out.
TEST_F(Install, ABuildWithoutAnUpdateServerNeverChecks) {
  updater.base_address = "";
  LogCapture log(updater_log_target);
  const Answer answer = check_for_update(updater, "linux-x86_64");
  ASSERT_TRUE(answer);
  EXPECT_EQ(answer.value(), update_check_result(std::nullopt));
  EXPECT_EQ(log.lines(), Lines{"INFO ℹ️ UPDATER - This build has no update server: not checking for updates"});
  EXPECT_EQ(network.requests, 0);
}

struct FailureRow {
  const char* name;
  std::function<void(Updater&, ScriptedNetwork&)> script;
  std::string signature;
  std::string url;
  std::string error;
  // The events after the call, as "S", "P" and "F".
  std::string events;
  // The download's requests: none when the signature or the address is refused.
  int requests = 1;
};

void PrintTo(const FailureRow& c, std::ostream* out) {
  *out << c.name;
}

// Install already derives from `testing::Test`, so the parameter comes through the interface
// class; `TestWithParam` would bring in a second copy of that base.
class InstallFailure : public Install, public testing::WithParamInterface<FailureRow> {};

TEST_P(InstallFailure, AnswersAnInstallationErrorAndKeepsRunning) {
  const auto& row = GetParam();
  pend(row.signature, row.url);
  network.chunks = {payload};
  // Runs after the default chunks are set, so a row can replace them, for example with none at
  // all.
  row.script(updater, network);
  LogCapture log(updater_log_target);
  const Answer answer = run();
  ASSERT_FALSE(answer);
  EXPECT_EQ(answer.error(), "Installation error: " + row.error);
  EXPECT_EQ(log.lines().back(), "ERROR ❌ UPDATER - Installation error: " + row.error);
  std::string kinds;
  // One letter for each event, in order: a download that starts, brings one chunk and ends gives
  // "SPF". Whatever is neither finished nor started counts as progress.
  for (const auto& event : events)
    kinds += event == finished ? 'F' : (event.find("\"Started\"") != std::string::npos ? 'S' : 'P');
  EXPECT_EQ(kinds, row.events);
  EXPECT_EQ(network.requests, row.requests);
  EXPECT_EQ(installed_files(), Lines{"tavelin"});
  EXPECT_TRUE(launches.empty());
  // A failure uses up the pending update too, so another attempt needs a new check first.
  EXPECT_FALSE(app.pending_update.update);
}

const auto as_is = [](Updater&, ScriptedNetwork&) {};

// The expected letters show how far each case gets. The address, the signing key and the signed
// version and target are judged before the request, hence 0 requests. A bad status or an oversized
// announced length stops before the first event. An empty body gives "F" alone, as the started
// event waits for a first chunk. The payload's signature and its program format are judged after
// the finished event.
INSTANTIATE_TEST_SUITE_P(
    Rows, InstallFailure,
    testing::Values(
        FailureRow{"NotFound", [](Updater&, ScriptedNetwork& n) { n.status = 404; }, "update-payload.ED.minisig",
                   "https://u/t.exe", "`Download request failed with status: 404 Not Found`", ""},
        FailureRow{"PlainHttpDownload", as_is, "update-payload.ED.minisig", "http://u/t.exe",
                   "The download address must use a secure protocol like `https`.", "", 0},
        FailureRow{"BadSignature", as_is, "update-payload.other-key.minisig", "https://u/t.exe", different_key, "", 0},
        FailureRow{
            "SignedForAnOlderVersion", as_is, "update-payload.old-version.minisig", "https://u/t.exe",
            R"(the download is signed for another release ("tavelin 0.1.30 linux-x86_64", not "tavelin 0.1.40 linux-x86_64"))",
            "", 0},
        FailureRow{
            "SignedForAnotherTarget", as_is, "update-payload.other-target.minisig", "https://u/t.exe",
            R"(the download is signed for another release ("tavelin 0.1.40 windows-x86_64", not "tavelin 0.1.40 linux-x86_64"))",
            "", 0},
        FailureRow{"EmptyBody", [](Updater&, ScriptedNetwork& n) { n.chunks = {}; }, "update-payload.ED.minisig",
                   "https://u/t.exe", failed, "F"},
        FailureRow{"TooLargeByItsLength",
                   [](Updater&, ScriptedNetwork& n) { n.content_length = std::to_string(max_download_size + 1); },
                   "update-payload.ED.minisig", "https://u/t.exe",
                   "the download of 536870913 bytes is larger than the limit of 536870912 bytes", ""},
        FailureRow{"TooLargeByTheBytesReceived",
                   [](Updater& u, ScriptedNetwork& n) {
                     // With a limit of 40, the first 30 bytes pass and the second 30 make 60. The
                     // row expects two progress events, so a chunk is reported before it is
                     // refused.
                     u.download_limit = 40;
                     n.chunks = {std::string(30, 'x'), std::string(30, 'x')};
                   },
                   "update-payload.ED.minisig", "https://u/t.exe", "the download is larger than the limit of 40 bytes",
                   "SPP"},
        FailureRow{"Stalled", [](Updater&, ScriptedNetwork& n) { n.failure = "the download stalled: nothing arrived"; },
                   "update-payload.ED.minisig", "https://u/t.exe", "the download stalled: nothing arrived", "SP"},
        FailureRow{"AWindowsInstaller", as_is, "update-payload.ED.minisig", "https://u/t.exe",
                   "invalid updater binary format", "SPF"}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace tv
