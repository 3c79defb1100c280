// The designs' figures and times on everyday lots: for each lot, each design
// (Wald's plan, the calibrated plan, the least-items plan at the default M
// and with no bound) with its J, its largest sample size, the certificate
// over all plans and within M, and the time of the whole design_plan call.
//
// Goals: the least-items design at the default M (certificates included)
// within 1 s per lot up to N = 10^6 where K2 / K1 >= 2, within 10 s at
// K2 / K1 = 1.5; at N >= 1000 within 1 % of the bound within M and 1.5 % of
// the bound over all plans, the calibrated plan within 3 % of the latter,
// and the least-items plan never above the calibrated plan of the same M.
//
// Usage: kestor_design_bench [N K1 K2 1-alpha 1-beta [design [max_n]]]
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "engine/corrections.h"
#include "engine/design.h"
#include "engine/plan_risks.h"

namespace kestor {
namespace {

struct Lot {
  int32_t N, K1, K2;
  double accept, reject;
};

double run(const LotParameters& p, DesignRequest request) {
  const auto start = std::chrono::steady_clock::now();
  const DesignedPlan d = design_plan(p, request);
  const double seconds =
      std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  std::string m = d.max_n ? std::to_string(*d.max_n) : std::string("none");
  if (d.design.end == DesignEnd::kInfeasible) {
    std::printf("  %-10s M=%-7s infeasible, least M %d  %.3f s\n",
                std::string(design_name(d.kind)).c_str(), m.c_str(), d.design.least_max_n, seconds);
    return seconds;
  }
  const PlanRisks r = plan_risks(d.design.plan, p.K1, p.K2);
  const double all = d.certificate.all_plans;
  std::printf("  %-10s M=%-7s J %9.4f  alpha %.5f beta %.5f  n<=%-7d bound %.4f (%+.2f %%)",
              std::string(design_name(d.kind)).c_str(), m.c_str(), d.j, r.alpha.value, r.beta.value,
              d.design.plan.last_sample_size(), all, 100.0 * (d.j / all - 1.0));
  if (d.certificate.within_max_n) {
    const double w = *d.certificate.within_max_n;
    std::printf(" within M %.4f (%+.2f %%)", w, 100.0 * (d.j / w - 1.0));
  }
  std::printf("  %.3f s\n", seconds);
  return seconds;
}

}  // namespace
}  // namespace kestor

int main(int argc, char** argv) {
  using namespace kestor;
  std::vector<Lot> lots = {
      {100, 2, 10, 0.95, 0.90},
      {1000, 10, 50, 0.95, 0.90},
      {5000, 50, 250, 0.95, 0.90},
      {100000, 1000, 5000, 0.95, 0.90},
      {1000000, 10000, 50000, 0.95, 0.90},
      {500, 5, 25, 0.95, 0.90},
      {10000, 100, 500, 0.95, 0.90},
      {10000, 100, 200, 0.95, 0.90},
      {100000, 1000, 2000, 0.95, 0.90},
      {1000000, 10000, 20000, 0.95, 0.90},
      {10000, 100, 150, 0.95, 0.90},
      {100000, 1000, 1500, 0.95, 0.90},
      {1000000, 10000, 15000, 0.95, 0.90},
      {1000000, 1000, 10000, 0.99, 0.95},
  };
  std::vector<DesignRequest> requests = {
      {DesignKind::kSprt, {}},
      {DesignKind::kCalibrated, {}},
      {DesignKind::kOptimal, {}},
  };
  if (argc >= 6) {
    lots = {{std::atoi(argv[1]), std::atoi(argv[2]), std::atoi(argv[3]), std::atof(argv[4]),
             std::atof(argv[5])}};
    if (argc >= 7) {
      DesignRequest r;
      r.kind = !std::strcmp(argv[6], "sprt")         ? DesignKind::kSprt
               : !std::strcmp(argv[6], "calibrated") ? DesignKind::kCalibrated
                                                     : DesignKind::kOptimal;
      if (argc >= 8) {
        if (!std::strcmp(argv[7], "none")) {
          r.max_n.kind = MaxN::Kind::kNone;
        } else if (!std::strcmp(argv[7], "single")) {
          r.max_n.kind = MaxN::Kind::kSingle;
        } else {
          r.max_n = {MaxN::Kind::kGiven, std::atoi(argv[7])};
        }
      }
      requests = {r};
    }
  }
  for (const Lot& lot : lots) {
    const LotParameters p =
        corrected_parameters({lot.N, lot.K1, lot.K2, lot.accept, lot.reject}).params;
    std::printf("%d %d %d %.2f %.2f\n", lot.N, lot.K1, lot.K2, lot.accept, lot.reject);
    for (const DesignRequest& r : requests) run(p, r);
    std::fflush(stdout);
  }
}
