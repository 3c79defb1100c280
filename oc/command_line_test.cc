/*
 * Exercises the reading of a lot's values, from argument texts to an OcCommand and on to the notes
 * of what was corrected. The parse helper covers the path from the command line, command_of_values
 * the path of bare value texts, and read_lot_form with read_lot_values the step where a form of
 * options decides which values are still to be typed. A successful command keeps the numbers as
 * read, even out of range; corrected_parameters changes them later and correction_notes words the
 * changes. PrintTo lies outside the unnamed namespace, beside FieldError, so that GoogleTest finds
 * it by argument-dependent lookup. The tests share no state and can run in any order.
 */
#include "oc/command_line.h"

#include <gtest/gtest.h>

#include <array>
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

// Lets a test write its arguments as a braced list. The views own no text, so a caller that builds
// strings must keep them alive for the call.
OcCommand parse(std::vector<std::string_view> args) { return parse_command_line(args); }

TEST(CommandLineTest, ValuesAndOptions) {
  const OcCommand plain = parse({"100", "2", "10", "0.95", "0.90"});
  // ASSERT rather than EXPECT, because the numbers below mean nothing when the reading failed and
  // the test should stop here.
  ASSERT_EQ(plain.action, OcCommand::Action::kRun);
  EXPECT_EQ(plain.raw.N, 100);
  EXPECT_EQ(plain.raw.K1, 2);
  EXPECT_EQ(plain.raw.K2, 10);
  EXPECT_EQ(plain.raw.one_minus_alpha, 0.95);
  EXPECT_EQ(plain.raw.one_minus_beta, 0.90);
  EXPECT_TRUE(plain.csv_path.empty());
  EXPECT_TRUE(plain.svg_path.empty());
  // The text is kept as typed, with its trailing zero, because the notes quote it back; a number
  // printed again would give 0.9.
  EXPECT_EQ(plain.given[4], "0.90");

  // Options anywhere, in both spellings; negative numbers are values (and
  // --classic takes the probabilities to correct them).
  const OcCommand mixed =
      parse({"--csv", "a.csv", "-7", "--svg=b.svg", "-0", "+3", "-.5", "1e0", "--classic"});
  // The values are taken in order from what the options leave over: -7, -0, +3, -.5 and 1e0. A
  // leading minus alone therefore does not make an option, and --csv takes a.csv away from the
  // values.
  ASSERT_EQ(mixed.action, OcCommand::Action::kRun) << mixed.error;
  EXPECT_EQ(mixed.csv_path, "a.csv");
  EXPECT_EQ(mixed.svg_path, "b.svg");
  // Still -7 although a lot holds at least 2 items: raw is the value before correction.
  EXPECT_EQ(mixed.raw.N, -7);
  EXPECT_EQ(mixed.raw.K1, 0);
  EXPECT_EQ(mixed.raw.K2, 3);
  EXPECT_EQ(mixed.raw.one_minus_alpha, -0.5);
  EXPECT_EQ(mixed.raw.one_minus_beta, 1.0);

  // The integer range ends exactly at the 32-bit limits, the classic one at
  // the 16-bit limits; "--" ends options.
  const OcCommand limits = parse({"--", "2147483647", "-2147483648", "5", ".5", "1E-0"});
  // Reading succeeds although K1 lies far below its range. A number that fits 32 bits is left to
  // the correction, and one that does not is an error, since it has no value to correct.
  ASSERT_EQ(limits.action, OcCommand::Action::kRun) << limits.error;
  EXPECT_EQ(limits.raw.N, 2147483647);
  EXPECT_EQ(limits.raw.K1, -2147483648);
  EXPECT_EQ(limits.raw.one_minus_alpha, 0.5);
  EXPECT_EQ(limits.raw.one_minus_beta, 1.0);
  EXPECT_FALSE(limits.classic);
  const OcCommand classic = parse({"32767", "-32768", "32767", ".5", ".5", "--classic"});
  // With --classic the same rule holds at 16 bits: -32768 is read and left to the correction,
  // while -32769 is an error in the table of the next test.
  ASSERT_EQ(classic.action, OcCommand::Action::kRun) << classic.error;
  EXPECT_TRUE(classic.classic);
  EXPECT_EQ(classic.raw.N, 32767);
  EXPECT_EQ(classic.raw.K1, -32768);

  // The list of k: rising, each once, checked against the corrected N.
  const OcCommand listed = parse(
      {"--k", "7,0,+3,7,100", "--plan=p.csv", "--plan-steps=s.csv", "100", "2", "10", ".95", ".9"});
  ASSERT_EQ(listed.action, OcCommand::Action::kRun) << listed.error;
  EXPECT_TRUE(listed.ks_given);
  // The typed 7,0,+3,7,100 is sorted and the second 7 dropped. 100 passes because the range of k
  // includes N itself.
  EXPECT_EQ(listed.ks, (std::vector<int32_t>{0, 3, 7, 100}));
  EXPECT_EQ(listed.plan_path, "p.csv");
  EXPECT_EQ(listed.plan_steps_path, "s.csv");
  EXPECT_FALSE(plain.ks_given);
  // Blanks after commas, and ranges, which may overlap single k.
  const OcCommand ranges =
      parse({"--k", " 0, 5 ,98-100, 4 - 6,5-5", "100", "2", "10", ".95", ".9"});
  ASSERT_EQ(ranges.action, OcCommand::Action::kRun) << ranges.error;
  // The range 4 - 6 gives 4, 5 and 6, so 5 comes from three items and is kept once. A range of one
  // value, 5-5, is allowed.
  EXPECT_EQ(ranges.ks, (std::vector<int32_t>{0, 4, 5, 6, 98, 99, 100}));
  const OcCommand low_lot = parse({"--k=2", "-5", "1", "2", ".95", ".9"});
  ASSERT_EQ(low_lot.action, OcCommand::Action::kRun) << low_lot.error;
  // N = -5 is corrected to 2, so k may be 0 to 2 and the 2 passes. Checked against the typed -5,
  // no k could.
  EXPECT_EQ(low_lot.ks, std::vector<int32_t>{2});

  // Decimals are read as the dialogue reads them: past the double range the
  // value is infinite, and the correction then caps it.
  const OcCommand huge = parse({"--classic", "10", "1", "2", "1e999", "-1e999"});
  ASSERT_EQ(huge.action, OcCommand::Action::kRun);
  EXPECT_GT(huge.raw.one_minus_alpha, 1e308);
  EXPECT_LT(huge.raw.one_minus_beta, -1e308);

  // --also takes the next five arguments as a plan of their own, options and
  // negative numbers included; the flags stand anywhere.
  const OcCommand also =
      parse({"--also", "200", "-4", "20", "0.9", "0.8", "100", "--strict", "2", "10", "0.95",
             "0.90", "--also", "3", "1", "2", "0.5", "1", "--compare"});
  // The first --also takes 200, -4, 20, 0.9 and 0.8, so the main plan starts at 100 and goes on
  // past --strict. The second takes 3, 1, 2, 0.5 and 1, which leaves --compare to be read as a
  // flag.
  ASSERT_EQ(also.action, OcCommand::Action::kRun) << also.error;
  EXPECT_TRUE(also.strict);
  EXPECT_TRUE(also.compare);
  EXPECT_EQ(also.raw.N, 100);
  EXPECT_EQ(also.raw.one_minus_beta, 0.90);
  ASSERT_EQ(also.also.size(), 2u);
  // The further plans keep the order in which they were typed, each with its own numbers and
  // texts.
  EXPECT_EQ(also.also[0].raw.N, 200);
  EXPECT_EQ(also.also[0].raw.K1, -4);
  EXPECT_EQ(also.also[0].given[4], "0.8");
  EXPECT_EQ(also.also[1].raw.K1, 1);
  EXPECT_EQ(also.also[1].raw.one_minus_beta, 1.0);
  EXPECT_FALSE(plain.strict || plain.compare || !plain.also.empty());

  // --json - is standard output, no file; --batch takes the lots from its
  // file with the options that design them.
  const OcCommand json = parse({"--json", "-", "--csv", "-", "100", "2", "10", ".95", ".9"});
  // Both options are given "-", and the command still runs: the check for two outputs of the same
  // name does not count it as a shared file.
  ASSERT_EQ(json.action, OcCommand::Action::kRun) << json.error;
  EXPECT_EQ(json.json_path, "-");
  const OcCommand batch =
      parse({"--batch=-", "--json", "rows.json", "--design", "sprt", "--strict", "--max-n", "50"});
  // No lot values are given here, and that is no error: with --batch even one value is refused, as
  // the error table below shows.
  ASSERT_EQ(batch.action, OcCommand::Action::kRun) << batch.error;
  EXPECT_EQ(batch.batch_path, "-");
  EXPECT_EQ(batch.json_path, "rows.json");
  EXPECT_EQ(batch.design.kind, DesignKind::kSprt);
  EXPECT_EQ(batch.design.max_n.value, 50);
  EXPECT_TRUE(batch.strict);

  // Help is answered before the other arguments are judged: neither the stray word here nor the
  // four missing values in the next line turn it into an error.
  EXPECT_EQ(parse({"--help", "junk"}).action, OcCommand::Action::kHelp);
  EXPECT_EQ(parse({"1", "-h"}).action, OcCommand::Action::kHelp);
  EXPECT_EQ(parse({"--version"}).action, OcCommand::Action::kVersion);
}

// Compares whole messages, so a change of wording, of quoting or of which error is reported first
// shows up here. An entry with several possible complaints also fixes their order.
TEST(CommandLineTest, ErrorsNameTheArgument) {
  // One command line and the exact message it must give.
  struct Case {
    std::vector<std::string_view> args;
    std::string error;
  };
  // Some entries hold rules that are easy to break. A k of -1 is a negative number, not a range,
  // while 1-2-3 splits at its first hyphen and leaves '2-3' as a bad upper end. A k of 3 with N =
  // 1 is measured against the corrected N = 2. Paths are compared after ./ and x/../ are resolved,
  // and the message names the two options in the order of the output list, not as typed, quoting
  // the path of the later one.
  const Case cases[] = {
      {{}, "missing argument N"},
      {{"100", "2", "10", "0.95"}, "missing argument REJECT"},
      {{"100", "2", "10", "0.95", "0.9", "7"}, "unexpected argument '7' after REJECT"},
      {{"12x", "2", "10", "0.95", "0.9"}, "N: '12x' is not a whole number"},
      {{"100", " 2", "10", "0.95", "0.9"}, "K1: ' 2' is not a whole number"},
      {{"100", "2", "10.0", "0.95", "0.9"}, "K2: '10.0' is not a whole number"},
      {{"100", "2", "", "0.95", "0.9"}, "K2 is empty"},
      {{"2147483648", "2", "10", "0.95", "0.9"}, "N: 2147483648 is outside 2..2147483647"},
      {{"100", "-2147483649", "10", "0.95", "0.9"}, "K1: -2147483649 is outside 0..N - 1"},
      {{"100", "2", "99999999999999999999", "0.95", "0.9"},
       "K2: 99999999999999999999 is outside K1 + 1..N"},
      {{"--classic", "32768", "2", "10", "0.95", "0.9"},
       "N: 32768 is above 32767, the largest lot --classic takes"},
      {{"100", "-32769", "10", "0.95", "0.9", "--classic"}, "K1: -32769 is outside 1..N - 1"},
      {{"100", "2", "40000", "0.95", "0.9", "--classic"}, "K2: 40000 is outside K1 + 1..N"},
      {{"--k", "3,,5", "100", "2", "10", "0.95", "0.9"}, "--k: '' is not a whole number"},
      {{"--k", "3,1e2", "100", "2", "10", "0.95", "0.9"}, "--k: '1e2' is not a whole number"},
      {{"--k", "101", "100", "2", "10", "0.95", "0.9"}, "--k: 101 is outside 0..N = 100"},
      {{"--k", "-1", "100", "2", "10", "0.95", "0.9"}, "--k: -1 is outside 0..N = 100"},
      {{"--k", "3", "1", "2", "10", "0.95", "0.9"}, "--k: 3 is outside 0..N = 2"},
      {{"--k", "5-3", "100", "2", "10", "0.95", "0.9"}, "--k: '5-3' is not a range: 5 is above 3"},
      {{"--k", "5-", "100", "2", "10", "0.95", "0.9"}, "--k: '' is not a whole number"},
      {{"--k", "1-2-3", "100", "2", "10", "0.95", "0.9"}, "--k: '2-3' is not a whole number"},
      {{"--k", "90-101", "100", "2", "10", "0.95", "0.9"}, "--k: 101 is outside 0..N = 100"},
      {{"--k", "0, ", "100", "2", "10", "0.95", "0.9"}, "--k: '' is not a whole number"},
      {{"--k", "0-2147483647", "2147483647", "2", "10", "0.95", "0.9"},
       "--k: more than 1000000 values of k"},
      {{"--batch", "lots", "100"},
       "unexpected argument '100': --batch reads the lots from its file"},
      {{"--batch", "lots", "--k", "1"}, "option --k does not go with --batch"},
      {{"--batch", "lots", "--svg", "a.svg"}, "option --svg does not go with --batch"},
      {{"--batch", "lots", "--compare"}, "option --compare does not go with --batch"},
      {{"--batch", "lots", "--also", "100", "2", "10", "0.95", "0.9"},
       "option --also does not go with --batch"},
      {{"--batch", "./lots", "--json", "lots"}, "option --json names the batch file 'lots'"},
      {{"--batch", "-", "--classic", "--design", "sprt"},
       "option --design does not go with --classic, which designs kestor's own plan"},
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
       "--also: K2: -40000 is outside K1 + 1..N"},
  };
  // The expected message is streamed as well, so that a failure of the action tells which entry it
  // belongs to.
  for (const Case& c : cases) {
    const OcCommand command = parse(c.args);
    EXPECT_EQ(command.action, OcCommand::Action::kError) << c.error;
    EXPECT_EQ(command.error, c.error);
  }
}

// Every output is checked against every other, whichever of them the list
// of outputs holds.
TEST(CommandLineTest, NoTwoOutputsNameOneFile) {
  // Starting b at a + 1 takes each pair once and never an option with itself. An option added to
  // kOutputOptions is covered without a change here.
  for (std::size_t a = 0; a < std::size(kOutputOptions); ++a) {
    for (std::size_t b = a + 1; b < std::size(kOutputOptions); ++b) {
      // The names out and ./out differ as text, so a plain comparison of strings would miss the
      // clash.
      const std::string first = std::string(kOutputOptions[a].name) + "=out";
      const std::string second = std::string(kOutputOptions[b].name) + "=./out";
      // Both strings are named variables because the arguments are views into them. Five good
      // values follow, which leaves the shared file as the one thing to complain about.
      const OcCommand command = parse({first, second, "100", "2", "10", "0.95", "0.9"});
      EXPECT_EQ(command.action, OcCommand::Action::kError) << first << " " << second;
      // With a before b in the list, the message names a first and quotes the spelling given to b,
      // here ./out.
      EXPECT_EQ(command.error, "options " + std::string(kOutputOptions[a].name) + " and " +
                                   std::string(kOutputOptions[b].name) +
                                   " name the same file './out'");
    }
  }
}

// A command holds two views of its failures: field_errors has one entry for each bad value, for
// showing beside its field, and error has the single message that is printed.
TEST(CommandLineTest, EachValueIsCheckedOnItsOwn) {
  using F = Field;
  using K = FieldErrorKind;
  struct Case {
    std::vector<std::string_view> args;
    // In the order of the values, N to REJECT, whatever the kind of error.
    std::vector<FieldError> want;
    std::string reported;
  };
  // The bounds in an entry are numbers even where the message names them by rule. In the --classic
  // entry K1 is held to 1..32766, one below the largest lot of 32767, while K2 = 7 reads well and
  // gets no entry.
  const Case cases[] = {
      {{"100", "2.5", "x", "0.95", "1,0"},
       {{F::kK1, K::kNotWhole, "2.5"},
        {F::kK2, K::kNotWhole, "x"},
        {F::kReject, K::kNotDecimal, "1,0"}},
       "K1: '2.5' is not a whole number"},
      {{"3000000000", "2", "10", "", "0.9"},
       {{F::kN, K::kOutsideRange, "3000000000", 2, INT32_MAX}, {F::kAccept, K::kEmpty, ""}},
       "N: 3000000000 is outside 2..2147483647"},
      {{"--classic", "40000", "-40000", "7", "0.9", "0.8"},
       {{F::kN, K::kAboveClassicLot, "40000", 2, 32767},
        {F::kK1, K::kOutsideRange, "-40000", 1, 32766}},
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
    // Compares whole lists, so an extra error, another order or a wrong bound fails too.
    EXPECT_EQ(command.field_errors, c.want) << c.reported;
    EXPECT_EQ(command.error, c.reported);
  }
  // Errors that are no value's carry no field errors.
  EXPECT_TRUE(parse({"--csv"}).field_errors.empty());
  // A sixth argument belongs to no field on the command line, so it shows in the message alone.
  EXPECT_TRUE(parse({"1", "2", "3", "0.9", "0.9", "x"}).field_errors.empty());
  // N = 1 needs a correction, but a correction is no field error.
  EXPECT_TRUE(parse({"1", "2", "3", "0.9", "0.9"}).field_errors.empty());
}

TEST(CommandLineTest, FiveValuesAloneReadAsTyped) {
  // Every text is a value, one that looks like an option too.
  const std::vector<std::string> bad = {"-5", "--k", "10", "0.95", "nan"};
  // The -5 reads as N, to be corrected later, so two errors remain. On the command line --k would
  // have taken the 10 as its list.
  const OcCommand failed = command_of_values(bad);
  EXPECT_EQ(failed.action, OcCommand::Action::kError);
  ASSERT_EQ(failed.field_errors.size(), 2u);
  EXPECT_EQ(field_error_text(failed.field_errors[0]), "'--k' is not a whole number");
  EXPECT_EQ(field_error_text(failed.field_errors[1]), "'nan' is not a decimal number");
  EXPECT_EQ(failed.field_errors[1].field, Field::kReject);
  // Beside its field: the range a lot's count takes, an empty value as empty.
  const FieldError range{Field::kN, FieldErrorKind::kOutsideRange, "4294967396", 2, INT32_MAX};
  // Beside the field the typed text is already in view, so this wording gives just the bounds. The
  // printed message has both.
  EXPECT_EQ(field_error_text(range), "N must be 2 to 2147483647");
  const std::vector<std::string> empty = {"100", "-3000000000", "", "0.95", ""};
  const OcCommand blanks = command_of_values(empty);
  // The empty texts count as values that were given, which makes them kEmpty and not kMissing. The
  // 0.95 between them reads and adds no error.
  ASSERT_EQ(blanks.field_errors.size(), 3u);
  EXPECT_EQ(field_error_text(blanks.field_errors[0]), "K1 must be 0 to N - 1");
  EXPECT_EQ(field_error_text(blanks.field_errors[1]), "K2 is empty");
  EXPECT_EQ(field_error_text(blanks.field_errors[2]), "REJECT is empty");
  // The first failing field supplies the printed message, in the command line's wording and not in
  // that of the field.
  EXPECT_EQ(blanks.error, "K1: -3000000000 is outside 0..N - 1");

  const std::vector<std::string> good = {"-5", "+1", "2", ".95", "1e0"};
  const OcCommand command = command_of_values(good);
  ASSERT_EQ(command.action, OcCommand::Action::kRun) << command.error;
  EXPECT_EQ(command.raw.N, -5);
  EXPECT_EQ(command.raw.K1, 1);
  EXPECT_EQ(command.raw.one_minus_beta, 1.0);
  EXPECT_EQ(command.given[1], "+1");
  EXPECT_TRUE(command.field_errors.empty());
}

TEST(CommandLineTest, ValuesAloneInAFormReadAsTheCommandLineReadsThem) {
  // The page's shares and risks: the form's values alone give the command
  // that the options and the same values give.
  const OcCommand options =
      parse({"--p1", "1%", "--p2", "0.05", "--alpha", "0.05", "--beta", "0.1", "5000"});
  ASSERT_EQ(options.action, OcCommand::Action::kRun) << options.error;
  LotForm form;
  // An empty text means success, and the form is then filled in. It has to be read before the
  // values, because it decides how many of them are expected.
  ASSERT_EQ(read_lot_form("1%", "0.05", "0.05", "0.1", form), "");
  const std::vector<std::string> lot = {"5000"};
  const OcCommand alone = command_of_values(lot, form);
  ASSERT_EQ(alone.action, OcCommand::Action::kRun) << alone.error;
  ASSERT_TRUE(alone.shares.has_value());
  // The shares are equal as a whole, the counts made from them included: 1% of 5000 is 50 and 0.05
  // of 5000 is 250.
  EXPECT_EQ(alone.shares, options.shares);
  EXPECT_EQ(alone.shares->K1, 50);
  EXPECT_EQ(alone.shares->K2, 250);
  // One value was typed, yet given has all five texts on both paths, the last four derived from
  // the options.
  EXPECT_EQ(alone.given, options.given);
  EXPECT_EQ(alone.raw.one_minus_alpha, 0.95);
  EXPECT_EQ(alone.raw.one_minus_beta, 0.9);
  EXPECT_TRUE(alone.form.shares() && alone.form.risks());
  // A value the form does not take is left over, one missing is missing.
  const std::vector<std::string> extra = {"5000", "50"};
  // With shares and risks both in the form, N is the one value left to type, so the 50 is one too
  // many.
  ASSERT_EQ(command_of_values(extra, form).field_errors.size(), 1u);
  EXPECT_EQ(command_of_values(extra, form).field_errors[0].kind, FieldErrorKind::kUnexpected);
  LotForm shares_only;
  ASSERT_EQ(read_lot_form("1%", "5%", "", "", shares_only), "");
  const std::vector<std::string> short_lot = {"5000", "0.95"};
  const OcCommand missing = command_of_values(short_lot, shares_only);
  // With the shares alone the form takes N, ACCEPT and REJECT. The 0.95 therefore goes to ACCEPT,
  // not to K1, and REJECT is the one missing.
  ASSERT_EQ(missing.field_errors.size(), 1u);
  EXPECT_EQ(missing.field_errors[0].field, Field::kReject);
  EXPECT_EQ(missing.field_errors[0].kind, FieldErrorKind::kMissing);
}

TEST(CommandLineTest, NotesNameEveryCorrectedValue) {
  // Runs the whole path under --classic: parse, correct, then word the notes. The list is taken by
  // value, so adding the flag leaves the caller's arguments alone.
  auto notes_for = [](std::vector<std::string_view> args) {
    args.push_back("--classic");
    const OcCommand command = parse_command_line(args);
    // EXPECT, since the ASSERT macros return without a value and cannot stand in a lambda that
    // returns the notes.
    EXPECT_EQ(command.action, OcCommand::Action::kRun) << command.error;
    // least_low_number gives the lower end of K1, which is 1 with --classic and 0 without. The
    // command is passed on as well because the notes quote its typed texts.
    return correction_notes(command, corrected_parameters(command.raw, least_low_number(command)));
  };
  EXPECT_TRUE(notes_for({"100", "2", "10", "0.95", "0.90"}).empty());

  // Without --classic K1 = 0 is a lot of its own, and only what lies below
  // it is raised.
  const OcCommand modern = parse({"100", "-2", "0", "0.95", "0.9"});
  ASSERT_EQ(modern.action, OcCommand::Action::kRun) << modern.error;
  EXPECT_EQ(correction_notes(modern, corrected_parameters(modern.raw, least_low_number(modern))),
            (std::vector<std::string>{"K1 -2 corrected to 0: K1 is 0 to N - 1 = 99",
                                      "K2 0 corrected to 1: K2 is K1 + 1 = 1 to N = 100"}));

  // Each correction builds on the ones before it. N goes from 1 to 2, which leaves K1 the single
  // value 1 and then K2 the single value 2, so the order N, K1, K2 must be kept.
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
  // ACCEPT has no note because 0.5 is still allowed. It makes alpha 1 - 0.5 = 0.5, and that is the
  // floor REJECT is raised to.
  const std::vector<std::string> want_floor = {
      "K1 200 corrected to 99: K1 is 1 to N - 1 = 99",
      "K2 300 corrected to 100: K2 is K1 + 1 = 100 to N = 100",
      "REJECT 0.2 corrected to 0.5: the rejection probability is at least alpha = 0.5",
  };
  EXPECT_EQ(floor, want_floor);

  const std::vector<std::string> warned = notes_for({"100", "2", "10", "2", "0.1"});
  // Here ACCEPT is capped at 1, so alpha is 0 and sets no useful floor. REJECT is raised to 0.5
  // all the same, this time with the warning.
  const std::vector<std::string> want_warned = {
      "ACCEPT 2 corrected to 1: a probability is at most 1",
      "REJECT 0.1 corrected to 0.5: WARNING: the rejection level is usually chosen to be large",
  };
  EXPECT_EQ(warned, want_warned);

  // The page's note of a field: without the name and the value given.
  const Correction k1{Field::kK1, CorrectionRule::kK1Range, 0, 1, 1, 99};
  EXPECT_EQ(correction_text(k1), "corrected to 1: K1 is 1 to N - 1 = 99");
  // The note quotes the text it is handed, so -0 stays -0 although its number is plain 0.
  EXPECT_EQ(correction_note(k1, "-0"), "K1 -0 corrected to 1: K1 is 1 to N - 1 = 99");
}

// Every form of a lot's values, read by the one function the command line,
// --also and other sources of lots share.
TEST(CommandLineTest, EachFormOfTheValuesReads) {
  LotForm shares, risks, both;
  // The two options of a pair go together, and an empty text stands for an option not given. This
  // makes three forms beside the default one, in which all five values are typed.
  ASSERT_EQ(read_lot_form("1%", "0.05", "", "", shares), "");
  ASSERT_EQ(read_lot_form("", "", "0.05", ".1", risks), "");
  ASSERT_EQ(read_lot_form("0.145", "50%", "0", "0.5", both), "");
  struct Case {
    LotForm form;
    std::vector<std::string_view> tokens;
    // The five texts expected after reading, typed or derived, in the order N, K1, K2, ACCEPT,
    // REJECT.
    std::array<std::string, 5> given;
    int32_t K1, K2;
  };
  // The first four entries reach five full values by different routes. In the last, the counts
  // come from a lot of 2: 0.145 of 2 is 0.29, rounded to 0, and half of 2 is 1, while the text of
  // N stays the typed 1.
  const Case cases[] = {
      {{}, {"5000", "50", "250", "0.95", "0.9"}, {"5000", "50", "250", "0.95", "0.9"}, 50, 250},
      {shares, {"5000", "0.95", "0.9"}, {"5000", "50", "250", "0.95", "0.9"}, 50, 250},
      {risks, {"5000", "50", "250"}, {"5000", "50", "250", "0.95", "0.9"}, 50, 250},
      // 0.145 of 100 is 14.5 exactly, a half rounded up to 15, where the
      // double nearest 0.145 times 100 is 14.499999999999998.
      {both, {"100"}, {"100", "15", "50", "1", "0.5"}, 15, 50},
      // The shares of a lot below 2 are of the lot of 2 it is corrected to.
      {both, {"1"}, {"1", "0", "1", "1", "0.5"}, 0, 1},
  };
  for (const Case& c : cases) {
    const PlanValues values = read_lot_values(c.tokens, c.form);
    SCOPED_TRACE(c.given[0] + " " + c.given[1]);
    EXPECT_TRUE(values.errors.empty());
    EXPECT_EQ(values.given, c.given);
    EXPECT_EQ(values.raw.K1, c.K1);
    EXPECT_EQ(values.raw.K2, c.K2);
    // The shares are set just when the form has them, so a caller can tell derived counts from
    // typed ones.
    EXPECT_EQ(values.shares.has_value(), c.form.shares());
  }
  // 1 - alpha exactly, so the level is the decimal and its nearest double.
  const PlanValues read =
      read_lot_values(std::vector<std::string_view>{"5000", "50", "250"}, risks);
  EXPECT_EQ(read.raw.one_minus_alpha, 0.95);
  // The exact value is compared too, since a double could agree with 0.9 while the decimal behind
  // it had already been rounded.
  EXPECT_EQ(read.raw.exact_one_minus_beta, read_exact_decimal("0.9"));

  // K2 at least K1 + 1, K1 at least 0, halves away from zero.
  LotForm even, zero;
  ASSERT_EQ(read_lot_form("1%", "1%", "", "", even), "");
  ASSERT_EQ(read_lot_form("0%", "0.5%", "", "", zero), "");
  const std::vector<std::string_view> lot = {"100", "0.95", "0.9"};
  // Both shares give 1 of 100, and K2 is then raised to 2 to stay above K1.
  EXPECT_EQ(read_lot_values(lot, even).shares, (CountsOfShares{*even.p1, *even.p2, 100, 1, 2}));
  // 0.5% is 5/1000, which of 100 is 0.5, and that half rounds up to 1. K1 stays at 0, as no
  // --classic asks for at least 1.
  EXPECT_EQ(read_lot_values(lot, zero).shares,
            (CountsOfShares{ExactDecimal{}, ExactDecimal::fraction(5, 3), 100, 0, 1}));

  // Each form's own missing and extra values.
  auto errors = [](std::vector<std::string_view> tokens, const LotForm& form) {
    return read_lot_values(tokens, form).errors;
  };
  using K = FieldErrorKind;
  EXPECT_EQ(errors({"5000", "0.95"}, shares),
            (std::vector<FieldError>{{Field::kReject, K::kMissing, ""}}));
  // A value left over is reported at the last field the form takes. With the risks given that is
  // K2, although 0.95 looks like an ACCEPT.
  EXPECT_EQ(errors({"5000", "50", "250", "0.95"}, risks),
            (std::vector<FieldError>{{Field::kK2, K::kUnexpected, "0.95"}}));
  EXPECT_EQ(lot_form_text(both), "N");
  EXPECT_EQ(lot_form_text(shares), "N ACCEPT REJECT");
  EXPECT_EQ(lot_form_text(risks), "N K1 K2");

  // Strict probabilities, each with the likely intent; --classic corrects
  // them instead.
  struct Strict {
    std::string_view accept, reject;
    Field field;
    std::string hint;
  };
  // The hint tries the likely slips. 95 is taken as a percentage, 0.05 as the risk in place of its
  // complement, and 5 as both at once, all giving 0.95. For -1 and 150 no such reading gives a
  // probability, so the hint stays empty. 0.4999 shows how close to the limit the complement is
  // still offered.
  const Strict strict[] = {
      {"0.05", "0.9", Field::kAccept, "0.95"},     {"95", "0.9", Field::kAccept, "0.95"},
      {"5", "0.9", Field::kAccept, "0.95"},        {"0.95", "0.1", Field::kReject, "0.9"},
      {"0.95", "90", Field::kReject, "0.9"},       {"0.95", "0", Field::kReject, "1"},
      {"-1", "0.9", Field::kAccept, ""},           {"0.95", "150", Field::kReject, ""},
      {"0.4999", "0.9", Field::kAccept, "0.5001"},
  };
  LotForm classic_form;
  classic_form.classic = true;
  for (const Strict& c : strict) {
    const std::vector<std::string_view> tokens = {"5000", "50", "250", c.accept, c.reject};
    const std::vector<FieldError> found = errors(tokens, LotForm{});
    // Stops before found[0] is read from an empty list, and proves that the good value beside the
    // bad one is not blamed.
    ASSERT_EQ(found.size(), 1u) << c.accept << " " << c.reject;
    EXPECT_EQ(found[0].field, c.field);
    EXPECT_EQ(found[0].kind, K::kNotProbability);
    EXPECT_EQ(found[0].hint, c.hint) << c.accept << " " << c.reject;
    // The same texts pass once the form is classic, where the correction will move them into range
    // instead.
    EXPECT_TRUE(errors(tokens, classic_form).empty());
  }
  // Both ends of the range 0.5 to 1 are allowed.
  EXPECT_TRUE(errors({"5000", "50", "250", "0.5", "1"}, LotForm{}).empty());
  EXPECT_EQ(field_error_text({Field::kReject, K::kNotProbability, "90", 0, 0, "0.9"}),
            "90 is outside 0.5..1; REJECT is 1-beta, the probability of rejecting a lot at K2: "
            "did you mean 0.9?");

  // The options' own errors.
  struct Option {
    std::string_view p1, p2, alpha, beta;
    std::string error;
  };
  // The options take risks where the values take levels, so the hints turn round: 0.95 for alpha
  // suggests 0.05, and 90 for beta is read as 90% and suggests 0.1. A share of 5 suggests 5%. An
  // option without its partner is refused, since half a pair cannot stand in for two values.
  const Option options[] = {
      {"1%", "", "", "", "option --p1 needs --p2 beside it"},
      {"", "", "", "0.1", "option --beta needs --alpha beside it"},
      {"-1%", "5%", "", "", "--p1: -1% is outside 0%..100%, the share of N"},
      {"0.01", "5", "", "", "--p2: 5 is outside 0..1, the share of N: did you mean 5%?"},
      {"1 %", "5%", "", "",
       "--p1: '1 %' is not a share: a decimal fraction such as 0.01 or a "
       "percentage such as 1%"},
      {"", "", "0.95", "0.1",
       "--alpha: 0.95 is outside 0..0.5; alpha is the risk of rejecting "
       "a lot at K1 (ACCEPT is 1-alpha): did you mean 0.05?"},
      {"", "", "0.05", "90",
       "--beta: 90 is outside 0..0.5; beta is the risk of accepting a lot "
       "at K2 (REJECT is 1-beta): did you mean 0.1?"},
      {"", "", "5", "0.1",
       "--alpha: 5 is outside 0..0.5; alpha is the risk of rejecting a lot at "
       "K1 (ACCEPT is 1-alpha): did you mean 0.05?"},
  };
  for (const Option& o : options) {
    // A new form for each entry, so that nothing read for one can reach the next.
    LotForm form;
    EXPECT_EQ(read_lot_form(o.p1, o.p2, o.alpha, o.beta, form), o.error);
  }
  // The alpha of 0.95 refused above is accepted here, because the form was marked classic before
  // the options were read into it.
  EXPECT_EQ(read_lot_form("", "", "0.95", "0.1", classic_form), "");
}

TEST(CommandLineTest, ShortestDoubleReadsBack) {
  // These include the smallest positive double, 5e-324, and values such as 18/7 with no short
  // decimal. The comparison is exact, because a text that reads back as a neighbouring double
  // would change the value it reports.
  for (const double v : {0.95, 0.1, 1.0 - 0.8, 1e-300, 5e-324, 18.0 / 7.0, 32767.0}) {
    const std::string text = shortest_double(v);
    EXPECT_EQ(std::strtod(text.c_str(), nullptr), v) << text;
  }
  EXPECT_EQ(shortest_double(0.5), "0.5");
  // 1.0 - 0.8 is not the double nearest 0.2, so printing 0.2 would read back as another number and
  // all 17 digits are needed.
  EXPECT_EQ(shortest_double(1.0 - 0.8), "0.19999999999999996");
}

}  // namespace
}  // namespace kestor
