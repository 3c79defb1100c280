// The designs of kestor-oc: how the plan of a lot is found, each returning
// the engine's plan type, and the certificate that says how close to the
// best any plan can come.
//
//  - kSprt: Wald's sequential ratio test on the exact ratios, with Wald's
//    limits A = (1-beta)/alpha and B = beta/(1-alpha) (engine/exact_search.h).
//  - kCalibrated: the same form with its limits fitted so that the exact
//    risks hold with the fewest items (engine/calibrated_design.h).
//  - kOptimal: the least J = (ASN(K1) + ASN(K2)) / 2 among the plans of at
//    most M items whose exact risks hold, as far as Lagrange multipliers and
//    a local polish reach it, and never above the calibrated plan of the same
//    M (engine/optimal_design.h); on a lot of at most kEnumeratedLotLimit
//    items, the true least J of every plan (engine/enumerated_design.h).
//    Without a bound the multipliers work up to a horizon below N, raised
//    until closing there leaves at most 1e-15 of the lots undecided or gains
//    no J; the plan closes there, and its risks are those checked.
//
// With a largest sample size M, row M decides every lot: accept at most a
// final acceptance number chosen so that both risks still hold, else
// reject. Where no plan of the design's form of at most M items meets both
// risks, the design ends kInfeasible and names the least M that works.
// Wald's plan held to M keeps its rows before M, and is left as it is where
// it closes by M and meets both risks; where it closes by M but misses one,
// its closing row is chosen anew, and where no closing row there meets both
// it stays Wald's own (the verdict says what it misses). Of the closing rows
// that meet both risks (J is the same for all) it takes the one that leaves
// the most of either limit unused.
//
// The certificate: for multipliers l1, l2 >= 0, the least J + l1 alpha +
// l2 beta over the plans of at most M items, less l1 alpha_asked + l2
// beta_asked, bounds the J of every plan of at most M items that meets both
// risks, randomised plans included. Over M = N it bounds every plan.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string_view>

#include "engine/plan_design.h"
#include "engine/plan_types.h"

namespace kestor {

enum class DesignKind : int8_t { kSprt, kCalibrated, kOptimal };

/// The name of a design, as --design takes it: "sprt", "calibrated",
/// "optimal".
std::string_view design_name(DesignKind kind);

/// The largest sample size a design may reach.
struct MaxN {
  enum class Kind : int8_t {
    kDefault,  ///< The design's own: twice the single plan's n for kOptimal, none otherwise.
    kNone,     ///< No bound: the plan closes by N at the latest.
    kSingle,   ///< The exact single sampling plan's n.
    kGiven,    ///< `value`.
  };
  Kind kind = Kind::kDefault;
  int32_t value = 0;  ///< For kGiven; at least 2 (N or more: no bound).
};

struct DesignRequest {
  DesignKind kind = DesignKind::kOptimal;
  MaxN max_n;
};

/// A lower bound on J for the plans that meet both risks.
struct Certificate {
  double all_plans = 0.0;  ///< Over every plan (M = N).
  /// Over the plans of at most the design's M items, when the design has one.
  std::optional<double> within_max_n;
};

/// A design with what the summary says of it.
struct DesignedPlan {
  PlanDesign design;
  DesignKind kind = DesignKind::kOptimal;
  /// The largest sample size the design was held to; empty for none.
  std::optional<int32_t> max_n;
  /// J = (ASN(K1) + ASN(K2)) / 2 of the plan (0 for kInfeasible).
  double j = 0.0;
  Certificate certificate;
};

/// Called now and then during a long design with the share of it done, 0 to
/// 1, never falling and 1 at the end, and the sample size reached where the
/// design walks sample sizes in order (Wald's plan), else 0.
using DesignProgress = std::function<void(double done, int32_t sample_size)>;

/// The largest sample size `request` holds the design of `params` to; empty
/// for none (a bound of N or more is none).
std::optional<int32_t> resolved_max_n(const LotParameters& params, const DesignRequest& request);

/// Designs the plan of `params` as `request` asks, with its J and its
/// certificate. REQUIRES: `params` corrected as the dialogue corrects them.
DesignedPlan design_plan(const LotParameters& params, const DesignRequest& request,
                         const DesignProgress& progress = {});

/// The certificate of `params` for plans of at most `max_n` items (none: every
/// plan).
Certificate certify(const LotParameters& params, std::optional<int32_t> max_n);

}  // namespace kestor
