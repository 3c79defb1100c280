// Drives the built page (build/web/index.html) in the system's headless
// Chromium and checks what a user sees against plans computed without the
// page: kestor-oc --plan with the same --design and --max-n, and, for Wald's
// test (--design sprt), the independent Python model of kestor
// (tests/reference) as well.
//
// Usage: node page_test.mjs BUILD_WEB_DIR KESTOR_OC [SCREENSHOT_DIR]
import { execFileSync, spawnSync } from 'node:child_process';
import { mkdtempSync, readFileSync, rmSync, existsSync, mkdirSync } from 'node:fs';
import { tmpdir } from 'node:os';
import path from 'node:path';
import { fileURLToPath, pathToFileURL } from 'node:url';
import { chromium } from 'playwright-core';

const here = path.dirname(fileURLToPath(import.meta.url));
const [webDir, kestorOc, shotDir = path.join(tmpdir(), 'kestor-web-shots')] = process.argv.slice(2);
if (!webDir || !kestorOc) throw new Error('usage: node page_test.mjs BUILD_WEB_DIR KESTOR_OC [SCREENSHOT_DIR]');
const pageUrl = pathToFileURL(path.resolve(webDir, 'index.html')).href;

let failures = 0;
function check(ok, what) {
  console.log((ok ? 'ok    ' : 'FAIL  ') + what);
  if (!ok) failures += 1;
}

function findOnPath(name) {
  for (const dir of (process.env.PATH || '').split(':')) {
    const file = path.join(dir, name);
    if (dir && existsSync(file)) return file;
  }
  return null;
}

/// The plan CSV file kestor-oc --plan (or `output`, --plan-steps) writes
/// with `options` (--design, --max-n), as its bytes.
function kestorOcPlanFile(values, options = [], output = '--plan') {
  const dir = mkdtempSync(path.join(tmpdir(), 'kestor-plan-'));
  const file = path.join(dir, 'plan.csv');
  execFileSync(kestorOc, [...options, output, file, ...values], { stdio: ['ignore', 'ignore', 'ignore'] });
  const bytes = readFileSync(file);
  rmSync(dir, { recursive: true });
  return bytes;
}

/// The rows of a plan CSV file's bytes, as [[n, a, r]] with null for none.
function planCsvRows(bytes) {
  const lines = bytes.toString('latin1').split(/\r?\n/).filter((l) => l.length);
  return lines.slice(1).map((l) => l.split(',').map((f) => (f === '' ? null : Number(f))));
}

/// kestor-oc's plan with `options`, as [[n, a, r]] with null for none.
const kestorOcPlan = (values, options = []) => planCsvRows(kestorOcPlanFile(values, options));

/// The largest 99.9th percentile of the items inspected over the OC table
/// kestor-oc --csv writes with `options` (its n999 column): the last sample
/// size the chart's plan panel shows where the plan goes on past it.
function kestorOcDecidedBy(values, options = []) {
  const dir = mkdtempSync(path.join(tmpdir(), 'kestor-csv-'));
  const file = path.join(dir, 'oc.csv');
  execFileSync(kestorOc, [...options, '--csv', file, ...values], { stdio: ['ignore', 'ignore', 'ignore'] });
  const [head, ...rows] = readFileSync(file, 'latin1').split('\n').filter((l) => l.length);
  rmSync(dir, { recursive: true });
  const column = head.split(',').indexOf('n999');
  return Math.max(...rows.map((l) => l.split(',')[column]).filter((f) => f !== '').map(Number));
}

/// The page's plan table of the plan `rows` ([[n, a, r]], every sample size)
/// designed with `options`: the sample sizes to where 99.9 % of lots are
/// decided at every k, as kestor-oc's OC table gives it, then the last row
/// where the plan goes on past them.
function tableOf(rows, values, options = []) {
  const to = kestorOcDecidedBy(values, options);
  const last = rows[rows.length - 1];
  const shown = rows.filter(([n]) => n <= to);
  return to < last[0] ? [...shown, last] : shown;
}

/// The page's plan table of kestor-oc's plan with `options`.
const kestorOcTable = (values, options = []) => tableOf(kestorOcPlan(values, options), values, options);

/// What kestor-oc --compare prints with `options`.
function kestorOcCompare(values, options = []) {
  return execFileSync(kestorOc, [...options, '--compare', ...values], { stdio: ['ignore', 'pipe', 'ignore'] }).toString();
}

/// The --design and --max-n options of a design and a largest sample size
/// as the page's address names them.
const designOptions = (design, maxn) =>
  [...(design ? ['--design', design] : []), ...(maxn && maxn !== 'default' ? ['--max-n', maxn] : [])];

const capitalized = (text) => text.charAt(0).toUpperCase() + text.slice(1);

const sleep = (ms) => new Promise((resolve) => setTimeout(resolve, ms));

/// What `promise` gives within `ms` milliseconds, as {ok, value, ms}; ok is
/// false when it gives nothing in that time or fails. A page whose main
/// thread is stuck answers nothing, and the test goes on.
async function within(promise, ms) {
  const t0 = Date.now();
  const outcome = await Promise.race([
    promise.then((value) => ({ ok: true, value }), (error) => ({ ok: false, value: error })),
    sleep(ms).then(() => ({ ok: false, value: 'no answer within ' + ms + ' ms' })),
  ]);
  return { ...outcome, ms: Date.now() - t0 };
}

/// How long the page takes to handle a key press and a click, each heard by
/// a listener of the page's own, in milliseconds; null when it handles
/// either not within `limit`.
async function handlingTime(page, limit = 3000) {
  const armed = await within(page.evaluate(() => {
    window.handled = [];
    const heard = (event) => window.handled.push(event.type);
    window.scrollTo(0, 0);
    document.addEventListener('keydown', heard, { once: true });
    document.querySelector('header').addEventListener('click', heard, { once: true });
  }), limit);
  if (!armed.ok) return null;
  const key = await within(page.keyboard.press('Shift'), limit);
  const box = await within(page.locator('header h1').boundingBox(), limit);
  if (!key.ok || !box.ok) return null;
  const click = await within(page.mouse.click(box.value.x + 5, box.value.y + 5), limit);
  const heard = await within(page.evaluate(() => window.handled.join(' ')), limit);
  if (!click.ok || !heard.ok || heard.value !== 'keydown click') return null;
  return Math.max(key.ms, click.ms + heard.ms);
}

/// The plan of the independent Python model of kestor.
function modelPlan(values) {
  return JSON.parse(execFileSync('python3', [path.join(here, 'reference_plan.py'), ...values]));
}

/// The plan of the page's default design, as kestor-oc designs it, and its
/// table on the page.
const expectedPlan = (values) => kestorOcPlan(values);
const expectedTable = (values) => kestorOcTable(values);

/// The page's plan table, [[n, a, r]] with null for an empty cell, and its header.
async function pagePlan(page) {
  return page.evaluate(() => {
    const table = document.getElementById('plan');
    const head = [...table.querySelectorAll('thead tr')].map((tr) => tr.cells.length);
    const rows = [...table.tBodies[0].rows].map((tr) =>
      [...tr.cells].map((td) => (td.textContent === '' ? null : Number(td.textContent))));
    return { head, rows };
  });
}

function samePlan(got, want) {
  if (!want || got.length !== want.length) return false;
  return got.every((row, i) => row.length === 3 && row.every((v, j) => v === want[i][j]));
}

async function waitForPlan(page, firstN, lastN) {
  await page.waitForFunction(([first, last]) => {
    const rows = document.querySelector('#plan tbody').rows;
    return rows.length > 0 && rows[0].cells[0].textContent === String(first) &&
           rows[rows.length - 1].cells[0].textContent === String(last);
  }, [firstN, lastN], { timeout: 120000 });
}

/// Where the chart's panel of `kind` is on the screen, scrolled into view:
/// its plot area as the layout beside the chart gives it.
async function panelBox(page, kind) {
  return page.evaluate((wanted) => {
    const frame = shown.layout.panels.find((q) => q.kind === wanted).frame;
    const svg = document.querySelector('#chart svg');
    const corner = (x, y) => new DOMPoint(x, y).matrixTransform(svg.getScreenCTM());
    window.scrollBy(0, corner(frame.x, frame.y).y - 120);
    const a = corner(frame.x, frame.y);
    const b = corner(frame.x + frame.width, frame.y + frame.height);
    return { x: a.x, y: a.y, width: b.x - a.x, height: b.y - a.y };
  }, kind);
}

const query = (v, design, maxn) => '?N=' + v[0] + '&K1=' + v[1] + '&K2=' + v[2] + '&accept=' + v[3] +
    '&reject=' + v[4] + (design ? '&design=' + design : '') + (maxn ? '&maxn=' + maxn : '');

/// Waits until the comparison with the other designs, which follows the
/// plan, is shown, and the summary with it.
async function waitForComparison(page, timeout = 120000) {
  await page.waitForFunction(() => document.getElementById('comparison').dataset.state === 'done',
                             null, { timeout });
}

/// The lines of kestor-oc's summary that the page's certificate shows: the
/// design's sentence, and J with its bounds (the lines from "J = " to the
/// largest ASN's).
function certificateLines(printed) {
  const lines = printed.split('\n');
  const first = lines.findIndex((l) => l.startsWith('J = '));
  const last = lines.findIndex((l) => l.startsWith('Largest ASN'));
  return [lines.find((l) => l.startsWith('Design ')), ...lines.slice(first, last)];
}

/// The certificate's lines as the page shows them.
const pageCertificate = (page) => page.evaluate(() =>
  [...document.querySelectorAll('#certificate p')].map((p) => p.textContent));

async function main() {
  const executablePath = findOnPath('chromium') || findOnPath('chromium-browser');
  if (!executablePath) throw new Error('no chromium on the PATH');
  const userData = mkdtempSync(path.join(tmpdir(), 'kestor-chromium-'));
  const isRoot = process.getuid && process.getuid() === 0;
  // Playwright passes --no-sandbox unless the sandbox is asked for: it is
  // left out only as root, where Chromium cannot start with it.
  const context = await chromium.launchPersistentContext(userData, {
    executablePath,
    headless: true,
    chromiumSandbox: !isRoot,
    args: ['--headless', '--disable-gpu', '--disable-quic', '--no-first-run',
           '--disable-background-networking', '--disable-component-update', '--disable-sync'],
    viewport: { width: 1440, height: 960 },
    acceptDownloads: true,
  });
  const page = context.pages()[0] || await context.newPage();
  const errors = [];
  page.on('pageerror', (e) => errors.push(String(e)));
  page.on('console', (m) => { if (m.type() === 'error') errors.push(m.text()); });
  mkdirSync(shotDir, { recursive: true });

  try {
    // Plans opened from the address, row by row against kestor-oc's plan of
    // the same design: the page's own (optimal, at most twice the single
    // plan's n), and others the address names.
    const plans = [
      [['20', '1', '5', '0.95', '0.90']],
      [['100', '2', '10', '0.95', '0.90']],
      [['1000', '10', '40', '0.95', '0.90']],
      [['10000', '5', '50', '0.95', '0.90']],  // beyond the main thread's limit: the worker
      [['100000', '10', '100', '0.95', '0.90']],
      [['100', '2', '10', '0.95', '0.90'], 'sprt', 'default'],
      [['100', '2', '10', '0.95', '0.90'], 'calibrated', 'none'],
      [['100', '2', '10', '0.95', '0.90'], 'optimal', 'single'],
      [['100', '2', '10', '0.95', '0.90'], 'sprt', '60'],
      [['10000', '5', '50', '0.95', '0.90'], 'sprt', 'default'],
      // K1 = 0: accept only a sample without a nonconforming item.
      [['100', '0', '10', '0.95', '0.90']],
      [['1000', '0', '5', '0.99', '0.90'], 'sprt', 'default'],
    ];
    for (const [values, design, maxn] of plans) {
      const options = designOptions(design, maxn);
      const named = values.join(' ') + (options.length ? ' ' + options.join(' ') : '');
      const want = kestorOcTable(values, options);
      await page.goto(pageUrl + query(values, design, maxn));
      await waitForPlan(page, want[0][0], want[want.length - 1][0]);
      const { head, rows } = await pagePlan(page);
      check(head.length === 1 && head[0] === 3, 'plan table has one header row of three cells');
      check(samePlan(rows, want), 'plan of ' + named + ' (' + want.length + ' rows) is that of kestor-oc');
      const printed = kestorOcCompare(values, options);
      const certificate = await pageCertificate(page);
      check(certificate.join('\n') === certificateLines(printed).join('\n'),
            named + ': the certificate shows the design and J beside its bounds, as kestor-oc says them: ' +
            certificate.join(' | '));
      if (values[0] === '10000' && !design) {
        // The worker sends the OC file after the comparison: asked for
        // before, it downloads once it has come.
        const [download] = await Promise.all([page.waitForEvent('download', { timeout: 60000 }),
                                              page.click('#download-oc')]);
        const dir = mkdtempSync(path.join(tmpdir(), 'kestor-oc-'));
        execFileSync(kestorOc, ['--csv', path.join(dir, 'oc.csv'), ...values], { stdio: 'ignore' });
        check(readFileSync(path.join(dir, 'oc.csv')).equals(readFileSync(await download.path())),
              named + ': the OC table from the worker downloads as the CSV kestor-oc --csv writes');
        rmSync(dir, { recursive: true });
      }
      await waitForComparison(page);
      check((await page.textContent('#summary')) === printed, named + ': the summary is what kestor-oc --compare prints');
      const fields = await page.evaluate(() => [
        ...['N', 'K1', 'K2', 'accept', 'reject'].map((id) => document.getElementById(id).value),
        document.getElementById('design').value, document.getElementById('maxn-kind').value,
        document.getElementById('maxn').value]);
      const kind = maxn === undefined || ['default', 'none', 'single'].includes(maxn) ? maxn || 'default' : 'given';
      check(fields.join(' ') === [...values, design || 'optimal', kind, kind === 'given' ? maxn : ''].join(' '),
            'fields read from the address: ' + fields.join(' '));
      const address = new URL(page.url()).searchParams;
      check(address.get('design') === (design || 'optimal') && address.get('maxn') === (maxn || 'default'),
            'the address names the design and the largest sample size: ' + address.toString());
    }

    // Wald's test on the exact ratios is kestor's own plan, which the
    // independent model of kestor designs too.
    for (const values of [['20', '1', '5', '0.95', '0.90'], ['100', '2', '10', '0.95', '0.90'],
                          ['1000', '10', '40', '0.95', '0.90']]) {
      const want = tableOf(modelPlan(values), values, ['--design', 'sprt']);
      await page.goto(pageUrl + query(values, 'sprt', 'default'));
      await waitForPlan(page, want[0][0], want[want.length - 1][0]);
      check(samePlan((await pagePlan(page)).rows, want), 'design sprt: the plan of ' + values.join(' ') +
            ' is that of the model of kestor');
    }

    // A plan of more than 100000 sample sizes (Wald's test runs long on a
    // lot of 10^6), of which the lots take a few thousand: the chart's plan
    // panel and the table end where 99.9 % of lots are decided at every k,
    // and the table and the panel say how far the plan goes on; a lot drawn
    // to its decision crosses the panel, not a dot at its corner.
    {
      const values = ['1000000', '100', '1000', '0.95', '0.90'];
      const every = kestorOcPlan(values, ['--design', 'sprt']);
      const to = kestorOcDecidedBy(values, ['--design', 'sprt']);
      const table = tableOf(every, values, ['--design', 'sprt']);
      const last = every[every.length - 1][0];
      await page.goto(pageUrl + query(values, 'sprt'));
      await waitForPlan(page, table[0][0], table[table.length - 1][0]);
      check(to < last && samePlan((await pagePlan(page)).rows, table), 'design sprt, plan of 10^6 (' +
            every.length + ' sample sizes): every sample size to ' + to +
            ', the largest n999 of kestor-oc --csv, then the last row, as kestor-oc --design sprt --plan');
      const note = await page.textContent('#plan-note');
      check(note.includes('from 2 to ' + to + ', by which 99.9 % of lots are decided at every k evaluated, ' +
                          'then the last row: the plan goes on to sample size ' + last),
            'a line says how far the table goes and where the plan ends: ' + note);
      const panel = await page.evaluate(() => shown.layout.panels.find((q) => q.kind === 'plan'));
      check(panel.from === 2 && panel.to === to, 'the plan panel shows sample sizes 2 to ' + panel.to);
      check(await page.evaluate((n) => document.querySelector('#chart svg').textContent.includes(
                'to ' + n[0] + ': the plan goes on to ' + n[1] + ', reached by at most 1 lot in 1000'), [to, last]),
            'the panel says how far the plan goes on');
      await page.fill('#k', '100');
      await page.click('#run-end');
      const trail = await page.evaluate(() => document.querySelector('#overlay .path polyline')
          .getAttribute('points').trim().split(' ').map((p) => p.split(',').map(Number)));
      const [endX] = trail[trail.length - 1];
      check(trail.every(([x]) => x >= panel.frame.x && x <= panel.frame.x + panel.frame.width) &&
            endX > panel.frame.x + 10, 'a lot of k = 100 drawn to its decision crosses the panel, ' +
            'its path inside the frame, to x = ' + endX);
      // Its plan file, about 3.5 MB, is written by a worker in pieces of a
      // megabyte when it is asked for, and downloads whole.
      const want = kestorOcPlanFile(values, ['--design', 'sprt']);
      const [download] = await Promise.all([page.waitForEvent('download', { timeout: 60000 }),
                                            page.click('#download-plan')]);
      const got = readFileSync(await download.path());
      check(want.length > 3 << 20 && got.equals(want), 'the plan table of 10^6 (' + got.length +
            ' bytes) downloads as the CSV kestor-oc --design sprt --plan writes (' + want.length + ' bytes)');
    }

    // K1 and K2 entered as shares of N and the probabilities as risks: the
    // page reads them as kestor-oc reads --p1, --p2, --alpha and --beta,
    // relabels the fields, shows the counts the shares give and keeps the
    // choice in its address.
    {
      const values = ['5000', '0.95', '0.90'];
      const shares = ['--p1', '1%', '--p2', '5%'];
      const want = kestorOcTable(values, shares);
      await page.goto(pageUrl + query(['100', '2', '10', '0.95', '0.90']));
      await page.waitForFunction(() => document.body.dataset.ready === 'true');
      await page.check('#as-shares');
      const label = await page.textContent('label[for="K1"]');
      check(label.startsWith('Share p1 of N'), 'the shares box relabels K1: "' + label + '"');
      await page.fill('#K1', '1%');
      await page.fill('#K2', '5%');
      await page.fill('#N', '5000');
      await waitForPlan(page, want[0][0], want[want.length - 1][0]);
      const counts = await page.evaluate(() => [shown.params.K1, shown.params.K2]);
      check(counts[0] === 50 && counts[1] === 250, 'p1 = 1 %, p2 = 5 % of N = 5000: K1 = 50, K2 = 250, ' +
            'the plan has K1 = ' + counts[0] + ', K2 = ' + counts[1]);
      check(samePlan((await pagePlan(page)).rows, want),
            'and the plan (' + want.length + ' rows) of kestor-oc --p1 1% --p2 5% 5000 0.95 0.90');
      const printed = kestorOcCompare(values, shares);
      const sharesLine = printed.split('\n').find((l) => l.startsWith('K1 = 50 (p1 = 1 % of 5000)'));
      const shownLine = await page.textContent('#shares');
      check(sharesLine !== undefined && shownLine === sharesLine, 'the page says how the shares gave the counts: ' +
            shownLine);
      await waitForComparison(page);
      check((await page.textContent('#summary')) === printed,
            'the summary is what kestor-oc --p1 1% --p2 5% --compare prints');
      let address = new URL(page.url()).searchParams;
      check(address.get('p1') === '1%' && address.get('p2') === '5%' && !address.has('K1') && !address.has('K2'),
            'the address holds the shares: ' + address.toString());
      // The link opens the shares as shares.
      await page.goto(page.url());
      await waitForPlan(page, want[0][0], want[want.length - 1][0]);
      const opened = await page.evaluate(() => [document.getElementById('as-shares').checked,
                                                document.getElementById('K1').value, document.getElementById('K2').value]);
      check(opened.join(' ') === 'true 1% 5%' && samePlan((await pagePlan(page)).rows, want),
            'the link opens the shares and their plan: ' + opened.join(' '));

      // The risks alpha = 0.05 and beta = 0.1 are the levels 0.95 and 0.90.
      await page.check('#as-risks');
      const riskLabel = await page.textContent('label[for="accept"]');
      await page.fill('#accept', '0.05');
      await page.fill('#reject', '0.1');
      await page.waitForFunction(() => new URL(location.href).searchParams.get('beta') === '0.1');
      await waitForPlan(page, want[0][0], want[want.length - 1][0]);
      check(riskLabel.startsWith('alpha') && samePlan((await pagePlan(page)).rows, want),
            'alpha = 0.05, beta = 0.1: the plan of 1-alpha = 0.95, 1-beta = 0.90 (label "' + riskLabel + '")');
      await waitForComparison(page);
      const risks = [...shares, '--alpha', '0.05', '--beta', '0.1'];
      check((await page.textContent('#summary')) === kestorOcCompare(['5000'], risks),
            'the summary is what kestor-oc ' + risks.join(' ') + ' 5000 --compare prints');
      address = new URL(page.url()).searchParams;
      check(address.get('alpha') === '0.05' && !address.has('accept') && !address.has('reject'),
            'the address holds the risks: ' + address.toString());
      // The command line the page gives for kestor-oc uses the same options.
      const line = await page.evaluate(() => commandLine(fieldValues()));
      const args = line.split(' ').slice(1);
      check(line === 'kestor-oc ' + risks.join(' ') + ' 5000' &&
            samePlan(tableOf(kestorOcPlan(args), args), want),
            'the page\'s kestor-oc command gives its plan: ' + line);

      // A share or a risk that does not read: its own message, in kestor-oc's
      // words, beside its field, both at once; the plan stands.
      const usage = (args, lead) => {
        const line = spawnSync(kestorOc, args, { encoding: 'latin1' }).stderr.split('\n')[0];
        return line.startsWith('kestor-oc: ' + lead) ? capitalized(line.slice(('kestor-oc: ' + lead).length)) : null;
      };
      const badShare = usage(['--p1', '150%', '--p2', '5%', '5000', '0.95', '0.90'], '--p1: ');
      const badRisk = usage(['--alpha', '0.05', '--beta', '0.6', '5000', '1', '50'], '--beta: ');
      await page.fill('#K1', '150%');
      await page.fill('#reject', '0.6');
      await page.waitForFunction(() => document.getElementById('reject-error').textContent !== '');
      const marks = await page.evaluate(() => Object.fromEntries(['K1', 'K2', 'reject'].map((id) => [id, {
        error: document.getElementById(id + '-error').textContent,
        invalid: document.getElementById(id).getAttribute('aria-invalid'),
      }])));
      check(badShare && marks.K1.error === badShare && marks.K1.invalid === 'true',
            'p1 = 150% is refused beside its field: "' + marks.K1.error + '"');
      check(badRisk && marks.reject.error === badRisk && marks.reject.invalid === 'true' &&
            marks.K2.error === '' && marks.K2.invalid === null,
            'beta = 0.6 at the same time has its own: "' + marks.reject.error + '"');
      check((await page.textContent('#shares')) === '' && samePlan((await pagePlan(page)).rows, want),
            'no counts are said, and the last plan stands');

      // Unticked, the fields are counts and probabilities again, as they were.
      await page.uncheck('#as-shares');
      await page.uncheck('#as-risks');
      const plain = expectedTable(['5000', '2', '10', '0.95', '0.90']);
      await waitForPlan(page, plain[0][0], plain[plain.length - 1][0]);
      address = new URL(page.url()).searchParams;
      check(samePlan((await pagePlan(page)).rows, plain) && address.get('K1') === '2' &&
            address.get('reject') === '0.90' && !address.has('p1') && !address.has('beta'),
            'unticked: K1 = 2, K2 = 10, 0.95 and 0.90 again, and the address says so: ' + address.toString());
    }

    // A field changes and the plan follows; the address follows the fields.
    await page.goto(pageUrl + query(['100', '2', '10', '0.95', '0.90']));
    await page.waitForFunction(() => document.body.dataset.ready === 'true');
    await page.fill('#N', '60');
    const after = expectedTable(['60', '2', '10', '0.95', '0.90']);
    await waitForPlan(page, after[0][0], after[after.length - 1][0]);
    check(samePlan((await pagePlan(page)).rows, after), 'N changed to 60: the plan follows');
    check(new URL(page.url()).searchParams.get('N') === '60', 'the address holds N = 60');

    // A link that names some of the five values: the others are the page's
    // defaults, and the page says so; a default the link's values make
    // wrong carries its correction beside it.
    await page.goto(pageUrl + '?N=1000&K1=10');
    await page.waitForFunction(() => document.body.dataset.ready === 'true');
    const partial = await page.evaluate(() => ({
      note: document.getElementById('address-note').textContent,
      K2: document.getElementById('K2').value,
      K2note: document.getElementById('K2-note').textContent,
    }));
    check(partial.note === "The link leaves some values out; the page's defaults are used: K2 = 10, " +
          '1-alpha = 0.95 and 1-beta = 0.90.' && partial.K2 === '10' &&
          partial.K2note === 'Corrected to 11: K2 is K1 + 1 = 11 to N = 1000',
          'a partial link says which defaults it leaves: "' + partial.note + '", K2: "' + partial.K2note + '"');
    await page.fill('#K2', '40');
    check(await page.textContent('#address-note') === '', 'the note goes once a value is typed in');
    await page.goto(pageUrl + query(['100', '2', '10', '0.95', '0.90']));
    await page.waitForFunction(() => document.body.dataset.ready === 'true');
    check(await page.textContent('#address-note') === '', 'a link of all five values has no such note');

    // A large lot goes to the worker with a progress bar; the page answers
    // meanwhile, and a newer value wins over the plan still being worked out.
    await page.fill('#K1', '5');
    await page.fill('#K2', '50');
    await page.fill('#N', '10000');
    const during = await page.evaluate(() => {
      const t0 = performance.now();
      const busy = !document.getElementById('busy').hidden;
      return { busy, ms: performance.now() - t0 };
    });
    check(during.busy, 'a lot of 10000 shows the progress bar while the worker works');
    await page.fill('#N', '200');
    const small = expectedTable(['200', '5', '50', '0.95', '0.90']);
    await waitForPlan(page, small[0][0], small[small.length - 1][0]);
    await page.waitForTimeout(1500);
    check(samePlan((await pagePlan(page)).rows, small), 'N 10000 then 200 at once: the plan of 200 stays');
    check(await page.evaluate(() => document.getElementById('busy').hidden), 'the progress bar is gone');
    await page.fill('#N', '60');
    await page.fill('#K1', '2');
    await page.fill('#K2', '10');

    // Lots that would hold the page up, or that the browser's memory cannot
    // hold, each in a page of its own that is closed after it: a page whose
    // main thread is stuck shows that, and the test goes on.
    const alone = async (values, work) => {
      const other = await context.newPage();
      other.on('pageerror', (e) => errors.push(String(e)));
      other.on('console', (m) => { if (m.type() === 'error') errors.push(m.text()); });
      try {
        await within(other.goto(pageUrl + query(values)), 10000);
        await work(other);
      } finally {
        await other.close();
      }
    };
    const status = (p) => within(p.evaluate(() => ({
      text: document.getElementById('status').textContent,
      busy: !document.getElementById('busy').hidden,
      bar: document.getElementById('progress').value,
    })), 3000);

    // The lot size as the engine reads it decides where the plan is worked
    // out: a '+' sign reads, and these lots go to the worker.
    for (const N of ['+2147483647', '+50000000']) {
      await alone([encodeURIComponent(N), '1', '2', '0.95', '0.90'], async (p) => {
        await within(p.waitForFunction(() => document.body.dataset.ready === 'true'), 3000);
        const ms = await handlingTime(p);
        const seen = await status(p);
        check(ms !== null && ms < 200 && seen.ok && seen.value.busy &&
              /a lot of \d+ items|sample size \d+ of at most \d+/.test(seen.value.text),
              'N = ' + N + ' K1 = 1 K2 = 2 goes to the worker: the page handles a key and a click in ' +
              ms + ' ms beside "' + (seen.ok ? seen.value.text : seen.value) + '"');
      });
    }

    // A lot the worker's memory cannot hold: the page says so, names the
    // command line that works it out, and takes the next lot, small or large.
    await alone(['2147483647', '2147483600', '2147483647', '0.95', '0.90'], async (p) => {
      const ended = await within(p.waitForFunction(() => /too large/.test(document.getElementById('status').textContent),
                                                   null, { timeout: 0 }), 60000);
      const seen = await status(p);
      check(ended.ok && seen.ok && !seen.value.busy &&
            seen.value.text.includes('too large for the memory the browser gives this page') &&
            seen.value.text.includes('kestor-oc 2147483647 2147483600 2147483647 0.95 0.90'),
            'N = 2^31 - 1, K1 = 2147483600 runs out of memory in the worker: ' +
            (seen.ok ? '"' + seen.value.text + '"' : seen.value) + ' after ' + ended.ms + ' ms');
      for (const values of [['200', '5', '50', '0.95', '0.90'], ['10000', '5', '50', '0.95', '0.90']]) {
        const want = expectedTable(values);
        const filled = await within((async () => {
          for (const [i, id] of ['N', 'K1', 'K2'].entries()) await p.fill('#' + id, values[i], { timeout: 3000 });
          await waitForPlan(p, want[0][0], want[want.length - 1][0]);
          return pagePlan(p);
        })(), 60000);
        check(filled.ok && samePlan(filled.value.rows, want),
              'and then takes the lot ' + values.join(' ') + ": its plan, as kestor-oc's");
      }
    });

    // The evaluation tells its progress: a lot whose 20001 values of k take
    // seconds shows how many are done, on the bar and in words.
    await alone(['20000', '1000', '1500', '0.95', '0.90'], async (p) => {
      const seen = await within(p.waitForFunction(() => {
        const m = /^Evaluating the plan: (\d+) of 20001 values of k/.exec(document.getElementById('status').textContent);
        const bar = document.getElementById('progress');
        return m && +m[1] > 0 && +m[1] < 20001 && Math.abs(bar.value - m[1] / 20001) < 1e-9 &&
               document.getElementById('busy-label').textContent === 'Evaluating the plan' && m[0];
      }, null, { timeout: 0 }), 30000);
      check(seen.ok, 'N = 20000 K1 = 1000 K2 = 1500: the bar and the status follow the evaluation: ' +
            (seen.ok ? await seen.value.jsonValue() : seen.value));
    });

    // Many lots run in a worker: the page answers meanwhile, the bar
    // follows, and the stop button ends the run with the lots run so far
    // beside the exact figures.
    await alone(['10000', '5', '50', '0.95', '0.90'], async (p) => {
      const want = expectedTable(['10000', '5', '50', '0.95', '0.90']);
      await within(waitForPlan(p, want[0][0], want[want.length - 1][0]), 60000);
      await within(p.fill('#k', '5'), 3000);
      await within(p.fill('#lots', '1000000'), 3000);
      await within(p.click('#run-many'), 3000);
      const ms = await handlingTime(p);
      const done = () => within(p.evaluate(() => +/Lots run: (\d+) of 1000000/.exec(
          document.getElementById('many-label').textContent)[1]), 3000);
      await within(p.waitForFunction(() => /Lots run: [1-9]/.test(document.getElementById('many-label').textContent) &&
                                            !document.getElementById('many-busy').hidden), 10000);
      const first = await done();
      await sleep(300);
      const second = await done();
      check(ms !== null && ms < 200 && first.ok && second.ok && second.value > first.value,
            '10^6 lots: the page handles a key and a click in ' + ms + ' ms while the lots run (' +
            (first.ok ? first.value : '?') + ', then ' + (second.ok ? second.value : '?') + ' run)');
      const stopped = await within((async () => {
        await p.click('#stop-many', { timeout: 3000 });
        return p.evaluate(() => ({
          note: document.getElementById('many-stopped').textContent,
          busy: !document.getElementById('many-busy').hidden,
          rows: [...document.querySelectorAll('#many tbody tr')].map((tr) =>
            [...tr.querySelectorAll('td')].map((c) => parseFloat(c.textContent))),
        }));
      })(), 5000);
      const v = stopped.ok && stopped.value;
      const m = v && /^Stopped after (\d+) of 1000000 lots\.$/.exec(v.note);
      const lots = m ? +m[1] : 0;
      const [simAccept, exactAccept] = v ? v.rows[0] : [NaN, NaN];
      const sigma = Math.sqrt(exactAccept * (1 - exactAccept) / lots);
      check(m && !v.busy && lots >= second.value && lots < 1000000 &&
            Math.abs(simAccept - exactAccept) <= 5 * sigma + 1e-9,
            'the stop button ends them: ' + (v ? v.note + ' accepted ' + simAccept + ' beside exact ' + exactAccept
                                              : stopped.value));
      await sleep(300);
      const after = await within(p.evaluate(() => document.getElementById('many-stopped').textContent), 3000);
      check(after.ok && after.value === v.note, 'and no later tally replaces the one shown');
    });

    // What the page shows beside each field: its correction (the note and
    // the rule in data-correction) or its error (the message and
    // aria-invalid), each tied to the field by aria-describedby.
    const fieldMarks = () => page.evaluate(() =>
      Object.fromEntries(['N', 'K1', 'K2', 'accept', 'reject'].map((id) => {
        const input = document.getElementById(id);
        return [id, { rule: input.dataset.correction ?? null, invalid: input.getAttribute('aria-invalid'),
                      described: input.getAttribute('aria-describedby'),
                      note: document.getElementById(id + '-note').textContent,
                      error: document.getElementById(id + '-error').textContent }];
      })));
    const unmarked = (m) => m.rule === null && m.invalid === null && m.described === null &&
                            m.note === '' && m.error === '';

    // Two corrections at once, each beside its field: K1 -1 is raised into
    // 0..N - 1 with N = 60, K2 70 lowered to N.
    await page.fill('#K1', '-1');
    await page.fill('#K2', '70');
    await page.waitForFunction(() => document.getElementById('K2-note').textContent !== '');
    let marks = await fieldMarks();
    check(marks.K1.rule === 'K1-range' && marks.K1.note === 'Corrected to 0: K1 is 0 to N - 1 = 59' &&
          marks.K1.described === 'K1-note' && marks.K1.invalid === null,
          'K1 -1 carries its correction: "' + marks.K1.note + '" (' + marks.K1.rule + ')');
    check(marks.K2.rule === 'K2-range' &&
          marks.K2.note === 'Corrected to 60: K2 is K1 + 1 = 1 to N = 60' && marks.K2.described === 'K2-note',
          'K2 70 carries its own: "' + marks.K2.note + '" (' + marks.K2.rule + ')');
    check(unmarked(marks.N) && unmarked(marks.accept) && unmarked(marks.reject),
          'the fields left as they were carry no mark');
    await page.fill('#K1', '2');
    await page.waitForFunction(() => document.getElementById('K1-note').textContent === '');
    marks = await fieldMarks();
    check(unmarked(marks.K1) && marks.K2.rule === 'K2-range',
          'K1 made valid again loses its mark and note; K2 keeps its own');
    await page.fill('#K2', '10');
    await page.waitForFunction(() => document.getElementById('K2-note').textContent === '');
    check(unmarked((await fieldMarks()).K2), 'and so does K2 when it is 10 again');

    // Probabilities outside 0.5..1 are errors with the likely intent, never
    // corrected into a plan nobody asked for; an empty field reads empty.
    const lastPlan = (await pagePlan(page)).rows;
    await page.fill('#accept', '0.05');
    await page.fill('#reject', '');
    marks = await fieldMarks();
    check(marks.accept.invalid === 'true' && marks.accept.error ===
          '0.05 is outside 0.5..1; ACCEPT is 1-alpha, the probability of accepting a lot at K1: did you mean 0.95?',
          '1-alpha 0.05 is refused with its likely intent: "' + marks.accept.error + '"');
    check(marks.reject.invalid === 'true' && marks.reject.error === 'REJECT is empty',
          'an empty 1-beta reads: "' + marks.reject.error + '"');
    check(samePlan((await pagePlan(page)).rows, lastPlan), 'and the last plan stands');
    await page.fill('#accept', '0.95');
    await page.fill('#reject', '0.90');
    await page.waitForFunction(() => document.getElementById('reject-error').textContent === '');

    // Values that do not read: each field its own message, the others still
    // checked, and the last plan stands.
    const before = (await pagePlan(page)).rows;
    await page.fill('#K2', '1O');
    await page.fill('#accept', 'x');  // a lot of 60: the page answers within the input event
    marks = await fieldMarks();
    check(marks.K2.invalid === 'true' && marks.K2.error === "'1O' is not a whole number" &&
          marks.K2.described === 'K2-error', 'K2 "1O" is marked aria-invalid and tied to its message: "' +
          marks.K2.error + '"');
    check(marks.accept.invalid === 'true' && marks.accept.error === "'x' is not a decimal number" &&
          marks.accept.described === 'accept-error', 'accept "x" at the same time has its own: "' +
          marks.accept.error + '"');
    check(unmarked(marks.N) && unmarked(marks.K1) && unmarked(marks.reject), 'the fields that read are not marked');
    check(samePlan((await pagePlan(page)).rows, before), 'the last plan stands');
    // A lot beyond any 32-bit count is refused, never wrapped into range
    // (a long holds 32 bits in WebAssembly); K2 stays marked beside it.
    await page.fill('#accept', '0.95');
    await page.fill('#N', '4294967396');
    await page.waitForFunction(() => document.getElementById('N').getAttribute('aria-invalid') === 'true');
    marks = await fieldMarks();
    check(marks.N.error === 'N must be 2 to 2147483647' && marks.K2.invalid === 'true' &&
          unmarked(marks.accept), 'N 4294967396 is refused beside K2: "' + marks.N.error + '"');
    check(samePlan((await pagePlan(page)).rows, before), 'N 4294967396 is refused, the plan stands');
    await page.fill('#N', '100');
    await page.fill('#K2', '10');
    await page.waitForFunction(() => document.getElementById('K2-error').textContent === '');
    marks = await fieldMarks();
    check(Object.values(marks).every(unmarked), 'every field made valid again loses its mark and message');
    const valid = expectedTable(['100', '2', '10', '0.95', '0.90']);
    await waitForPlan(page, valid[0][0], valid[valid.length - 1][0]);
    check(samePlan((await pagePlan(page)).rows, valid), 'and the plan of 100 2 10 0.95 0.90 is shown');

    // The design and the largest sample size chosen on the page: each plan
    // is kestor-oc's with the same options; a largest sample size that does
    // not read, or is too small for any plan of the design, is an error
    // beside it, in kestor-oc's words, and the last plan stands.
    const lot = ['100', '2', '10', '0.95', '0.90'];
    /// kestor-oc's usage error for `options`, without the program's name
    /// and the option that leads it.
    const usageError = (options, lead) => {
      const run = spawnSync(kestorOc, [...options, ...lot], { encoding: 'latin1' });
      const line = run.stderr.split('\n')[0];
      return run.status === 2 && line.startsWith('kestor-oc: ' + lead) ? line.slice(('kestor-oc: ' + lead).length) : null;
    };
    const maxNMarks = () => page.evaluate(() => ({
      error: document.getElementById('maxn-error').textContent,
      invalid: document.getElementById('maxn').getAttribute('aria-invalid'),
      described: document.getElementById('maxn').getAttribute('aria-describedby'),
      kind: document.getElementById('maxn').dataset.error ?? null,
      status: document.getElementById('status').textContent,
    }));
    const shows = async (options, what) => {
      const want = kestorOcTable(lot, options);
      await waitForPlan(page, want[0][0], want[want.length - 1][0]);
      check(samePlan((await pagePlan(page)).rows, want), what + ': the plan of kestor-oc ' + options.join(' '));
    };
    await page.selectOption('#design', 'sprt');
    await shows(['--design', 'sprt'], 'design sprt chosen');
    check(new URL(page.url()).searchParams.get('design') === 'sprt', 'the address holds design=sprt');
    const sprtRows = (await pagePlan(page)).rows;
    await page.selectOption('#maxn-kind', 'given');
    await page.fill('#maxn', 'x');
    let mark = await maxNMarks();
    const notRead = usageError(['--max-n', 'x'], '--max-n: ');
    check(notRead && mark.error === notRead && mark.invalid === 'true' && mark.described === 'maxn-error' &&
          mark.kind === 'not-max-n', 'largest sample size "x": "' + mark.error + '" beside it, marked aria-invalid');
    check(samePlan((await pagePlan(page)).rows, sprtRows), 'and the last plan stands');
    await page.fill('#maxn', '5');
    await page.waitForFunction(() => document.getElementById('maxn').dataset.error === 'infeasible');
    mark = await maxNMarks();
    const infeasible = usageError(['--design', 'sprt', '--max-n', '5'], '--max-n 5: ');
    const least = infeasible && /the least largest sample size that works is (\d+)$/.exec(infeasible);
    check(least && mark.error === capitalized(infeasible) && mark.invalid === 'true' &&
          mark.status.includes('at least ' + least[1]),
          'M = 5 for sprt: "' + mark.error + '" beside it; the status: "' + mark.status + '"');
    check(samePlan((await pagePlan(page)).rows, sprtRows), 'and the last plan stands');
    await page.fill('#maxn', least ? least[1] : '60');
    await shows(['--design', 'sprt', '--max-n', least ? least[1] : '60'], 'the least M that works typed in');
    mark = await maxNMarks();
    check(mark.error === '' && mark.invalid === null && mark.kind === null &&
          new URL(page.url()).searchParams.get('maxn') === (least ? least[1] : '60'),
          'it loses the mark, and the address holds it');
    await page.selectOption('#design', 'calibrated');
    await page.selectOption('#maxn-kind', 'single');
    await shows(['--design', 'calibrated', '--max-n', 'single'], 'calibrated within the single plan\'s n chosen');
    check((await pageCertificate(page)).join('\n') ===
          certificateLines(kestorOcCompare(lot, ['--design', 'calibrated', '--max-n', 'single'])).join('\n'),
          'the certificate says the single plan\'s n, as kestor-oc does');
    await page.selectOption('#maxn-kind', 'default');
    await page.selectOption('#design', 'optimal');
    await shows([], 'the default design chosen again');
    check(Object.values(await fieldMarks()).every(unmarked) && (await maxNMarks()).error === '',
          'and no field carries a mark');

    // The simulation: the path ends where the plan decides, and not before.
    await page.goto(pageUrl + query(['100', '2', '10', '0.95', '0.90']));
    await page.waitForFunction(() => document.body.dataset.ready === 'true');
    const table = expectedPlan(['100', '2', '10', '0.95', '0.90']);
    const byN = new Map(table.map(([n, a, r]) => [n, [a, r]]));
    const decideAt = (n, d) => {
      const [a, r] = byN.get(n) || [null, null];
      if (a !== null && d <= a) return 'accept';
      if (r !== null && d >= r) return 'reject';
      return null;
    };
    for (const k of ['0', '6', '30']) {
      await page.fill('#k', k);
      await page.click('#draw-one');
      await page.click('#draw-one');
      await page.click('#run-end');
      const sim = await page.evaluate(() => {
        const s = document.getElementById('sim-status');
        const points = document.querySelector('#overlay .path polyline').getAttribute('points')
            .trim().split(' ').length;
        return { n: +s.dataset.n, d: +s.dataset.d, decision: s.dataset.decision, text: s.textContent, points };
      });
      check(sim.decision === decideAt(sim.n, sim.d) && sim.decision !== undefined,
            'k = ' + k + ': the path ends at n = ' + sim.n + ', d = ' + sim.d + ' in the ' +
            sim.decision + ' zone');
      check(sim.points === sim.n, 'k = ' + k + ': the path has one point per item drawn');
      if (k === '0') check(sim.decision === 'accept' && sim.d === 0, 'a lot without nonconforming items is accepted');
      if (k === '30') check(/REJECT|ACCEPT/.test(sim.text), 'the page says what the inspector does: ' + sim.text);
    }
    // Many lots beside the exact figures of that k.
    await page.fill('#k', '6');
    await page.fill('#lots', '2000');
    await page.click('#run-many');
    await page.waitForSelector('#many-accept');
    const many = await page.evaluate(() => {
      const rows = [...document.querySelectorAll('#many tbody tr')].map((tr) =>
        [...tr.querySelectorAll('td')].map((c) => parseFloat(c.textContent)));
      return rows;
    });
    const [simAccept, exactAccept] = many[0];
    const sigma = Math.sqrt(exactAccept * (1 - exactAccept) / 2000);
    check(Math.abs(simAccept - exactAccept) <= 5 * sigma + 1e-9,
          '2000 lots with k = 6: accepted ' + simAccept + ' beside exact ' + exactAccept);
    check(many[2][0] > 0 && Math.abs(many[2][0] - many[2][1]) < 0.2 * many[2][1],
          'mean items ' + many[2][0] + ' beside ASN ' + many[2][1]);

    // The downloads are kestor-oc's files.
    const [download] = await Promise.all([page.waitForEvent('download'), page.click('#download-oc')]);
    const csv = readFileSync(await download.path(), 'latin1');
    check(csv.startsWith('k,p,p_accept,p_reject,p_undecided,asn,aoq,ati,n50,n90,n99,n999,p_more_than_single\n') &&
          !csv.includes('\r') && csv.split('\n').length === 103,
          'the OC table downloads as CSV with one row per k, lines ended by LF');
    {
      const dir = mkdtempSync(path.join(tmpdir(), 'kestor-oc-'));
      execFileSync(kestorOc, ['--compare', '--csv', path.join(dir, 'oc.csv'), '--svg', path.join(dir, 'oc.svg'),
                              '--plan', path.join(dir, 'plan.csv'),
                              '100', '2', '10', '0.95', '0.90'], { stdio: 'ignore' });
      check(readFileSync(path.join(dir, 'oc.csv'), 'latin1') === csv, 'it is the file kestor-oc writes');
      await waitForComparison(page);
      const [svgDownload] = await Promise.all([page.waitForEvent('download'), page.click('#download-svg')]);
      check(readFileSync(path.join(dir, 'oc.svg'), 'utf8') === readFileSync(await svgDownload.path(), 'utf8'),
            'the chart downloads as the SVG kestor-oc --compare writes');
      const [planDownload] = await Promise.all([page.waitForEvent('download'), page.click('#download-plan')]);
      check(readFileSync(path.join(dir, 'plan.csv'), 'latin1') === readFileSync(await planDownload.path(), 'latin1'),
            'the plan table downloads as the CSV kestor-oc --plan writes');
      rmSync(dir, { recursive: true });
    }

    // The pointer over the OC curve shows its values. The panels are where
    // the layout beside the chart says.
    const box = await panelBox(page, 'oc');
    await page.mouse.move(box.x + box.width * 0.3, box.y + box.height * 0.5);
    const readout = await page.textContent('#readout');
    const read = /^OC curve at k = (\d+): P\(accept\) = ([01]\.\d{4}), P\(reject\) = [01]\.\d{4}, ASN = (\d+\.\d\d)/.exec(readout);
    const row = read && csv.split('\n')[1 + Number(read[1])].split(',').map(Number);
    check(read && Number(read[2]) === Number(row[2].toFixed(4)) && Number(read[3]) === Number(row[5].toFixed(2)),
          'the pointer on the OC curve reads the OC table of its k: ' + readout);

    // From the keyboard: the chart takes the focus, the arrows move along a
    // panel and from one panel to the next. Every panel the layout lists is
    // reached in turn, and reads the plan's numbers or the OC table's figures
    // there, its guide across that panel and, on a curve, its dot on the
    // value that panel draws.
    const layout = await page.evaluate(() => shown.layout.panels);
    const kinds = layout.map((q) => q.kind);
    check(kinds.join(' ') === 'plan oc asn aoq ati', 'the layout lists the five panels from the top: ' + kinds.join(' '));
    const planRows = new Map(expectedPlan(['100', '2', '10', '0.95', '0.90']).map(([n, a, r]) => [n, [a, r]]));
    const csvRows = csv.split('\n').slice(1).filter((l) => l).map((l) => l.split(',').map(Number));
    // k, p, p_accept, p_reject, p_undecided, asn, aoq, ati
    const column = { oc: 2, asn: 5, aoq: 6, ati: 7 };
    const at = (s, v) => s.px0 + (v - s.data0) * (s.px1 - s.px0) / (s.data1 - s.data0);
    await page.focus('#chart');
    for (let i = 0; i < layout.length; ++i) await page.keyboard.press('ArrowUp');
    await page.keyboard.press('Shift+ArrowRight');
    for (let i = 0; i < layout.length; ++i) {
      if (i > 0) await page.keyboard.press('ArrowDown');
      const q = layout[i];
      const got = await page.evaluate(() => {
        const guide = document.querySelector('#overlay .guide');
        const dot = document.querySelector('#overlay .dot');
        const attr = (e, name) => Number(e.getAttribute(name));
        return {
          text: document.getElementById('readout').textContent,
          guide: { x: attr(guide, 'x1'), y1: attr(guide, 'y1'), y2: attr(guide, 'y2') },
          dot: dot.style.display === 'none' ? null : { x: attr(dot, 'cx'), y: attr(dot, 'cy') },
        };
      });
      const across = got.guide.y1 === q.frame.y && got.guide.y2 === q.frame.y + q.frame.height;
      if (q.kind === 'plan') {
        const m = /^Plan at n = (\d+): (?:no count accepts yet|accept when d \u2264 (\d+)), (?:no count rejects yet|reject when d \u2265 (\d+))/.exec(got.text);
        const n = m && Number(m[1]);
        const [a, r] = (m && planRows.get(n)) || [undefined, undefined];
        check(m && across && a === (m[2] === undefined ? null : Number(m[2])) &&
              r === (m[3] === undefined ? null : Number(m[3])) && Math.abs(got.guide.x - at(q.x, n)) < 0.01,
              'keys reach the plan panel and read the plan at its n: ' + got.text);
        continue;
      }
      const m = /^(\w+) curve at k = (\d+): P\(accept\) = ([\d.]+), P\(reject\) = ([\d.]+), ASN = ([\d.]+), AOQ = ([\d.]+), ATI = ([\d.]+)$/.exec(got.text);
      const k = m && Number(m[2]);
      const want = m && csvRows[k];
      const figures = m && [[3, 2, 4], [4, 3, 4], [5, 5, 2], [6, 6, 5], [7, 7, 1]].every(
          ([g, c, digits]) => Number(m[g]) === Number(want[c].toFixed(digits)));
      check(m && m[1].toLowerCase() === q.kind && want && want[0] === k && figures && across &&
            got.dot && Math.abs(got.dot.x - at(q.x, k)) < 0.01 &&
            Math.abs(got.dot.y - at(q.y, want[column[q.kind]])) < 0.01 &&
            got.dot.y >= q.frame.y - 0.01 && got.dot.y <= q.frame.y + q.frame.height + 0.01,
            'keys reach the ' + q.kind + ' panel, read the OC table at its k and mark its value: ' + got.text);
    }

    // At 1400 pixels the summary stands below both columns, each row of its
    // tables on one line within the block; the comparison shows kestor-oc's
    // columns (but the ASN at K2, which J and the ASN at K1 give) with
    // kestor-oc's figures, its table within its box.
    {
      const values = ['100', '2', '10', '0.95', '0.90'];
      await page.setViewportSize({ width: 1400, height: 960 });
      await page.goto(pageUrl + query(values));
      await waitForComparison(page);
      const printed = kestorOcCompare(values).split('\n');
      const first = printed.findIndex((l) => l.startsWith('plan '));
      const tableLines = [printed.find((l) => /^ +nominal +actual$/.test(l)),
                          ...printed.slice(first, printed.findIndex((l, i) => i > first && l.startsWith('No plan')))];
      const layout = await page.evaluate((lines) => {
        const pre = document.getElementById('summary');
        const text = pre.firstChild;
        const box = pre.getBoundingClientRect();
        const right = box.left + pre.clientLeft + pre.clientWidth;
        const rows = lines.map((line) => {
          const range = document.createRange();
          const at = text.data.indexOf(line);
          range.setStart(text, at);
          range.setEnd(text, at + line.length);
          const rects = [...range.getClientRects()];
          return { found: at >= 0, lines: rects.length, right: Math.max(...rects.map((r) => r.right)) };
        });
        const table = document.querySelector('#comparison table');
        const frame = document.getElementById('comparison');
        const f = frame.getBoundingClientRect(), t = table.getBoundingClientRect();
        const charts = document.getElementById('charts').getBoundingClientRect();
        return {
          rows, right, summaryTop: box.top, chartsBottom: charts.bottom,
          tableInside: t.left >= f.left - 0.5 && t.right <= f.right + 0.5 && frame.scrollWidth <= frame.clientWidth,
          head: [...table.tHead.rows[0].cells].map((c) => c.textContent),
          body: [...table.tBodies[0].rows].map((tr) => [...tr.cells].map((c) => c.textContent)),
        };
      }, tableLines);
      check(tableLines.length >= 9 && layout.rows.every((r) => r.found && r.lines === 1 && r.right <= layout.right + 0.5),
            '1400 px: each of the summary\'s ' + tableLines.length + ' table rows stands on one line within the block: ' +
            JSON.stringify(layout.rows.map((r) => [r.lines, Math.round(r.right)])) + ' against ' + Math.round(layout.right));
      check(layout.summaryTop >= layout.chartsBottom, '1400 px: the summary stands below the charts, across both columns');
      const columns = ['plan', 'J', 'ASN at K1', 'largest ASN', 'alpha', 'beta', 'AOQL', 'ATI at K1', 'most n',
                       '99% at K1', '99% at K2', 'largest 99%', 'P(>single) K1', 'risks'];
      check(layout.head.join('|') === columns.join('|'), 'the comparison\'s columns: ' + layout.head.join(', '));
      check(layout.tableInside, '1400 px: the comparison table fits its box');
      // kestor-oc's rows: the name, then J, ASN at K1 and K2, largest ASN,
      // alpha, beta, AOQL, ATI at K1, most n, the 99th percentiles of the
      // items inspected at K1, at K2 and the largest ("-" where not
      // reached), and P(>single) at K1; each page cell is that figure
      // rounded to the page's digits, the percentiles as printed.
      const digits = [2, 2, null, 2, 4, 4, 5, 2, 0, 'n', 'n', 'n', 4];
      const wanted = printed.slice(first + 1, first + 1 + layout.body.length).map((l) => {
        const fields = l.trim().split(/ +/);
        return { name: fields.slice(0, fields.length - 13).join(' '), figures: fields.slice(-13) };
      });
      const same = layout.body.every((cells, i) => {
        const want = wanted[i];
        if (!want || (cells[0] === 'this plan' ? 'this' : cells[0]) !== want.name) return false;
        const shown = cells.slice(1, 13);
        const figures = want.figures.filter((_, j) => digits[j] !== null);
        const places = digits.filter((d) => d !== null);
        return shown.length === figures.length && shown.every((v, j) => places[j] === 'n'
            ? v === figures[j] && /^(\d+|-)$/.test(v)
            : Math.abs(Number(v) - Number(figures[j])) <= 0.6 * 10 ** -places[j]);
      });
      check(layout.body.length === wanted.length && same,
            'the comparison\'s figures, largest ASN, AOQL, ATI at K1 and the items inspected among them, are ' +
            'kestor-oc --compare\'s: ' + layout.body.map((c) => c.slice(0, 13).join(' ')).join(' / '));
      await page.setViewportSize({ width: 1440, height: 960 });
    }

    // The record of an inspection, checked against kestor-oc's plan table
    // walked here item by item: each decision, an undo across one, a reload
    // in the middle, the CSV file.
    {
      const values = ['500', '5', '25', '0.95', '0.90'];
      const table = expectedPlan(values);
      const byN = new Map(table.map(([n, a, r]) => [n, [a, r]]));
      const last = table[table.length - 1][0];
      /// The decision after each of `items` (true: nonconforming), null to go on.
      const walk = (items) => {
        let d = 0;
        return items.map((bad, i) => {
          d += bad ? 1 : 0;
          const n = i + 1;
          const [a, r] = byN.get(n) || [null, null];
          const decision = a !== null && d <= a ? 'accept' : r !== null && d >= r ? 'reject'
                         : n === last ? 'undecided' : null;
          return { n, d, decision };
        });
      };
      /// The items of a lot of k nonconforming in 500, drawn by a seeded
      /// generator, up to the plan's decision.
      const lotItems = (k, seed) => {
        let x = seed;
        const random = () => ((x = (x * 1103515245 + 12345) % 2147483648) / 2147483648);
        const items = [];
        let bad = k;
        for (let left = 500; items.length < last; --left) {
          const b = random() * left < bad;
          bad -= b ? 1 : 0;
          items.push(b);
          if (walk(items)[items.length - 1].decision) break;
        }
        return items;
      };
      const recordState = () => page.evaluate(() => {
        const s = document.getElementById('record-status');
        const track = document.querySelector('#overlay .record-path polyline');
        return { n: +s.dataset.n, d: +s.dataset.d, decision: s.dataset.decision || null, text: s.textContent,
                 points: track ? track.getAttribute('points').trim().split(' ').length : 0,
                 good: document.getElementById('record-good').disabled };
      });
      const enter = async (items, byKeys) => {
        for (const bad of items) {
          if (byKeys) await page.keyboard.press(bad ? 'b' : 'g');
          else await page.click(bad ? '#record-bad' : '#record-good');
        }
      };
      const same = (got, want, what) =>
        check(got.n === want.n && got.d === want.d && got.decision === want.decision,
              what + ': n = ' + got.n + ', d = ' + got.d + ', ' + (got.decision || 'continue') +
              ' (the plan table: n = ' + want.n + ', d = ' + want.d + ', ' + (want.decision || 'continue') + ')');
      await page.goto(pageUrl + query(values));
      await waitForPlan(page, table[0][0], last);
      await page.click('#record-new');
      const decided = new Set();
      for (const [k, seed] of [[0, 1], [60, 2], [12, 3], [12, 4], [30, 5]]) {
        const items = lotItems(k, seed);
        const want = walk(items).pop();
        decided.add(want.decision);
        await page.click('#record-new');
        await enter(items, seed % 2 === 0);
        const got = await recordState();
        same(got, want, 'the record of a lot of k = ' + k + ' (' + items.length + ' items)');
        check(got.points === got.n && got.good === !!want.decision,
              'the record is drawn item by item, and entering stops at the decision');
        if (want.decision) {
          check(new RegExp('P\\(' + want.decision + '\\) = [0-9.e-]+ at k = K1 = 5, [0-9.e-]+ at k = K2 = 25').test(got.text),
                'the decision comes with its probabilities at K1 and K2: ' + got.text);
          // A further item is refused.
          await enter([false], true);
          same(await recordState(), want, 'an item after the decision is not taken');
        }
      }
      check(decided.has('accept') && decided.has('reject'), 'records reach both decisions');

      // Undo across a decision: the rejection goes, another item decides anew.
      await page.click('#record-new');
      const rejected = [true, true, true, true, true, true];
      const cut = walk(rejected).findIndex((s) => s.decision) + 1;
      check(cut > 0, 'six nonconforming items reject the lot, at n = ' + cut);
      await enter(rejected.slice(0, cut), true);
      same(await recordState(), walk(rejected.slice(0, cut)).pop(), 'rejected');
      await page.click('#record-undo');
      same(await recordState(), walk(rejected.slice(0, cut - 1)).pop(), 'undone to before the rejection');
      const after = [...rejected.slice(0, cut - 1), false];
      await enter([false], false);
      same(await recordState(), walk(after).pop(), 'a conforming item in its place');

      // A reload in the middle loses nothing, and the record ends the same.
      const items = lotItems(12, 7);
      const want = walk(items).pop();
      const half = Math.floor(items.length / 2);
      await page.click('#record-new');
      await enter(items.slice(0, half), true);
      await page.reload();
      await waitForPlan(page, table[0][0], last);
      same(await recordState(), walk(items.slice(0, half)).pop(), 'after a reload mid-record');
      await enter(items.slice(half), true);
      same(await recordState(), want, 'the record continued after the reload');
      const [download] = await Promise.all([page.waitForEvent('download'), page.click('#record-csv')]);
      const csv = readFileSync(await download.path(), 'latin1');
      const rows = walk(items).map((s, i) => s.n + ',' + (items[i] ? 'nc' : 'ok') + ',' + s.d + ',' +
                                            (s.decision || 'continue'));
      check(csv === 'n,item,d,decision\n' + rows.join('\n') + '\n',
            'the record downloads as CSV, a row n,item,d,decision per item (' + rows.length + ' rows)');
      // Another plan keeps a record of its own.
      await page.goto(pageUrl + query(['100', '2', '10', '0.95', '0.90']));
      await page.waitForFunction(() => document.body.dataset.ready === 'true');
      await page.waitForFunction(() => document.getElementById('record-status').dataset.n !== undefined);
      const other = await recordState();
      await page.click('#record-new');
      await page.goto(pageUrl + query(values));
      await waitForPlan(page, table[0][0], last);
      same(await recordState(), want, 'the record is kept by plan: another plan\'s (n = ' + other.n + ') leaves it');
      await page.click('#record-new');
    }

    // The plan card: kestor-oc --card's page and the page's own print, in
    // A4 and Letter, each on the pages it lays out (the first with the
    // steps it holds, one for each further block of steps and one for each
    // part of the grid), no wider than the paper, and the same card.
    {
      const pdfPages = (bytes) => (bytes.toString('latin1').match(/\/Type\s*\/Page(?![s\w])/g) || []).length;
      const layout = () => page.evaluate(() => {
        const card = document.querySelector('.card');
        return { pages: card.querySelectorAll('.columns').length + card.querySelectorAll('.grid').length,
                 text: card.textContent, wide: card.scrollWidth > card.clientWidth + 1 };
      });
      const cards = [
        [['500', '5', '25', '0.95', '0.90']],
        [['5000', '50', '250', '0.95', '0.90']],
        [['2000000', '20000', '100000', '0.95', '0.90']],
        [['2000000', '20000', '100000', '0.95', '0.90'], 'sprt', 'none'],
        [['100000', '100', '200', '0.95', '0.90'], 'sprt', 'default'],
      ];
      for (const [values, design, maxn] of cards) {
        const options = designOptions(design, maxn);
        const named = values.join(' ') + (options.length ? ' ' + options.join(' ') : '');
        const dir = mkdtempSync(path.join(tmpdir(), 'kestor-card-'));
        const file = path.join(dir, 'card.html');
        execFileSync(kestorOc, [...options, '--card', file, ...values], { stdio: 'ignore' });
        await page.goto(pathToFileURL(file).href);
        await page.emulateMedia({ media: 'print' });
        const written = await layout();
        await page.emulateMedia({ media: null });
        const judged = !design;  // the three lots the card is judged on
        if (judged) check(written.pages === 2, named + ': the card and its grid, one page each');
        check(!written.wide, named + ': the card is no wider than the paper');
        for (const format of ['A4', 'Letter']) {
          const printed = pdfPages(await page.pdf({ format }));
          check(printed === written.pages,
                named + ': kestor-oc --card prints to ' + printed + ' ' + format + ' pages, the ' + written.pages + ' it lays out');
        }
        // The page prints the same card.
        const want = kestorOcPlan(values, options);
        await page.goto(pageUrl + query(values, design, maxn));
        await waitForPlan(page, want[0][0], want[want.length - 1][0]);
        await page.emulateMedia({ media: 'print' });
        const shownCard = await layout();
        const screenHidden = await page.evaluate(() => getComputedStyle(document.querySelector('main')).display === 'none');
        await page.emulateMedia({ media: null });
        check(shownCard.text === written.text && screenHidden,
              named + ': the page prints the card kestor-oc writes, in place of the screen');
        for (const format of ['A4', 'Letter']) {
          const printed = pdfPages(await page.pdf({ format }));
          check(printed === written.pages, named + ': the page prints to ' + printed + ' ' + format + ' pages');
        }
        rmSync(dir, { recursive: true });
      }
    }

    // Screenshots: a desktop and a phone width.
    await page.goto(pageUrl + query(['100', '2', '10', '0.95', '0.90']));
    await page.waitForFunction(() => document.body.dataset.ready === 'true');
    await page.fill('#k', '6');
    await page.click('#run-end');
    await page.fill('#lots', '1000');
    await page.click('#run-many');
    await page.waitForSelector('#many-accept');
    await page.evaluate(() => window.scrollTo(0, 0));
    const top = await panelBox(page, 'plan');
    await page.mouse.move(top.x + top.width * 0.45, top.y + top.height * 0.5);
    await page.evaluate(() => window.scrollTo(0, 0));
    await page.screenshot({ path: path.join(shotDir, 'desktop.png') });
    await page.setViewportSize({ width: 390, height: 844 });
    await page.screenshot({ path: path.join(shotDir, 'phone.png'), fullPage: false });
    const overflow = await page.evaluate(() => document.documentElement.scrollWidth > window.innerWidth + 1);
    check(!overflow, 'nothing runs wider than a phone screen');
    const planBox = await page.evaluate(() => {
      const box = document.querySelector('#table .scroll');
      const b = box.getBoundingClientRect(), t = document.getElementById('plan').getBoundingClientRect();
      return { inside: t.right <= b.right + 0.5 && box.scrollWidth <= box.clientWidth, table: t.width, box: box.clientWidth };
    });
    check(planBox.inside, '390 px: the plan table (' + planBox.table + ' px) fits its box (' + planBox.box + ' px)');

    // How long design() takes in a page of its own, for a lot whose 10001
    // values of k are all evaluated, with Wald's test and with the page's
    // own design: at its first call after the page's start and at the best
    // of five more. Printed for the reader; machines differ too much for a
    // limit.
    const timed = await context.newPage();
    try {
      await timed.goto(pageUrl);
      await timed.waitForFunction(() => document.body.dataset.ready === 'true');
      for (const design of ['sprt', 'optimal']) {
        const t = await timed.evaluate((design) => {
          const call = () => {
            const t0 = performance.now();
            const result = engine.design('10000', '100', '500', '0.95', '0.90', design, 'default', false, false, null);
            return { ms: performance.now() - t0, kind: result.designed ? result.designed.kind : null };
          };
          const first = call();
          let best = Infinity;
          for (let i = 0; i < 5; ++i) best = Math.min(best, call().ms);
          return { first: first.ms, best, kind: first.kind };
        }, design);
        check(t.kind === design, 'the timed design() of 10000 100 500 0.95 0.90 --design ' + design + ' gives its plan');
        console.log('time  design() of 10000 100 500 0.95 0.90 --design ' + design + ': ' + t.first.toFixed(1) +
                    ' ms at the first call, ' + t.best.toFixed(1) + ' ms at the best of five more');
      }
    } finally {
      await timed.close();
    }
    check(errors.length === 0, 'no script errors' + (errors.length ? ': ' + errors.join('; ') : ''));
  } finally {
    await context.close();
    rmSync(userData, { recursive: true, force: true });
  }
  console.log(failures ? failures + ' check(s) failed' : 'all checks passed');
  process.exit(failures ? 1 : 0);
}

main().catch((e) => {
  console.error(e);
  process.exit(1);
});
