// The summary's form as a table on read_summary: each defect in its order,
// and what a good summary gives.
#include "summary_form.h"

#include <gtest/gtest.h>

#include <string>
#include <string_view>

namespace {

using renumber::SummaryDefect;

// Runs read_summary over a table of texts and compares the defect it returns with the row's. The
// parsed number and second line come back through reference arguments, and are compared only in
// rows that expect no defect. The flag passed beside the text changes the verdict on an unfinished
// last line: "3\n2000" is line_end when whole, while "3\n20" passes with "20" when not.
TEST(SummaryForm, EachTextAsRead) {
  struct Row {
    std::string text;
    bool whole;
    SummaryDefect defect;
    // Accepted values run from -2147483648 to 2147483647; one step past either end is a number
    // defect.
    long long stated = 0;
    const char* second = "";
  } rows[] = {
      {"3\n2000\n", true, SummaryDefect::none, 3, "2000"},
      {"3\r\n2000\r\n", true, SummaryDefect::none, 3, "2000"},
      {"-2147483648\n1999\n", true, SummaryDefect::none, -2147483648LL, "1999"},
      {"2147483647\n2000\n", true, SummaryDefect::none, 2147483647, "2000"},
      {"\xEF\xBB\xBF"
       "3\n2000\n",
       true, SummaryDefect::bom},
      {"3 \n2000\n", true, SummaryDefect::blank},
      {"\n2000\n", true, SummaryDefect::blank},
      {"3\r\r\n2000\n", true, SummaryDefect::blank},
      {"+3\n2000\n", true, SummaryDefect::plus},
      {"3\n2000\n\n", true, SummaryDefect::blank},
      {"3\n2000\n1\n", true, SummaryDefect::third_line},
      {"3\n2000", true, SummaryDefect::line_end},
      {"3\n", true, SummaryDefect::one_line},
      {"", true, SummaryDefect::number},
      {"03\n2000\n", true, SummaryDefect::number},
      {"-0\n2000\n", true, SummaryDefect::number},
      {"2147483648\n2000\n", true, SummaryDefect::number},
      {"-2147483649\n2000\n", true, SummaryDefect::number},
      {"3\v\n2000\n", true, SummaryDefect::blank},
      {"3\n2000\f\n", true, SummaryDefect::blank},
      {"3a\n2000\n", true, SummaryDefect::number},
      // Only the start of a longer file: its last line goes on past it.
      {"3\n20", false, SummaryDefect::none, 3, "20"},
      {"3\n2000\n1", false, SummaryDefect::third_line},
      {"1234", false, SummaryDefect::number},
      {"3\r", false, SummaryDefect::number},
  };
  for (const Row& row : rows) {
    // Rows have no names, so the text itself identifies a failing one.
    SCOPED_TRACE(row.text);
    long long stated = 0;
    std::string_view second;
    EXPECT_EQ(renumber::read_summary(row.text, row.whole, stated, second), row.defect);
    // Defect rows mostly leave the expected values at their defaults, which say nothing about what
    // read_summary stored.
    if (row.defect != SummaryDefect::none) continue;
    EXPECT_EQ(stated, row.stated);
    EXPECT_EQ(second, row.second);
  }
}

}  // namespace
