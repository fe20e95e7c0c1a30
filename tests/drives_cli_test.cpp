// `undelex-cli drives` run as a process of its own: the table and the JSON
// lines of the drives of this machine.
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>
#include <optional>
#include <sstream>
#include <string>

#include "tests/command_run.h"

namespace {

using undel::testing::RunCommand;

TEST(DrivesCommand, RunsAsAProgram) {
  const std::optional<std::string> table =
      RunCommand(std::string(UNDEL_CLI_PATH) + " drives 2>/dev/null");
  ASSERT_TRUE(table);
  EXPECT_TRUE(table->starts_with("Disk")) << *table;
  const std::optional<std::string> lines =
      RunCommand(std::string(UNDEL_CLI_PATH) + " drives --json");
  ASSERT_TRUE(lines);
  std::istringstream in(*lines);
  std::string line;
  while (std::getline(in, line)) {
    const nlohmann::json drive = nlohmann::json::parse(line);
    EXPECT_EQ(drive["type"], "drive");
    EXPECT_GE(drive["totalBytes"].get<uint64_t>(),
              drive["freeBytes"].get<uint64_t>());
  }
}

}  // namespace
