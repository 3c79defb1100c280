// The record of an inspection, read line by line and walked through the
// plan's own decisions.
#include "oc/record.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <string>

#include "text/format.h"

namespace kestor {

namespace {

// Replays an inspection record, one item per line, against a sampling plan until the plan ends,
// the record runs out or a line cannot be read. print_record() opens the input and supplies lines
// to walk_record(), which classifies each one, counts it, asks record_state() where the lot stands
// and hands the step back for printing. A final state of kContinue means that the record ran out
// before the plan did.
bool is_blank(char c) { return c == ' ' || c == '\t' || c == '\r'; }

/// The probability of `state` in `point`.
double probability_of(RecordState state, const OcPoint& point) {
  switch (state) {
    case RecordState::kAccept:
      return point.p_accept;
    case RecordState::kReject:
      return point.p_reject;
    case RecordState::kUndecided:
    case RecordState::kContinue:
      break;
  }
  // kContinue shares the undecided probability, as it has none of its own.
  return point.p_undecided;
}

/// The point of `k` among the evaluation's. REQUIRES: it is there.
const OcPoint& point_at(const Evaluation& evaluation, int32_t k) {
  for (const OcPoint& point : evaluation.points) {
    if (point.k == k) return point;
  }
  return evaluation.points.front();
}

/// The columns of n and d: as wide as the lot size's digits, and at least
/// as wide as their headings.
int count_width(int32_t lot_size) {
  // A lot of 50 keeps the minimum of 4 columns; a lot of 2000000 takes 7.
  return std::max<int>(4, static_cast<int>(std::to_string(lot_size).size()));
}

}  // namespace

RecordLine read_record_line(std::string_view line) {
  std::size_t start = 0;
  while (start < line.size() && is_blank(line[start])) ++start;
  std::size_t end = line.size();
  while (end > start && is_blank(line[end - 1])) --end;
  const std::string_view item = line.substr(start, end - start);
  // Blanks are trimmed first, so an indented '#' also starts a comment line; the empty test must
  // precede front().
  if (item.empty() || item.front() == '#') return RecordLine::kSkipped;
  if (item == "0" || item == "g" || item == "ok") return RecordLine::kConforming;
  if (item == "1" || item == "b" || item == "nc") return RecordLine::kNonconforming;
  return RecordLine::kUnreadable;
}

RecordState record_state(const SamplingPlan& plan, int32_t n, int64_t d) {
  const int32_t last = plan.last_sample_size();
  // Tested before n < 2: where the plan's last sample size is 0, item 1 is already past its end
  // and must not count as "continue".
  if (n > last) return RecordState::kUndecided;
  if (n < 2) return RecordState::kContinue;
  switch (plan.row(n).decision(d)) {
    case Decision::kAccept:
      return RecordState::kAccept;
    case Decision::kReject:
      return RecordState::kReject;
    case Decision::kContinue:
      break;
  }
  // At the last sample size there is no further item to wait for, so a plan that would continue
  // ends undecided.
  return n == last ? RecordState::kUndecided : RecordState::kContinue;
}

const char* record_state_word(RecordState state) {
  switch (state) {
    case RecordState::kContinue:
      return "continue";
    case RecordState::kAccept:
      return "accept";
    case RecordState::kReject:
      return "reject";
    case RecordState::kUndecided:
      return "undecided";
  }
  return "";
}

RecordEnd walk_record(const SamplingPlan& plan, const std::function<bool(std::string&)>& next_line,
                      const std::function<void(const RecordStep&)>& stepped) {
  RecordEnd end;
  // A reference into the result: every return below hands back the counts reached so far without
  // copying them.
  RecordStep& step = end.last;
  // A plan that judges no sample size leaves every lot undecided before
  // its first item.
  if (plan.last_sample_size() == 0) {
    step.state = RecordState::kUndecided;
    return end;
  }
  std::string line;
  // Skipped lines are numbered too, so that a reported number matches the line in the input.
  for (int64_t number = 1; next_line(line); ++number) {
    const RecordLine item = read_record_line(line);
    if (item == RecordLine::kSkipped) continue;
    if (item == RecordLine::kUnreadable) {
      end.bad_line_number = number;
      // The unreadable line is not counted as an item; n and d stay as the item before it left
      // them.
      end.bad_line = line;
      return end;
    }
    step.nonconforming = item == RecordLine::kNonconforming;
    ++step.n;
    step.d += step.nonconforming ? 1 : 0;
    step.state = record_state(plan, step.n, step.d);
    // Called before the state is tested, so the item that ends the plan is reported as well. Lines
    // after that item are never read.
    stepped(step);
    if (step.state != RecordState::kContinue) return end;
  }
  return end;
}

std::string record_header(int32_t lot_size) {
  // With a width of 4 the pad is 3 spaces, which puts the one-letter heading above the last digit
  // of its column.
  const std::string pad(count_width(lot_size) - 1, ' ');
  return pad + "n  item  " + pad + "d  decision\n";
}

std::string record_step_text(const RecordStep& step, int32_t lot_size) {
  // Builds the conversion itself, "%4d" for a width of 4, so the columns line up with
  // record_header().
  const std::string count = "%" + std::to_string(count_width(lot_size)) + "d";
  return formatted(
      (count + "  %-4s  " + count + "  %s\n").c_str(),
      {step.n, step.nonconforming ? "nc" : "ok", step.d, record_state_word(step.state)});
}

std::string record_outcome_text(const LotParameters& params, const Evaluation& evaluation,
                                const RecordStep& last) {
  // Both K1 and K2 must be among the evaluation's points. The same outcome is looked up at each,
  // so the two figures compare how likely this result is under either k.
  const double at_k1 = probability_of(last.state, point_at(evaluation, params.K1));
  const double at_k2 = probability_of(last.state, point_at(evaluation, params.K2));
  const char* word = record_state_word(last.state);
  std::string text;
  switch (last.state) {
    case RecordState::kAccept:
      text = formatted("Accept the lot at n = %d with d = %d nonconforming.", {last.n, last.d});
      break;
    case RecordState::kReject:
      text = formatted("Reject the lot at n = %d with d = %d nonconforming.", {last.n, last.d});
      break;
    case RecordState::kUndecided:
    case RecordState::kContinue:
      text = formatted(
          "The plan ends undecided at n = %d with d = %d nonconforming: inspect the whole lot.",
          {last.n, last.d});
      break;
  }
  return text + formatted(" P(%s) = %.6g at k = K1 = %d, %.6g at k = K2 = %d.\n",
                          {word, at_k1, params.K1, at_k2, params.K2});
}

RecordRun print_record(const std::string& path, const LotParameters& params,
                       const SamplingPlan& plan, const Evaluation& evaluation, std::FILE* out,
                       std::FILE* err) {
  const bool standard_input = path == "-";
  const std::string name = standard_input ? std::string("standard input") : path;
  std::FILE* in = standard_input ? stdin : std::fopen(path.c_str(), "r");
  if (in == nullptr) {
    std::fputs(
        formatted("kestor-oc: cannot open %s: %s\n", {path.c_str(), std::strerror(errno)}).c_str(),
        err);
    return {.status = 1};
  }
  bool read_failed = false;
  auto next_line = [&](std::string& line) {
    line.clear();
    int c = 0;
    while ((c = std::getc(in)) != EOF && c != '\n') line += static_cast<char>(c);
    // getc() returns EOF for the end of the input and for an error alike; ferror() tells them
    // apart.
    if (c == EOF && std::ferror(in)) read_failed = true;
    // A last line without a newline still counts, but one cut short by a read error is dropped
    // rather than judged as an item.
    return c == '\n' || (c == EOF && !line.empty() && !read_failed);
  };
  std::fputs(record_header(params.N).c_str(), out);
  std::fflush(out);
  const RecordEnd end = walk_record(plan, next_line, [&](const RecordStep& step) {
    std::fputs(record_step_text(step, params.N).c_str(), out);
    // Flushed at each step, so that the decision is visible before the next read, which may wait
    // for someone typing at standard input.
    std::fflush(out);
  });
  // Saved at once, as fclose() and the output calls may change errno before the message is made.
  const int read_error = errno;
  if (!standard_input) std::fclose(in);

  if (end.bad_line_number) {
    std::fputs(formatted("kestor-oc: %s, line %d: '%s' is not an item: 0, g or ok for a "
                         "conforming item, 1, b or nc for a nonconforming one\n",
                         {name.c_str(), *end.bad_line_number, end.bad_line.c_str()})
                   .c_str(),
               err);
    return {.status = 5};
  }
  // Must come before the kContinue test: a failed read leaves the state at kContinue and would
  // otherwise pass for a record that merely stopped early.
  if (read_failed) {
    std::fputs(
        formatted("kestor-oc: cannot read %s: %s\n", {name.c_str(), std::strerror(read_error)})
            .c_str(),
        err);
    return {.status = 1};
  }
  if (end.last.state == RecordState::kContinue) {
    std::fputs(formatted("The record ends undecided after %d items with d = %d nonconforming: "
                         "inspect the next item.\n",
                         {end.last.n, end.last.d})
                   .c_str(),
               out);
    return {.status = 4};
  }
  std::fputs(("\n" + record_outcome_text(params, evaluation, end.last)).c_str(), out);
  // Status 0 is kept for a decided lot; an undecided end shares 4 with a record that ran out,
  // while 1 stands for input that cannot be opened or read and 5 for an unreadable line.
  return {.status = end.decided() ? 0 : 4};
}

}  // namespace kestor
