// The letter-money workload on break_infinity.js: ten lap incomes into the
// balance and the total, a price check, the removal, the display text.
// The workload (exact groups) and the texts to match come from
//   letter_money_bench --workload Q|ZZ N
// on stdin; every text must match before anything is timed.
//   letter_money_bench --workload Q 3000 | node workload.js [REPS]
'use strict';
const Decimal = require('break_infinity.js');

const NAMES = ['', 'K', 'M', 'B', 'T', 'Q'];
for (let x = 0; x < 26; x++)
  for (let y = 0; y < 26; y++) NAMES.push(String.fromCharCode(65 + x) + String.fromCharCode(65 + y));

function groups(index, whole, thousandths) {
  // whole x 1000^index + thousandths x 1000^(index - 1), built once.
  let d = new Decimal(whole).mul(Decimal.pow(1000, index));
  if (index > 0) d = d.add(new Decimal(thousandths).mul(Decimal.pow(1000, index - 1)));
  return d;
}

function format(d) {
  if (d.eq(0)) return '0';
  const top = Math.floor(d.e / 3);
  if (top === 0) return String(Math.floor(d.toNumber() + 1e-9));
  const k = d.e - 3 * top;
  const v = Math.floor(d.m * Math.pow(10, k + 3) + 1e-9);
  const high = Math.floor(v / 1000), low = v % 1000;
  return high + '.' + String(low).padStart(3, '0') + ' ' + NAMES[top];
}

function main() {
  const lines = require('fs').readFileSync(0, 'utf8').split('\n').filter(Boolean);
  let start = null, price = null;
  const incomes = [], texts = [];
  for (const line of lines) {
    const f = line.split(' ');
    if (f[0] === 'balance') start = groups(+f[1], +f[2], 0);
    else if (f[0] === 'income') incomes.push(groups(+f[1], +f[2], +f[3]));
    else if (f[0] === 'price') price = groups(+f[1], +f[2], +f[3]);
    else if (f[0] === 'text') texts.push(line.slice(5));
  }
  const run = { balance: start, total: start };
  const step = () => {
    for (const inc of incomes) {
      run.balance = run.balance.add(inc);
      run.total = run.total.add(inc);
    }
    if (run.balance.gte(price)) run.balance = run.balance.sub(price);
    return format(run.balance);
  };
  for (let k = 0; k < texts.length; k++) {
    const t = step();
    if (t !== texts[k]) {
      console.error(`break_infinity.js disagrees at step ${k}: "${t}", letter money "${texts[k]}"`);
      process.exit(1);
    }
  }
  const reps = +(process.argv[2] || 5);
  const n = 200000;
  let sink = 0;
  const results = [];
  for (let r = 0; r < reps + 1; r++) {  // the first round warms the JIT up
    run.balance = start;
    run.total = start;
    const c0 = process.cpuUsage();
    for (let i = 0; i < n; i++) sink += step().length;
    const c = process.cpuUsage(c0);
    if (r > 0) results.push(((c.user + c.system) * 1000) / n);
  }
  results.sort((a, b) => a - b);
  console.log(`median_ns ${results[Math.floor(results.length / 2)].toFixed(1)} (${sink > 0 ? 'ok' : ''})`);
}

main();
