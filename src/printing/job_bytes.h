// The bytes of a print job, as the page's `print` request carries them.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>
#include <vector>

#include "bridge/command_args.h"
#include "support/expected.h"

namespace tv {

// The keys of the job's bytes besides the list of numbers under `data`: one base64 text of the
// bytes, or one base64 text of the bytes compressed with gzip.
inline constexpr std::string_view encoded_data_key = "dataBase64";
inline constexpr std::string_view compressed_data_key = "dataGzipBase64";

// A compressed job that inflates past this is refused: a ticket of a thousand lines is some
// 6 MiB, and the page could not have made more than a few hundred.
inline constexpr std::size_t job_size_limit = std::size_t{256} << 20;

// The job's bytes: the list under `data` when it is there, else the one encoded text given; a
// request with both texts is refused, and one with none is refused for `data`. Decoding and
// inflating cost the job's size: read on a worker, never on the GUI thread.
Expected<std::vector<std::uint8_t>> read_job_bytes(const CommandRequest& request);

}  // namespace tv
