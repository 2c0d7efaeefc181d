#include "support/gzip.h"

#include <zlib.h>

#include <algorithm>
#include <limits>
#include <string>

namespace tv {

namespace {

using Result = Expected<std::vector<std::uint8_t>>;

// Window bits that make zlib read a gzip header and trailer, and only those.
constexpr int gzip_window_bits = 16 + MAX_WBITS;
// Output grows by this much at a time: the inflated size is not known before the end.
constexpr std::size_t growth = std::size_t{1} << 20;

// A zlib inflation, ended on every path.
class Inflation {
 public:
  Inflation() { ready_ = inflateInit2(&stream_, gzip_window_bits) == Z_OK; }
  ~Inflation() {
    if (ready_) inflateEnd(&stream_);
  }
  Inflation(const Inflation&) = delete;
  Inflation& operator=(const Inflation&) = delete;

  bool ready() const { return ready_; }
  z_stream& stream() { return stream_; }

 private:
  z_stream stream_{};
  bool ready_ = false;
};

std::string size_in_words(std::size_t bytes) {
  constexpr std::size_t mib = std::size_t{1} << 20;
  if (bytes >= mib && bytes % mib == 0) return std::to_string(bytes / mib) + " MiB";
  return std::to_string(bytes) + " bytes";
}

}  // namespace

Result inflate_gzip(std::span<const std::uint8_t> data, std::size_t limit) {
  Inflation inflation;
  if (!inflation.ready()) return Result::failure("the gzip data cannot be inflated: out of memory");
  z_stream& stream = inflation.stream();
  std::vector<std::uint8_t> bytes;
  std::size_t read = 0;
  int status = Z_OK;
  while (status != Z_STREAM_END) {
    // Room for one byte past the limit at most: inflating into it shows the data is larger.
    if (stream.total_out == bytes.size()) bytes.resize(std::min(bytes.size() + growth, limit + 1));
    // zlib counts in 32 bits: the input is handed over in parts it can count.
    const std::size_t input = std::min<std::size_t>(data.size() - read, std::numeric_limits<uInt>::max());
    stream.next_in = const_cast<Bytef*>(data.data() + read);
    stream.avail_in = static_cast<uInt>(input);
    stream.next_out = bytes.data() + stream.total_out;
    stream.avail_out =
        static_cast<uInt>(std::min<std::size_t>(bytes.size() - stream.total_out, std::numeric_limits<uInt>::max()));
    status = inflate(&stream, Z_NO_FLUSH);
    read += input - stream.avail_in;
    if (status == Z_MEM_ERROR) return Result::failure("the gzip data cannot be inflated: out of memory");
    // No progress with all the input taken: the data stops before the member's end.
    if (status == Z_BUF_ERROR && read == data.size()) return Result::failure("the gzip data is cut short");
    if (status != Z_OK && status != Z_STREAM_END && status != Z_BUF_ERROR)
      return Result::failure(std::string("the gzip data is corrupt (") + (stream.msg ? stream.msg : "bad data") + ")");
    if (stream.total_out > limit) return Result::failure("the gzip data inflates past " + size_in_words(limit));
  }
  if (read != data.size()) return Result::failure("the gzip data goes on after its end");
  bytes.resize(stream.total_out);
  return bytes;
}

}  // namespace tv
