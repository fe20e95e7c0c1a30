#include "engine/engine.h"

namespace undel {

Engine::Engine() : ntfs_(errors_), fat_(errors_) {}

Scanner& Engine::Active() {
  if (activeIsNtfs_.load() != 0) return ntfs_;
  return fat_;
}

bool Engine::StartNtfsScan(ScanRequest request) {
  return StartScan(ntfs_, std::move(request));
}

bool Engine::StartFatScan(ScanRequest request) {
  request.unformatMode = 0;
  return StartScan(fat_, std::move(request));
}

bool Engine::StartScan(Scanner& scanner, ScanRequest request) {
  if (!scanner.PrepareScanStart()) return false;
  ClearResults();
  scanner.volumeReader().UseSourceMap(sourceMap_);
  scanner.StoreScanRequest(std::move(request));
  return scanner.LaunchScanWorker();
}

void Engine::ClearResults() {
  // A worker of the other scanner may still be using its results (the
  // console never starts a scan while one runs, but callers of the library
  // may): those are left alone.
  for (Scanner* scanner : {static_cast<Scanner*>(&ntfs_),
                           static_cast<Scanner*>(&fat_)}) {
    if (scanner->WorkersIdle()) scanner->Clear();
  }
}

namespace {
// Built when the library is loaded, destroyed when it is unloaded.
Engine theEngine;
}  // namespace

Engine& TheEngine() { return theEngine; }

}  // namespace undel
