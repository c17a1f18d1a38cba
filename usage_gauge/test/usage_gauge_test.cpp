#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "orva_test/shell_word.h"
#include "orva_test/temp_dir.h"
#include "recorded_failures.h"
#include "tovo/kiv/usage_gauge/metric_exporter.h"
#include "tovo/kiv/usage_gauge/resource_aggregator.h"
#include "tovo/kiv/usage_gauge/resource_calculator.h"
#include "tovo/kiv/usage_gauge/xml_writer.h"
#include "tovo/osal/mock/stat.h"
#include "tovo/testutils/file_utils.h"

namespace {

using namespace tovo::kiv::usage_gauge;
using namespace std::chrono_literals;
using testing::_;
using testing::Return;

// Splits user_us into the seconds and microseconds of a timeval: 2'000'010 becomes tv_sec 2 and
// tv_usec 10. Fields not set here are zero from the value initialisation.
Measurement_snapshot snapshot(std::chrono::nanoseconds at, long user_us, long max_rss) {
  Measurement_snapshot s{};
  s.time = std::chrono::steady_clock::time_point(at);
  s.usage.ru_utime.tv_sec = user_us / 1000000;
  s.usage.ru_utime.tv_usec = user_us % 1000000;
  s.usage.ru_stime.tv_sec = 99;  // never counted
  s.usage.ru_maxrss = max_rss;
  return s;
}

// The order is CPU time, latency, then peak memory, as the tight limits further down show. These
// are high enough that the small test values never exceed them.
constexpr Measurement_thresholds generous{1h, 1h, 1L << 40};

// Takes the aggregator's place behind Measurement_interface and keeps names and paths in order of
// arrival, so a test can check which calls a calculator made and when.
struct Recorder : Measurement_interface {
  void add_measurement(Measurement_snapshot const&, Measurement_snapshot const&, std::string const& name,
                       Measurement_thresholds const&) override {
    names.push_back(name);
  }
  // A std::string must not be built from a null pointer, so null is stored as the text "(null)",
  // which also keeps it distinct from an empty path.
  void set_path(char const* directory) override { paths.emplace_back(directory != nullptr ? directory : "(null)"); }
  std::vector<std::string> names;
  std::vector<std::string> paths;
};

TEST(UsageGauge, WritesTheMetricsDocument) {
  std::ostringstream metrics;
  std::ostringstream rss;
  {
    // The exporter holds on to both streams until the aggregator is gone, so they are declared
    // outside this block. The closing tags are there only once the block has ended.
    Resource_aggregator aggregator(std::make_unique<Metric_exporter>(metrics, rss));
    // CPU time is 2'000'040 - 2'000'010 = 30 microseconds and latency 1250 - 1000 = 250
    // nanoseconds. Memory is not a difference: the peak of 512 is reported as it stands.
    aggregator.add_measurement(snapshot(1000ns, 2'000'010, 300), snapshot(1250ns, 2'000'040, 512), "Suite_Run",
                               generous);
  }
  EXPECT_EQ(metrics.str(),
            "<system>\n"
            "    <metrics>\n"
            "        <metric type=\"CPUTime\">\n"
            "            <value type=\"long\" name=\"microseconds\">30</value>\n"
            "            <value type=\"string\" name=\"TestSequence\">Suite_Run</value>\n"
            "        </metric>\n"
            "        <metric type=\"Latency\">\n"
            "            <value type=\"long\" name=\"nanoseconds\">250</value>\n"
            "            <value type=\"string\" name=\"TestSequence\">Suite_Run</value>\n"
            "        </metric>\n"
            "    </metrics>\n"
            "</system>\n");
  // Memory belongs to the process, not to one measurement, so Suite_Run does not appear here. The
  // sequence name stays empty because no path was set.
  EXPECT_EQ(rss.str(),
            "<system>\n"
            "    <metrics>\n"
            "        <metric type=\"RSS\">\n"
            "            <value type=\"long\" name=\"Size\">512</value>\n"
            "            <value type=\"string\" name=\"TestSequence\"></value>\n"
            "        </metric>\n"
            "    </metrics>\n"
            "</system>\n");
}

TEST(UsageGauge, EmptyAggregatorStillWritesTheFrame) {
  std::ostringstream metrics;
  std::ostringstream rss;
  { Resource_aggregator aggregator(std::make_unique<Metric_exporter>(metrics, rss)); }
  EXPECT_EQ(metrics.str(), "<system>\n    <metrics>\n    </metrics>\n</system>\n");
}

TEST(UsageGauge, XmlWriterEscapesAndStaysAtDepthZero) {
  std::ostringstream out;
  Xml_writer writer(out);
  // With no element open, a value is dropped without trace, while the unmatched end tag below is
  // still written, unindented. The depth must not fall below zero, or the indentation of what
  // follows would be off.
  writer.put_value("lost", true);
  writer.end_tag("a", true);
  // Passing false keeps the start tag, the value and the end tag on one line; end_tag still
  // finishes that line.
  writer.start_tag("b", {{"k", "x&\"<'"}}, false);
  writer.put_value("1 < 2 & 3 > 2", false);
  writer.end_tag("b", false);
  EXPECT_EQ(out.str(), "</a>\n<b k=\"x&amp;&quot;&lt;&apos;\">1 &lt; 2 &amp; 3 &gt; 2</b>\n");
}

// What XML 1.0 cannot hold, not even as a reference, becomes U+FFFD, byte by byte.
TEST(UsageGauge, XmlWriterReplacesWhatXmlCannotHold) {
  // The three UTF-8 bytes of U+FFFD. Replacement goes by input byte, so a rejected three-byte
  // sequence yields three of these.
  std::string const r = "\xEF\xBF\xBD";
  // The first literal is split because a hex escape takes in every hex digit that follows, and
  // "\x01b" would swallow the b. 0x7F stays, since XML 1.0 allows it. Tab, newline and carriage
  // return become references because a parser would otherwise turn them into spaces inside an
  // attribute. The NUL case needs an explicit length, or the string would end before it.
  std::pair<std::string, std::string> const cases[] = {
      {"a\x01"
       "b\x1F\x7F",
       "a" + r + "b" + r + "\x7F"},
      {"t\tn\nr\r", "t&#9;n&#10;r&#13;"},
      {std::string("nul\0", 4), "nul" + r},
      {"\xC3\xA9 \xE2\x82\xAC \xF0\x9F\x98\x80 \xEF\xBF\xBD", "\xC3\xA9 \xE2\x82\xAC \xF0\x9F\x98\x80 \xEF\xBF\xBD"},
      {"\xFF\xC3", r + r},                                  // no UTF-8; cut short at the end
      {"\xC3x", r + "x"},                                   // cut short before another character
      {"\xC0\xAF", r + r},                                  // overlong
      {"\xED\xA0\x80", r + r + r},                          // a surrogate
      {"\xEF\xBF\xBE\xEF\xBF\xBF", r + r + r + r + r + r},  // U+FFFE, U+FFFF
      {"\xF4\x90\x80\x80", r + r + r + r},                  // above U+10FFFF
      {"\xF4\x8F\xBF\xBD", "\xF4\x8F\xBF\xBD"},             // U+10FFFD
  };
  for (auto const& [text, expected] : cases) {
    std::ostringstream out;
    Xml_writer writer(out);
    // The same text goes through the attribute and the element content, as both must be escaped
    // alike.
    writer.start_tag("v", {{"k", text}}, false);
    writer.put_value(text, false);
    writer.end_tag("v", false);
    std::string element = "<v k=\"";
    element.append(expected).append("\">").append(expected).append("</v>\n");
    EXPECT_EQ(out.str(), element) << testing::PrintToString(text);
  }
}

TEST(UsageGauge, ExceededThresholdsAreNonFatalFailures) {
  std::ostringstream metrics;
  std::ostringstream rss;
  Resource_aggregator aggregator(std::make_unique<Metric_exporter>(metrics, rss));
  // Each limit is missed by one: CPU time 17 - 10 = 7 against 6, latency 5 against 4, memory 100
  // against 99.
  Measurement_thresholds const tight{6us, 4ns, 99};
  auto const failures =
      failures_of([&] { aggregator.add_measurement(snapshot(0ns, 10, 50), snapshot(5ns, 17, 100), "first", tight); });
  // The failures are collected instead of failing this test. An ASSERT is needed because the lines
  // below index the result.
  ASSERT_EQ(failures.size(), 3u);
  EXPECT_THAT(failures[0], testing::HasSubstr("Note: Exceeded metric threshold for Latency"));
  EXPECT_THAT(failures[0], testing::HasSubstr("Expected: (value) <= (threshold), actual: 5 vs 4"));
  EXPECT_THAT(failures[1], testing::HasSubstr("Note: Exceeded metric threshold for CPU time"));
  EXPECT_THAT(failures[2], testing::HasSubstr("Note: Exceeded metric threshold for RSS"));
  // A later, smaller measurement still meets the process's earlier peak.
  auto const later = failures_of([&] {
    // This snapshot's own peak is only 10, but the aggregator keeps the 100 seen earlier, and 100
    // exceeds 99. Time and latency are far below 1s, so a single failure remains.
    aggregator.add_measurement(snapshot(0ns, 0, 10), snapshot(1ns, 0, 10), "second", {1s, 1s, 99});
  });
  ASSERT_EQ(later.size(), 1u);
  EXPECT_THAT(later[0], testing::HasSubstr("RSS"));
}

TEST(UsageGauge, NamesTheMeasurementAfterTheRunningTest) {
  Recorder recorder;
  {
    // Given the UnitTest instance, the calculator replaces "given" with suite and test name joined
    // by an underscore; with nullptr it keeps the given name.
    Resource_calculator inside("given", 1s, 1s, 1L << 40, recorder, testing::UnitTest::GetInstance());
    Resource_calculator outside("given", "/tmp/out", 1s, 1s, 1L << 40, recorder, nullptr);
    // Ending explicitly does not cancel the measurement made on destruction, so "given" is
    // recorded twice. Destruction runs in reverse order, which is why the name from `inside` comes
    // last although it was constructed first.
    outside.end_measurement();  // and once more when destroyed
  }
  EXPECT_THAT(recorder.names,
              testing::ElementsAre("given", "given", "UsageGauge_NamesTheMeasurementAfterTheRunningTest"));
  EXPECT_THAT(recorder.paths, testing::ElementsAre("(null)", "/tmp/out"));
}

TEST(UsageGauge, FailedUsageReadingsDropTheMeasurement) {
  Recorder recorder;
  tovo::osal::mock::MockResources resources;
  // The three results are used in order: -1 at the start of "a", 0 at the start of "b", -1 at the
  // end of "b". After a failed start no second reading is taken, as a fourth call would break this
  // expectation.
  EXPECT_CALL(resources, getrusage(RUSAGE_SELF, _)).WillOnce(Return(-1)).WillOnce(Return(0)).WillOnce(Return(-1));
  { Resource_calculator failed_start("a", 1s, 1s, 1, recorder, nullptr); }
  { Resource_calculator failed_end("b", 1s, 1s, 1, recorder, nullptr); }
  EXPECT_TRUE(recorder.names.empty());
}

// Returns what the command prints. A non-zero exit adds a marker, so a command that fails silently
// cannot pass for one with empty output.
std::string run(std::string const& command) {
  std::string output;
  if (FILE* pipe = ::popen(command.c_str(), "r")) {
    char buffer[256];
    while (std::fgets(buffer, sizeof buffer, pipe) != nullptr)
      output += buffer;
    if (::pclose(pipe) != 0) output += "<exit status>";
  }
  return output;
}

std::string xpath(std::string const& file, std::string const& expression) {
  std::string output = run(std::string(XMLLINT) + " --xpath " + orva_test::shell_word(expression) + " " +
                           orva_test::shell_word(file) + " 2>&1");
  // Removes just the one newline that xmllint adds. A value that itself ends in a newline, as in
  // the last test, keeps its own.
  if (!output.empty() && output.back() == '\n') output.pop_back();
  return output;
}

// A path stays empty when no such file was found, so callers assert on that first.
struct Report_files {
  std::string metrics;
  std::string rss;
};

// Measures once under `name`, with the reports going to `dir`, and finds the two files.
Report_files write_reports(std::string const& name, std::string const& dir) {
  tovo::osal::mock::Process process;
  EXPECT_CALL(process, get_executable_path()).WillRepeatedly(Return("/opt/t/unit"));
  {
    // The order of declaration matters: the gauge is destroyed first and delivers its measurement,
    // then the aggregator finishes both files. The mocked process outlives them both.
    Resource_aggregator aggregator;
    Resource_calculator gauge(name, dir.c_str(), 1h, 1h, 1L << 40, aggregator, nullptr);
  }
  Report_files files;
  for (auto const& entry : std::filesystem::directory_iterator(dir)) {
    std::string const file = entry.path().filename().string();
    // rfind with position 0 matches only at the start of the name. The prefix "unit" is the last
    // component of the mocked executable path.
    if (file.rfind("unit_metrics_", 0) == 0) files.metrics = entry.path().string();
    if (file.rfind("unit_rss_", 0) == 0) files.rss = entry.path().string();
  }
  return files;
}

std::string without_slashes(std::string text) {
  text.erase(std::remove(text.begin(), text.end(), '/'), text.end());
  return text;
}

TEST(UsageGauge, ReportFilesAreReadBackByAnXmlParser) {
  if (std::string(XMLLINT).find("NOTFOUND") != std::string::npos) GTEST_SKIP() << "xmllint is not installed";
  orva_test::Temp_dir const temp{"usage_gauge"};
  std::string const& dir = temp.path();
  Report_files const files = write_reports("a&b <c> \"d\"", dir);
  ASSERT_FALSE(files.metrics.empty());
  ASSERT_FALSE(files.rss.empty());
  EXPECT_EQ(files.metrics.substr(files.metrics.size() - 4), ".xml");
  EXPECT_EQ(xpath(files.metrics, "string(/system/metrics/metric[@type='Latency']/value[@name='TestSequence'])"),
            "a&b <c> \"d\"");
  // CPUTime and Latency; RSS goes to its own file.
  EXPECT_EQ(xpath(files.metrics, "count(/system/metrics/metric)"), "2");
  // The RSS report is named after directory and executable with the slashes taken out, so "/tmp/x"
  // would give "tmpxunit".
  EXPECT_EQ(xpath(files.rss, "string(/system/metrics/metric[@type='RSS']/value[@name='TestSequence'])"),
            without_slashes(dir + "/unit"));
}

// Whole seconds since the epoch, the number that the report names are built with.
long seconds_now() {
  return static_cast<long>(
      std::chrono::duration_cast<std::chrono::seconds>(std::chrono::system_clock::now().time_since_epoch()).count());
}

// A link at a report's name, as anyone may put one in a folder that others can write, is
// neither written through nor replaced: the report takes a name of its own.
TEST(UsageGauge, ALinkAtAReportsNameIsLeftAlone) {
  orva_test::Temp_dir const temp{"usage_gauge"};
  std::string const victim = temp.write("victim", "keep");
  tovo::osal::mock::Process process;
  EXPECT_CALL(process, get_executable_path()).WillRepeatedly(Return("/opt/t/unit"));
  std::vector<std::string> links;
  {
    long const before = seconds_now();
    Resource_aggregator aggregator;
    // The clock is read again on each pass, so a second that begins while links are being made
    // gets its own pair. Starting at 1000 and ticking once, the loop covers 1000 and 1001.
    for (long second = before; second <= seconds_now(); ++second) {
      for (char const* kind : {"_metrics_", "_rss_"}) {
        links.push_back(temp.file("unit" + std::string(kind) + std::to_string(second) + ".xml"));
        std::filesystem::create_symlink(victim, links.back());
      }
    }
    Resource_calculator gauge("linked", temp.path().c_str(), 1h, 1h, 1L << 40, aggregator, nullptr);
  }
  EXPECT_EQ(tovo::testutils::get_file_content(victim), "keep");
  std::size_t reports = 0;
  for (auto const& entry : std::filesystem::directory_iterator(temp.path())) {
    std::string const name = entry.path().filename().string();
    if (entry.is_symlink() || name == "victim") continue;
    // With the usual name taken, the report's own name ends in the process id.
    EXPECT_NE(name.find("_" + std::to_string(::getpid()) + ".xml"), std::string::npos) << name;
    // The closing tag shows that the document was completed under the new name.
    EXPECT_THAT(tovo::testutils::get_file_content(entry.path().string()), testing::HasSubstr("</system>")) << name;
    ++reports;
  }
  EXPECT_EQ(reports, 2u);
}

// Control bytes and bytes that are not UTF-8, in the test's name and in the directory.
TEST(UsageGauge, ReportsAreWellFormedWhateverTheNames) {
  if (std::string(XMLLINT).find("NOTFOUND") != std::string::npos) GTEST_SKIP() << "xmllint is not installed";
  orva_test::Temp_dir const temp{"usage_gauge"};
  std::string const dir = temp.path() + "/d\x01\xFF";
  std::filesystem::create_directory(dir);
  Report_files const files = write_reports("ctl\x01\x1B bad\xC3\xFF tab\tline\n", dir);
  ASSERT_FALSE(files.metrics.empty());
  ASSERT_FALSE(files.rss.empty());
  for (std::string const& file : {files.metrics, files.rss}) {
    // With --noout, xmllint prints nothing for a well-formed file, so any output is an error
    // message or the exit marker.
    EXPECT_EQ(run(std::string(XMLLINT) + " --noout " + orva_test::shell_word(file) + " 2>&1"), "") << file;
  }
  std::string const r = "\xEF\xBF\xBD";
  // 0x01 and 0x1B are barred control characters, and 0xC3 followed by 0xFF is not UTF-8, so each
  // of the four bytes is replaced. Tab and newline come back unchanged.
  EXPECT_EQ(xpath(files.metrics, "string(/system/metrics/metric[@type='CPUTime']/value[@name='TestSequence'])"),
            "ctl" + r + r + " bad" + r + r + " tab\tline\n");
  EXPECT_EQ(xpath(files.rss, "string(/system/metrics/metric[@type='RSS']/value[@name='TestSequence'])"),
            without_slashes(temp.path()) + "d" + r + r + "unit");
}

}  // namespace
