// Runs the report page's near-name functions in node, from the page's own
// script without its start (the call of main, which needs a page).
//   node report_names.js REPORT.JS CASES.JSON
//     checks editDistance and nearLimit against the cases; prints each
//     case that fails, and exits 1 when one does
//   node report_names.js REPORT.JS --near TEXT NAME...
//     prints the names that nearNames offers for TEXT among NAME..., in
//     the order offered
"use strict";
const fs = require("fs");
const vm = require("vm");

const [script, ...rest] = process.argv.slice(2);
const source = fs.readFileSync(script, "utf8");
const start = /\nmain\(\);\s*$/;
if (!start.test(source)) {
  console.log(`${script} does not end with its call of main`);
  process.exit(1);
}
const page = vm.createContext({ TextEncoder });
vm.runInContext(source.replace(start, "\n"), page);
const run = (code) => vm.runInContext(code, page);

if (rest[0] === "--near") {
  const [, text, ...names] = rest;
  page.program = { modules: names.map((name) => ({ name })) };
  page.text = text;
  const near = run("nearNames(program, text, 5)");
  console.log(near.map((i) => names[i]).join(" "));
  process.exit(0);
}

const cases = JSON.parse(fs.readFileSync(rest[0], "utf8"));
const editDistance = run("editDistance");
const nearLimit = run("nearLimit");
let failed = 0;
const check = (what, expected, actual) => {
  if (expected === actual) return;
  console.log(`${what}: expected ${expected}, got ${actual}`);
  ++failed;
};
if (!cases.distances.length || !cases.limits.length) {
  console.log("no cases");
  process.exit(1);
}
for (const [a, b, limit, distance] of cases.distances)
  check(`editDistance(${JSON.stringify(a)}, ${JSON.stringify(b)}, ${limit})`, distance,
        editDistance(a, b, limit));
for (const [name, limit] of cases.limits)
  check(`nearLimit(${JSON.stringify(name)})`, limit, nearLimit(name));
process.exit(failed ? 1 : 0);
