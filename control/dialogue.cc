// Dialogue texts and corrections.
#include "control/dialogue.h"

#include <string_view>

#include "engine/corrections.h"

namespace kestor {

namespace {

/// What an editor may put at the start of a UTF-8 text file.
constexpr std::string_view kByteOrderMark = "\xEF\xBB\xBF";

// Only a halt counts as failure. An answer that is no number still returns true with `value` as it
// was, and the caller's correction then works on that old value.
bool ask_int(ByteSource& in, Console& console, const char* prompt, int16_t& value) {
  console.write(prompt);
  return read_int16(in, value) != ReadResult::kHalted;
}

bool ask_double(ByteSource& in, Console& console, const char* prompt, double& value) {
  console.write(prompt);
  return read_double(in, value) != ReadResult::kHalted;
}

}  // namespace

// The order of the questions matters: K1 is corrected against N, K2 against K1 and N, and 1-beta
// against alpha, so each answer must be corrected before the next is used. On a halt the fields
// already answered keep their corrected values, while the later ones and the limits stay as the
// caller passed them.
bool run_dialogue(ByteSource& in, Console& console, PlanParameters& p) {
  console.write("\n\n\tWhat is the total Lot Size? [N] : ");
  // Read without ask_int(), since the check for the mark needs to tell kNoNumber from a number.
  const ReadResult lot_size = read_int16(in, p.N);
  if (lot_size == ReadResult::kHalted) return false;
  // The mark is not white space and is never taken, so that no answer reads
  // and the run goes on as with answers that are not numbers; standard error
  // says why.
  if (lot_size == ReadResult::kNoNumber && in.begins_with(kByteOrderMark)) {
    console.write_error(
        "KESTOR: the answers begin with a UTF-8 byte-order mark (EF BB BF), which is not part "
        "of a number, so none of them can be read; save them without it\n");
  }
  p.N = static_cast<int16_t>(corrected_lot_size(p.N));
  console.print("\n\tLot Size: N = %d", {p.N});

  if (!ask_int(in, console, "\n\n\tWhat is the Low nonconformance number ? [K1] : ", p.K1)) {
    return false;
  }
  // With N = 10 an answer of 12 becomes 9, which leaves room for K2 = 10.
  p.K1 = static_cast<int16_t>(corrected_low_number(p.K1, p.N));
  console.print("\n\tLow Number: K1 = %d", {p.K1});

  if (!ask_int(in, console, "\n\n\tWhat is the High nonconformance number ? [K2] : ", p.K2)) {
    return false;
  }
  p.K2 = static_cast<int16_t>(corrected_high_number(p.K2, p.K1, p.N));
  console.print("\n\tHigh Number: K2 = %d", {p.K2});

  if (!ask_double(in, console,
                  "\n\n\tWhat should be the acceptance probability at K1 ? [1-alpha] : ",
                  p.one_minus_alpha)) {
    return false;
  }
  const LevelCorrection acceptance = corrected_acceptance_level(p.one_minus_alpha);
  if (acceptance.warning) {
    console.write("\n\tWARNING: The acceptance level is usually chosen to be large.");
  }
  p.one_minus_alpha = acceptance.value;
  console.print("\n\t1-alpha = %lf", {p.one_minus_alpha});
  // Taken from the corrected level: an answer of 1.5 becomes 1.0 and gives alpha 0, not -0.5. The
  // correction of 1-beta below needs it.
  p.alpha = 1.0 - p.one_minus_alpha;

  if (!ask_double(in, console, "\n\n\tWhat should be the rejection probability at K2 ? [1-beta] : ",
                  p.one_minus_beta)) {
    return false;
  }
  // With alpha 0.5 an answer of 0.1 becomes 0.5 silently; with alpha 0.2 it also ends at 0.5, but
  // with the warning.
  const LevelCorrection rejection = corrected_rejection_level(p.one_minus_beta, p.alpha);
  if (rejection.warning) {
    console.write("\n\tWARNING: The rejection level is usually chosen to be large.");
  }
  p.one_minus_beta = rejection.value;
  console.print("\n\t1-beta  = %lf", {p.one_minus_beta});
  p.beta = 1.0 - p.one_minus_beta;

  // For 0.95 and 0.90 the limits are 0.90 / 0.05 = 18 and 0.10 / 0.95 = 0.105263.
  const RatioLimits limits = ratio_limits(p.one_minus_alpha, p.one_minus_beta);
  p.reject_limit = limits.reject_limit;
  p.accept_limit = limits.accept_limit;
  console.write("\n\n Limits for the Sequential Probability Ratio will be : ");
  console.print("\n\n Reject K1 (accept K2) when SPR >= %lf, and", {p.reject_limit});
  console.print("\n\n Accept K1 (reject K2) when SPR <= %lf.\n", {p.accept_limit});
  return true;
}

}  // namespace kestor
