/*
 * Checks how the bytes of a print job are taken from a command's arguments, and how gzip data is
 * inflated up to a limit. The helpers compress with zlib and encode base64 on their own, then
 * damage the result in chosen places. Every input has to give either exactly the job's bytes or a
 * rejection with the expected words. The first tests go through read_job_bytes with a full
 * command, the last one calls inflate_gzip directly so that it can choose the limit.
 */
#include <gtest/gtest.h>
#include <zlib.h>

#include <string>
#include <vector>

#include "printing/job_bytes.h"
#include "support/gzip.h"

namespace tv {
namespace {

using Bytes = std::vector<std::uint8_t>;

// `bytes`, `repeat` times over, as one gzip member.
Bytes gzip_of(const Bytes& bytes, int repeat = 1) {
  // Zeroed, because zlib reads the allocator fields in deflateInit2 and takes null as its default
  // allocator.
  z_stream stream{};
  // Adding 16 to the window bits makes zlib write a gzip header and trailer instead of its own
  // format.
  EXPECT_EQ(deflateInit2(&stream, Z_BEST_SPEED, Z_DEFLATED, 16 + MAX_WBITS, 9, Z_DEFAULT_STRATEGY), Z_OK);
  Bytes out;
  unsigned char buffer[1 << 16];
  for (int i = 0; i < repeat; ++i) {
    // Only the last pass finishes the stream, which keeps all repetitions in one member. `repeat`
    // has to be at least 1, or the stream would never be finished.
    const bool last = i + 1 == repeat;
    stream.next_in = const_cast<Bytef*>(bytes.data());
    stream.avail_in = static_cast<uInt>(bytes.size());
    // A full output buffer can mean that more output is waiting, so the loop goes on until a call
    // leaves room and all input is used.
    do {
      stream.next_out = buffer;
      stream.avail_out = sizeof buffer;
      deflate(&stream, last ? Z_FINISH : Z_NO_FLUSH);
      out.insert(out.end(), buffer, buffer + (sizeof buffer - stream.avail_out));
    } while (stream.avail_out == 0 || stream.avail_in > 0);
  }
  deflateEnd(&stream);
  return out;
}

std::string base64_of(const Bytes& bytes) {
  static constexpr char alphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
  std::string text;
  for (std::size_t i = 0; i < bytes.size(); i += 3) {
    // Three bytes make 24 bits, read as four letters of 6 bits; missing bytes count as zero. The
    // bytes 1b 40 00 give "G0AA", and a lone ff gives "/w" and two padding signs.
    const std::uint32_t n =
        (bytes[i] << 16) | (i + 1 < bytes.size() ? bytes[i + 1] << 8 : 0) | (i + 2 < bytes.size() ? bytes[i + 2] : 0);
    text += alphabet[(n >> 18) & 63];
    text += alphabet[(n >> 12) & 63];
    text += i + 1 < bytes.size() ? alphabet[(n >> 6) & 63] : '=';
    text += i + 2 < bytes.size() ? alphabet[n & 63] : '=';
  }
  return text;
}

// A stream with every byte value and the runs of white a ticket is made of.
Bytes ticket_like(std::size_t size) {
  Bytes bytes(size);
  // Of every 1000 bytes the first 700 are zero. The other 300 step by 131, which is odd, so they
  // pass through all 256 values. A size up to 700 gives zeros only.
  for (std::size_t i = 0; i < size; ++i) bytes[i] = i % 1000 < 700 ? 0 : static_cast<std::uint8_t>(i * 131 + 7);
  return bytes;
}

const Bytes job = ticket_like(13507);
// Has to stay below `job`, since globals of one file are initialised in the order of their
// definition.
const Bytes packed = gzip_of(job);

// `drop` may not exceed the size, or the subtraction would wrap around.
Bytes cut(Bytes bytes, std::size_t drop) {
  bytes.resize(bytes.size() - drop);
  return bytes;
}

// The mask is not zero, so the byte is certain to change.
Bytes with_flipped_byte(Bytes bytes, std::size_t at) {
  bytes[at] ^= 0x55;
  return bytes;
}

Bytes with_more(Bytes bytes) {
  bytes.push_back(0);
  return bytes;
}

struct JobCase {
  const char* what;
  nlohmann::json args;
  Bytes bytes;            // the job's bytes
  std::string rejection;  // or why there are none
};

// Rejections of the compressed text share this start; the cases add only the reason.
const std::string refused_gzip = "invalid args `dataGzipBase64` for command `print`: ";

// Adds the printer, so that the cases can list just the arguments that carry bytes.
Expected<Bytes> job_of(nlohmann::json args) {
  args["printer"] = "P";
  return read_job_bytes(CommandRequest{"print", args});
}

TEST(JobBytes, ComeFromTheListTheBase64TextOrTheCompressedTextAndAreRefusedInWords) {
  // A gzip trailer has 8 bytes: 4 of checksum, then 4 of length. A flip 6 bytes from the end
  // therefore hits the checksum and one 2 bytes from the end the length, while dropping 8 removes
  // the trailer exactly.
  const JobCase cases[] = {
      {"compressed", {{"dataGzipBase64", base64_of(packed)}}, job, ""},
      {"compressed, no bytes", {{"dataGzipBase64", base64_of(gzip_of({}))}}, {}, ""},
      // Made by another program, with the name of the file in its header.
      {"with a file name", {{"dataGzipBase64", "H4sICAAAAAAC/2pvYgBjYGRiBgAThrmLBAAAAA=="}}, {0, 1, 2, 3}, ""},
      {"base64", {{"dataBase64", "G0AA/w=="}}, {0x1b, 0x40, 0x00, 0xff}, ""},
      {"the list comes first", {{"data", {7}}, {"dataGzipBase64", base64_of(packed)}}, {7}, ""},
      {"the list comes first, also before both texts",
       {{"data", {7}}, {"dataBase64", "G0A="}, {"dataGzipBase64", base64_of(packed)}},
       {7},
       ""},
      {"both texts",
       {{"dataBase64", "G0A="}, {"dataGzipBase64", base64_of(packed)}},
       {},
       refused_gzip + "the job's bytes come once, as dataBase64 or as dataGzipBase64, not as both"},
      {"neither",
       nlohmann::json::object(),
       {},
       "invalid args `data` for command `print`: command print missing required key data"},
      {"not a text", {{"dataGzipBase64", {1}}}, {}, refused_gzip + "invalid type: sequence, expected a string"},
      {"bad base64", {{"dataGzipBase64", "H4sI!"}}, {}, refused_gzip + "not a base64 text"},
      {"base64 short of one letter",
       {{"dataGzipBase64", base64_of(packed).substr(0, base64_of(packed).size() - 1)}},
       {},
       refused_gzip + "not a base64 text"},
      {"not gzip",
       {{"dataGzipBase64", base64_of(job)}},
       {},
       refused_gzip + "the gzip data is corrupt (incorrect header check)"},
      {"empty", {{"dataGzipBase64", ""}}, {}, refused_gzip + "the gzip data is cut short"},
      {"a changed checksum",
       {{"dataGzipBase64", base64_of(with_flipped_byte(packed, packed.size() - 6))}},
       {},
       refused_gzip + "the gzip data is corrupt (incorrect data check)"},
      {"a changed length",
       {{"dataGzipBase64", base64_of(with_flipped_byte(packed, packed.size() - 2))}},
       {},
       refused_gzip + "the gzip data is corrupt (incorrect length check)"},
      {"without its trailer",
       {{"dataGzipBase64", base64_of(cut(packed, 8))}},
       {},
       refused_gzip + "the gzip data is cut short"},
      {"cut in the middle",
       {{"dataGzipBase64", base64_of(cut(packed, packed.size() / 2))}},
       {},
       refused_gzip + "the gzip data is cut short"},
      {"more after its end",
       {{"dataGzipBase64", base64_of(with_more(packed))}},
       {},
       refused_gzip + "the gzip data goes on after its end"},
      {"a second member after the first",
       {{"dataGzipBase64", base64_of([] {
           // The gzip format allows members in a row, but a job is a single one, so even an intact
           // second member is refused.
           Bytes twice = packed;
           twice.insert(twice.end(), packed.begin(), packed.end());
           return twice;
         }())}},
       {},
       refused_gzip + "the gzip data goes on after its end"},
  };
  for (const JobCase& c : cases) {
    const auto bytes = job_of(c.args);
    // An empty rejection marks a case that has to succeed, even when its bytes are empty too.
    if (c.rejection.empty()) {
      ASSERT_TRUE(bytes.ok()) << c.what << ": " << bytes.error();
      EXPECT_EQ(bytes.value(), c.bytes) << c.what;
    } else {
      ASSERT_FALSE(bytes.ok()) << c.what;
      EXPECT_EQ(bytes.error(), c.rejection) << c.what;
    }
  }
}

TEST(JobBytes, AChangedByteAnywhereIsRefusedOrChangesNothingOfTheJob) {
  // Only the header's time, flags and system byte are outside the checksums.
  const Bytes small = gzip_of(ticket_like(600));
  int refusals = 0;
  // Flips one byte at a time, at each position from the header to the trailer.
  for (std::size_t at = 0; at < small.size(); ++at) {
    const auto bytes = job_of({{"dataGzipBase64", base64_of(with_flipped_byte(small, at))}});
    if (bytes.ok()) {
      EXPECT_EQ(bytes.value(), ticket_like(600)) << "byte " << at;
    } else {
      ++refusals;
      EXPECT_TRUE(bytes.error().starts_with(refused_gzip + "the gzip data ")) << bytes.error();
    }
  }
  // The header has 4 bytes of time, 1 of extra flags and 1 of system, so at most 6 flips may go
  // unnoticed.
  EXPECT_GE(refusals, static_cast<int>(small.size()) - 6);
}

TEST(JobBytes, AJobThatInflatesPastTheLimitIsRefused) {
  // 257 MiB of white: a short text, and a job past the limit.
  const Bytes huge = gzip_of(Bytes(std::size_t{1} << 20), 257);
  // 257 rounds of 1 MiB are one more than the limit allows, while the compressed text stays small.
  EXPECT_EQ(job_of({{"dataGzipBase64", base64_of(huge)}}).error(),
            refused_gzip + "the gzip data inflates past 256 MiB");
}

TEST(Gzip, InflatesUpToTheLimitAndRefusesOneByteMore) {
  const Bytes packed_job = gzip_of(job);
  // A job of exactly the limit passes; with one byte less, 13506 for 13507 bytes, it is refused.
  EXPECT_EQ(inflate_gzip(packed_job, job.size()).value(), job);
  EXPECT_EQ(inflate_gzip(packed_job, job.size() - 1).error(), "the gzip data inflates past 13506 bytes");
  // A limit of zero still accepts an empty job, and a single byte is already too many.
  EXPECT_EQ(inflate_gzip(gzip_of({}), 0).value(), Bytes{});
  EXPECT_EQ(inflate_gzip(gzip_of({1}), 0).error(), "the gzip data inflates past 0 bytes");
}

}  // namespace
}  // namespace tv
