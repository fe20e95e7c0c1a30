/*
 * Writes scan and recovery results as JSON Lines. Item lines are built by hand into the
 * OutputBuffer, with keys in the order an ordered_json dump would give. Summaries and
 * recovered-file lines are built as ordered_json objects and written whole through WriteLine.
 * Summary flushes the buffered item lines before writing its own line, so the summary always comes
 * after every item.
 */
#include "cli/json_output.h"

#include <nlohmann/json.hpp>
#include <string>

#include "cli/json_text.h"

namespace undel::cli {
namespace {

// Keys in the order they are added, so that "type" comes first.
using Json = nlohmann::ordered_json;

// Dumps compactly (indent -1) without forcing ASCII, so non-ASCII text stays as UTF-8 bytes and
// control characters inside strings are escaped; the object therefore never spans more than one
// line.
void WriteLine(std::FILE* out, const Json& object) {
  // Our texts are valid UTF-8 already; replacing keeps a stray byte from
  // ever turning into an exception.
  std::string line =
      object.dump(-1, ' ', false, Json::error_handler_t::replace);
  // The newline ends the record: JSON Lines readers split on it.
  line.push_back('\n');
  std::fwrite(line.data(), 1, line.size(), out);
}

}  // namespace

// Appends one item line to the buffer instead of building a Json object; the bytes must match what
// a dump would give, key for key.
void JsonLinesOutput::Item(const WalkedItem& item,
                           const display::ItemFacts& facts) {
  // The keys and their order as a dump of an ordered_json object gives them.
  fmt::memory_buffer& line = items_.bytes();
  // The name and the folder are parts of the path: when the path needs no
  // escaping, neither do they.
  const auto appendPathPart =
      IsPlainJsonText(item.path) ? AppendPlainJsonString : AppendJsonString;
  items_.Append(R"({"type":"item","path":)");
  appendPathPart(item.path, line);
  items_.Append(R"(,"name":)");
  appendPathPart(item.name, line);
  items_.Append(R"(,"folder":)");
  appendPathPart(item.folder, line);
  items_.Append(R"(,"directory":)");
  AppendJsonBool(facts.isDirectory, line);
  items_.Append(R"(,"deleted":)");
  AppendJsonBool(facts.isDeleted, line);
  items_.Append(R"(,"size":)");
  AppendJsonNumber(facts.size, line);
  items_.Append(R"(,"created":)");
  AppendPlainJsonString(facts.created.view(), line);
  items_.Append(R"(,"modified":)");
  AppendPlainJsonString(facts.modified.view(), line);
  items_.Append(R"(,"quality":)");
  // The int64_t wrapping picks the signed overload of AppendJsonNumber for the narrower quality
  // value.
  AppendJsonNumber(int64_t{facts.quality}, line);
  items_.Append(R"(,"state":)");
  AppendPlainJsonString(display::StateWord(facts.quality), line);
  items_.Append(R"(,"freeClusters":)");
  AppendJsonNumber(facts.freeClusters, line);
  items_.Append(R"(,"totalClusters":)");
  AppendJsonNumber(facts.totalClusters, line);
  items_.Append(R"(,"firstCluster":)");
  AppendJsonNumber(facts.firstCluster, line);
  // The newline is part of the appended bytes, since items_ writes its buffer out as it stands;
  // LineDone then marks one complete line.
  items_.Append("}\n");
  items_.LineDone();
}

void JsonLinesOutput::Summary(const ScanSummary& summary) {
  // Item lines wait in items_; without this flush they would reach out_ after the summary, or not
  // at all.
  items_.Flush();
  Json object;
  object["type"] = "summary";
  object["source"] = summary.source;
  // No file system when neither scanner knew the boot sector: the key is still written, as null.
  if (summary.fileSystem) {
    object["fileSystem"] = FileSystemName(*summary.fileSystem);
  } else {
    object["fileSystem"] = nullptr;
  }
  object["scan"] = ScanKindName(summary.kind);
  object["succeeded"] = summary.succeeded;
  object["stopped"] = summary.stopped;
  object["errorCode"] = summary.errorCode;
  object["errorText"] = summary.errorText;
  object["files"] = summary.counts.files;
  object["folders"] = summary.counts.folders;
  object["deletedFiles"] = summary.counts.deletedFiles;
  object["items"] = summary.counts.items;
  object["unreadableSectors"] = summary.unreadableSectors;
  object["bootChecksumMismatch"] = summary.bootChecksumMismatch;
  object["backupBootRegionUsed"] = summary.backupBootRegionUsed;
  object["recordsRead"] = summary.damage.recordsRead;
  object["unreadableRecords"] = summary.damage.unreadableRecords;
  object["corruptRecords"] = summary.damage.corruptRecords;
  object["brokenChains"] = summary.damage.brokenChains;
  object["loopsCut"] = summary.damage.loopsCut;
  // Starting from Json::object() makes an empty list of corrupt fields come out as {}, where an
  // untouched Json would dump as null.
  Json fields = Json::object();
  for (const auto& [field, records] : summary.damage.corruptFields) {
    fields[field] = records;
  }
  object["corruptFields"] = std::move(fields);
  WriteLine(out_, object);
  // The summary is the last line of a scan, so it is pushed to the reader at once.
  std::fflush(out_);
}

void WriteRecoveredFileJson(std::FILE* out, const FileReport& file) {
  Json object;
  object["type"] = "file";
  object["path"] = file.listedPath;
  if (!file.writtenPath.empty()) object["written"] = file.writtenPath;
  object["size"] = file.size;
  object["outcome"] = OutcomeName(file.outcome);
  // Outcome-specific keys appear only for their outcome, so other file lines lack them entirely.
  if (file.outcome == kSaveUnreadable) {
    object["unreadableBytes"] = file.unreadableBytes;
  }
  if (file.outcome == kSaveFailed) object["error"] = file.errorText;
  WriteLine(out, object);
}

// Unlike the scan summary, fileSystem here is always a name, never null.
void WriteRecoverSummaryJson(std::FILE* out, const RecoverSummary& summary) {
  Json object;
  object["type"] = "summary";
  object["source"] = summary.source;
  object["target"] = summary.target;
  object["fileSystem"] = FileSystemName(summary.fileSystem);
  object["scan"] = ScanKindName(summary.kind);
  object["succeeded"] = summary.succeeded;
  object["stopped"] = summary.stopped;
  object["errorCode"] = summary.errorCode;
  object["errorText"] = summary.errorText;
  object["scanUnreadableSectors"] = summary.scanUnreadableSectors;
  object["filesSaved"] = summary.totals.filesSaved;
  object["foldersCreated"] = summary.totals.foldersCreated;
  object["timesNotSet"] = summary.totals.timesNotSet;
  object["complete"] = summary.complete;
  object["reused"] = summary.reused;
  object["unreadable"] = summary.unreadable;
  object["failed"] = summary.failed;
  WriteLine(out, object);
}

}  // namespace undel::cli
