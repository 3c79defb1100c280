// The page: reads the five fields, the design and the largest sample size,
// has the engine design and evaluate the plan, and shows the plan, its
// figures and certificate, its chart (kestor-oc's own SVG), the comparison
// with the other designs and the plans in use, which follows the plan, and
// a simulated inspection drawn over the plan chart, and the record of a
// real inspection, kept in the browser's storage.
//
// The engine runs on the main thread for everyday lots, so the page follows
// the fields at once. Workers, each started from a Blob that holds the
// engine's own script text, take what would hold the page up: the plan of a
// larger lot (a newer input ends it), many simulated lots (a stop button
// ends them) and the plan CSV file of a large plan, written in pieces.
'use strict';

const FIELDS = ['N', 'K1', 'K2', 'accept', 'reject'];
/// The design's fields after the five values, in the order the door takes
/// them and numbers their errors (5 and 6): the design and the largest
/// sample size, each read as kestor-oc reads --design and --max-n.
const OPTIONS = ['design', 'maxn'];
const DESIGNS = ['optimal', 'calibrated', 'sprt'];
/// Lots up to this size, as the engine reads the fields, are designed and
/// evaluated on the main thread, within about a fifth of a second; their
/// comparison, which can take up to a second, in a worker.
const MAIN_THREAD_LOT_LIMIT = 1000;
/// Plans up to this many sample sizes list every one of them.
const FULL_TABLE_LIMIT = 100000;
/// Plan CSV files of up to this many rows (about a megabyte) are written on
/// the main thread, at once; larger ones by a worker.
const MAIN_THREAD_CSV_ROWS = 100000;
/// A worker sends the plan CSV file in Blobs of about this many bytes.
const CSV_PIECE_BYTES = 1 << 20;
/// The least time between two progress reports of a worker, in milliseconds.
const PROGRESS_INTERVAL_MS = 50;

const $ = (id) => document.getElementById(id);

let engine = null;        // the main thread's module
let shown = null;         // the result on the page, with its fields and the worker's OC CSV text
let plan = null;          // acceptance(n), rejection(n) of `shown` (-1: none)
let chart = null;         // the chart's panels and scales, as the engine laid them out
let sim = null;           // the inspection being simulated
let many = null;          // the lots being run in the worker: {k, lots, exact, tally}
let record = null;        // the inspection being recorded for the plan shown: {key, items}

// ---------------------------------------------------------------- engine

/// One draw from a lot of `lotSize` items of which `state.k` are
/// nonconforming, after `state.n` drawn with `state.d` nonconforming among
/// them: nonconforming with probability (k - d) / (lotSize - n). Returns
/// whether it is. The main thread and the workers draw with this one rule.
function drawFrom(state, lotSize) {
  const bad = Math.random() * (lotSize - state.n) < state.k - state.d;
  state.n += 1;
  if (bad) state.d += 1;
  return bad;
}

/// The text of a worker with its own copy of the engine. It takes one task
/// at a time, {task, ...}, and answers with messages of {progress}, then the
/// task's answer, or {failure: {outOfMemory, message}} when it fails:
///  design {fields}: {progress: {stage, done, total}} as the door's
///    PageObserver tells it, {result} as design() gives it, then, when it
///    gave a plan, {comparison} as compare() gives it and {ocCsv}, the text
///    of the plan's OC CSV file;
///  compare {fields}: {comparison} of the plan of the fields, which the
///    main thread designed and shows, as compare() gives it;
///  many {lotSize, last, steps, k, lots}: {exact} of that k, {progress: tally},
///    {tally} at the end, a tally being {done, accepted, rejected, items};
///  planCsv {lotSize, last, steps}: {piece, n, done}, Blobs of the file in
///    order, n the sample size of a piece's last row, done on the last piece.
function workerSource() {
  const main = function () {
    let module = null;
    const ready = KestorEngine().then((m) => { module = m; });
    /// Memory that runs out in the script itself (an array it cannot make,
    /// a string too long) is a RangeError.
    const failure = (error) => ({
      failure: { outOfMemory: error instanceof RangeError, message: String(error) },
    });
    const tasks = {
      design({ fields }) {
        let posted = -Infinity;
        let stage = '';
        const progress = (now, done, total) => {
          const time = performance.now();
          if (now === stage && done < total && time - posted < PROGRESS_INTERVAL_MS) return;
          stage = now;
          posted = time;
          self.postMessage({ progress: { stage, done, total } });
        };
        const result = module.design(...fields, progress);
        const buffers = [];
        if (result.params) {
          for (const a of Object.values(result.oc)) buffers.push(a.buffer);
          for (const a of Object.values(result.steps)) buffers.push(a.buffer);
        }
        self.postMessage({ result }, buffers);
        if (!result.params) return;
        // The plan is shown meanwhile. The OC file, some thousands of rows
        // at most but a second's work for a large lot, follows the
        // comparison; the page keeps this worker until both have come. The
        // plan file, a row for every sample size, is written when it is
        // asked for.
        self.postMessage({ comparison: module.compare() });
        self.postMessage({ ocCsv: module.ocCsv() });
      },
      compare({ fields }) {
        const result = module.design(...fields, null);
        self.postMessage(result.params ? { comparison: module.compare() }
                                       : { failure: { outOfMemory: !!result.outOfMemory, message: 'no plan' } });
      },
      many({ lotSize, last, steps, k, lots }) {
        self.postMessage({ exact: module.evaluateLot(lotSize, last, steps, k) });
        module.simulatePlan(lotSize, last, steps);
        const decide = module._kestor_decision;
        const tally = { done: 0, accepted: 0, rejected: 0, items: 0 };
        let posted = performance.now();
        while (tally.done < lots) {
          const state = { k, n: 0, d: 0 };
          let decision = 0;
          while (decision === 0) {
            drawFrom(state, lotSize);
            decision = decide(state.n, state.d);
          }
          if (decision === 1) ++tally.accepted;
          else if (decision === 2) ++tally.rejected;
          tally.items += state.n;
          ++tally.done;
          const time = performance.now();
          if (time - posted >= PROGRESS_INTERVAL_MS) {
            posted = time;
            self.postMessage({ progress: tally });
          }
        }
        self.postMessage({ tally });
      },
      planCsv({ lotSize, last, steps }) {
        let parts = [];
        let bytes = 0;
        let lastRow = null;
        const send = (done) => {
          self.postMessage({ piece: new Blob(parts, { type: 'text/csv' }), n: rowNumber(lastRow), done });
          parts = [];
          bytes = 0;
        };
        module.planCsv(lotSize, last, steps, (view) => {
          const copy = view.slice();
          parts.push(copy);
          bytes += copy.length;
          lastRow = copy;
          if (bytes >= CSV_PIECE_BYTES) send(false);
          return true;
        });
        send(true);
      },
    };
    /// The sample size of the last row of a piece of the plan file, which
    /// ends with a whole row: the number that begins its last line.
    function rowNumber(bytes) {
      if (!bytes || bytes.length < 2) return 0;
      let i = bytes.length - 2;
      while (i >= 0 && bytes[i] !== 10) --i;
      let n = 0;
      for (let j = i + 1; j < bytes.length && bytes[j] >= 48 && bytes[j] <= 57; ++j) {
        n = n * 10 + bytes[j] - 48;
      }
      return n;
    }
    self.onmessage = async (event) => {
      try {
        await ready;
        tasks[event.data.task](event.data);
      } catch (error) {
        self.postMessage(failure(error));
      }
    };
  };
  const constants = { CSV_PIECE_BYTES, PROGRESS_INTERVAL_MS };
  return 'const KestorEngine = (' + kestorEngineSource.toString() + ')();\n' +
         Object.entries(constants).map(([name, value]) => 'const ' + name + ' = ' + value + ';\n').join('') +
         drawFrom.toString() + '\n(' + main.toString() + ')();\n';
}

let workerUrl = null;

/// A worker for one kind of task, started on first use from a Blob:
/// Chromium starts no worker from a file:// script. A task that is no longer
/// wanted ends with its worker; the next one starts another.
class EngineWorker {
  constructor() {
    this.worker = null;
    this.busy = false;
    this.task = 0;  // numbers the tasks; the answers of an ended one are dropped
    this.following = null;  // the plan shown whose comparison and OC file the task works out
  }

  /// Starts the task of `message`; `listen` hears the worker's messages (a
  /// failure of the worker itself as {failure}) until the next run or stop.
  run(message, listen) {
    this.stop();
    this.warm();
    const task = ++this.task;
    this.busy = true;
    this.worker.onmessage = (event) => {
      if (task === this.task) listen(event.data);
    };
    this.worker.onerror = (event) => {
      event.preventDefault();
      if (task !== this.task) return;
      this.end();
      listen({ failure: { outOfMemory: false, message: event.message } });
    };
    this.worker.postMessage(message);
  }

  /// Starts the worker, and its copy of the engine, before its first task.
  warm() {
    if (!workerUrl) {
      workerUrl = URL.createObjectURL(new Blob([workerSource()], { type: 'text/javascript' }));
    }
    if (!this.worker) this.worker = new Worker(workerUrl);
  }

  /// The task has answered: the worker waits for the next.
  done() {
    this.busy = false;
  }

  /// Ends the task, if one runs, and its worker with it.
  stop() {
    ++this.task;
    if (this.busy) this.end();
  }

  /// Ends the worker: after a failure, the memory it grew to is given back.
  end() {
    ++this.task;
    if (this.worker) this.worker.terminate();
    this.worker = null;
    this.busy = false;
  }
}

const designer = new EngineWorker();   // plans of larger lots, with their comparison
const comparer = new EngineWorker();   // the comparison of a plan the main thread designed
const simulator = new EngineWorker();  // many simulated lots
const writer = new EngineWorker();     // plan CSV files of large plans

/// What the page says of a task that `failure` ended.
function failureText(failure, what) {
  return failure.outOfMemory
    ? what + ' is too large for the memory the browser gives this page.'
    : what + ' could not be worked out in this browser: ' + failure.message + '.';
}

/// The command line that does in kestor-oc what the page could not, for
/// `fields` as fieldValues() gives them: shares as --p1 and --p2, risks as
/// --alpha and --beta, each followed by its value, and the other values.
function commandLine(fields, options = '') {
  const quoted = (v) => (/^[\w.%+-]+$/.test(v) ? v : "'" + v.replace(/'/g, "'\\''") + "'");
  const [design, maxN, asShares, asRisks] = fields.slice(FIELDS.length);
  const designOptions = (design && design !== 'optimal' ? '--design ' + quoted(design) + ' ' : '') +
                        (maxN !== 'default' ? '--max-n ' + quoted(maxN) + ' ' : '');
  const names = fieldNames(asShares, asRisks);
  const given = (i) => names[i] !== FIELDS[i];
  const lotOptions = FIELDS.map((id, i) => (given(i) ? '--' + names[i] + ' ' + quoted(fields[i]) + ' ' : ''));
  const values = FIELDS.map((id, i) => fields[i]).filter((v, i) => !given(i));
  return 'kestor-oc ' + designOptions + lotOptions.join('') + (options ? options + ' ' : '') +
         values.map(quoted).join(' ');
}

// ---------------------------------------------------------------- fields

/// The largest sample size as the door reads it: default (the design's
/// own), none, single or the number typed.
function maxNText() {
  const kind = $('maxn-kind').value;
  return kind === 'given' ? $('maxn').value.trim() : kind;
}

/// The five values, the design, the largest sample size and whether K1 and
/// K2 are typed as shares of N and the probabilities as risks, as the door
/// takes them.
function fieldValues() {
  return [...FIELDS.map((id) => $(id).value.trim()), $('design').value, maxNText(),
          $('as-shares').checked, $('as-risks').checked];
}

/// The name of each of the five fields, as the address and kestor-oc's
/// options spell it: K1 and K2 typed as the shares p1 and p2 of N, and
/// ACCEPT and REJECT as the risks alpha and beta, where asked.
function fieldNames(asShares, asRisks) {
  return ['N', ...(asShares ? ['p1', 'p2'] : ['K1', 'K2']),
          ...(asRisks ? ['alpha', 'beta'] : ['accept', 'reject'])];
}

/// The other reading of each of the four fields that have one, kept while
/// the field shows its own: a share of N for K1 and K2, a risk for each
/// probability, or the count and the probability while those show shares
/// and risks.
const otherReading = { K1: '2%', K2: '10%', accept: '0.05', reject: '0.10' };

/// Each of the four fields' labels, as a count or probability and as a
/// share or risk.
const READINGS = {
  K1: ['Low number K1 <small>(accept a lot with this many)</small>',
       'Share p1 of N <small>(K1 = p1 N: 0.01 or 1%)</small>'],
  K2: ['High number K2 <small>(reject a lot with this many)</small>',
       'Share p2 of N <small>(K2 = p2 N: 0.05 or 5%)</small>'],
  accept: ['1-alpha <small>(P(accept) at K1)</small>', 'alpha <small>(the risk: P(reject) at K1)</small>'],
  reject: ['1-beta <small>(P(reject) at K2)</small>', 'beta <small>(the risk: P(accept) at K2)</small>'],
};

/// The fields of `ids` switch between their readings: each shows the text
/// it kept of the other, and keeps its own.
function switchReading(ids) {
  for (const id of ids) [$(id).value, otherReading[id]] = [otherReading[id], $(id).value];
  showReadings();
}

/// The labels of the four fields as the check boxes read them.
function showReadings() {
  for (const [id, labels] of Object.entries(READINGS)) {
    const other = $(id === 'K1' || id === 'K2' ? 'as-shares' : 'as-risks').checked;
    document.querySelector('label[for="' + id + '"]').innerHTML = labels[other ? 1 : 0];
    $(id).inputMode = other || id === 'accept' || id === 'reject' ? 'decimal' : 'numeric';
  }
}

/// The largest sample size's input is for a number alone.
function showMaxNKind() {
  $('maxn').disabled = $('maxn-kind').value !== 'given';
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
    markInvalid(input, error, id + '-error', correction ? id + '-note' : null);
    if (error) input.dataset.error = error.kind; else delete input.dataset.error;
    if (correction) {
      input.dataset.correction = correction.rule;
    } else {
      delete input.dataset.correction;
    }
  });
  // The counts the shares gave, in kestor-oc's words.
  $('shares').textContent = result.shares || '';
  // The design's fields: an error alone, beside the control it belongs to
  // (a largest sample size typed in, or the choice of one).
  OPTIONS.forEach((id, j) => {
    const error = errors[FIELDS.length + j];
    $(id + '-error').textContent = error ? capitalized(error.message) : '';
    const controls = id === 'maxn' ? [$('maxn'), $('maxn-kind')] : [$(id)];
    const marked = id === 'maxn' && $('maxn-kind').value !== 'given' ? controls[1] : controls[0];
    for (const control of controls) markInvalid(control, control === marked && error, id + '-error', null);
    if (error) marked.dataset.error = error.kind; else delete marked.dataset.error;
    for (const control of controls) if (control !== marked) delete control.dataset.error;
  });
}

/// Marks `input` aria-invalid when it has `error`, tied by aria-describedby
/// to the error's element and the note's (`noteId`, or null).
function markInvalid(input, error, errorId, noteId) {
  if (error) {
    input.setAttribute('aria-invalid', 'true');
  } else {
    input.removeAttribute('aria-invalid');
  }
  const described = [];
  if (error) described.push(errorId);
  if (noteId) described.push(noteId);
  if (described.length) {
    input.setAttribute('aria-describedby', described.join(' '));
  } else {
    input.removeAttribute('aria-describedby');
  }
}

/// Shows or hides the progress bar of the plan being worked out.
function showBusy(busy) {
  $('busy').hidden = !busy;
  if (!busy) return;
  $('busy-label').textContent = 'Working out the plan of a large lot';
  $('progress').removeAttribute('value');
}

/// Works out the plan of the fields: the engine reads them first, and the lot
/// size it reads decides where the plan is worked out.
function update() {
  const fields = fieldValues();
  const read = engine.readFields(...fields);
  // Values that do not read leave the plan shown, and the worker that may
  // still be working out its comparison and OC file; any other plan still
  // being worked out is no longer wanted.
  if (!(read.fieldErrors.length && designer.busy && designer.following === shown)) {
    designer.stop();
    showBusy(false);
  }
  if (read.fieldErrors.length || read.N <= MAIN_THREAD_LOT_LIMIT) {
    const result = read.fieldErrors.length ? read : engine.design(...fields, null);
    accept(result, fields);
    if (result.params) {
      // The comparison takes longer than the plan, up to a second for a
      // lot of 1000 items: a worker works it out while the page answers.
      comparer.run({ task: 'compare', fields }, (data) => {
        if (data.comparison) comparer.done(); else comparer.end();
        acceptComparison(result, data.comparison || { failure: data.failure });
      });
    }
    return;
  }
  comparer.stop();
  showFieldMessages(read);
  showBusy(true);
  $('status').textContent = 'Working out the plan of a lot of ' + read.N + ' items...';
  let designed = null;
  designer.following = null;
  designer.run({ task: 'design', fields }, (data) => {
    if (data.progress) {
      showProgress(data.progress);
      return;
    }
    if (data.comparison) {
      acceptComparison(designed, data.comparison);
      return;
    }
    if (data.ocCsv !== undefined) {
      designer.done();
      designed.ocCsv = data.ocCsv;
      if (designed === shown && pendingOcDownload) {
        pendingOcDownload = false;
        $('download-status').textContent = '';
        downloadOc();
      }
      return;
    }
    if (designed) {
      // The worker failed on the comparison or the OC file: the plan stays,
      // and the next one starts in a fresh worker.
      designer.end();
      if (!designed.comparison) acceptComparison(designed, { failure: data.failure });
      designed.ocCsv = null;
      if (designed === shown && pendingOcDownload) {
        pendingOcDownload = false;
        $('download-status').textContent = failureText(data.failure, 'The OC table') +
            ' kestor-oc writes it: ' + commandLine(designed.fields, '--csv ' + baseName() + '-oc.csv') + '.';
      }
      return;
    }
    // A worker whose memory ran short, or that failed, is ended: the next
    // plan starts in a fresh one. One that gave a plan goes on to its
    // comparison.
    const result = data.failure ? { failure: data.failure } : data.result;
    if (result.params) result.fromWorker = true; else designer.end();
    showBusy(false);
    accept(result, fields);
    if (result.params) designed = designer.following = result;
  });
}

/// The worker's word on how far the plan has come: the sample size the
/// design has reached, or its share done, then the values of k evaluated.
function showProgress({ stage, done, total }) {
  const bar = $('progress');
  if (total > 0) bar.value = done / total; else bar.removeAttribute('value');
  if (stage === 'design') {
    $('busy-label').textContent = 'Designing the plan';
    $('status').textContent = 'Working out the plan: sample size ' + done + ' of at most ' + total + '...';
  } else if (stage === 'evaluation') {
    $('busy-label').textContent = 'Evaluating the plan';
    $('status').textContent = 'Evaluating the plan: ' + done + ' of ' + total + ' values of k...';
  }
}

/// Shows `result` unless a field did not read or the plan could not be
/// worked out, in which case the last plan stays. A lot the engine's memory
/// cannot hold, or that failed, keeps the fields' messages as read.
function accept(result, fields) {
  if (result.outOfMemory || result.failure) {
    const status = $('status');
    const failure = result.failure || { outOfMemory: true };
    status.replaceChildren(failureText(failure, 'This lot') + ' kestor-oc, the command-line program, ' +
                           (failure.outOfMemory ? 'works it out with the memory of the machine: '
                                                : 'works it out: '));
    const code = document.createElement('code');
    code.textContent = commandLine(fields);
    status.append(code, '. ' + (shown ? 'The plan shown is still that of the last values worked out.'
                                      : 'Enter other values to see a plan here.'));
    return;
  }
  showFieldMessages(result);
  if (!result.params) {
    const wanted = result.leastMaxN !== undefined
      ? 'This design needs a largest sample size of at least ' + result.leastMaxN + '. '
      : '';
    $('status').textContent = wanted + (shown
      ? 'The plan shown is still that of the last values that read.'
      : 'Enter the five values to see a plan.');
    return;
  }
  shown = result;
  shown.fields = fields;
  if (pendingOcDownload) $('download-status').textContent = '';
  pendingOcDownload = false;
  $('status').textContent = '';
  writeAddress(fields);
  render();
}

function writeAddress(fields) {
  const query = new URLSearchParams();
  const names = fieldNames(...fields.slice(FIELDS.length + 2));
  FIELDS.forEach((id, i) => query.set(names[i], fields[i]));
  query.set('design', fields[FIELDS.length]);
  query.set('maxn', fields[FIELDS.length + 1]);
  const url = location.pathname + '?' + query.toString().replace(/%2C/g, ',');
  try {
    history.replaceState(null, '', url);
  } catch (e) {
    // Some browsers refuse to change a file:// address; the page works on.
  }
}

/// The names of the five fields' values as the page's labels and the
/// door's messages spell them.
const FIELD_NAMES = { N: 'N', K1: 'K1', K2: 'K2', accept: '1-alpha', reject: '1-beta',
                      p1: 'p1', p2: 'p2', alpha: 'alpha', beta: 'beta' };

/// The fields as the address holds them: the five values (K1 and K2 as
/// p1= and p2=, the shares of N, and the probabilities as alpha= and beta=,
/// the risks, where the link gives them so), design=NAME and maxn=default,
/// none, single or a number, which the door then reads. A link that names
/// some of the five values and not the others leaves those at the page's
/// defaults, and the page says which, with their values.
function readAddress() {
  const query = new URLSearchParams(location.search);
  const asShares = query.has('p1') || query.has('p2');
  const asRisks = query.has('alpha') || query.has('beta');
  $('as-shares').checked = asShares;
  $('as-risks').checked = asRisks;
  if (asShares) switchReading(['K1', 'K2']);
  if (asRisks) switchReading(['accept', 'reject']);
  const names = fieldNames(asShares, asRisks);
  FIELDS.forEach((id, i) => { if (query.has(names[i])) $(id).value = query.get(names[i]); });
  const missing = FIELDS.filter((id, i) => !query.has(names[i]));
  if (missing.length && missing.length < FIELDS.length) {
    const list = missing.map((id) => FIELD_NAMES[names[FIELDS.indexOf(id)]] + ' = ' + $(id).value);
    const joined = list.length === 1 ? list[0]
                                     : list.slice(0, -1).join(', ') + ' and ' + list[list.length - 1];
    $('address-note').textContent = 'The link leaves ' + (missing.length === 1 ? 'one value' : 'some values') +
        ' out; the page\'s default' + (missing.length === 1 ? ' is' : 's are') + ' used: ' + joined + '.';
  }
  if (DESIGNS.includes(query.get('design'))) $('design').value = query.get('design');
  const maxN = query.get('maxn');
  if (maxN !== null) {
    const kind = ['default', 'none', 'single'].includes(maxN) ? maxN : 'given';
    $('maxn-kind').value = kind;
    $('maxn').value = kind === 'given' ? maxN : '';
  }
  showMaxNKind();
  showReadings();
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
  // The design in the summary's words, and J beside the least J any plan
  // that meets the risks can have.
  const d = r.designed;
  const certificate = $('certificate');
  certificate.innerHTML = '<p class="design">' + escapeHtml(d.sentence) + '</p>' +
      d.certificate.map((line) => '<p>' + escapeHtml(line) + '</p>').join('');
  certificate.dataset.design = d.kind;
  certificate.dataset.j = d.j;
  certificate.dataset.boundAllPlans = d.boundAllPlans;
  if (d.maxN === null) delete certificate.dataset.maxN; else certificate.dataset.maxN = d.maxN;
  // Wald's limits are the rule of the sprt design alone.
  $('figures').innerHTML =
      '<ul><li>ASN at K1: <b>' + fmt(s.asnK1, 2) + '</b>, at K2: <b>' + fmt(s.asnK2, 2) +
      '</b> items</li><li>Largest ASN: <b>' + fmt(s.maxAsn, 2) + '</b> at k = ' + s.maxAsnK +
      '</li><li>AOQL: <b>' + fmt(s.aoql, 5) + '</b> at k = ' + s.aoqlK + '</li>' +
      (s.maxWithin99 >= 0 ? '<li>99 % of lots decided within <b>' + s.maxWithin99 +
                            '</b> items at worst, at k = ' + s.maxWithin99K + '</li>' : '') +
      (d.kind === 'sprt' ? '<li>Limits: reject K1 when SPR &ge; ' + fmt(p.rejectLimit, 6) +
                           ', accept K1 when SPR &le; ' + fmt(p.acceptLimit, 6) + '</li>' : '') +
      '</ul>';
  $('summary').textContent = s.text;
  const comparison = $('comparison');
  comparison.textContent = 'Working out the other designs and the plans in use beside this plan...';
  comparison.dataset.state = 'working';
  renderTable(r);
  renderChart(r);
  renderCard(r);
  resetSimulation();
  loadRecord();
  // Lots still being run belong to the plan shown before.
  simulator.stop();
  endMany();
  $('many').textContent = '';
}

function escapeHtml(text) {
  return text.replace(/&/g, '&amp;').replace(/</g, '&lt;').replace(/>/g, '&gt;');
}

/// The comparison that follows the plan `result`, as compare() gave it, or
/// a failure: shown when `result` is still the plan shown. It completes the
/// summary, and its chart draws the plans in use beside the plan.
function acceptComparison(result, comparison) {
  if (result !== shown) return;
  const box = $('comparison');
  if (comparison.outOfMemory || comparison.failure) {
    const failure = comparison.failure || { outOfMemory: true };
    box.textContent = failureText(failure, 'The comparison with the other designs') +
        ' kestor-oc works it out: ' + commandLine(result.fields, '--compare') + '.';
    box.dataset.state = 'failed';
    return;
  }
  shown.comparison = comparison;
  shown.svg = comparison.svg;
  shown.layout = comparison.layout;
  $('summary').textContent = comparison.summary;
  renderComparison(comparison);
  renderChart(shown);
  if (sim) drawPath();
  if (record) showRecord();
  box.dataset.state = 'done';
}

/// The comparison table's columns after the plan's name: kestor-oc's
/// figures but the ASN at K2, which J and the ASN at K1 give (J is their
/// mean), with the items inspected (the least n by which 99 % of lots are
/// decided at K1, at K2 and at worst over k, "-" where not reached, and
/// P(more items than the single plan's n) at K1), then the verdict in a word.
const COMPARISON_COLUMNS = ['J', 'ASN at K1', 'largest ASN', 'alpha', 'beta', 'AOQL', 'ATI at K1',
                            'most n', '99% at K1', '99% at K2', 'largest 99%', 'P(>single) K1', 'risks'];

/// A 99th percentile of the items inspected, "-" where no n reaches it.
const within = (n) => (n >= 0 ? String(n) : '-');

/// This plan beside the other designs and the plans in use, and what it saves.
function renderComparison(comparison) {
  const names = { this: 'this plan' };
  const rows = comparison.rows.map((c) => {
    const head = '<th scope="row">' + escapeHtml(names[c.name] || c.name) + '</th>';
    if (!c.defined) {
      return '<tr>' + head + '<td colspan="' + COMPARISON_COLUMNS.length + '">' + escapeHtml(c.gap) +
             '</td></tr>';
    }
    return '<tr' + (c.name === 'this' ? ' class="this"' : c.inUse ? ' class="in-use"' : '') + '>' +
        head + '<td>' + fmt(c.j, 2) + '</td><td>' + fmt(c.asnK1, 2) + '</td><td>' + fmt(c.maxAsn, 2) +
        '</td><td>' + fmt(c.actualAlpha) + '</td><td>' + fmt(c.actualBeta) + '</td><td>' + fmt(c.aoql, 5) +
        '</td><td>' + fmt(c.atiK1, 2) + '</td><td>' + c.largestN + '</td><td>' + within(c.within99K1) +
        '</td><td>' + within(c.within99K2) + '</td><td>' + within(c.maxWithin99) + '</td><td>' +
        fmt(c.beyondK1) + '</td><td class="' + (c.meets ? 'good' : 'bad') + '">' + escapeHtml(c.verdictWord) + '</td></tr>';
  });
  $('comparison').innerHTML =
      '<table class="figures"><caption>Against the other designs and the plans in use, each ' +
      'evaluated exactly on this lot</caption><thead><tr><th scope="col">plan</th>' +
      COMPARISON_COLUMNS.map((name) => '<th scope="col">' + name + '</th>').join('') +
      '</tr></thead><tbody>' + rows.join('') +
      '</tbody></table><p>' + escapeHtml(comparison.saving) + '</p>';
}

/// The plan of `r` by sample size: acceptance(n) and rejection(n), -1 for
/// none, looked up among its steps, each of which holds until the next; a
/// plan of a large lot runs to 2^31 - 1 sample sizes, too many for an array
/// of each.
function expandPlan(r) {
  const steps = r.steps;
  /// The step that holds at n, or -1 before the first.
  const step = (n) => {
    if (!steps.n.length || n < steps.n[0]) return -1;
    let lo = 0, hi = steps.n.length - 1;
    while (lo < hi) {
      const mid = (lo + hi + 1) >> 1;
      if (steps.n[mid] <= n) lo = mid; else hi = mid - 1;
    }
    return lo;
  };
  const of = (numbers) => (n) => {
    const i = n > r.last ? -1 : step(n);
    return i < 0 ? -1 : numbers[i];
  };
  return { last: r.last, acceptance: of(steps.acceptance), rejection: of(steps.rejection), N: r.params.N };
}

const cell = (v) => (v < 0 ? '<td></td>' : '<td>' + v + '</td>');

/// The last sample size the chart's plan panel shows: where 99.9 % of lots
/// are decided at every k evaluated, or the plan's last sample size.
function shownTo(r) {
  const panel = r.layout.panels.find((q) => q.kind === 'plan');
  return panel.x ? panel.to : r.last;
}

/// The plan table follows the plan panel: the sample sizes it shows, then,
/// where the plan goes on past them, its last row.
function renderTable(r) {
  const rows = [];
  const to = shownTo(r);
  const row = (n, a, j) => '<tr><td>' + n + '</td>' + cell(a) + cell(j) + '</tr>';
  const past = to < r.last
    ? ', by which 99.9 % of lots are decided at every k evaluated, then the last row: the plan ' +
      'goes on to sample size ' + r.last + ', reached by at most 1 lot in 1000'
    : '';
  if (to <= FULL_TABLE_LIMIT) {
    for (let n = 2; n <= to; ++n) rows.push(row(n, plan.acceptance(n), plan.rejection(n)));
    $('plan-note').textContent = r.last >= 2
      ? 'Every sample size from 2 to ' + to + past + '. An empty cell: no count accepts, or none rejects, yet.'
      : 'No sample size was judged.';
  } else {
    const s = r.steps;
    for (let i = 0; i < s.n.length && s.n[i] <= to; ++i) rows.push(row(s.n[i], s.acceptance[i], s.rejection[i]));
    $('plan-note').textContent = (to < r.last ? 'The sample sizes from 2 to ' + to + past + '. Those are'
                                              : 'The plan runs to sample size ' + r.last + ',') +
        ' more than ' + FULL_TABLE_LIMIT + ' rows: only the sample sizes where a number changes ' +
        'are listed; each holds until the next.';
  }
  if (to < r.last) rows.push(row(r.last, plan.acceptance(r.last), plan.rejection(r.last)));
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
    const a = plan.acceptance(n), j = plan.rejection(n);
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

/// One draw from the lot, and the plan's decision after it.
function drawItem(state) {
  const bad = drawFrom(state, plan.N);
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
  drawTrack('path', sim.points);
}

/// Draws `points`, [[n, d]] from [0, 0] on, over the plan chart as the
/// group of class `name`, ending in a dot; none when there is no item.
function drawTrack(name, points) {
  const panel = chart.panels.find((p) => p.kind === 'plan');
  if (!panel.yScale) return;
  let path = chart.overlay.querySelector('.' + name);
  if (!path) {
    path = document.createElementNS(chart.ns, 'g');
    path.setAttribute('class', name);
    chart.overlay.appendChild(path);
  }
  if (points.length < 2) {
    path.replaceChildren();
    return;
  }
  // A lot that runs past the sample sizes shown runs along the right edge.
  const xs = (n) => Math.min(panel.x + panel.width, Math.max(panel.x, panel.xScale(n)));
  const ys = (d) => Math.max(panel.y, panel.yScale(d));
  // Before the first judged sample size the path runs along the chart's edge.
  const line = points.filter(([n]) => n >= 1).map(([n, d]) => xs(n) + ',' + ys(d)).join(' ');
  const [n, d] = points[points.length - 1];
  path.innerHTML = '<polyline points="' + line + '"/>' +
      '<circle cx="' + xs(n) + '" cy="' + ys(d) + '" r="5"/>';
}

function describeSimulation() {
  const status = $('sim-status');
  const a = plan.acceptance(sim.n), j = plan.rejection(sim.n);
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

/// The plan card the engine writes, as kestor-oc --card does: what the
/// browser prints, by the card's own style sheet, in place of the screen.
function renderCard(r) {
  let style = $('card-style');
  if (!style) {
    style = document.createElement('style');
    style.id = 'card-style';
    document.head.appendChild(style);
  }
  style.textContent = '@media print {\n' + r.cardStyle + '}\n';
  $('card').innerHTML = r.card;
}

// ---------------------------------------------------------------- record

/// Where the browser keeps the record of the plan shown: under its five
/// values, design and largest sample size as entered, so that each plan
/// keeps its own record through a reload or a closed tab.
const recordKey = () => {
  const [asShares, asRisks] = shown.fields.slice(FIELDS.length + 2);
  return 'kestor-record:' + shown.fields.slice(0, FIELDS.length + 2).join('|') +
         (asShares ? '|shares' : '') + (asRisks ? '|risks' : '');
};

/// The record of the plan shown, as the browser kept it ("0" for a
/// conforming item, "1" for a nonconforming one, in order), drawn and told.
function loadRecord() {
  let kept = null;
  try {
    kept = localStorage.getItem(recordKey());
  } catch (e) {
    // Storage refused (a private window's limits): the record lives with the page.
  }
  const items = kept && /^[01]+$/.test(kept) ? [...kept].map((c) => c === '1') : [];
  record = { key: recordKey(), items };
  showRecord();
}

function keepRecord() {
  try {
    if (record.items.length) {
      localStorage.setItem(record.key, record.items.map((bad) => (bad ? '1' : '0')).join(''));
    } else {
      localStorage.removeItem(record.key);
    }
  } catch (e) {
    $('record-status').textContent += ' (The browser does not keep it: its storage is refused.)';
  }
}

/// Each item of the record with n, d after it and the plan's decision there
/// (null: go on), as the engine decides.
function recordSteps() {
  let d = 0;
  return record.items.map((bad, i) => {
    d += bad ? 1 : 0;
    return { n: i + 1, bad, d, decision: decision(i + 1, d) };
  });
}

/// Adds an item, nonconforming when `bad`: none once the plan has decided.
function recordItem(bad) {
  if (!record || !plan || plan.last < 2) return;
  const steps = recordSteps();
  if (steps.length && steps[steps.length - 1].decision) {
    showRecord('Undo the last item or start a new record to enter more.');
    return;
  }
  record.items.push(bad);
  showRecord();
  keepRecord();
}

function undoRecord() {
  if (!record || !record.items.length) return;
  record.items.pop();
  showRecord();
  keepRecord();
}

function newRecord() {
  if (!record) return;
  record.items = [];
  showRecord();
  keepRecord();
}

/// The record as CSV: a row n,item,d,decision for each item, item ok or nc,
/// decision continue, accept, reject or undecided.
function recordCsv() {
  return 'n,item,d,decision\n' + recordSteps().map((s) =>
    s.n + ',' + (s.bad ? 'nc' : 'ok') + ',' + s.d + ',' + (s.decision || 'continue') + '\n').join('');
}

/// The probability of the outcome `decision` at k of the plan shown.
function outcomeProbability(decision, k) {
  const column = { accept: 'pAccept', reject: 'pReject', undecided: 'pUndecided' }[decision];
  return Number(shown.oc[column][ocIndex(shown, k)].toPrecision(6));
}

/// Draws the record on the plan chart and tells where it stands, and
/// `message` after it when given.
function showRecord(message) {
  const steps = recordSteps();
  const last = steps[steps.length - 1];
  drawTrack('record-path', [[0, 0], ...steps.map((s) => [s.n, s.d])]);
  const status = $('record-status');
  const p = shown.params;
  let text;
  if (!last) {
    text = 'No item recorded yet: inspect the first item and enter it.';
  } else {
    text = 'Item ' + last.n + ' is ' + (last.bad ? 'nonconforming' : 'conforming') + '. ' + last.n +
           ' inspected, ' + last.d + ' nonconforming found. ';
    if (!last.decision) {
      text += 'Continue: inspect the next item.';
    } else {
      text += (last.decision === 'accept' ? 'ACCEPT the lot.'
               : last.decision === 'reject' ? 'REJECT the lot.'
               : 'The plan ends at sample size ' + plan.last + ' without a decision: inspect the whole lot.') +
              ' P(' + last.decision + ') = ' + outcomeProbability(last.decision, p.K1) + ' at k = K1 = ' + p.K1 +
              ', ' + outcomeProbability(last.decision, p.K2) + ' at k = K2 = ' + p.K2 + '.';
    }
  }
  status.textContent = message ? text + ' ' + message : text;
  status.dataset.n = last ? last.n : 0;
  status.dataset.d = last ? last.d : 0;
  if (last && last.decision) status.dataset.decision = last.decision; else delete status.dataset.decision;
  const decided = !!(last && last.decision);
  $('record-good').disabled = decided;
  $('record-bad').disabled = decided;
  $('record-undo').disabled = !last;
}

/// Runs many lots of the k chosen under the plan shown, in a worker, with
/// its progress and a stop button; the table beside the exact figures comes
/// at the end, or of the lots run so far when stopped.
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
  const run = { k, lots, exact: null, tally: { done: 0, accepted: 0, rejected: 0, items: 0 } };
  many = run;
  $('many').textContent = '';
  showManyProgress(run);
  simulator.run({ task: 'many', lotSize: plan.N, last: plan.last, steps: shown.steps, k, lots }, (data) => {
    if (data.exact) {
      run.exact = data.exact;
    } else if (data.progress) {
      run.tally = data.progress;
      showManyProgress(run);
    } else if (data.failure) {
      simulator.end();
      endMany();
      $('many').textContent = failureText(data.failure, 'This run of ' + lots + ' lots');
    } else {
      simulator.done();
      run.tally = data.tally;
      endMany();
      showMany(run);
    }
  });
}

function showManyProgress(run) {
  $('many-busy').hidden = false;
  $('stop-many').hidden = false;
  $('many-progress').value = run.tally.done / run.lots;
  $('many-label').textContent = 'Lots run: ' + run.tally.done + ' of ' + run.lots;
}

function endMany() {
  many = null;
  $('many-busy').hidden = true;
  $('stop-many').hidden = true;
}

/// Ends the lots being run and shows those run so far.
function stopMany() {
  const run = many;
  if (!run) return;
  simulator.stop();
  endMany();
  showMany(run, true);
}

/// The table of the lots of `run` beside the exact figures of its k.
function showMany(run, stopped = false) {
  const t = run.tally;
  const exact = (v, digits) => (run.exact ? fmt(run.exact[v], digits) : '');
  const share = (v, digits) => (t.done ? fmt(v / t.done, digits) : '');
  $('many').innerHTML =
      (stopped ? '<p id="many-stopped">Stopped after ' + t.done + ' of ' + run.lots + ' lots.</p>' : '') +
      '<table class="figures"><caption>' + t.done + ' lots with k = ' + run.k +
      ' nonconforming items</caption><thead><tr><th scope="col"></th>' +
      '<th scope="col">simulated</th><th scope="col">exact</th></tr></thead><tbody>' +
      '<tr><th scope="row">accepted</th><td id="many-accept">' + share(t.accepted) + '</td><td>' +
      exact('pAccept') + '</td></tr>' +
      '<tr><th scope="row">rejected</th><td>' + share(t.rejected) + '</td><td>' +
      exact('pReject') + '</td></tr>' +
      '<tr><th scope="row">items inspected (mean)</th><td id="many-asn">' + share(t.items, 2) +
      '</td><td>' + exact('asn', 2) + ' (ASN)</td></tr></tbody></table>';
}

// ---------------------------------------------------------------- downloads

let pendingOcDownload = false;  // the OC file is asked for before the worker sent it

/// Downloads the OC CSV file of the plan shown: the worker sends its own
/// after the plan (null when it failed); the main thread's engine keeps its
/// last run, which is the one shown.
function downloadOc() {
  if (shown.fromWorker && shown.ocCsv === undefined) {
    pendingOcDownload = true;
    $('download-status').textContent = 'Writing the OC table...';
    return;
  }
  if (shown.ocCsv === null) return;
  save(baseName() + '-oc.csv', shown.fromWorker ? shown.ocCsv : engine.ocCsv(), 'text/csv');
}

/// Hands `content`, a text or a Blob, to the browser as the file `name`.
function save(name, content, mime) {
  const a = document.createElement('a');
  a.href = URL.createObjectURL(content instanceof Blob ? content : new Blob([content], { type: mime }));
  a.download = name;
  document.body.appendChild(a);
  a.click();
  a.remove();
  setTimeout(() => URL.revokeObjectURL(a.href), 1000);
}

/// The plan CSV file of the plan shown, as kestor-oc --plan writes it: a row
/// for each sample size, up to 2^31 - 1 of them. A small file is written
/// here at once; a larger one by a worker, in pieces that become one Blob
/// (which the browser may keep on disk), with its progress.
function downloadPlan() {
  const r = shown;
  const name = baseName() + '-plan.csv';
  if (r.last <= MAIN_THREAD_CSV_ROWS) {
    const parts = [];
    engine.planCsv(r.params.N, r.last, r.steps, (view) => {
      parts.push(view.slice());
      return true;
    });
    save(name, new Blob(parts, { type: 'text/csv' }));
    return;
  }
  const pieces = [];
  const status = $('download-status');
  $('download-busy').hidden = false;
  $('download-progress').value = 0;
  status.textContent = 'Writing the plan table...';
  writer.run({ task: 'planCsv', lotSize: r.params.N, last: r.last, steps: r.steps }, (data) => {
    if (data.failure) {
      writer.end();
      $('download-busy').hidden = true;
      status.textContent = failureText(data.failure, 'The plan table') + ' kestor-oc writes it: ' +
          commandLine(r.fields, '--plan ' + name) + '.';
      return;
    }
    pieces.push(data.piece);
    $('download-progress').value = data.n / r.last;
    status.textContent = 'Writing the plan table: sample size ' + data.n + ' of ' + r.last + '...';
    if (!data.done) return;
    writer.done();
    $('download-busy').hidden = true;
    status.textContent = 'The plan table is written: ' + (r.last - 1) + ' rows.';
    save(name, new Blob(pieces, { type: 'text/csv' }));
  });
}

function baseName() {
  const p = shown.params;
  return 'kestor-N' + p.N + '-K1-' + p.K1 + '-K2-' + p.K2;
}

// ---------------------------------------------------------------- start

function wire() {
  for (const id of FIELDS) {
    $(id).addEventListener('input', () => {
      // A value typed in is the user's own: the link's defaults are no
      // longer what the page says they are.
      $('address-note').textContent = '';
      update();
    });
  }
  for (const [box, ids] of [['as-shares', ['K1', 'K2']], ['as-risks', ['accept', 'reject']]]) {
    $(box).addEventListener('change', () => {
      $('address-note').textContent = '';
      switchReading(ids);
      update();
    });
  }
  $('design').addEventListener('change', update);
  $('maxn-kind').addEventListener('change', () => {
    showMaxNKind();
    if ($('maxn-kind').value === 'given' && !$('maxn').value) {
      // A number to start from: the plan of the design's own bound, or the
      // least one that works.
      $('maxn').value = shown && shown.designed.maxN !== null ? String(shown.designed.maxN) : '';
      $('maxn').focus();
    }
    update();
  });
  $('maxn').addEventListener('input', update);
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
  $('stop-many').addEventListener('click', stopMany);
  $('copy-link').addEventListener('click', async () => {
    try {
      await navigator.clipboard.writeText(location.href);
      $('status').textContent = 'Link copied.';
    } catch (e) {
      $('status').textContent = 'Copy this address to share the plan: ' + location.href;
    }
  });
  $('record-good').addEventListener('click', () => recordItem(false));
  $('record-bad').addEventListener('click', () => recordItem(true));
  $('record-undo').addEventListener('click', undoRecord);
  $('record-new').addEventListener('click', newRecord);
  $('record-csv').addEventListener('click', () => {
    if (record) save(baseName() + '-record.csv', recordCsv(), 'text/csv');
  });
  // g and b enter items wherever the page is not taking typed text.
  document.addEventListener('keydown', (event) => {
    if (event.ctrlKey || event.metaKey || event.altKey || event.repeat) return;
    if (event.target.closest && event.target.closest('input, select, textarea')) return;
    if (event.key === 'g') recordItem(false);
    else if (event.key === 'b') recordItem(true);
  });
  $('print-card').addEventListener('click', () => window.print());
  $('download-plan').addEventListener('click', downloadPlan);
  $('download-oc').addEventListener('click', downloadOc);
  $('download-svg').addEventListener('click', () =>
      save(baseName() + '.svg', shown.svg, 'image/svg+xml'));
}

// The workers that follow the fields start their copies of the engine
// beside the main thread's, so that a plan in the address waits for neither.
designer.warm();
comparer.warm();

kestorEngineSource()().then((module) => {
  engine = module;
  readAddress();
  wire();
  update();
  document.body.dataset.ready = 'true';
}, (error) => {
  $('status').textContent = 'The engine could not start in this browser: ' + error;
});
