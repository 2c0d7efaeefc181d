/*
 * Holds documents as maps from rank to record text, so that the page can send differences while
 * the file is still written whole. A message goes from read_document_changes through the store to
 * the records of its path, then, if it asks for a write, to a callback that checks the file's
 * version, writes and notes the new version. The store's lock covers only the map of paths; the
 * records themselves rely on the router running one path's messages in turn.
 */
#include "documents/document_records.h"

#include "documents/file_operations.h"

namespace tv {

void DocumentRecords::apply(DocumentChanges changes) {
  // The order decides overlaps: with rank 2 both in removed and in changed, the record is erased
  // first and then inserted with the new text.
  if (changes.reset) records_.clear();
  for (std::int64_t rank : changes.removed) records_.erase(rank);
  for (auto& [rank, text] : changes.changed) records_.insert_or_assign(rank, std::move(text));
}

std::string DocumentRecords::text() const {
  // Two brackets and one byte per record for its comma. Three records of 10 bytes reserve 35 and
  // use 34, as the last has no comma; no records give "[]".
  std::size_t length = 2 + records_.size();
  for (const auto& [rank, text] : records_) length += text.size();
  std::string joined;
  joined.reserve(length);
  joined += '[';
  bool first = true;
  for (const auto& [rank, text] : records_) {
    if (!first) joined += ',';
    first = false;
    joined += text;
  }
  joined += ']';
  return joined;
}

Status DocumentRecordStore::apply(const std::string& path, DocumentChanges changes,
                                  const std::function<Status(const std::string&)>& write) {
  std::shared_ptr<DocumentRecords> records;
  {
    std::lock_guard lock(mutex_);
    auto found = documents_.find(path);
    if (changes.reset) {
      // Installs a fresh object instead of clearing the old one, which also makes an unknown path
      // known.
      found = documents_.insert_or_assign(path, std::make_shared<DocumentRecords>()).first;
    } else if (found == documents_.end()) {
      return Status::failure("the records of " + path + " are not known: the next save must send them all");
    }
    // The copied pointer keeps the records alive after the lock is released, even if the map's
    // entry is dropped meanwhile.
    records = found->second;
  }
  // Saves of one path run one at a time in the path's lane, so only the map needs the lock.
  const bool write_after = changes.write;
  records->apply(std::move(changes));
  if (!write_after) return success();
  // When the write fails, the changes stay in the records, so the next write of this path includes
  // them.
  return write(records->text());
}

void DocumentRecordStore::forget(const std::string& path) {
  std::lock_guard lock(mutex_);
  documents_.erase(path);
}

namespace {

Expected<std::vector<std::int64_t>> read_ranks(const nlohmann::json& value) {
  if (!value.is_array()) return Expected<std::vector<std::int64_t>>::failure("`removed` must be a list of ranks");
  std::vector<std::int64_t> ranks;
  ranks.reserve(value.size());
  for (const auto& rank : value) {
    if (!rank.is_number_integer()) return Expected<std::vector<std::int64_t>>::failure("a rank must be an integer");
    ranks.push_back(rank.get<std::int64_t>());
  }
  return ranks;
}

}  // namespace

// An absent flag counts as false and an absent list as empty. The first bad value fails the whole
// message, so a half-read set of changes is never applied.
Expected<DocumentChanges> read_document_changes(const CommandRequest& request) {
  using Result = Expected<DocumentChanges>;
  const auto& args = request.args;
  DocumentChanges changes;
  auto reset = read_optional_bool(request, "reset");
  if (!reset) return Result::failure(reset.error());
  changes.reset = reset.value().value_or(false);
  auto write = read_optional_bool(request, "write");
  if (!write) return Result::failure(write.error());
  changes.write = write.value().value_or(false);
  auto overwrite = read_optional_bool(request, "overwrite");
  if (!overwrite) return Result::failure(overwrite.error());
  changes.overwrite = overwrite.value().value_or(false);
  if (args.contains("removed")) {
    auto removed = read_ranks(args["removed"]);
    if (!removed)
      return Result::failure("invalid args `removed` for command `" + request.name + "`: " + removed.error());
    changes.removed = std::move(removed.value());
  }
  if (args.contains("changed")) {
    const auto& changed = args["changed"];
    if (!changed.is_array()) return Result::failure("invalid args `changed` for command `" + request.name + "`");
    changes.changed.reserve(changed.size());
    for (const auto& entry : changed) {
      // The size test must come before the indexing, which is undefined past the end of a constant
      // array. [12, "{}"] passes; [12] and ["12", "{}"] are refused.
      if (!entry.is_array() || entry.size() != 2 || !entry[0].is_number_integer() || !entry[1].is_string())
        return Result::failure("invalid args `changed` for command `" + request.name +
                               "`: each entry must be [rank, record text]");
      changes.changed.emplace_back(entry[0].get<std::int64_t>(), entry[1].get<std::string>());
    }
  }
  return changes;
}

void install_document_save(CommandRouter& router, SaveTracker& saves, std::shared_ptr<DocumentVersions> versions) {
  // Shared by pointer because the router copies the handler into each task, and all copies must
  // see the same records.
  auto store = std::make_shared<DocumentRecordStore>();
  router.add_serial_command(
      "save_document_changes", target_path_of, [store, &saves, versions](const CommandRequest& request) -> Answer {
        auto path = read_path(request, "filePath");
        if (!path) return Answer::failure(path.error());
        auto changes = read_document_changes(request);
        if (!changes) {
          // The unread message may have held changes that the stored records now lack.
          store->forget(path.value());
          return Answer::failure(changes.error());
        }
        // Only a message that writes the file is a save the window's close waits for or warns about.
        const bool writes = changes.value().write;
        // Copied out here because the changes are moved into the store below.
        const bool overwrite = changes.value().overwrite;
        if (writes) saves.started(path.value());
        // The store calls this function before apply returns, so capturing the locals by reference
        // is enough.
        Status saved = store->apply(path.value(), std::move(changes.value()), [&](const std::string& text) {
          if (!overwrite)
            if (auto unchanged = versions->check(path.value()); !unchanged) return unchanged;
          Status written = atomic_write(path.value(), text);
          // Noted so that the next save recognises the file as this window's own write and not as
          // another program's.
          if (written) versions->note(path.value(), file_version(path.value()));
          return written;
        });
        // Also reached when the store refuses the path or the version check fails, so every
        // started save gets its end.
        if (writes) saves.ended(path.value(), saved);
        if (!saved) return Answer::failure(saved.error());
        return nlohmann::json(nullptr);
      });
}

}  // namespace tv
