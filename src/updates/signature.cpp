/*
 * Checks minisign signatures with libsodium. `UpdateSignature::read` decodes the public key and
 * the signature, each base64 around a text whose lines hold base64 again, then matches their key
 * ids and verifies the global signature over the trusted comment. Only a signature that passes all
 * of this is returned. The data is checked afterwards, either whole by `verify` or by feeding a
 * `Prehash` and ending with `verify_prehashed`. `verify_update_signature` does both steps and
 * answers the trusted comment.
 */
#include "updates/signature.h"

#include <sodium.h>

#include <array>
#include <string>
#include <vector>

#include "support/base64.h"

namespace tv {

namespace {

constexpr std::size_t key_id_size = 8;
// A record is two algorithm bytes, the key id, then the key or signature: 2 + 8 + 32 = 42 bytes
// for a public key and 2 + 8 + 64 = 74 for a signature.
constexpr std::size_t public_key_record_size = 2 + key_id_size + crypto_sign_PUBLICKEYBYTES;
constexpr std::size_t signature_record_size = 2 + key_id_size + crypto_sign_BYTES;
constexpr std::string_view trusted_prefix = "trusted comment: ";

const std::string invalid_encoding = "Invalid encoding in minisign data";

// A field of minisign data, as strict base64, with the error minisign data gets.
Expected<std::string> decode_minisign_base64(std::string_view text) {
  // `sodium_init` may run repeatedly and answers 1 when already done, so only a negative result is
  // a failure.
  if (sodium_init() < 0) return Expected<std::string>::failure("Unable to initialise libsodium");
  auto bytes = decode_base64(text);
  if (!bytes) return Expected<std::string>::failure(invalid_encoding);
  return std::move(*bytes);
}

// The lines of a decoded text; a carriage return before a line feed is dropped.
std::vector<std::string> lines_of(const std::string& text) {
  std::vector<std::string> lines;
  std::size_t start = 0;
  while (start < text.size()) {
    std::size_t end = text.find('\n', start);
    // The last line needs no line feed, and a final line feed adds no empty line: "a\r\nb" and
    // "a\nb\n" both give "a" and "b".
    if (end == std::string::npos) end = text.size();
    std::string line = text.substr(start, end - start);
    if (!line.empty() && line.back() == '\r') line.pop_back();
    lines.push_back(std::move(line));
    start = end + 1;
  }
  return lines;
}

// The decoded record of a line: the algorithm, the key id and the key or signature.
Expected<std::string> record(const std::string& line, std::size_t size, const char* what) {
  auto bytes = decode_minisign_base64(line);
  if (!bytes) return bytes;
  // The exact size lets `read` index and cut the record at fixed offsets without further checks.
  if (bytes.value().size() != size) return Expected<std::string>::failure(std::string("Invalid ") + what);
  return bytes;
}

// The pointer borrows the string's buffer, so the string must outlive its use.
const unsigned char* as_bytes(const std::string& text, std::size_t offset = 0) {
  return reinterpret_cast<const unsigned char*>(text.data()) + offset;
}

}  // namespace

std::string release_comment(std::string_view version, std::string_view target) {
  return "tavelin " + std::string(version) + " " + std::string(target);
}

Expected<UpdateSignature> UpdateSignature::read(std::string_view signature, std::string_view public_key) {
  using Read = Expected<UpdateSignature>;
  auto key_text = decode_minisign_base64(public_key);
  if (!key_text) return Read::failure(key_text.error());
  const auto key_lines = lines_of(key_text.value());
  if (key_lines.size() < 2) return Read::failure("Invalid public key");
  auto key = record(key_lines[1], public_key_record_size, "public key");
  if (!key) return Read::failure(key.error());
  if (key.value()[0] != 'E' || (key.value()[1] != 'd' && key.value()[1] != 'D'))
    return Read::failure("This signature algorithm is not supported by this implementation");

  auto signature_text = decode_minisign_base64(signature);
  if (!signature_text) return Read::failure(signature_text.error());
  const auto lines = lines_of(signature_text.value());
  // Four lines are needed: a comment, the signature record, the trusted comment and the global
  // signature. The prefix checked here is cut off by length further down.
  if (lines.size() < 4 || !lines[2].starts_with(trusted_prefix)) return Read::failure("Invalid signature");
  auto sig = record(lines[1], signature_record_size, "signature");
  if (!sig) return Read::failure(sig.error());
  auto global = decode_minisign_base64(lines[3]);
  if (!global) return Read::failure(global.error());
  if (global.value().size() != crypto_sign_BYTES) return Read::failure("Invalid signature");

  const std::string algorithm = sig.value().substr(0, 2);
  if (algorithm != "Ed" && algorithm != "ED")
    return Read::failure("This signature algorithm is not supported by this implementation");
  // Bytes 2 to 9 of both records are the key id. Comparing them tells a wrong key apart from
  // altered data; the id proves nothing by itself, which is left to the verification.
  if (sig.value().compare(2, key_id_size, key.value(), 2, key_id_size) != 0)
    return Read::failure("The signature was created with a different key than the one provided");

  UpdateSignature read;
  read.prehashed_ = algorithm == "ED";
  read.key_ = key.value().substr(2 + key_id_size);
  read.signature_ = sig.value().substr(2 + key_id_size);
  read.trusted_comment_ = lines[2].substr(trusted_prefix.size());
  // The global signature covers the signature bytes followed by the trusted comment.
  const std::string signed_comment = read.signature_ + read.trusted_comment_;
  if (crypto_sign_verify_detached(as_bytes(global.value()), as_bytes(signed_comment), signed_comment.size(),
                                  as_bytes(read.key_)) != 0)
    return Read::failure("The signature verification failed");
  return read;
}

Status UpdateSignature::verify(std::string_view data) const {
  // Whole data takes the same path as data hashed in pieces, so both give the same verdict.
  if (prehashed_) {
    Prehash hash;
    hash.add(data);
    return verify_prehashed(hash);
  }
  if (crypto_sign_verify_detached(as_bytes(signature_), reinterpret_cast<const unsigned char*>(data.data()),
                                  data.size(), as_bytes(key_)) != 0)
    return Status::failure("The signature verification failed");
  return success();
}

UpdateSignature::Prehash::Prehash() {
  // Unkeyed, with a 64-byte result; the length given here must equal the one given to
  // `crypto_generichash_final`.
  crypto_generichash_init(&state_, nullptr, 0, crypto_generichash_BYTES_MAX);
}

void UpdateSignature::Prehash::add(std::string_view bytes) {
  crypto_generichash_update(&state_, reinterpret_cast<const unsigned char*>(bytes.data()), bytes.size());
}

Status UpdateSignature::verify_prehashed(Prehash& hash) const {
  // A legacy signature covers the data itself, which a hash cannot stand in for, so it is refused
  // before the hash is consumed.
  if (!prehashed_) return Status::failure("the signature is not of the prehashed form");
  std::array<unsigned char, crypto_generichash_BYTES_MAX> digest{};
  crypto_generichash_final(&hash.state_, digest.data(), digest.size());
  if (crypto_sign_verify_detached(as_bytes(signature_), digest.data(), digest.size(), as_bytes(key_)) != 0)
    return Status::failure("The signature verification failed");
  return success();
}

Expected<std::string> verify_update_signature(std::string_view data, std::string_view signature,
                                              std::string_view public_key) {
  auto read = UpdateSignature::read(signature, public_key);
  if (!read) return Expected<std::string>::failure(read.error());
  if (Status verified = read.value().verify(data); !verified) return Expected<std::string>::failure(verified.error());
  return read.value().trusted_comment();
}

}  // namespace tv
