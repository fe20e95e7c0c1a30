#include "engine/ntfs/data_runs.h"

#include <algorithm>

#include "engine/bytes.h"

namespace undel::ntfs {
namespace {

constexpr size_t kLargestFieldBytes = 8;

// Reads `width` bytes at `offset` as an unsigned little-endian number.
uint64_t ReadUnsigned(const LeReader& reader, size_t offset, size_t width) {
  uint64_t value = 0;
  for (size_t i = 0; i < width; ++i) {
    value |= uint64_t{*reader.U8(offset + i)} << (8 * i);
  }
  return value;
}

// The same, sign-extended from its top bit when narrower than 8 bytes.
int64_t ReadSigned(const LeReader& reader, size_t offset, size_t width) {
  uint64_t value = ReadUnsigned(reader, offset, width);
  if (width > 0 && width < 8 && (value >> (8 * width - 1)) & 1) {
    value |= ~uint64_t{0} << (8 * width);
  }
  return static_cast<int64_t>(value);
}

bool IsEndOfRuns(const LeReader& reader, size_t offset) {
  if (*reader.U8(offset) == 0) return true;
  const std::optional<uint32_t> four = reader.U32(offset);
  return four && *four == 0xFFFFFFFF;
}

}  // namespace

DecodeResult DecodeRuns(std::span<const std::byte> runs, uint64_t firstVcn,
                        uint64_t lastVcn, const NtfsGeometry& geometry,
                        const RunSink& sink) {
  // An empty attribute has lastVcn one below firstVcn (-1 for the first
  // piece); anything lower is damage. The sum cannot wrap past firstVcn
  // except for that -1, which wraps to 0.
  if (lastVcn + 1 < firstVcn) return DecodeResult::Corrupt("last VCN");
  const uint64_t wantedVcns = lastVcn + 1 - firstVcn;
  const LeReader reader(runs);
  const uint64_t volumeClusters = geometry.volumeClusters();
  // VCNs times the cluster size must stay a byte offset: a hole longer than
  // that would wrap every size computed from it.
  // (A geometry without a cluster size never comes from a parsed boot
  // sector; it is taken as one byte rather than divided by.)
  const uint64_t largestVcnCount =
      UINT64_MAX / std::max<uint64_t>(geometry.clusterBytes(), 1);
  size_t consumed = 0;
  int64_t runningCluster = 0;
  uint64_t counted = 0;
  // Why the runs ended before their end marker, when they did.
  const char* cutAt = nullptr;
  while (true) {
    if (consumed >= runs.size()) return DecodeResult::Corrupt("end marker");
    if (IsEndOfRuns(reader, consumed)) break;
    const uint8_t header = *reader.U8(consumed);
    const size_t lengthBytes = header & 0x0F;
    const size_t offsetBytes = header >> 4;
    if (lengthBytes > kLargestFieldBytes || offsetBytes > kLargestFieldBytes) {
      return DecodeResult::Corrupt("run header");
    }
    if (!reader.Contains(consumed + 1, lengthBytes + offsetBytes)) {
      return DecodeResult::Corrupt("run length");
    }
    const uint64_t length = ReadUnsigned(reader, consumed + 1, lengthBytes);
    const int64_t offset =
        ReadSigned(reader, consumed + 1 + lengthBytes, offsetBytes);
    consumed += 1 + lengthBytes + offsetBytes;

    // A count that wraps could seem to match the VCN range; both terms are
    // bounded before the subtraction.
    if (length > largestVcnCount - counted) {
      return DecodeResult::Corrupt("run length");
    }
    const uint64_t countedWithRun = counted + length;
    if (offsetBytes == 0) {
      // A hole: no clusters, and the running cluster stays where it is.
      counted = countedWithRun;
      sink(kSparseStartCluster, length);
      continue;
    }
    // A start outside the volume means the runs are damaged from here on.
    // The start is computed without overflow: both terms are bounded by
    // checks before the addition.
    int64_t start = 0;
    if (__builtin_add_overflow(runningCluster, offset, &start) || start < 0 ||
        static_cast<uint64_t>(start) >= volumeClusters) {
      cutAt = "run offset";
      break;
    }
    // So does a run that reaches past the volume's last cluster: no
    // reader may be sent there.
    if (length > volumeClusters - static_cast<uint64_t>(start)) {
      cutAt = "run length";
      break;
    }
    runningCluster = start;
    counted = countedWithRun;
    sink(static_cast<uint64_t>(start), length);
  }
  if (counted == wantedVcns) return DecodeResult::Parsed();
  return DecodeResult::Corrupt(cutAt != nullptr ? cutAt : "last VCN");
}

}  // namespace undel::ntfs
