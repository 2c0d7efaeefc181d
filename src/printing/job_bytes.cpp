/*
 * Turns the three forms a print request may carry its bytes in into one plain byte vector. The
 * form is chosen by which keys are present, then the text is decoded and, for gzip, inflated; each
 * failure comes back as a message.
 */
#include "printing/job_bytes.h"

#include <string>

#include "support/base64.h"
#include "support/gzip.h"

namespace tv {

namespace {

using Result = Expected<std::vector<std::uint8_t>>;

Result refused(const CommandRequest& request, std::string_view key, const std::string& reason) {
  return Result::failure("invalid args `" + std::string(key) + "` for command `" + request.name + "`: " + reason);
}

}  // namespace

Result read_job_bytes(const CommandRequest& request) {
  const auto has = [&request](std::string_view key) {
    return request.args.is_object() && request.args.contains(std::string(key));
  };
  const bool encoded = has(encoded_data_key);
  const bool compressed = has(compressed_data_key);
  // A `data` list wins even beside an encoded text. With none of the three keys the list reader
  // runs too, so its refusal names `data`.
  if (has("data") || (!encoded && !compressed)) return read_byte_list(request, "data");
  if (encoded && compressed)
    return refused(request, compressed_data_key,
                   "the job's bytes come once, as " + std::string(encoded_data_key) + " or as " +
                       std::string(compressed_data_key) + ", not as both");
  const std::string_view key = compressed ? compressed_data_key : encoded_data_key;
  auto text = read_text(request, std::string(key));
  if (!text) return Result::failure(text.error());
  const auto decoded = decode_base64(text.value());
  if (!decoded) return refused(request, key, "not a base64 text");
  const std::span<const std::uint8_t> bytes(reinterpret_cast<const std::uint8_t*>(decoded->data()), decoded->size());
  if (!compressed) return std::vector<std::uint8_t>(bytes.begin(), bytes.end());
  // The limit bounds the output, not the input: 256 << 20 is 268,435,456 bytes, however small the
  // text was.
  auto inflated = inflate_gzip(bytes, job_size_limit);
  if (!inflated) return refused(request, key, inflated.error());
  return std::move(inflated.value());
}

}  // namespace tv
