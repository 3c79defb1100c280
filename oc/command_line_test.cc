#include "oc/command_line.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <ostream>
#include <string>
#include <vector>

namespace kestor {

// Readable failures of the field errors.
void PrintTo(const FieldError& e, std::ostream* out) {
  *out << "{" << field_name(e.field) << " " << field_error_kind_name(e.kind) << " '" << e.given
       << "' " << e.low << ".." << e.high << "}";
}

namespace {

OcCommand parse(std::vector<std::string_view> args) { return parse_command_line(args); }

TEST(CommandLineTest, ValuesAndOptions) {
  const OcCommand plain = parse({"100", "2", "10", "0.95", "0.90"});
  ASSERT_EQ(plain.action, OcCommand::Action::kRun);
  EXPECT_EQ(plain.raw.N, 100);
  EXPECT_EQ(plain.raw.K1, 2);
  EXPECT_EQ(plain.raw.K2, 10);
  EXPECT_EQ(plain.raw.one_minus_alpha, 0.95);
  EXPECT_EQ(plain.raw.one_minus_beta, 0.90);
  EXPECT_TRUE(plain.csv_path.empty());
  EXPECT_TRUE(plain.svg_path.empty());
  EXPECT_EQ(plain.given[4], "0.90");

  // Options anywhere, in both spellings; negative numbers are values.
  const OcCommand mixed = parse({"--csv", "a.csv", "-7", "--svg=b.svg", "-0", "+3", "-.5", "1e0"});
  ASSERT_EQ(mixed.action, OcCommand::Action::kRun) << mixed.error;
  EXPECT_EQ(mixed.csv_path, "a.csv");
  EXPECT_EQ(mixed.svg_path, "b.svg");
  EXPECT_EQ(mixed.raw.N, -7);
  EXPECT_EQ(mixed.raw.K1, 0);
  EXPECT_EQ(mixed.raw.K2, 3);
  EXPECT_EQ(mixed.raw.one_minus_alpha, -0.5);
  EXPECT_EQ(mixed.raw.one_minus_beta, 1.0);

  // The integer range ends exactly at the 32-bit limits, the classic one at
  // the 16-bit limits; "--" ends options.
  const OcCommand limits = parse({"--", "2147483647", "-2147483648", "5", ".5", "1E-3"});
  ASSERT_EQ(limits.action, OcCommand::Action::kRun) << limits.error;
  EXPECT_EQ(limits.raw.N, 2147483647);
  EXPECT_EQ(limits.raw.K1, -2147483648);
  EXPECT_EQ(limits.raw.one_minus_alpha, 0.5);
  EXPECT_EQ(limits.raw.one_minus_beta, 0.001);
  EXPECT_FALSE(limits.classic);
  const OcCommand classic = parse({"32767", "-32768", "32767", ".5", ".5", "--classic"});
  ASSERT_EQ(classic.action, OcCommand::Action::kRun) << classic.error;
  EXPECT_TRUE(classic.classic);
  EXPECT_EQ(classic.raw.N, 32767);
  EXPECT_EQ(classic.raw.K1, -32768);

  // The list of k: rising, each once, checked against the corrected N.
  const OcCommand listed = parse(
      {"--k", "7,0,+3,7,100", "--plan=p.csv", "--plan-steps=s.csv", "100", "2", "10", ".95", ".9"});
  ASSERT_EQ(listed.action, OcCommand::Action::kRun) << listed.error;
  EXPECT_TRUE(listed.ks_given);
  EXPECT_EQ(listed.ks, (std::vector<int32_t>{0, 3, 7, 100}));
  EXPECT_EQ(listed.plan_path, "p.csv");
  EXPECT_EQ(listed.plan_steps_path, "s.csv");
  EXPECT_FALSE(plain.ks_given);
  const OcCommand low_lot = parse({"--k=2", "-5", "1", "2", ".95", ".9"});
  ASSERT_EQ(low_lot.action, OcCommand::Action::kRun) << low_lot.error;
  EXPECT_EQ(low_lot.ks, std::vector<int32_t>{2});

  // Decimals are read as the dialogue reads them: past the double range the
  // value is infinite, and the correction then caps it.
  const OcCommand huge = parse({"10", "1", "2", "1e999", "-1e999"});
  ASSERT_EQ(huge.action, OcCommand::Action::kRun);
  EXPECT_GT(huge.raw.one_minus_alpha, 1e308);
  EXPECT_LT(huge.raw.one_minus_beta, -1e308);

  // --also takes the next five arguments as a plan of their own, options and
  // negative numbers included; the flags stand anywhere.
  const OcCommand also =
      parse({"--also", "200", "-4", "20", "0.9", "0.8", "100", "--strict", "2", "10", "0.95",
             "0.90", "--also", "3", "1", "2", "0.5", "1", "--compare"});
  ASSERT_EQ(also.action, OcCommand::Action::kRun) << also.error;
  EXPECT_TRUE(also.strict);
  EXPECT_TRUE(also.compare);
  EXPECT_EQ(also.raw.N, 100);
  EXPECT_EQ(also.raw.one_minus_beta, 0.90);
  ASSERT_EQ(also.also.size(), 2u);
  EXPECT_EQ(also.also[0].raw.N, 200);
  EXPECT_EQ(also.also[0].raw.K1, -4);
  EXPECT_EQ(also.also[0].given[4], "0.8");
  EXPECT_EQ(also.also[1].raw.K1, 1);
  EXPECT_EQ(also.also[1].raw.one_minus_beta, 1.0);
  EXPECT_FALSE(plain.strict || plain.compare || !plain.also.empty());

  EXPECT_EQ(parse({"--help", "junk"}).action, OcCommand::Action::kHelp);
  EXPECT_EQ(parse({"1", "-h"}).action, OcCommand::Action::kHelp);
  EXPECT_EQ(parse({"--version"}).action, OcCommand::Action::kVersion);
}

TEST(CommandLineTest, ErrorsNameTheArgument) {
  struct Case {
    std::vector<std::string_view> args;
    std::string error;
  };
  const Case cases[] = {
      {{}, "missing argument N"},
      {{"100", "2", "10", "0.95"}, "missing argument REJECT"},
      {{"100", "2", "10", "0.95", "0.9", "7"}, "unexpected argument '7' after REJECT"},
      {{"12x", "2", "10", "0.95", "0.9"}, "N: '12x' is not a whole number"},
      {{"100", " 2", "10", "0.95", "0.9"}, "K1: ' 2' is not a whole number"},
      {{"100", "2", "10.0", "0.95", "0.9"}, "K2: '10.0' is not a whole number"},
      {{"100", "2", "", "0.95", "0.9"}, "K2: '' is not a whole number"},
      {{"2147483648", "2", "10", "0.95", "0.9"},
       "N: 2147483648 is outside -2147483648..2147483647"},
      {{"100", "-2147483649", "10", "0.95", "0.9"},
       "K1: -2147483649 is outside -2147483648..2147483647"},
      {{"100", "2", "99999999999999999999", "0.95", "0.9"},
       "K2: 99999999999999999999 is outside -2147483648..2147483647"},
      {{"--classic", "32768", "2", "10", "0.95", "0.9"},
       "N: 32768 is above 32767, the largest lot --classic takes"},
      {{"100", "-32769", "10", "0.95", "0.9", "--classic"}, "K1: -32769 is outside -32768..32767"},
      {{"100", "2", "40000", "0.95", "0.9", "--classic"}, "K2: 40000 is outside -32768..32767"},
      {{"--k", "3,,5", "100", "2", "10", "0.95", "0.9"}, "--k: '' is not a whole number"},
      {{"--k", "3,1e2", "100", "2", "10", "0.95", "0.9"}, "--k: '1e2' is not a whole number"},
      {{"--k", "101", "100", "2", "10", "0.95", "0.9"}, "--k: 101 is outside 0..N = 100"},
      {{"--k", "-1", "100", "2", "10", "0.95", "0.9"}, "--k: -1 is outside 0..N = 100"},
      {{"--k", "3", "1", "2", "10", "0.95", "0.9"}, "--k: 3 is outside 0..N = 2"},
      {{"--csv", "a", "--csv", "b"}, "option --csv given twice"},
      {{"--k=1", "--k", "2"}, "option --k given twice"},
      {{"--classic", "--classic"}, "option --classic given twice"},
      {{"--csv", "a", "--svg", "./a", "100", "2", "10", "0.95", "0.9"},
       "options --csv and --svg name the same file './a'"},
      {{"--plan=x/../b", "--svg", "b", "100", "2", "10", "0.95", "0.9"},
       "options --svg and --plan name the same file 'x/../b'"},
      {{"--plan-steps", "p.csv", "--plan", "./p.csv", "100", "2", "10", "0.95", "0.9"},
       "options --plan and --plan-steps name the same file 'p.csv'"},
      {{"--plan-steps"}, "option --plan-steps needs a file name"},
      {{"--csv", "--svg", "b.svg"}, "option --csv needs a file name"},
      {{"--plan"}, "option --plan needs a file name"},
      {{"--k", ""}, "option --k needs a list of k"},
      {{"100", "2", "10", "0.95x", "0.9"}, "ACCEPT: '0.95x' is not a decimal number"},
      {{"100", "2", "10", "0.95", "nan"}, "REJECT: 'nan' is not a decimal number"},
      {{"100", "2", "10", "inf", "0.9"}, "ACCEPT: 'inf' is not a decimal number"},
      {{"100", "2", "10", "0x1p-1", "0.9"}, "ACCEPT: '0x1p-1' is not a decimal number"},
      {{"100", "2", "10", ".", "0.9"}, "ACCEPT: '.' is not a decimal number"},
      {{"100", "2", "10", "1e+", "0.9"}, "ACCEPT: '1e+' is not a decimal number"},
      {{"100", "2", "10", "0.95", "-"}, "REJECT: '-' is not a decimal number"},
      {{"--csv"}, "option --csv needs a file name"},
      {{"--svg="}, "option --svg needs a file name"},
      {{"--chart", "x"}, "unknown option '--chart'"},
      {{"-x", "100"}, "unknown option '-x'"},
      {{"100", "2", "10", "0.95", "0.9", "--also", "1", "2", "3", "0.9"},
       "option --also needs five values: N K1 K2 ACCEPT REJECT"},
      {{"--also", "100", "2", "10", "0.95x", "0.9", "100", "2", "10", "0.95", "0.9"},
       "--also: ACCEPT: '0.95x' is not a decimal number"},
      {{"--classic", "1", "2", "3", "0.9", "0.9", "--also", "40000", "2", "10", "0.95", "0.9"},
       "--also: N: 40000 is above 32767, the largest lot --classic takes"},
      {{"--also", "100", "2", "-40000", "0.95", "0.9", "1", "2", "3", "0.9", "0.9", "--classic"},
       "--also: K2: -40000 is outside -32768..32767"},
  };
  for (const Case& c : cases) {
    const OcCommand command = parse(c.args);
    EXPECT_EQ(command.action, OcCommand::Action::kError) << c.error;
    EXPECT_EQ(command.error, c.error);
  }
}

TEST(CommandLineTest, EachValueIsCheckedOnItsOwn) {
  using F = Field;
  using K = FieldErrorKind;
  struct Case {
    std::vector<std::string_view> args;
    std::vector<FieldError> want;
    std::string reported;
  };
  const Case cases[] = {
      {{"100", "2.5", "x", "0.95", "1,0"},
       {{F::kK1, K::kNotWhole, "2.5"},
        {F::kK2, K::kNotWhole, "x"},
        {F::kReject, K::kNotDecimal, "1,0"}},
       "K1: '2.5' is not a whole number"},
      {{"3000000000", "2", "10", "", "0.9"},
       {{F::kN, K::kOutsideRange, "3000000000", INT32_MIN, INT32_MAX},
        {F::kAccept, K::kNotDecimal, ""}},
       "N: 3000000000 is outside -2147483648..2147483647"},
      {{"--classic", "40000", "-40000", "7", "0.9", "0.8"},
       {{F::kN, K::kAboveClassicLot, "40000", -32768, 32767},
        {F::kK1, K::kOutsideRange, "-40000", -32768, 32767}},
       "N: 40000 is above 32767, the largest lot --classic takes"},
      // A value missing is reported before an earlier one that does not read.
      {{"x", "2"},
       {{F::kN, K::kNotWhole, "x"},
        {F::kK2, K::kMissing, ""},
        {F::kAccept, K::kMissing, ""},
        {F::kReject, K::kMissing, ""}},
       "missing argument K2"},
  };
  for (const Case& c : cases) {
    const OcCommand command = parse(c.args);
    EXPECT_EQ(command.action, OcCommand::Action::kError) << c.reported;
    EXPECT_EQ(command.field_errors, c.want) << c.reported;
    EXPECT_EQ(command.error, c.reported);
  }
  // Errors that are no value's carry no field errors.
  EXPECT_TRUE(parse({"--csv"}).field_errors.empty());
  EXPECT_TRUE(parse({"1", "2", "3", "0.9", "0.9", "x"}).field_errors.empty());
  EXPECT_TRUE(parse({"1", "2", "3", "0.9", "0.9"}).field_errors.empty());
}

TEST(CommandLineTest, FiveValuesAloneReadAsTyped) {
  // Every text is a value, one that looks like an option too.
  const std::vector<std::string> bad = {"-5", "--k", "10", "0.95", "nan"};
  const OcCommand failed = command_of_values(bad);
  EXPECT_EQ(failed.action, OcCommand::Action::kError);
  ASSERT_EQ(failed.field_errors.size(), 2u);
  EXPECT_EQ(field_error_text(failed.field_errors[0]), "'--k' is not a whole number");
  EXPECT_EQ(field_error_text(failed.field_errors[1]), "'nan' is not a decimal number");
  EXPECT_EQ(failed.field_errors[1].field, Field::kReject);
  const FieldError range{Field::kN, FieldErrorKind::kOutsideRange, "4294967396", INT32_MIN,
                         INT32_MAX};
  EXPECT_EQ(field_error_text(range), "4294967396 is outside -2147483648..2147483647");

  const std::vector<std::string> good = {"-5", "+1", "2", ".95", "1e0"};
  const OcCommand command = command_of_values(good);
  ASSERT_EQ(command.action, OcCommand::Action::kRun) << command.error;
  EXPECT_EQ(command.raw.N, -5);
  EXPECT_EQ(command.raw.K1, 1);
  EXPECT_EQ(command.raw.one_minus_beta, 1.0);
  EXPECT_EQ(command.given[1], "+1");
  EXPECT_TRUE(command.field_errors.empty());
}

TEST(CommandLineTest, NotesNameEveryCorrectedValue) {
  auto notes_for = [](std::vector<std::string_view> args) {
    const OcCommand command = parse_command_line(args);
    EXPECT_EQ(command.action, OcCommand::Action::kRun) << command.error;
    return correction_notes(command, corrected_parameters(command.raw));
  };
  EXPECT_TRUE(notes_for({"100", "2", "10", "0.95", "0.90"}).empty());

  const std::vector<std::string> all = notes_for({"1", "0", "-4", "0.3", "1.5"});
  const std::vector<std::string> want_all = {
      "N 1 corrected to 2: a lot holds at least 2 items",
      "K1 0 corrected to 1: K1 is 1 to N - 1 = 1",
      "K2 -4 corrected to 2: K2 is K1 + 1 = 2 to N = 2",
      "ACCEPT 0.3 corrected to 0.5: WARNING: the acceptance level is usually chosen to be large",
      "REJECT 1.5 corrected to 1: a probability is at most 1",
  };
  EXPECT_EQ(all, want_all);

  // With 1-alpha 0.5 an answer below 0.5 is raised to alpha, without warning.
  const std::vector<std::string> floor = notes_for({"100", "200", "300", "0.5", "0.2"});
  const std::vector<std::string> want_floor = {
      "K1 200 corrected to 99: K1 is 1 to N - 1 = 99",
      "K2 300 corrected to 100: K2 is K1 + 1 = 100 to N = 100",
      "REJECT 0.2 corrected to 0.5: the rejection probability is at least alpha = 0.5",
  };
  EXPECT_EQ(floor, want_floor);

  const std::vector<std::string> warned = notes_for({"100", "2", "10", "2", "0.1"});
  const std::vector<std::string> want_warned = {
      "ACCEPT 2 corrected to 1: a probability is at most 1",
      "REJECT 0.1 corrected to 0.5: WARNING: the rejection level is usually chosen to be large",
  };
  EXPECT_EQ(warned, want_warned);

  // The page's note of a field: without the name and the value given.
  const Correction k1{Field::kK1, CorrectionRule::kK1Range, 0, 1, 1, 99};
  EXPECT_EQ(correction_text(k1), "corrected to 1: K1 is 1 to N - 1 = 99");
  EXPECT_EQ(correction_note(k1, "-0"), "K1 -0 corrected to 1: K1 is 1 to N - 1 = 99");
}

TEST(CommandLineTest, ShortestDoubleReadsBack) {
  for (const double v : {0.95, 0.1, 1.0 - 0.8, 1e-300, 5e-324, 18.0 / 7.0, 32767.0}) {
    const std::string text = shortest_double(v);
    EXPECT_EQ(std::strtod(text.c_str(), nullptr), v) << text;
  }
  EXPECT_EQ(shortest_double(0.5), "0.5");
  EXPECT_EQ(shortest_double(1.0 - 0.8), "0.19999999999999996");
}

}  // namespace
}  // namespace kestor
