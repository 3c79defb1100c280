// The page: reads the five fields, has the engine design and evaluate the
// plan, and shows the plan, its figures, its chart (kestor-oc's own SVG) and
// a simulated inspection drawn over the plan chart.
//
// The engine runs on the main thread for everyday lots, so the page follows
// the fields at once; a larger lot goes to a worker started from a Blob that
// holds the engine's own script text, and a newer input ends that worker.
'use strict';

const FIELDS = ['N', 'K1', 'K2', 'accept', 'reject'];
/// Lots up to this size are worked out on the main thread, within about a
/// tenth of a second with the comparison plans; a lot of 2000 items can take
/// a third of a second.
const MAIN_THREAD_LOT_LIMIT = 1000;
/// Plans up to this many sample sizes list every one of them.
const FULL_TABLE_LIMIT = 100000;

const $ = (id) => document.getElementById(id);

let engine = null;        // the main thread's module
let worker = null;        // the worker for large lots, started on first use
let workerBusy = false;   // whether it works on a plan now
let shown = null;         // the result on the page, with the worker's CSV texts
let request = 0;          // numbers the inputs; an older answer is dropped
let plan = null;          // acceptance[n], rejection[n] of `shown` (-1: none)
let chart = null;         // the chart's panels and scales, as the engine laid them out
let sim = null;           // the inspection being simulated

// ---------------------------------------------------------------- engine

/// The text of a worker that designs plans with its own copy of the engine.
function workerSource() {
  const main = function () {
    let module = null;
    const ready = KestorEngine().then((m) => { module = m; });
    self.onmessage = async (event) => {
      await ready;
      const fields = event.data.fields;
      const N = Number(fields[0]);
      const result = module.design(...fields, (n) => self.postMessage({ progress: n / N, n }));
      const buffers = [];
      if (result.params) {
        // The page may end this worker at any time: the files go with the plan.
        result.ocCsv = module.ocCsv();
        result.planCsv = module.planCsv();
        for (const a of Object.values(result.oc)) buffers.push(a.buffer);
        for (const a of Object.values(result.steps)) buffers.push(a.buffer);
      }
      self.postMessage(result, buffers);
    };
  };
  return 'const KestorEngine = (' + kestorEngineSource.toString() + ')();\n(' +
         main.toString() + ')();\n';
}

let workerUrl = null;
/// The worker, started from a Blob: Chromium starts no worker from a file:// script.
function idleWorker() {
  if (!workerUrl) {
    workerUrl = URL.createObjectURL(new Blob([workerSource()], { type: 'text/javascript' }));
  }
  if (!worker) worker = new Worker(workerUrl);
  return worker;
}

/// Ends the worker's plan, if it works on one: its answer is no longer wanted.
function cancelWorker() {
  if (workerBusy) {
    worker.terminate();
    worker = null;
    workerBusy = false;
  }
  $('busy').hidden = true;
}

// ---------------------------------------------------------------- fields

function fieldValues() {
  return FIELDS.map((id) => $(id).value.trim());
}

const capitalized = (text) => text.charAt(0).toUpperCase() + text.slice(1);

/// Shows beside each field the engine's word on it: its usage error, which
/// marks it aria-invalid, or its correction, which marks it with the rule in
/// data-correction.
function showFieldMessages(result) {
  const errors = [], corrections = [];
  for (const e of result.fieldErrors) errors[e.index] = e;
  for (const c of result.corrections || []) corrections[c.index] = c;
  FIELDS.forEach((id, i) => {
    const input = $(id);
    const error = errors[i];
    const correction = corrections[i];
    $(id + '-error').textContent = error ? capitalized(error.message) : '';
    $(id + '-note').textContent = correction ? capitalized(correction.note) : '';
    if (error) {
      input.setAttribute('aria-invalid', 'true');
    } else {
      input.removeAttribute('aria-invalid');
    }
    if (correction) {
      input.dataset.correction = correction.rule;
    } else {
      delete input.dataset.correction;
    }
    const described = [];
    if (error) described.push(id + '-error');
    if (correction) described.push(id + '-note');
    if (described.length) {
      input.setAttribute('aria-describedby', described.join(' '));
    } else {
      input.removeAttribute('aria-describedby');
    }
  });
}

/// Whether the text reads as a whole number above the main thread's limit;
/// the engine itself decides whether it reads at all.
function largeLot(text) {
  return /^\s*\d+\s*$/.test(text) && Number(text) > MAIN_THREAD_LOT_LIMIT;
}

function update() {
  const fields = fieldValues();
  const mine = ++request;
  cancelWorker();
  if (!largeLot(fields[0])) {
    accept(engine.design(...fields, null), fields);
    return;
  }
  const w = idleWorker();
  workerBusy = true;
  $('busy').hidden = false;
  $('status').textContent = 'Working out the plan of a lot of ' + fields[0] + ' items...';
  const bar = $('progress');
  bar.removeAttribute('value');
  w.onmessage = (event) => {
    if (mine !== request) return;
    if (event.data.progress !== undefined) {
      bar.value = event.data.progress;
      $('status').textContent = 'Working out the plan: sample size ' + event.data.n +
                                ' of at most ' + fields[0] + '...';
      return;
    }
    workerBusy = false;
    $('busy').hidden = true;
    accept(event.data, fields);
  };
  w.postMessage({ fields });
}

/// Shows `result` unless a field did not read, in which case the last plan stays.
function accept(result, fields) {
  showFieldMessages(result);
  if (!result.params) {
    $('status').textContent = shown
      ? 'The plan shown is still that of the last values that read.'
      : 'Enter the five values to see a plan.';
    return;
  }
  shown = result;
  $('status').textContent = '';
  writeAddress(fields);
  render();
}

function writeAddress(fields) {
  const query = new URLSearchParams();
  FIELDS.forEach((id, i) => query.set(id, fields[i]));
  const url = location.pathname + '?' + query.toString().replace(/%2C/g, ',');
  try {
    history.replaceState(null, '', url);
  } catch (e) {
    // Some browsers refuse to change a file:// address; the page works on.
  }
}

function readAddress() {
  const query = new URLSearchParams(location.search);
  for (const id of FIELDS) if (query.has(id)) $(id).value = query.get(id);
}

// ---------------------------------------------------------------- result

const fmt = (v, digits = 4) => Number(v).toFixed(digits);

function render() {
  const r = shown;
  const p = r.params;
  plan = expandPlan(r);
  $('outcome').textContent = r.outcome;

  const s = r.summary;
  // The engine's verdict; the two risks beside their nominal values, marked
  // as the verdict judges them.
  const alphaOk = !r.alphaWorse;
  const betaOk = !r.betaWorse;
  $('verdict').innerHTML =
      r.verdict.map((line) => '<p class="' + (r.meets ? 'good' : 'bad') + '">' + escapeHtml(line) +
                              '</p>').join('') +
      '<table class="figures"><thead><tr><th scope="col"></th><th scope="col">nominal</th>' +
      '<th scope="col">actual</th></tr></thead><tbody>' +
      '<tr><th scope="row">alpha = P(reject | k = K1 = ' + p.K1 + ')</th><td>' + fmt(p.alpha) +
      '</td><td class="' + (alphaOk ? 'good' : 'bad') + '">' + fmt(s.actualAlpha) + '</td></tr>' +
      '<tr><th scope="row">beta = P(accept | k = K2 = ' + p.K2 + ')</th><td>' + fmt(p.beta) +
      '</td><td class="' + (betaOk ? 'good' : 'bad') + '">' + fmt(s.actualBeta) + '</td></tr>' +
      '</tbody></table>';
  $('figures').innerHTML =
      '<ul><li>ASN at K1: <b>' + fmt(s.asnK1, 2) + '</b>, at K2: <b>' + fmt(s.asnK2, 2) +
      '</b> items</li><li>Largest ASN: <b>' + fmt(s.maxAsn, 2) + '</b> at k = ' + s.maxAsnK +
      '</li><li>AOQL: <b>' + fmt(s.aoql, 5) + '</b> at k = ' + s.aoqlK + '</li>' +
      '<li>Limits: reject K1 when SPR &ge; ' + fmt(p.rejectLimit, 6) +
      ', accept K1 when SPR &le; ' + fmt(p.acceptLimit, 6) + '</li></ul>';
  $('summary').textContent = s.text;
  renderComparison(r);
  renderTable(r);
  renderChart(r);
  resetSimulation();
  $('many').textContent = '';
}

function escapeHtml(text) {
  return text.replace(/&/g, '&amp;').replace(/</g, '&lt;').replace(/>/g, '&gt;');
}

/// This plan beside the binomial and single sampling plans, and what it saves.
function renderComparison(r) {
  const names = { this: 'this plan', binomial: 'binomial', single: 'single' };
  const rows = r.comparison.map((c) => {
    const head = '<th scope="row">' + (names[c.name] || c.name) + '</th>';
    if (!c.defined) return '<tr>' + head + '<td colspan="5">not defined for these values</td></tr>';
    return '<tr' + (c.name === 'this' ? ' class="this"' : '') + '>' + head +
        '<td>' + fmt(c.asnK1, 2) + '</td><td>' + fmt(c.asnK2, 2) + '</td><td>' + fmt(c.actualAlpha) + '</td><td>' + fmt(c.actualBeta) + '</td><td class="' +
        (c.meets ? 'good' : 'bad') + '">' + escapeHtml(c.verdictWord) + '</td></tr>';
  });
  $('comparison').innerHTML =
      '<table class="figures"><caption>Against the plans in use, each evaluated exactly on this lot' +
      '</caption><thead><tr><th scope="col">plan</th><th scope="col">ASN at K1</th>' +
      '<th scope="col">ASN at K2</th><th scope="col">alpha</th>' +
      '<th scope="col">beta</th><th scope="col">risks</th></tr></thead><tbody>' + rows.join('') +
      '</tbody></table><p>' + escapeHtml(r.comparisonSaving) + '</p>';
}

/// acceptance[n] and rejection[n] for every sample size, -1 for none.
function expandPlan(r) {
  const last = r.last;
  const acceptance = new Int32Array(last + 1).fill(-1);
  const rejection = new Int32Array(last + 1).fill(-1);
  const steps = r.steps;
  for (let i = 0; i < steps.n.length; ++i) {
    const end = i + 1 < steps.n.length ? steps.n[i + 1] : last + 1;
    acceptance.fill(steps.acceptance[i], steps.n[i], end);
    rejection.fill(steps.rejection[i], steps.n[i], end);
  }
  return { last, acceptance, rejection, N: r.params.N };
}

const cell = (v) => (v < 0 ? '<td></td>' : '<td>' + v + '</td>');

function renderTable(r) {
  const rows = [];
  if (r.last <= FULL_TABLE_LIMIT) {
    for (let n = 2; n <= r.last; ++n) {
      rows.push('<tr><td>' + n + '</td>' + cell(plan.acceptance[n]) + cell(plan.rejection[n]) +
                '</tr>');
    }
    $('plan-note').textContent = r.last >= 2
      ? 'Every sample size from 2 to ' + r.last + '. An empty cell: no count accepts, or none rejects, yet.'
      : 'No sample size was judged.';
  } else {
    const s = r.steps;
    for (let i = 0; i < s.n.length; ++i) {
      rows.push('<tr><td>' + s.n[i] + '</td>' + cell(s.acceptance[i]) + cell(s.rejection[i]) +
                '</tr>');
    }
    $('plan-note').textContent = 'The plan runs to sample size ' + r.last + ', more than ' +
        FULL_TABLE_LIMIT + ' rows: only the sample sizes where a number changes are listed; ' +
        'each holds until the next.';
  }
  document.querySelector('#plan tbody').innerHTML = rows.join('');
}

// ---------------------------------------------------------------- chart

/// A scale of the engine's layout, {data0, px0, data1, px1}, as a function
/// from data values to SVG units, with its inverse.
function scale(s) {
  const f = (v) => s.px0 + (v - s.data0) * (s.px1 - s.px0) / (s.data1 - s.data0);
  f.inverse = (p) => s.data0 + (p - s.px0) * (s.data1 - s.data0) / (s.px1 - s.px0);
  return f;
}

/// What the readout calls each kind of panel, and which value of the
/// evaluation a curve panel marks.
const PANELS = {
  plan: { name: 'Plan' },
  oc: { name: 'OC curve', value: 'pAccept' },
  asn: { name: 'ASN curve', value: 'asn' },
  aoq: { name: 'AOQ curve', value: 'aoq' },
  ati: { name: 'ATI curve', value: 'ati' },
};

/// The chart's panels from top to bottom, as the engine laid them out beside
/// the SVG: each plot area's frame and its scales. The plan panel of a plan
/// that judges no sample size has none.
function layoutPanels(layout) {
  return layout.panels.map((q) => ({
    kind: q.kind,
    x: q.frame.x, y: q.frame.y, width: q.frame.width, height: q.frame.height,
    xScale: q.x ? scale(q.x) : null,
    yScale: q.y ? scale(q.y) : null,
    // The sample sizes judged, or the k the curves show.
    first: q.from, last: q.to,
  }));
}

function renderChart(r) {
  // The simulation drawn over the plan chart follows the plan shown, which
  // the worker may have designed: the engine here decides by it.
  engine.simulatePlan(r.params.N, r.last, r.steps);
  const box = $('chart');
  // The document kestor-oc writes, read as the XML it is and put in place.
  const doc = new DOMParser().parseFromString(r.svg, 'image/svg+xml');
  const svg = document.importNode(doc.documentElement, true);
  box.replaceChildren(svg);
  svg.removeAttribute('width');
  svg.removeAttribute('height');
  const panels = layoutPanels(r.layout);
  const ns = 'http://www.w3.org/2000/svg';
  const overlay = document.createElementNS(ns, 'g');
  overlay.setAttribute('id', 'overlay');
  svg.appendChild(overlay);
  chart = { svg, panels, overlay, ns, focus: null };
  svg.addEventListener('pointermove', (event) => {
    const point = svg.createSVGPoint();
    point.x = event.clientX;
    point.y = event.clientY;
    const at = point.matrixTransform(svg.getScreenCTM().inverse());
    const panel = panels.find((q) => at.y >= q.y - 10 && at.y <= q.y + q.height + 10 &&
                                     at.x >= q.x && at.x <= q.x + q.width);
    if (panel && panel.xScale) readAt(panel, panel.xScale.inverse(at.x));
  });
}

/// Where the evaluation of `r` holds k, or the k evaluated nearest it: the
/// evaluation holds every k, or, when it lists its ks, those alone.
function ocIndex(r, k) {
  if (!r.ks) return k;
  let lo = 0, hi = r.ks.length - 1;
  while (lo < hi) {
    const mid = (lo + hi) >> 1;
    if (r.ks[mid] < k) lo = mid + 1; else hi = mid;
  }
  return lo > 0 && k - r.ks[lo - 1] < r.ks[lo] - k ? lo - 1 : lo;
}

/// Shows the values at data position `v` of `panel` and marks them.
function readAt(panel, v) {
  const r = shown;
  if (!panel.xScale) return;
  const guide = chart.overlay.querySelector('.guide') || makeGuide();
  const name = PANELS[panel.kind].name;
  let text;
  let px;
  let marks = [];
  if (panel.kind === 'plan') {
    const n = Math.min(Math.max(Math.round(v), panel.first), panel.last);
    const a = plan.acceptance[n], j = plan.rejection[n];
    text = name + ' at n = ' + n + ': ' +
           (a < 0 ? 'no count accepts yet' : 'accept when d \u2264 ' + a) + ', ' +
           (j < 0 ? 'no count rejects yet' : 'reject when d \u2265 ' + j) +
           (a >= 0 && j >= 0 && j > a + 1 ? ', continue for d = ' + (a + 1) + '..' + (j - 1) : '');
    px = panel.xScale(n);
    chart.focus = { panel, v: n };
  } else {
    const wanted = Math.min(Math.max(Math.round(v), panel.first), panel.last);
    const i = ocIndex(r, wanted);
    const k = r.ks ? r.ks[i] : i;
    const oc = r.oc;
    text = name + ' at k = ' + k + ': P(accept) = ' + fmt(oc.pAccept[i]) + ', P(reject) = ' +
           fmt(oc.pReject[i]) + ', ASN = ' + fmt(oc.asn[i], 2) + ', AOQ = ' + fmt(oc.aoq[i], 5) +
           ', ATI = ' + fmt(oc.ati[i], 1);
    px = panel.xScale(k);
    marks.push(panel.yScale(oc[PANELS[panel.kind].value][i]));
    chart.focus = { panel, v: k };
  }
  guide.setAttribute('x1', px);
  guide.setAttribute('x2', px);
  guide.setAttribute('y1', panel.y);
  guide.setAttribute('y2', panel.y + panel.height);
  const dot = chart.overlay.querySelector('.dot') || makeDot();
  dot.style.display = marks.length ? '' : 'none';
  if (marks.length) {
    dot.setAttribute('cx', px);
    dot.setAttribute('cy', marks[0]);
  }
  $('readout').textContent = text;
  $('readout').dataset.panel = panel.kind;
}

function makeGuide() {
  const g = document.createElementNS(chart.ns, 'line');
  g.setAttribute('class', 'guide');
  chart.overlay.appendChild(g);
  return g;
}

function makeDot() {
  const d = document.createElementNS(chart.ns, 'circle');
  d.setAttribute('class', 'dot');
  d.setAttribute('r', '5');
  chart.overlay.appendChild(d);
  return d;
}

function chartKeys(event) {
  if (!chart) return;
  const panels = chart.panels;
  let focus = chart.focus || { panel: panels[0], v: panels[0].first };
  let index = panels.indexOf(focus.panel);
  const step = event.shiftKey ? 10 : 1;
  switch (event.key) {
    case 'ArrowRight': focus.v += step; break;
    case 'ArrowLeft': focus.v -= step; break;
    case 'ArrowDown': index = Math.min(index + 1, panels.length - 1); focus = { panel: panels[index], v: focus.v }; break;
    case 'ArrowUp': index = Math.max(index - 1, 0); focus = { panel: panels[index], v: focus.v }; break;
    default: return;
  }
  event.preventDefault();
  readAt(focus.panel, focus.v);
}

// ---------------------------------------------------------------- simulation

function readK() {
  const text = $('k').value.trim();
  const k = Number(text);
  if (!/^\d+$/.test(text) || k > plan.N) {
    $('k').setAttribute('aria-invalid', 'true');
    $('sim-status').textContent = 'k is a whole number from 0 to N = ' + plan.N + '.';
    return null;
  }
  $('k').removeAttribute('aria-invalid');
  return k;
}

function resetSimulation() {
  sim = null;
  if (chart) {
    const path = chart.overlay.querySelector('.path');
    if (path) path.remove();
  }
  const status = $('sim-status');
  status.textContent = 'Choose k and draw items, or run to the end.';
  delete status.dataset.decision;
}

/// The engine's decision on d nonconforming items among the first n drawn
/// under the plan shown: 'accept', 'reject', 'undecided' once the plan's last
/// sample size passes, or null to draw on. The codes are the web door's
/// SimulatedDecision.
const DECISIONS = [null, 'accept', 'reject', 'undecided'];
function decision(n, d) {
  return DECISIONS[engine._kestor_decision(n, d)];
}

/// One draw from the lot: nonconforming with probability (k - d) / (N - n).
function drawItem(state) {
  const bad = Math.random() * (plan.N - state.n) < state.k - state.d;
  state.n += 1;
  if (bad) state.d += 1;
  state.decision = decision(state.n, state.d);
  return bad;
}

function drawStep(toEnd) {
  if (!plan || plan.last < 2) return;
  if (!sim || sim.decision) {
    const k = readK();
    if (k === null) return;
    resetSimulation();
    sim = { k, n: 0, d: 0, decision: null, points: [[0, 0]], lastBad: false };
  }
  do {
    sim.lastBad = drawItem(sim);
    sim.points.push([sim.n, sim.d]);
  } while (toEnd && !sim.decision);
  drawPath();
  describeSimulation();
}

function drawPath() {
  const panel = chart.panels.find((p) => p.kind === 'plan');
  if (!panel.yScale) return;
  let path = chart.overlay.querySelector('.path');
  if (!path) {
    path = document.createElementNS(chart.ns, 'g');
    path.setAttribute('class', 'path');
    chart.overlay.appendChild(path);
  }
  const xs = (n) => Math.max(panel.x, panel.xScale(n));
  const ys = (d) => Math.max(panel.y, panel.yScale(d));
  // Before the first judged sample size the path runs along the chart's edge.
  const points = sim.points.filter(([n]) => n >= 1).map(([n, d]) => xs(n) + ',' + ys(d)).join(' ');
  const [n, d] = sim.points[sim.points.length - 1];
  path.innerHTML = '<polyline points="' + points + '"/>' +
      '<circle cx="' + xs(n) + '" cy="' + ys(d) + '" r="5"/>';
}

function describeSimulation() {
  const status = $('sim-status');
  const a = plan.acceptance[sim.n], j = plan.rejection[sim.n];
  let text = 'Item ' + sim.n + ' is ' + (sim.lastBad ? 'nonconforming' : 'conforming') + '. ' +
             sim.n + ' inspected, ' + sim.d + ' nonconforming found. ';
  switch (sim.decision) {
    case 'accept':
      text += 'ACCEPT the lot: ' + sim.d + ' is at most the acceptance number ' + a +
              '. The inspector stops and releases the lot.';
      break;
    case 'reject':
      text += 'REJECT the lot: ' + sim.d + ' reaches the rejection number ' + j +
              '. The inspector stops and holds the lot back.';
      break;
    case 'undecided':
      text += 'The plan ends at sample size ' + plan.last + ' without a decision.';
      break;
    default:
      text += sim.n < 2 ? 'The plan judges from the second item on: draw the next.'
                        : 'Continue: draw the next item.';
  }
  status.textContent = text;
  status.dataset.n = sim.n;
  status.dataset.d = sim.d;
  if (sim.decision) status.dataset.decision = sim.decision; else delete status.dataset.decision;
}

function runMany() {
  if (!plan || plan.last < 2) return;
  const k = readK();
  if (k === null) return;
  const text = $('lots').value.trim();
  const lots = Number(text);
  if (!/^\d+$/.test(text) || lots < 1 || lots > 1000000) {
    $('lots').setAttribute('aria-invalid', 'true');
    $('many').textContent = 'The number of lots is a whole number from 1 to 1000000.';
    return;
  }
  $('lots').removeAttribute('aria-invalid');
  let accepted = 0, rejected = 0, items = 0;
  for (let i = 0; i < lots; ++i) {
    const state = { k, n: 0, d: 0, decision: null };
    while (!state.decision) drawItem(state);
    if (state.decision === 'accept') ++accepted;
    else if (state.decision === 'reject') ++rejected;
    items += state.n;
  }
  const oc = engine.evaluateLot(plan.N, plan.last, shown.steps, k);
  $('many').innerHTML =
      '<table class="figures"><caption>' + lots + ' lots with k = ' + k +
      ' nonconforming items</caption><thead><tr><th scope="col"></th>' +
      '<th scope="col">simulated</th><th scope="col">exact</th></tr></thead><tbody>' +
      '<tr><th scope="row">accepted</th><td id="many-accept">' + fmt(accepted / lots) + '</td><td>' +
      fmt(oc.pAccept) + '</td></tr>' +
      '<tr><th scope="row">rejected</th><td>' + fmt(rejected / lots) + '</td><td>' +
      fmt(oc.pReject) + '</td></tr>' +
      '<tr><th scope="row">items inspected (mean)</th><td id="many-asn">' + fmt(items / lots, 2) +
      '</td><td>' + fmt(oc.asn, 2) + ' (ASN)</td></tr></tbody></table>';
}

// ---------------------------------------------------------------- downloads

/// The CSV file of the plan shown: the worker sent its own; the main
/// thread's engine keeps its last plan, which is the one shown.
function lastText(type) {
  return shown[type] !== undefined ? shown[type] : engine[type]();
}

function save(name, text, mime) {
  const a = document.createElement('a');
  a.href = URL.createObjectURL(new Blob([text], { type: mime }));
  a.download = name;
  document.body.appendChild(a);
  a.click();
  a.remove();
  setTimeout(() => URL.revokeObjectURL(a.href), 1000);
}

function baseName() {
  const p = shown.params;
  return 'kestor-N' + p.N + '-K1-' + p.K1 + '-K2-' + p.K2;
}

// ---------------------------------------------------------------- start

function wire() {
  for (const id of FIELDS) $(id).addEventListener('input', update);
  $('fields').addEventListener('submit', (e) => e.preventDefault());
  $('chart').addEventListener('keydown', chartKeys);
  $('draw-one').addEventListener('click', () => drawStep(false));
  $('run-end').addEventListener('click', () => drawStep(true));
  $('reset').addEventListener('click', resetSimulation);
  $('k').addEventListener('input', resetSimulation);
  $('random-k').addEventListener('click', () => {
    if (!plan) return;
    $('k').value = String(Math.floor(Math.random() * (plan.N + 1)));
    resetSimulation();
  });
  $('run-many').addEventListener('click', runMany);
  $('copy-link').addEventListener('click', async () => {
    try {
      await navigator.clipboard.writeText(location.href);
      $('status').textContent = 'Link copied.';
    } catch (e) {
      $('status').textContent = 'Copy this address to share the plan: ' + location.href;
    }
  });
  $('download-plan').addEventListener('click', () =>
      save(baseName() + '-plan.csv', lastText('planCsv'), 'text/csv'));
  $('download-oc').addEventListener('click', () =>
      save(baseName() + '-oc.csv', lastText('ocCsv'), 'text/csv'));
  $('download-svg').addEventListener('click', () =>
      save(baseName() + '.svg', shown.svg, 'image/svg+xml'));
}

kestorEngineSource()().then((module) => {
  engine = module;
  readAddress();
  wire();
  update();
  document.body.dataset.ready = 'true';
}, (error) => {
  $('status').textContent = 'The engine could not start in this browser: ' + error;
});
