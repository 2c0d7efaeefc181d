#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <utility>
#include <vector>

#include "bridge/command_router.h"
#include "documents/document_versions.h"
#include "documents/save_tracker.h"
#include "support/expected.h"

namespace tv {

// What one save message of the page changes in a document's records. Each record is its compact
// JSON text as the page's writer made it, keyed by its rank: the item's place in the pool's order
// of insertion, which only grows, so the ranks in ascending order are the document's order.
struct DocumentChanges {
  // Forget every record first: the page sends the whole document in this and the next messages.
  bool reset = false;
  std::vector<std::int64_t> removed;
  std::vector<std::pair<std::int64_t, std::string>> changed;
  // Write the document file once the changes are in.
  bool write = false;
  // Write it even over a version that another program made since this window read or wrote it.
  bool overwrite = false;
};

// The records of one document, in rank order.
class DocumentRecords {
 public:
  void apply(DocumentChanges changes);
  // The document text: the records joined by commas inside brackets, as the page's whole-document
  // writer gives it for the same pool.
  std::string text() const;
  std::size_t size() const { return records_.size(); }

 private:
  std::map<std::int64_t, std::string> records_;
};

// The records of every document the page saves through changes, by path. A path is known from its
// first reset on; a message that cannot be read forgets the path, so that no later write can put a
// partial document on disk, and the page's next save must start with a reset.
class DocumentRecordStore {
 public:
  // Applies the changes to the path's records; then, when they ask for it, hands the document
  // text to `write`, whose outcome is the outcome.
  Status apply(const std::string& path, DocumentChanges changes,
               const std::function<Status(const std::string&)>& write);
  void forget(const std::string& path);

 private:
  std::mutex mutex_;
  std::map<std::string, std::shared_ptr<DocumentRecords>> documents_;
};

// Reads a save message: filePath, reset, removed (ranks), changed ([rank, record text] pairs), write,
// overwrite.
Expected<DocumentChanges> read_document_changes(const CommandRequest& request);

// `save_document_changes`: applies a save message to the path's records on a worker, in the
// path's lane with every other save of that path, then writes the file atomically when asked. A
// write over a version of the file that `versions` has not seen is refused with
// `changed_elsewhere_reason`, unless the message says to overwrite; each write is noted there.
void install_document_save(CommandRouter& router, SaveTracker& saves, std::shared_ptr<DocumentVersions> versions);

}  // namespace tv
