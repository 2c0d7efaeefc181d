#pragma once

#include <sodium.h>

#include <string>
#include <string_view>

#include "support/expected.h"

namespace tv {

// A minisign signature read against the public key, its trusted comment verified; the data is
// verified apart, whole or (in the prehashed form) as it arrives.
class UpdateSignature {
 public:
  // The BLAKE2b-512 hash of data fed in pieces, for the prehashed form.
  class Prehash {
   public:
    Prehash();
    void add(std::string_view bytes);

   private:
    friend class UpdateSignature;
    crypto_generichash_state state_;
  };

  static Expected<UpdateSignature> read(std::string_view signature, std::string_view public_key);
  const std::string& trusted_comment() const { return trusted_comment_; }
  // The "ED" form, over the data's hash; else the legacy "Ed" form, over the data itself.
  bool prehashed() const { return prehashed_; }
  Status verify(std::string_view data) const;
  // Consumes the hash.
  Status verify_prehashed(Prehash& hash) const;

 private:
  bool prehashed_ = false;
  std::string key_;
  std::string signature_;
  std::string trusted_comment_;
};

// Checks a minisign signature of `data`. `signature` and `public_key` are each the base64 of a
// minisign signature file and public key file. Both the legacy "Ed" form (over the bytes) and the
// prehashed "ED" form (over their BLAKE2b-512 hash) are accepted; the trusted comment is checked too,
// and answered.
Expected<std::string> verify_update_signature(std::string_view data, std::string_view signature,
                                              std::string_view public_key);

// The trusted comment every release is signed with: "tavelin <version> <target>". A download whose
// comment names another release is refused, so that an old or another target's signed file cannot
// be offered as this one.
std::string release_comment(std::string_view version, std::string_view target);

}  // namespace tv
