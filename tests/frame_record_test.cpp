// The frame log's line: what the one formatter writes (against the line as a
// printf writes it, up to the widest values), and what the log reader takes
// back of it, of a DOS log's line ends and of a log written before the crc.
#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include <unistd.h>

#include "framework/frame_record.h"
#include "host/frame_log.h"

namespace {

namespace fs = std::filesystem;

std::string Printed(const framework::FrameRecord& r) {
  char line[256];
  std::snprintf(line, sizeof line,
                "{\"frame\":%u,\"part\":%u,\"clock\":%u,\"step\":%u,\"order\":%u,\"row\":%u,\"crc\":%u}\n", r.frame,
                r.part, r.clock, r.step, r.order, r.row, r.crc);
  return line;
}

std::string Formatted(const framework::FrameRecord& r) {
  char line[framework::kFrameLineBytes];
  // The formatter returns the length, and its call finishes before the string constructor reads
  // the buffer, so no terminating NUL is needed.
  return std::string(line, framework::FormatFrameRecord(r, line));
}

// The last record gives the widest line: each field prints as 4294967295, ten digits.
const framework::FrameRecord kRecords[] = {
    {1, 6, 0, 0, 0, 0, 0},
    {11101, 21, 123456789, 3, 21, 63, 0xCBF43926u},
    {0xFFFFFFFFu, 0xFFFFFFFFu, 0xFFFFFFFFu, 0xFFFFFFFFu, 0xFFFFFFFFu, 0xFFFFFFFFu, 0xFFFFFFFFu},
};

TEST(FrameRecord, LineAsPrintfWritesIt) {
  for (const auto& r : kRecords) {
    EXPECT_EQ(Formatted(r), Printed(r));
    EXPECT_LE(Formatted(r).size(), framework::kFrameLineBytes);
  }
}

class FrameLogFile : public ::testing::Test {
 protected:
  // The process id keeps test processes running side by side off each other's file.
  fs::path path_ = fs::temp_directory_path() / ("frame-record-" + std::to_string(getpid()) + ".jsonl");
  void TearDown() override { fs::remove(path_); }
  // The temporary stream closes at the end of the statement, so the text is written out before a
  // reader opens the file. Binary mode keeps line ends as given, and opening truncates what an
  // earlier call wrote.
  void Write(const std::string& text) { std::ofstream(path_, std::ios::binary) << text; }
};

TEST_F(FrameLogFile, ReaderTakesBackWhatTheFormatterWrote) {
  framework::FrameRecord a = kRecords[1], b = kRecords[1];
  a.frame = 1;
  b.frame = 2;
  b.clock += 26214;
  std::string dosLine = Formatted(b);
  // Goes in before the final newline, so the file holds one line ending in LF and one in CRLF.
  dosLine.insert(dosLine.size() - 1, "\r");
  Write(Formatted(a) + dosLine);
  std::vector<host::FrameLine> lines;
  std::string error;
  ASSERT_TRUE(host::ReadFrameLog(path_.string(), lines, error)) << error;
  ASSERT_EQ(lines.size(), 2u);
  for (size_t i = 0; i < 2; ++i) {
    const framework::FrameRecord& want = i ? b : a;
    EXPECT_TRUE(lines[i].hasCrc);
    // Goes through the field table, so a field added there is compared without a change here.
    for (const auto& f : framework::kFrameFields) EXPECT_EQ(lines[i].*f.member, want.*f.member) << f.key;
  }
}

TEST_F(FrameLogFile, CrcIsOptionalTheOtherFieldsAreNot) {
  std::vector<host::FrameLine> lines;
  std::string error;
  Write("{\"frame\":1,\"part\":6,\"clock\":5,\"step\":1,\"order\":0,\"row\":2}\n");
  ASSERT_TRUE(host::ReadFrameLog(path_.string(), lines, error)) << error;
  EXPECT_FALSE(lines[0].hasCrc);
  EXPECT_EQ(lines[0].row, 2u);
  // This line has a crc but no step; the reader must fail and name the line, counted from one.
  Write("{\"frame\":1,\"part\":6,\"clock\":5,\"order\":0,\"row\":2,\"crc\":7}\n");
  EXPECT_FALSE(host::ReadFrameLog(path_.string(), lines, error));
  EXPECT_NE(error.find("line 1"), std::string::npos) << error;
}

}  // namespace
