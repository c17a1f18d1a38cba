/*
 * Pins the text form of the messages, in which the id stands on the first line, a field on each
 * further line, and list entries each end with a percent sign. Writers are compared with literal
 * texts, while readers get both written and handmade ones. Bad input is told apart by exception:
 * wrong ids, empty names and unknown enum values give Execution_manager_internal_error, while
 * fields that are missing or do not parse give stream failures or std::invalid_argument. The two
 * splitting helpers are tested on their own at the end.
 */
#include "ara/exec/message_codec.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <functional>

#include "ara/exec/em_errors.h"

namespace ara::exec {
namespace {

using ::testing::ElementsAre;
using ::testing::IsEmpty;

TEST(MessageCodec, WritesEveryRecordInItsTextForm) {
  // The numbers all differ, so a swapped pair would show. The function group state is the third
  // member but is written last, after all the numbers.
  Message_process_state_notification process{"app", -5, "FG.On", 7, 8, 9, -10, 11};
  // Several rows pin an edge. A request made with an id of its own writes that id, as 42 does in
  // place of 1003. An empty list still writes its line, giving "1104\n\n". The value 4000000000
  // does not fit a signed 32-bit number, and flags are written as 1 or 0.
  std::pair<std::string, std::string> const cases[] = {
      {serialize(General_error_response{"boom"}), "0\nboom\n"},
      {serialize(Message_get_state_request{"FG1"}), "1000\nFG1\n"},
      {serialize(Message_set_state_request{"FG1", "On"}), "1001\nFG1\nOn\n"},
      {serialize(Message_get_phase_request{"FG1"}), "1002\nFG1\n"},
      {serialize(Message_get_fg_info_request{}), "1003\n"},
      {serialize(Message_get_fg_info_request{42}), "42\n"},
      {serialize(Message_get_fg_states_request{1004, "FG1"}), "1004\nFG1\n"},
      {serialize(Message_get_initial_machine_state_transition_result_request{}), "1005\n"},
      {serialize(Message_get_execution_error_request{"FG1"}), "1006\nFG1\n"},
      {serialize(Message_set_state_request_update{"FG1", "On"}), "1007\nFG1\nOn\n"},
      {serialize(Message_get_state_response{"On"}), "1100\nOn\n"},
      {serialize(Message_get_phase_response{"On", -3}), "1102\nOn\n-3\n"},
      {serialize(Message_get_fg_info_response{{"A", "B"}}), "1103\nA%B%\n"},
      {serialize(Message_get_fg_states_response{{"On", "Off"}}), "1104\nOn%Off%\n"},
      {serialize(Message_get_fg_states_response{}), "1104\n\n"},
      {serialize(Message_get_execution_error_response{4000000000U}), "1106\n4000000000\n"},
      {serialize(Message_get_suspend_system_response{true}), "1110\n1\n"},
      {serialize(Message_get_suspend_system_request{}), "1111\n"},
      {serialize(Message_restart_process_request{"p1"}), "2000\np1\n"},
      {serialize(Message_stop_process_request{"p1"}), "2001\np1\n"},
      {serialize(process), "3002\napp\n-5\n7\n8\n9\n-10\n11\nFG.On\n"},
      {serialize(Message_application_hello{"demo"}), "4000\ndemo\n"},
      {serialize(Message_application_report_state{ExecutionState::kTerminating}), "4001\n1\n"},
      {serialize(Message_application_report_exit{"a b", 3, ""}), "4002\na b\n3\n\n"},
      {serialize(Message_application_report_invalid{"x", 255}), "4003\nx\n255\n"},
      {serialize(Message_function_group_state_notification{"FG1", "On", -1, 2}), "5002\nFG1\nOn\n-1\n2\n"},
      {serialize(Supervision_request{false}), "6000\n0\n"},
      {serialize(Supervision_response{Deactivation_status::kNotDeactivated}), "6001\n2\n"},
      {serialize_only_id(3000), "3000\n"},
      {serialize_only_id(5000) + "FG1", "5000\nFG1"},
  };
  for (auto const& [written, expected] : cases)
    EXPECT_EQ(written, expected);
}

TEST(MessageCodec, ReadsBackWhatTheWritersWrote) {
  Message_process_state_notification process;
  deserialize(serialize(Message_process_state_notification{"app", -5, "FG.On", 7, 8, 9, -10, 11}), process);
  EXPECT_EQ(process.application_id, "app");
  EXPECT_EQ(process.number_1, -5);
  EXPECT_EQ(process.function_group_state, "FG.On");
  EXPECT_EQ(process.number_2, 7);
  EXPECT_EQ(process.number_5, -10);
  EXPECT_EQ(process.number_6, 11);

  Message_get_phase_response phase;
  deserialize("1102\nOn\n-3\n", phase);
  EXPECT_EQ(phase.state, "On");
  EXPECT_EQ(phase.transition, -3);

  Message_function_group_state_notification fg;
  // 4294967295 is the largest 32-bit unsigned value, next to a field that must keep its minus
  // sign.
  deserialize("5002\nFG1\nOn\n-1\n4294967295\n", fg);
  EXPECT_EQ(fg.function_group, "FG1");
  EXPECT_EQ(fg.state, "On");
  EXPECT_EQ(fg.number_1, -1);
  EXPECT_EQ(fg.number_2, 4294967295U);

  Message_application_report_exit exit_report;
  // Free text keeps its blank and may be empty, even as the last field.
  deserialize(serialize(Message_application_report_exit{"first text", 7, ""}), exit_report);
  EXPECT_EQ(exit_report.first_text, "first text");
  EXPECT_EQ(exit_report.number, 7U);
  EXPECT_EQ(exit_report.second_text, "");

  Message_set_state_request set;
  deserialize("1001\nA B\nOn\n", set);  // a name with a blank is read as two fields
  EXPECT_EQ(set.function_group, "A");
  // The second word of the name lands in the state, and the "On" that is left over raises no
  // error.
  EXPECT_EQ(set.state, "B");

  Message_application_report_state report;
  // Pins that 256, whose low byte is zero, reads as kRunning, while the value 2 is refused in a
  // later test.
  deserialize("4001\n256\n", report);
  EXPECT_EQ(report.execution_state, ExecutionState::kRunning);

  EXPECT_EQ(deserialize("6001\n1\n").status, Deactivation_status::kDeactivated);
  // Only 1 means deactivated. An unknown status such as 7 is not an error but falls on the side of
  // not deactivated.
  for (char const* text : {"6001\n0\n", "6001\n2\n", "6001\n7\n"}) {
    EXPECT_EQ(deserialize(text).status, Deactivation_status::kNotDeactivated) << text;
  }
  EXPECT_EQ(peek_message_id("4294967295\n"), 4294967295U);
}

TEST(MessageCodec, ReadsErrorTextsWholeAndEmptyListsAsEmpty) {
  General_error_response error;
  deserialize("0\nno such function group\n", error);
  EXPECT_EQ(error.error_text, "no such function group");
  // Reads into the same record again, so an empty text has to overwrite the earlier one.
  deserialize("0\n\n", error);
  EXPECT_EQ(error.error_text, "");

  // Starts with an entry, so the test fails if the reader adds to the list instead of replacing
  // it.
  Message_get_fg_info_response groups{{"old"}};
  deserialize(serialize(Message_get_fg_info_response{}), groups);
  EXPECT_THAT(groups.function_groups, IsEmpty());
  Message_get_fg_states_response states;
  deserialize("1104\nOn%Off%\n", states);
  EXPECT_THAT(states.states, ElementsAre("On", "Off"));
}

TEST(MessageCodec, RejectsWrongIdentifiersAndEmptyNames) {
  // A null `what` means that the text must be read without an error.
  struct Case {
    char const* text;
    std::function<void(std::string const&)> read;
    char const* what;
  };
  // A name counts only once its newline has come: "1002\nA" is reported as empty, just like a text
  // that stops after the id. For requests that carry an id, the record's own value is the one
  // expected, so a record made with 7 refuses the text 1003. A list message may lack its list line
  // altogether.
  Case const cases[] = {
      {"1100\nOn\n",
       [](auto const& t) {
         Message_get_phase_response m;
         deserialize(t, m);
       },
       "deserialize(Message_get_phase_response): invalid message id: 1100"},
      {"1000\n\n",
       [](auto const& t) {
         Message_get_state_request m;
         deserialize(t, m);
       },
       "deserialize(Message_get_state_request): function_group is empty"},
      {"1002\nA",
       [](auto const& t) {
         Message_get_phase_request m;
         deserialize(t, m);
       },
       "deserialize(Message_get_phase_request): function_group is empty"},
      {"1000",
       [](auto const& t) {
         Message_get_state_request m;
         deserialize(t, m);
       },
       "deserialize(Message_get_state_request): function_group is empty"},
      {"1002",
       [](auto const& t) {
         Message_get_phase_request m;
         deserialize(t, m);
       },
       "deserialize(Message_get_phase_request): function_group is empty"},
      {"4001\n2\n",
       [](auto const& t) {
         Message_application_report_state m;
         deserialize(t, m);
       },
       "deserialize(Message_application_report_state): invalid value for enum ExecutionState: 2"},
      {"1003\n", [](auto const& t) { deserialize(t, Message_get_fg_info_request{7}); },
       "deserialize(Message_get_fg_info_request): invalid message id: 1003"},
      {"1111\n", [](auto const& t) { deserialize(t, Message_get_suspend_system_request{1110}); },
       "deserialize(Message_get_suspend_system_request): invalid message id: 1111"},
      {"1103\n",
       [](auto const& t) {
         Message_get_fg_info_response m;
         deserialize(t, m);
       },
       nullptr},
  };
  for (Case const& c : cases) {
    if (c.what == nullptr) {
      EXPECT_NO_THROW(c.read(c.text)) << c.text;
      continue;
    }
    try {
      c.read(c.text);
      // Reached only when the read did not throw; without it a missing error would pass unnoticed.
      ADD_FAILURE() << "no error for " << c.text;
    } catch (Execution_manager_internal_error const& e) {
      EXPECT_STREQ(e.what(), c.what);
    }
  }
  // The record is given the same id as the text, and its empty name is filled by the read.
  Message_get_fg_states_request states_request{1004, ""};
  EXPECT_NO_THROW(deserialize("1004\nFG1\n", states_request));
  EXPECT_EQ(states_request.function_group, "FG1");
}

TEST(MessageCodec, MalformedFieldsRaiseStreamFailuresAndLeaveTheRecord) {
  // The state "On" is read without trouble before "x" fails, yet the record keeps both old values.
  // The reader must therefore parse all fields before it assigns any.
  Message_get_phase_response phase{"kept", 9};
  EXPECT_THROW(deserialize("1102\nOn\nx\n", phase), std::ios_base::failure);
  EXPECT_EQ(phase.state, "kept");
  EXPECT_EQ(phase.transition, 9);
  // One above the largest 32-bit unsigned value, which an earlier test reads successfully.
  EXPECT_THROW(peek_message_id("4294967296\n"), std::ios_base::failure);
  EXPECT_THROW(peek_message_id("\n"), std::ios_base::failure);
  Message_get_suspend_system_response suspend;
  // Flags and the exit report's number raise std::invalid_argument when their text is no number,
  // unlike the transition above, which raises a stream failure.
  EXPECT_THROW(deserialize("1110\nyes\n", suspend), std::invalid_argument);
  Message_application_report_exit exit_report;
  EXPECT_THROW(deserialize("4002\na\nnone\nb\n", exit_report), std::invalid_argument);
  // Here the lines run out before the number, which is a stream failure and not a bad number.
  EXPECT_THROW(deserialize("4002\na\n", exit_report), std::ios_base::failure);
  Message_process_state_notification process;
  EXPECT_THROW(deserialize("3002\napp\n1\n", process), std::ios_base::failure);
}

TEST(MessageCodec, SplitsListsAndWords) {
  // The old entry must be gone after the first call, as str_to_vec replaces what the vector held.
  std::vector<std::string> out{"stale"};
  // The percent sign ends an entry and does not separate two, so "A%B%" and "A%B" both give two
  // entries and "%" gives one empty entry. Only the first pair spells out its type; the others
  // take theirs from it.
  for (auto [text, expected] : {std::pair<char const*, std::vector<std::string>>{"A%B%", {"A", "B"}},
                                {"A%B", {"A", "B"}},
                                {"%%", {"", ""}},
                                {"%", {""}},
                                {"A", {"A"}},
                                {"", {}}}) {
    str_to_vec(out, text);
    EXPECT_EQ(out, expected) << text;
  }
  // Blanks and tabs split words, and a run of them counts once. Leading blanks yield one empty
  // word while trailing ones add nothing after a word. An empty text gives one empty word, where
  // str_to_vec gives no entry.
  for (auto [text, expected] : {std::pair<char const*, std::vector<std::string>>{"  a b  c ", {"", "a", "b", "c"}},
                                {"a\tb", {"a", "b"}},
                                {"abc", {"abc"}},
                                {"   ", {""}},
                                {"", {""}}}) {
    std::vector<std::string> words{"kept"};
    // Takes its arguments in the opposite order to str_to_vec and appends, so "kept" has to stay
    // in front.
    char_arr_to_vec(text, words);
    expected.insert(expected.begin(), "kept");
    EXPECT_EQ(words, expected) << '"' << text << '"';
  }
  std::vector<std::string> words;
  EXPECT_THROW(char_arr_to_vec(nullptr, words), std::logic_error);
}

}  // namespace
}  // namespace ara::exec
