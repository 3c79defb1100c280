// The plan card in its two forms, HTML and plain text, from one PlanCard.
#include "oc/plan_card.h"

#include <algorithm>
#include <string>
#include <string_view>

#include "engine/oc_curve.h"
#include "oc/markup.h"
#include "oc/oc_summary.h"
#include "text/figure.h"
#include "text/format.h"

namespace kestor {

namespace {

/// The point of `k` among the evaluation's. REQUIRES: it is there.
OcPoint point_at(const Evaluation& evaluation, int32_t k) {
  // A k that is not among the points falls through to a value-initialised OcPoint instead of an
  // error, so the caller has to make sure that k was evaluated.
  for (const OcPoint& point : evaluation.points) {
    if (point.k == k) return point;
  }
  return {};
}

// A plan row may lack an acceptance or a rejection number. Both forms of the card show the gap as
// a dash, since a 0 would read as a real limit on d.
std::string number_or_dash(const std::optional<int32_t>& value) {
  return value ? std::to_string(*value) : std::string("-");
}

// kNotReached is a marker and not a sample size, so it is put into words before it could be
// printed as a number of items.
std::string percentile_text(int32_t n) {
  return n == kNotReached ? std::string("not reached") : std::to_string(n);
}

// The figures table and the note under it both take their probabilities from here, so that the
// same value reads the same in either place.
std::string probability(double value) { return figure_text(value, 4); }

/// The lot and its risks in one sentence.
std::string lot_sentence(const PlanCard& card) {
  const LotParameters& p = card.params;
  // The c_str() pointers belong to temporary strings that live until the end of this whole
  // expression. Storing the pointers in variables first would leave them dangling by the time they
  // are formatted.
  return formatted(
      "Lot of N = %d items. Accept a lot with at most K1 = %d nonconforming items with "
      "probability at least %s (alpha = %s); reject a lot with at least K2 = %d with "
      "probability at least %s (beta = %s).",
      {p.N, p.K1, level_text(p.one_minus_alpha).c_str(), figure_text(p.alpha, 4).c_str(), p.K2,
       level_text(p.one_minus_beta).c_str(), figure_text(p.beta, 4).c_str()});
}

// Shared by both forms of the card, so it is kept as plain text without markup; plan_card_body
// escapes it, plan_card_text adds it as it stands.
constexpr const char* kRule =
    "Draw the items from the lot one at a time at random and inspect each; after the n-th "
    "item, with d nonconforming items found so far, accept the lot when d is at most the "
    "acceptance number of the row that holds n, reject it when d is at least the rejection "
    "number, and otherwise inspect the next item.";

/// Where the table of steps stops short, and why.
std::string listed_note(const PlanCard& card) {
  std::string text;
  if (card.summary.max_within_999 != kNotReached) {
    // This text is a format, so the percent sign is doubled here to print once.
    text = formatted("99.9 %% of lots are decided within %d items, at the worst k = %d",
                     {card.summary.max_within_999, card.summary.max_within_999_k});
    // A closing row is set only when the last step starts past the listed range. Without one no
    // step was dropped, and the sentence simply ends.
    text += card.closing ? "; the rows from there on to the closing row are left out (kestor-oc "
                           "--plan lists every sample size)."
                         : ".";
  } else {
    // With kNotReached, plan_card sets listed_to to the plan's last sample size, which is why the
    // note can say that every row is listed. This text is not a format, so its percent sign stands
    // single.
    text =
        "Some lot stays undecided with more than 0.1 % at the plan's last sample size: every "
        "row is listed.";
  }
  return text + " The first item is never judged alone.";
}

/// The figures, as rows of label and values at K1, at K2 and at the worst k.
struct FigureRow {
  std::string label;
  std::string at_k1;
  std::string at_k2;
  // The value at the least favourable k, with that k in brackets where there is one; empty for a
  // row that has no such figure.
  std::string worst;
};

std::vector<FigureRow> figure_rows(const PlanCard& card) {
  const OcPoint& a = card.at_k1;
  const OcPoint& b = card.at_k2;
  const OcSummary& s = card.summary;
  std::vector<FigureRow> rows = {
      {"P(accept)", probability(a.p_accept), probability(b.p_accept), ""},
      {"P(reject)", probability(a.p_reject), probability(b.p_reject), ""},
  };
  // One positive value at either K1 or K2 is enough to show the row for both. When both are zero,
  // P(accept) and P(reject) tell the whole story and the row is left out.
  if (a.p_undecided > 0.0 || b.p_undecided > 0.0) {
    rows.push_back({"P(undecided)", probability(a.p_undecided), probability(b.p_undecided), ""});
  }
  rows.push_back({"ASN (mean items)", formatted("%.2f", {a.asn}), formatted("%.2f", {b.asn}),
                  formatted("%.2f (k = %d)", {s.max_asn, s.max_asn_k})});
  // Indexed by the same level as kDecidedLevels, so the two must keep the same order, and a level
  // added there needs its label here.
  const char* const labels[] = {"50 % decided within", "90 % decided within", "99 % decided within",
                                "99.9 % decided within"};
  for (std::size_t level = 0; level < kDecidedLevels.size(); ++level) {
    std::string worst;
    // The summary's worst case is used for the 99 % and 99.9 % levels only; the other levels keep
    // an empty last cell.
    if (level == kLevel99 || level == kLevel999) {
      const bool top = level == kLevel999;
      const int32_t n = top ? card.summary.max_within_999 : card.summary.max_within_99;
      worst = percentile_text(n);
      // The k is added only to a real sample size: after "not reached" it would have nothing to
      // refer to.
      if (n != kNotReached) {
        worst += formatted(" (k = %d)",
                           {top ? card.summary.max_within_999_k : card.summary.max_within_99_k});
      }
    }
    rows.push_back({labels[level], percentile_text(a.decided_within[level]),
                    percentile_text(b.decided_within[level]), worst});
  }
  // A single_n of 0 means that there is no single plan to compare with; figures_note drops its
  // sentence on the same test.
  if (card.single_n > 0) {
    rows.push_back({formatted("P(more than %d items)", {card.single_n}), probability(a.p_beyond),
                    probability(b.p_beyond),
                    formatted("%s (k = %d)", {probability(s.max_beyond).c_str(), s.max_beyond_k})});
  }
  return rows;
}

std::string figures_note(const PlanCard& card) {
  std::string text =
      formatted("Actual alpha = %s, beta = %s.", {probability(card.summary.actual_alpha).c_str(),
                                                  probability(card.summary.actual_beta).c_str()});
  if (card.single_n > 0) {
    text += formatted(" The single sampling plan inspects %d items.", {card.single_n});
  }
  return text;
}

}  // namespace

// Gathers all that the two printed forms need, so that they differ only in layout. The order
// matters: the summary is copied before listed_to is worked out from it, and listed_to decides
// both which steps are kept and how large the grid is.
PlanCard plan_card(const LotRun& lot, MaxN::Kind asked) {
  PlanCard card;
  const SamplingPlan& plan = lot.design.plan;
  card.params = lot.params();
  // Left empty for a plan that was not designed here; both forms then skip the sentence.
  if (lot.designed) card.design = design_sentence(*lot.designed, asked, lot.single.n);
  card.outcome = design_outcome(lot.design);
  card.summary = lot.evaluation.summary;
  card.at_k1 = point_at(lot.evaluation, card.params.K1);
  card.at_k2 = point_at(lot.evaluation, card.params.K2);
  card.single_n = lot.single.n;
  card.last_sample_size = plan.last_sample_size();
  // The marker is tested before the minimum is taken, as it must not be compared like a sample
  // size. Otherwise the list ends where 99.9 % of lots are decided, at the worst k, but not past
  // the plan's end.
  card.listed_to = card.summary.max_within_999 == kNotReached
                       ? card.last_sample_size
                       : std::min(card.summary.max_within_999, card.last_sample_size);

  // Each step holds until the next one starts; the last to the plan's end.
  std::optional<CardStep> previous;
  // A step's end is known only once the next step is seen, so each is held back one turn. Steps at
  // n = 2, 5, 9 and 11 in a plan ending at 12 become 2-4, 5-8, 9-10 and 11-12. With listed_to = 6
  // the first two are listed, the second whole although it runs past 6; the third is dropped and
  // the fourth becomes the closing row. The steps must come in ascending n.
  for (const PlanRow& step : plan.steps()) {
    if (previous) {
      previous->to = step.n - 1;
      if (previous->row.n <= card.listed_to) card.steps.push_back(*previous);
    }
    // The 0 is only a placeholder; `to` is filled in on the next turn or after the loop.
    previous = CardStep{step, 0};
  }
  // The last step has no successor to end it. An empty plan leaves both the list and the closing
  // row empty.
  if (previous) {
    previous->to = card.last_sample_size;
    if (previous->row.n <= card.listed_to) {
      card.steps.push_back(*previous);
    } else {
      // Kept even though it lies past the listed range, so that the card still shows the numbers
      // that hold at the plan's end.
      card.closing = previous;
    }
  }
  // Rounds listed_to up to whole rows of the grid: with rows of 10, 43 gives (43 + 9) / 10 * 10 =
  // 50. The lower bound of 1 leaves at least one row to fill in, and the cap keeps a long plan
  // from printing more than kGridPages pages.
  card.grid_items = std::min(kGridPerPage * kGridPages,
                             (std::max(card.listed_to, 1) + kGridRow - 1) / kGridRow * kGridRow);
  return card;
}

// Apart from @page, each rule is scoped under .card, so that the body can stand within a larger
// page without restyling it. The class names have to match those written by plan_card_body.
std::string plan_card_style() {
  // Sizes in millimetres and points, as the paper has them; the heights of
  // the rows are what kStepRowsFirst, kStepRowsMore and kGridPerPage count on.
  return "@page { margin: 12mm; }\n"
         ".card { font: 9pt/1.25 \"DejaVu Sans\", Verdana, Arial, sans-serif; color: #000; "
         "background: #fff; max-width: 186mm; }\n"
         ".card h1 { font-size: 14pt; margin: 0 0 1.5mm; }\n"
         ".card h2 { font-size: 10.5pt; margin: 3mm 0 1.2mm; }\n"
         ".card p { margin: 0.8mm 0; }\n"
         ".card .rule { font-weight: bold; }\n"
         ".card .note { font-size: 8pt; color: #333; }\n"
         ".card table { border-collapse: collapse; }\n"
         ".card th, .card td { border: 0.25mm solid #666; padding: 0.2mm 1.5mm; "
         "text-align: right; font-variant-numeric: tabular-nums; }\n"
         ".card th { background: #eee; font-size: 7.5pt; }\n"
         ".card .figures th[scope=\"row\"] { text-align: left; font-weight: normal; "
         "font-size: 8.5pt; }\n"
         ".card .columns { display: flex; gap: 2mm; align-items: flex-start; }\n"
         ".card .columns.more { break-before: page; page-break-before: always; }\n"
         ".card .steps { font-size: 8pt; }\n"
         ".card .steps td { min-width: 6mm; padding: 0.2mm 1mm; }\n"
         ".card .steps tr.gap td { text-align: center; font-style: italic; }\n"
         ".card .steps tr.closing td { font-weight: bold; }\n"
         ".card .grid { break-before: page; page-break-before: always; }\n"
         ".card .grid table td { width: 7.6mm; height: 7mm; padding: 0.3mm 0.6mm; "
         "vertical-align: top; text-align: left; font-size: 6pt; color: #555; }\n"
         ".card .fill { margin: 2mm 0 3mm; }\n"
         ".card .fill span { display: inline-block; min-width: 52mm; margin-right: 4mm; "
         "border-bottom: 0.25mm solid #000; }\n"
         ".card tr, .card .figures { break-inside: avoid; }\n";
}

// Returns only the article element, without the style, which the page around it has to supply.
// Sentences go through markup_escaped because they may hold characters that HTML reserves.
std::string plan_card_body(const PlanCard& card) {
  const LotParameters& p = card.params;
  std::string html = "<article class=\"card\">\n";
  html += formatted("<h1>Plan card: N = %d, K1 = %d, K2 = %d</h1>\n", {p.N, p.K1, p.K2});
  html += "<p class=\"lot\">" + markup_escaped(lot_sentence(card)) + "</p>\n";
  if (!card.design.empty()) html += "<p>" + markup_escaped(card.design) + "</p>\n";
  html += "<p>" + markup_escaped(card.outcome) + "</p>\n";
  html += "<h2>The rule</h2>\n<p class=\"rule\">" + markup_escaped(kRule) + "</p>\n";

  html += "<h2>The figures</h2>\n<table class=\"figures\"><thead><tr><th scope=\"col\"></th>";
  html += formatted("<th scope=\"col\">k = K1 = %d</th><th scope=\"col\">k = K2 = %d</th>",
                    {p.K1, p.K2});
  html += "<th scope=\"col\">worst k</th></tr></thead><tbody>\n";
  for (const FigureRow& row : figure_rows(card)) {
    html += "<tr><th scope=\"row\">" + markup_escaped(row.label) + "</th><td>" + row.at_k1 +
            "</td><td>" + row.at_k2 + "</td><td>" + row.worst + "</td></tr>\n";
  }
  html += "</tbody></table>\n<p class=\"note\">" + markup_escaped(figures_note(card)) + "</p>\n";

  // The table of steps: its rows in columns of tables side by side,
  // kStepColumns to a page, the first page's columns shorter.
  auto step_row = [](const CardStep& step, const char* kind) {
    // `kind` is put straight after "<tr", so it must be empty or a whole attribute with its
    // leading space.
    return formatted("<tr%s><td>%d</td><td>%d</td><td>%s</td><td>%s</td></tr>\n",
                     {kind, step.row.n, step.to, number_or_dash(step.row.acceptance).c_str(),
                      number_or_dash(step.row.rejection).c_str()});
  };
  // The rows are made first and laid out afterwards, as the number of columns depends on how many
  // there are, the closing row included.
  std::vector<std::string> rows;
  for (const CardStep& step : card.steps) rows.push_back(step_row(step, ""));
  if (card.closing) {
    rows.push_back(
        formatted("<tr class=\"gap\"><td colspan=\"4\">n = %d to %d left out</td></tr>\n",
                  {card.steps.empty() ? 2 : card.steps.back().to + 1, card.closing->row.n - 1}));
    rows.push_back(step_row(*card.closing, " class=\"closing\""));
  }
  html += "<h2>The steps</h2>\n";
  // Numbers of five digits make each table wider, so one column fewer goes on a page.
  const std::size_t page_columns = card.last_sample_size >= 10000 ? kStepColumns - 1 : kStepColumns;
  std::size_t next = 0;
  // The test for page 0 writes the container once even when there are no rows; after that, each
  // page takes at least one row, so the loop ends.
  for (std::size_t page = 0; next < rows.size() || page == 0; ++page) {
    const std::size_t height = page == 0 ? kStepRowsFirst : kStepRowsMore;
    const std::size_t left = rows.size() - next;
    // Limits the page to what its columns can hold; the remainder goes to the next page, which has
    // its own height.
    const std::size_t on_page = std::min(left, height * page_columns);
    // The page's rows spread evenly over as few columns as hold them.
    const std::size_t columns = std::max<std::size_t>(1, (on_page + height - 1) / height);
    // Both divisions round up. If a column holds 40 rows and 100 are to be placed, that makes 139
    // / 40 = 3 columns of 102 / 3 = 34 rows, so the tables get 34, 34 and 32. The lower bounds of
    // 1 avoid a division by zero on an empty page.
    const std::size_t per_column = std::max<std::size_t>(1, (on_page + columns - 1) / columns);
    html += page == 0 ? "<div class=\"columns\">\n" : "<div class=\"columns more\">\n";
    for (std::size_t end = next + on_page; next < end;) {
      html +=
          "<table class=\"steps\"><thead><tr><th scope=\"col\">n<br>from</th>"
          "<th scope=\"col\">n<br>to</th><th scope=\"col\">accept<br>d &le;</th>"
          "<th scope=\"col\">reject<br>d &ge;</th></tr></thead><tbody>\n";
      // `stop` is fixed when the table is opened, while `next` moves on and carries the position
      // over to the next table and the next page.
      for (const std::size_t stop = std::min(end, next + per_column); next < stop; ++next) {
        html += rows[next];
      }
      html += "</tbody></table>\n";
    }
    html += "</div>\n";
  }
  html += "<p class=\"note\">" + markup_escaped(listed_note(card)) + "</p>\n";

  // The grid, a page of its own for each kGridPerPage items.
  for (int32_t first = 1; first <= card.grid_items; first += kGridPerPage) {
    const int32_t last = std::min(card.grid_items, first + kGridPerPage - 1);
    html += formatted(
        "<section class=\"grid\">\n<h2>Record: N = %d, K1 = %d, K2 = %d, items %d to %d</h2>\n",
        {p.N, p.K1, p.K2, first, last});
    html +=
        "<p class=\"fill\"><span>Lot:</span><span>Inspector:</span><span>Date:</span></p>\n"
        "<p class=\"note\">Tick each item as it is inspected, and mark a nonconforming one "
        "with a cross; keep the count d beside the rows.</p>\n<table>\n";
    for (int32_t row = first; row <= last; row += kGridRow) {
      html += "<tr>";
      // Fills the row without testing against `last`, which relies on kGridPerPage being a
      // multiple of kGridRow; grid_items is already rounded to whole rows.
      for (int32_t n = row; n < row + kGridRow; ++n) html += formatted("<td>%d</td>", {n});
      html += "</tr>\n";
    }
    html += "</table>\n";
    // True only on the last page, and only when the cap on pages cut the grid short of the listed
    // steps. Without the cap, grid_items is at least listed_to.
    if (last < card.listed_to && last == card.grid_items) {
      html += formatted(
          "<p class=\"note\">Past item %d: go on with a copy of this page, its numbers raised by "
          "%d.</p>\n",
          {last, kGridPerPage});
    }
    html +=
        "<p class=\"fill\"><span>Decision:</span><span>at n =</span><span>with d "
        "=</span></p>\n</section>\n";
  }
  return html + "</article>\n";
}

// A page that stands alone. The style and body are joined on rather than passed through the
// format, since the body's text contains percent signs. The body margin is set here and not in
// plan_card_style, as it concerns the whole page.
std::string plan_card_html(const PlanCard& card) {
  const LotParameters& p = card.params;
  return formatted(
             "<!doctype html>\n<html lang=\"en\">\n<head>\n<meta charset=\"utf-8\">\n"
             "<title>Plan card: N = %d, K1 = %d, K2 = %d</title>\n<style>\n",
             {p.N, p.K1, p.K2}) +
         "body { margin: 0; }\n" + plan_card_style() + "</style>\n</head>\n<body>\n" +
         plan_card_body(card) + "</body>\n</html>\n";
}

std::string plan_card_text(const PlanCard& card) {
  const LotParameters& p = card.params;
  std::string text = formatted("PLAN CARD: N = %d, K1 = %d, K2 = %d\n\n", {p.N, p.K1, p.K2});
  text += lot_sentence(card) + "\n";
  if (!card.design.empty()) text += card.design + "\n";
  text += card.outcome + "\n\nTHE RULE\n" + kRule + "\n\nTHE STEPS\n";
  // The headings are spaced by hand to the widths 8, 8, 16 and 16 that step_line uses, so a change
  // to one needs the other changed too.
  text += "  n from      to  accept if d <=  reject if d >=\n";
  auto step_line = [](const CardStep& step) {
    return formatted("%8d%8d%16s%16s\n",
                     {step.row.n, step.to, number_or_dash(step.row.acceptance).c_str(),
                      number_or_dash(step.row.rejection).c_str()});
  };
  for (const CardStep& step : card.steps) text += step_line(step);
  if (card.closing) {
    text += formatted("     (n = %d to %d left out)\n",
                      {card.steps.empty() ? 2 : card.steps.back().to + 1, card.closing->row.n - 1});
    text += step_line(*card.closing);
  }
  text += listed_note(card) + "\n\nTHE FIGURES\n";
  const std::string k1 = formatted("k = K1 = %d", {p.K1});
  const std::string k2 = formatted("k = K2 = %d", {p.K2});
  text += formatted("%-24s%18s%18s  %s\n", {"", k1.c_str(), k2.c_str(), "worst k"});
  for (const FigureRow& row : figure_rows(card)) {
    // A row with an empty last cell would end in blanks, which are trimmed next; the trimming
    // stops at the label at the latest, as that is never blank.
    text += formatted("%-24s%18s%18s  %s",
                      {row.label.c_str(), row.at_k1.c_str(), row.at_k2.c_str(), row.worst.c_str()});
    while (text.back() == ' ') text.pop_back();
    text += "\n";
  }
  text += figures_note(card) + "\n";

  // The grid: ten items a line, each with a box to tick.
  constexpr int32_t kTextRow = 10;
  for (int32_t first = 1; first <= card.grid_items; first += kGridPerPage) {
    const int32_t last = std::min(card.grid_items, first + kGridPerPage - 1);
    // The form feed starts each record on a new sheet when the text is printed.
    text += formatted("\fRECORD: N = %d, K1 = %d, K2 = %d, items %d to %d\n\n",
                      {p.N, p.K1, p.K2, first, last});
    text += "Lot: ____________  Inspector: ____________  Date: ____________\n\n";
    for (int32_t row = first; row <= last; row += kTextRow) {
      std::string line;
      // Unlike the HTML grid, this one stops at `last`: the lines hold ten items whatever kGridRow
      // is, so the final one may be shorter.
      for (int32_t n = row; n < row + kTextRow && n <= last; ++n) {
        // Five places for the number and three for the box make 8 characters an item, or 80 for a
        // full line.
        line += formatted("%5d[ ]", {n});
      }
      text += line + "\n";
    }
    if (last < card.listed_to && last == card.grid_items) {
      text += formatted("Past item %d: go on with a copy of this page, its numbers raised by %d.\n",
                        {last, kGridPerPage});
    }
    text += "\nDecision: ____________  at n = ________  with d = ________\n";
  }
  return text;
}

}  // namespace kestor
