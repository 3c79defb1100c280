// The --k table.
#include "oc/k_table.h"

#include <algorithm>

#include "oc/run.h"
#include "text/format.h"

namespace kestor {

std::string k_table_text(const OcCommand& command, const OcRun& run) {
  if (!command.ks_given) return {};
  const int32_t N = run.lot.params().N;
  // The k column as wide as N's digits, at least as wide as its heading.
  const std::string k_column =
      std::to_string(std::max<std::size_t>(5, formatted("%d", {N}).size()));
  std::string text = "At the k asked for:\n";
  const std::string heading = "%" + k_column + "s %12s %12s %12s %12s %12s %12s %12s\n";
  const std::string row = "%" + k_column + "d %12.6g %12.6g %12.6g %12.6g %12.4f %12.6g %12.4f\n";
  text += formatted(heading.c_str(),
                    {"k", "p", "P(accept)", "P(reject)", "P(undecided)", "ASN", "AOQ", "ATI"});
  // The sums of the evaluation can round a hair outside [0, 1]; a chance is
  // printed inside it, as the CSV writes it.
  auto chance = [](double value) { return value <= 0.0 ? 0.0 : std::min(value, 1.0); };
  for (const OcPoint& point : asked_points(run)) {
    text +=
        formatted(row.c_str(), {point.k, static_cast<double>(point.k) / N, chance(point.p_accept),
                                chance(point.p_reject), chance(point.p_undecided), point.asn,
                                chance(point.aoq), point.ati});
  }
  return text;
}

}  // namespace kestor
