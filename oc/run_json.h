// kestor-oc --json: everything the summary says of a run as one JSON object
// (doc/json.md names each field): the values as typed and their
// corrections, the lot as used, the design and its certificate, how the
// plan ends, the actual risks beside the nominal ones, the ASN, the AOQL,
// the verdict with its shortfalls, the comparison of --compare, the rows of
// the --also plans and the points of the k evaluated. The same object, on
// one line and without its points, is a row of --batch.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "oc/command_line.h"
#include "oc/run.h"
#include "text/json_writer.h"

namespace kestor {

struct RunJsonOptions {
  JsonWriter::Layout layout = JsonWriter::Layout::kIndented;
  /// False: no "points" member.
  bool points = true;
  /// Set for a lot of --batch: the number of its line, the object's first
  /// member.
  std::optional<int64_t> line;
};

/// The object of the run of `command`, ending in '\n'. A run whose design
/// found no plan (kInfeasible) has its "plan" say so and null for the
/// figures of the evaluation.
std::string run_json(const OcCommand& command, const OcRun& run,
                     const RunJsonOptions& options = {});

}  // namespace kestor
