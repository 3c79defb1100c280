// The plan card: what an inspector holds at the bench, on paper. It gives
// the lot and its risks, the plan's rule in one sentence, the table of the
// plan's steps (each sample size at which the acceptance or the rejection
// number changes) up to the sample size by which 99.9 % of lots are decided
// at the worst k, then the closing row, the plan's figures, and a blank grid
// of numbered boxes to tick the items as they are inspected.
//
// The card is laid out for A4 and Letter alike: the first page holds the
// lot, the rule, the figures and the first rows of steps, further pages
// the rest of them, and the grid follows on
// pages of its own, kGridPerPage items to a page. The HTML form is a whole page with its own style
// sheet; its body and style are also handed out apart, for a page that prints the card in place of
// what it shows on screen. The text form has the same content.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "engine/design.h"
#include "engine/plan.h"
#include "oc/run.h"

namespace kestor {

/// Items in a row of the grid, and on one page of it.
inline constexpr int32_t kGridRow = 20;
inline constexpr int32_t kGridPerPage = 500;
/// The most pages of grid a card prints; a longer inspection goes on with
/// copies of the last one.
inline constexpr int32_t kGridPages = 4;
/// The table of steps in the HTML form: rows in a column of the first page
/// (below the lot, the rule and the figures) and of each further page, and
/// columns side by side on a page, one fewer where sample sizes run to five
/// digits or more.
inline constexpr std::size_t kStepRowsFirst = 24;
inline constexpr std::size_t kStepRowsMore = 46;
inline constexpr std::size_t kStepColumns = 4;

/// One row of the card's table of steps: the numbers of sample sizes
/// `from` through `to`.
struct CardStep {
  PlanRow row;  ///< row.n is `from`.
  int32_t to = 0;
};

/// What the card shows, worked out once from the run's lot for both forms.
struct PlanCard {
  LotParameters params;
  std::string design;   ///< The design in one sentence; empty with --classic.
  std::string outcome;  ///< How the plan ends, as the summary says it.
  /// The steps up to `listed_to`, by rising n.
  std::vector<CardStep> steps;
  /// Set when the steps stop short of the plan's last one: that one, the
  /// closing row where the plan closes.
  std::optional<CardStep> closing;
  /// The sample size the steps are listed to: the 99.9th percentile at the
  /// worst k, or the plan's last sample size where that is smaller or where
  /// some lot stays undecided with more than 0.1 %.
  int32_t listed_to = 0;
  int32_t last_sample_size = 0;
  /// The items of the grid: listed_to rounded up to a whole row, at most
  /// kGridPages pages of it.
  int32_t grid_items = 0;
  /// The evaluation at K1 and K2, and the summary, whose largest 99th and
  /// 99.9th percentiles over k are those of the worst k.
  OcPoint at_k1;
  OcPoint at_k2;
  OcSummary summary;
  int32_t single_n = 0;  ///< The exact single plan's n; 0 where not worked out.
};

/// The card of the run's own lot, designed and evaluated; `asked` is the
/// kind of largest sample size the command line asked for.
PlanCard plan_card(const LotRun& lot, MaxN::Kind asked);

/// The card as a whole HTML page.
std::string plan_card_html(const PlanCard& card);
/// The card's body, one <article class="card">, and the style sheet it is
/// laid out by, for a page of its own or one that prints it.
std::string plan_card_body(const PlanCard& card);
std::string plan_card_style();

/// The card as plain text, lines ended by LF, pages by FF.
std::string plan_card_text(const PlanCard& card);

}  // namespace kestor
