#include "cli/json_output.h"

#include <nlohmann/json.hpp>
#include <string>

namespace undel::cli {
namespace {

// Keys in the order they are added, so that "type" comes first.
using Json = nlohmann::ordered_json;

void WriteLine(std::FILE* out, const Json& object) {
  // Our texts are valid UTF-8 already; replacing keeps a stray byte from
  // ever turning into an exception.
  std::string line =
      object.dump(-1, ' ', false, Json::error_handler_t::replace);
  line.push_back('\n');
  std::fwrite(line.data(), 1, line.size(), out);
}

}  // namespace

void JsonLinesOutput::Item(const WalkedItem& item, const ItemFacts& facts) {
  Json object;
  object["type"] = "item";
  object["path"] = item.path;
  object["name"] = item.name;
  object["folder"] = item.folder;
  object["directory"] = facts.isDirectory;
  object["deleted"] = facts.isDeleted;
  object["size"] = facts.size;
  object["created"] = facts.created;
  object["modified"] = facts.modified;
  object["quality"] = facts.quality;
  object["state"] = StateWord(facts.quality);
  object["freeClusters"] = facts.freeClusters;
  object["totalClusters"] = facts.totalClusters;
  object["firstCluster"] = facts.firstCluster;
  WriteLine(out_, object);
}

void JsonLinesOutput::Summary(const ScanSummary& summary) {
  Json object;
  object["type"] = "summary";
  object["source"] = summary.source;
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
  WriteLine(out_, object);
  std::fflush(out_);
}

}  // namespace undel::cli
