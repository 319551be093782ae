// The report page: every view is worked out from the json document that
// quarvel-query embedded in the element #quarvel-program. Names and paths
// come from object files and may hold any character, so they only ever
// reach the page as text nodes and attribute values, never as markup.
"use strict";

const SVG = "http://www.w3.org/2000/svg";

// --- the program ---------------------------------------------------------

// The document and the indices every view reads: modules by name, each
// module's imports and importers as module indices.
function readProgram() {
  const doc = JSON.parse(document.getElementById("quarvel-program").textContent);
  const modules = doc.modules;
  const index = new Map();
  modules.forEach((m, i) => index.set(m.name, i));
  const imports = modules.map(() => []);
  const importers = modules.map(() => []);
  let importCount = 0;
  modules.forEach((m, i) => {
    importCount += m.imports.length;
    for (const imp of m.imports) {
      const to = index.get(imp.name);
      if (to === undefined) continue;
      imports[i].push(to);
      importers[to].push(i);
    }
  });
  const keyOf = new Map(modules.map((m) => [m.name, m.key]));
  return { doc, modules, index, imports, importers, importCount, keyOf };
}

// The program module: the module of the program's name, or else the root
// of another spelling of it (a file system that ignores letter case).
function programModule(p) {
  const own = p.index.get(p.doc.program);
  if (own !== undefined) return own;
  const wanted = p.doc.program.toUpperCase();
  return p.modules.findIndex((m) => m.enteredFrom === null && m.name.toUpperCase() === wanted);
}

// The shortest chain of imports to target, as quarvel-query why finds it:
// a breadth-first walk from the program module, following each module's
// imports in file order and not going on from target, then from each other
// root in initialisation order for what is not reached yet. The chain is
// the module indices from the root it starts at to target.
function whyChain(p, target) {
  const count = p.modules.length;
  const from = new Int32Array(count).fill(-1);
  const seen = new Uint8Array(count);
  const queue = new Int32Array(count);
  let tail = 0;
  const reach = (m, f) => {
    if (seen[m]) return;
    seen[m] = 1;
    from[m] = f;
    queue[tail++] = m;
  };
  const drain = (head) => {
    for (; head < tail; ++head) {
      const at = queue[head];
      if (at === target) continue;
      for (const next of p.imports[at]) reach(next, at);
    }
  };
  const start = programModule(p);
  if (start >= 0) {
    reach(start, -1);
    drain(0);
  }
  for (let i = 0; i < count && !seen[target]; ++i) {
    if (p.modules[i].enteredFrom !== null || seen[i]) continue;
    const head = tail;
    reach(i, -1);
    drain(head);
  }
  const chain = [];
  for (let at = target; at >= 0; at = from[at]) chain.push(at);
  return chain.reverse();
}

// The modules to recompile and why, as quarvel-query rebuild --why gives
// them: each importer of a stale import once, in initialisation order (the
// order of the mismatches), its reasons joined by "; ".
function rebuildLines(p) {
  const lines = [];
  let last = null;
  for (const m of p.doc.mismatches) {
    const reason = `compiled against ${m.module} ${m.expected}, which is now ${m.key}`;
    if (last && last.name === m.importer) {
      last.reason += "; " + reason;
    } else {
      last = { name: m.importer, reason };
      lines.push(last);
    }
  }
  return lines;
}

// The chain of a cycle, from the module met again through the modules the
// walk entered from it to the importer that closes the cycle, and back.
function cycleChain(p, cycle) {
  const chain = [cycle.importer];
  const limit = p.modules.length;
  let at = cycle.importer;
  while (at !== cycle.module && chain.length <= limit) {
    const i = p.index.get(at);
    if (i === undefined || p.modules[i].enteredFrom === null) break;
    at = p.modules[i].enteredFrom;
    chain.push(at);
  }
  chain.reverse();
  chain.push(cycle.module);
  return chain;
}

function ownBytes(m) {
  return m.size.text + m.size.data + m.size.bss;
}

// The distance of a and b with letter case ignored: insertions, deletions,
// substitutions and swaps of neighbours, or limit + 1 past limit, as
// quarvel's hint for a missing module counts it.
function editDistance(a, b, limit) {
  a = a.toUpperCase();
  b = b.toUpperCase();
  if (Math.abs(a.length - b.length) > limit) return limit + 1;
  let prev2 = null;
  let prev = Array.from({ length: b.length + 1 }, (_, j) => j);
  for (let i = 1; i <= a.length; ++i) {
    const row = [i];
    let best = i;
    for (let j = 1; j <= b.length; ++j) {
      const cost = a[i - 1] === b[j - 1] ? 0 : 1;
      let d = Math.min(prev[j] + 1, row[j - 1] + 1, prev[j - 1] + cost);
      if (prev2 && i > 1 && j > 1 && a[i - 1] === b[j - 2] && a[i - 2] === b[j - 1])
        d = Math.min(d, prev2[j - 2] + 1);
      row.push(d);
      best = Math.min(best, d);
    }
    if (best > limit) return limit + 1;
    prev2 = prev;
    prev = row;
  }
  return prev[b.length];
}

function nearLimit(length) {
  return length <= 2 ? 0 : length <= 5 ? 1 : 2;
}

// The names near text, nearest first, then in initialisation order.
function nearNames(p, text, most) {
  const limit = nearLimit(text.length);
  const near = [];
  p.modules.forEach((m, i) => {
    const d = editDistance(text, m.name, limit);
    if (d <= limit) near.push({ d, i });
  });
  near.sort((x, y) => x.d - y.d || x.i - y.i);
  return near.slice(0, most).map((n) => n.i);
}

// --- building the page ----------------------------------------------------

function el(tag, attributes, ...children) {
  const node = document.createElement(tag);
  for (const [name, value] of Object.entries(attributes || {})) node.setAttribute(name, value);
  for (const child of children) {
    node.append(child instanceof Node ? child : document.createTextNode(String(child)));
  }
  return node;
}

function svgEl(tag, attributes) {
  const node = document.createElementNS(SVG, tag);
  for (const [name, value] of Object.entries(attributes || {})) node.setAttribute(name, value);
  return node;
}

function moduleHref(name) {
  return "#module/" + encodeURIComponent(name);
}

// A link to a module's view, or the name alone for a module not found.
function moduleLink(p, name) {
  if (!p.index.has(name)) return el("span", { class: "missing-name" }, name);
  return el("a", { href: moduleHref(name), class: "module-link" }, name);
}

const numbers = new Intl.NumberFormat("en");

function bytes(n) {
  return numbers.format(n);
}

// A list of module links joined by separator.
function joined(p, names, separator) {
  const span = el("span");
  names.forEach((name, i) => {
    if (i > 0) span.append(separator);
    span.append(moduleLink(p, name));
  });
  return span;
}

function listTable(headings, rows) {
  const table = el("table", { class: "list" });
  table.append(el("thead", {}, el("tr", {}, ...headings.map((h) => el("th", {}, h)))));
  const body = el("tbody");
  for (const cells of rows) body.append(el("tr", {}, ...cells.map((c) => el("td", {}, c))));
  table.append(body);
  return table;
}

// A table of at most kListed rows, with a line that counts the others: a
// module that every module imports has as many importers as the program
// has modules.
const kListed = 500;

function cutTable(headings, rows, total = rows.length) {
  const table = listTable(headings, rows.slice(0, kListed));
  if (total <= kListed) return table;
  const more = el("p", {}, `and ${bytes(total - kListed)} more`);
  const both = el("div");
  both.append(table, more);
  return both;
}

function noneText(what) {
  return el("p", { class: "none" }, `No ${what}.`);
}

// --- the program at a glance -----------------------------------------------

function showTotals(p) {
  const sum = (part) => p.modules.reduce((s, m) => s + m.size[part], 0);
  const shadowed = p.modules.reduce((s, m) => s + (m.shadowed ? m.shadowed.length : 0), 0);
  const facts = [
    ["modules", p.modules.length, "#modules"],
    ["imports", p.importCount, null],
    ["text", sum("text"), null],
    ["data", sum("data"), null],
    ["bss", sum("bss"), null],
    ["mismatches", p.doc.mismatches.length, "#mismatches"],
    ["cycles", p.doc.cycles.length, "#cycles"],
    ["missing", p.doc.missing.length, "#missing"],
    ["shadowed", shadowed, "#shadowed"],
  ];
  const totals = document.getElementById("totals");
  for (const [name, value, href] of facts) {
    const warn = href && href !== "#modules" && value > 0;
    const shown = href ? el("a", { href }, bytes(value)) : bytes(value);
    totals.append(
      el("div", { id: "total-" + name, class: warn ? "bad" : "" }, el("dt", {}, name),
         el("dd", { "data-value": String(value) }, shown)));
  }
}

// --- the table of modules ----------------------------------------------------

const ROW_HEIGHT = 24;

class ModuleTable {
  constructor(p) {
    this.p = p;
    this.scroll = document.getElementById("table-scroll");
    this.body = document.querySelector("#module-table tbody");
    this.headings = [...document.querySelectorAll("#module-table th")];
    this.filter = document.getElementById("filter");
    this.count = document.getElementById("filter-count");
    this.near = document.getElementById("filter-near");
    const keys = {
      name: (i) => p.modules[i].name,
      file: (i) => p.modules[i].file,
      text: (i) => p.modules[i].size.text,
      data: (i) => p.modules[i].size.data,
      bss: (i) => p.modules[i].size.bss,
      retained: (i) => p.modules[i].retained,
      imports: (i) => p.modules[i].imports.length,
      importers: (i) => p.importers[i].length,
    };
    this.keys = keys;
    this.upper = p.modules.map((m) => m.name.toUpperCase());
    this.order = p.modules.map((_, i) => i);
    this.rows = this.order;
    this.sortKey = null;
    this.descending = false;
    for (const th of this.headings) th.addEventListener("click", () => this.sortBy(th.dataset.key));
    this.filter.addEventListener("input", () => this.narrow());
    this.scroll.addEventListener("scroll", () => this.schedule());
    window.addEventListener("resize", () => this.schedule());
    this.narrow();
  }

  // Sorting by a column a second time turns its order round; equal values
  // stay in initialisation order.
  sortBy(key) {
    this.descending = this.sortKey === key ? !this.descending : key !== "name" && key !== "file";
    this.sortKey = key;
    const value = this.keys[key];
    const sign = this.descending ? -1 : 1;
    const collator = new Intl.Collator("en");
    const text = key === "name" || key === "file";
    this.order = this.p.modules.map((_, i) => i);
    this.order.sort((a, b) => {
      const va = value(a);
      const vb = value(b);
      const c = text ? collator.compare(va, vb) : va - vb;
      return c !== 0 ? sign * c : a - b;
    });
    for (const th of this.headings) {
      if (th.dataset.key === key) th.setAttribute("aria-sort", this.descending ? "descending" : "ascending");
      else th.removeAttribute("aria-sort");
    }
    this.narrow();
  }

  narrow() {
    const wanted = this.filter.value.trim().toUpperCase();
    this.rows = wanted === "" ? this.order : this.order.filter((i) => this.upper[i].includes(wanted));
    this.count.textContent = `${bytes(this.rows.length)} of ${bytes(this.p.modules.length)} modules`;
    this.near.replaceChildren();
    this.near.hidden = true;
    if (this.rows.length === 0) {
      const near = nearNames(this.p, this.filter.value.trim(), 5);
      this.near.hidden = false;
      if (near.length === 0) {
        this.near.append("No module has that in its name.");
      } else {
        this.near.append("No module has that in its name; did you mean ");
        this.near.append(joined(this.p, near.map((i) => this.p.modules[i].name), ", "));
        this.near.append("?");
      }
    }
    this.scroll.scrollTop = 0;
    this.render();
  }

  schedule() {
    if (this.pending) return;
    this.pending = true;
    requestAnimationFrame(() => {
      this.pending = false;
      this.render();
    });
  }

  // Only the rows in view, between two spacers as tall as the rows above
  // and below them.
  render() {
    const height = this.scroll.clientHeight || 600;
    const first = Math.max(0, Math.floor(this.scroll.scrollTop / ROW_HEIGHT) - 10);
    const last = Math.min(this.rows.length, first + Math.ceil(height / ROW_HEIGHT) + 20);
    const spacer = (rows) => {
      const tr = el("tr", { class: "spacer" });
      tr.style.height = rows * ROW_HEIGHT + "px";
      return tr;
    };
    const shown = [spacer(first)];
    for (let r = first; r < last; ++r) shown.push(this.row(this.rows[r]));
    shown.push(spacer(this.rows.length - last));
    this.body.replaceChildren(...shown);
    markDrawn();
  }

  row(i) {
    const m = this.p.modules[i];
    const number = (v) => el("td", { class: "number" }, bytes(v));
    const tr = el("tr", { "data-module": m.name },
      el("td", { title: m.name }, moduleLink(this.p, m.name)),
      el("td", { class: "file", title: m.file }, m.file),
      number(m.size.text), number(m.size.data), number(m.size.bss), number(m.retained),
      number(m.imports.length), number(this.p.importers[i].length));
    return tr;
  }
}

// --- the treemap ------------------------------------------------------------

// The dominator tree as d3-hierarchy reads it: a virtual root above the
// modules that no module dominates, and below each module that dominates
// others a leaf of its own bytes, so that the children of every module add
// up to what it retains and each area is in proportion to its bytes.
class Treemap {
  constructor(p) {
    this.p = p;
    this.svg = document.getElementById("treemap-svg");
    this.path = document.getElementById("treemap-path");
    this.svg.addEventListener("click", (event) => this.click(event));
    const children = p.modules.map(() => []);
    const tops = [];
    p.modules.forEach((m, i) => {
      const d = m.dominator === null ? undefined : p.index.get(m.dominator);
      if (d === undefined) tops.push(i);
      else children[d].push(i);
    });
    this.children = children;
    this.tops = tops;
  }

  // The node of module (or the root, for -1) with its subtree.
  nodeOf(module) {
    const kids = module < 0 ? this.tops : this.children[module];
    return { module, own: false, kids };
  }

  childrenOf(node) {
    if (node.own) return null;
    const { kids } = node;
    if (!kids.length) return null;
    const list = kids.map((k) => this.nodeOf(k));
    if (node.module >= 0 && ownBytes(this.p.modules[node.module]) > 0)
      list.push({ module: node.module, own: true, kids: [] });
    return list;
  }

  show(focusName) {
    const focus = focusName === null ? -1 : this.p.index.get(focusName);
    if (focus === undefined) return;
    this.showPath(focus);
    const box = this.svg.getBoundingClientRect();
    const width = Math.max(300, Math.floor(box.width));
    const height = Math.max(200, Math.floor(box.height));
    this.svg.setAttribute("viewBox", `0 0 ${width} ${height}`);
    const root = d3
      .hierarchy(this.nodeOf(focus), (n) => this.childrenOf(n))
      .sum((n) => (n.own || !n.kids.length ? (n.module < 0 ? 0 : ownBytes(this.p.modules[n.module])) : 0));
    d3.treemap().size([width, height]).tile(d3.treemapSquarify).paddingOuter(2).paddingTop((n) => (n.depth === 0 ? 2 : 14)).round(false)(root);
    // Three levels below the focus. A module's children are all drawn when
    // they have a few pixels each on average; of very many, only those
    // large enough to be seen and clicked (what is left out is left out
    // with all below it, being smaller). What retains nothing has no area.
    // A click zooms in to what is too small here.
    const kLevels = 3;
    const kAverage = 16; // square pixels
    const kSmallest = 100;
    const area = (n) => (n.x1 - n.x0) * (n.y1 - n.y0);
    const drawn = [];
    root.each((n) => {
      if (n.depth === 0 && focus < 0) return;
      if (n.depth > kLevels || (n.depth > 0 && n.value === 0)) return;
      const parent = n.parent;
      if (n.depth > 1 && !parent.shown) return;
      if (n.depth > 1 && area(parent) / parent.children.length < kAverage && area(n) < kSmallest) return;
      n.shown = true;
      drawn.push(n);
    });
    const frag = document.createDocumentFragment();
    const colours = ["#8fb3de", "#a7d0a0", "#f2c57c", "#e3a0a0", "#c3a8db", "#9fd5d1"];
    for (const n of drawn) frag.append(...this.rect(n, colours));
    this.svg.replaceChildren(frag);
  }

  rect(n, colours) {
    const m = this.p.modules[n.data.module];
    const w = n.x1 - n.x0;
    const h = n.y1 - n.y0;
    const rect = svgEl("rect", {
      x: n.x0.toFixed(2), y: n.y0.toFixed(2), width: w.toFixed(2), height: h.toFixed(2),
      fill: colours[n.depth % colours.length],
      class: n.data.own ? "own" : "module",
      "data-module": m.name,
      "data-value": String(n.value),
      "data-depth": String(n.depth),
    });
    const title = svgEl("title");
    title.textContent = n.data.own
      ? `${m.name} itself: ${bytes(ownBytes(m))} bytes (text ${bytes(m.size.text)}, data ${bytes(m.size.data)}, bss ${bytes(m.size.bss)})`
      : `${m.name}: retains ${bytes(m.retained)} bytes; itself text ${bytes(m.size.text)}, data ${bytes(m.size.data)}, bss ${bytes(m.size.bss)}`;
    rect.append(title);
    if (!n.data.own && this.children[n.data.module].length > 0 && n.depth > 0) rect.dataset.zooms = "";
    const drawn = [rect];
    if (w > 40 && h > 12) {
      const label = svgEl("text", { x: (n.x0 + 3).toFixed(2), y: (n.y0 + 11).toFixed(2) });
      label.textContent = n.data.own ? "(itself)" : m.name;
      drawn.push(label);
    }
    return drawn;
  }

  // A click on a module that dominates others zooms into it, on any other
  // opens its view.
  click(event) {
    const rect = event.target.closest("rect");
    if (!rect) return;
    const name = rect.dataset.module;
    location.hash = "zooms" in rect.dataset ? "#treemap/" + encodeURIComponent(name) : moduleHref(name);
  }

  // The way back: the program, then each dominator down to the focus.
  showPath(focus) {
    const chain = [];
    const { p } = this;
    for (let at = focus; at >= 0;) {
      chain.push(at);
      const d = p.modules[at].dominator;
      at = d === null ? -1 : p.index.get(d);
    }
    chain.reverse();
    this.path.replaceChildren(el("a", { href: "#treemap" }, p.doc.program + " (all roots)"));
    for (const at of chain) {
      const name = p.modules[at].name;
      this.path.append(" \u203A ", el("a", { href: "#treemap/" + encodeURIComponent(name) }, name));
    }
    if (focus >= 0) {
      this.path.append(" (", el("a", { href: moduleHref(p.modules[focus].name) }, "its view"), ")");
    }
  }
}

// --- a module's own view -------------------------------------------------------

function showModule(p, name) {
  const panel = document.getElementById("module");
  const i = p.index.get(name);
  panel.replaceChildren();
  if (i === undefined) {
    panel.append(el("h2", {}, name), el("p", {}, "No such module in the program."));
    return;
  }
  const m = p.modules[i];
  const bodies = m.init && m.term ? "initialisation and termination" : m.init ? "initialisation" : m.term ? "termination" : "none";
  const facts = el("dl", { class: "facts" });
  const fact = (term, value) => facts.append(el("dt", {}, term), el("dd", {}, value));
  fact("Object file", el("code", { id: "module-file" }, m.file));
  fact("Key", el("code", {}, m.key));
  fact("Bodies", bodies);
  fact("Size", `text ${bytes(m.size.text)}, data ${bytes(m.size.data)}, bss ${bytes(m.size.bss)}`);
  fact("Retains", `${bytes(m.retained)} bytes`);
  fact("Dominated by", m.dominator === null ? "(a root, or brought in by two roots)" : moduleLink(p, m.dominator));
  fact("Entered from", m.enteredFrom === null ? "(a root)" : moduleLink(p, m.enteredFrom));

  const chain = whyChain(p, i).map((at) => p.modules[at].name);
  const why = el("pre", { id: "why-chain" }, joined(p, chain, " -> "));

  const imports = m.imports.map((imp) => {
    const found = p.keyOf.get(imp.name);
    let state = "matches";
    if (found === undefined) state = "missing";
    else if (!imp.matches) state = `stale: the module's key is ${found}`;
    return [moduleLink(p, imp.name), el("code", {}, imp.expected),
            el("span", { class: imp.matches ? "" : "stale" }, state)];
  });
  const importers = p.importers[i].slice(0, kListed).map((at) => {
    const from = p.modules[at];
    const imp = from.imports.find((x) => x.name === name);
    return [moduleLink(p, from.name), el("code", {}, imp.expected),
            el("span", { class: imp.matches ? "" : "stale" }, imp.matches ? "matches" : "stale")];
  });

  panel.append(el("h2", { id: "module-name" }, m.name), facts,
    el("h3", {}, "Why it is in the program"),
    el("p", {}, "The shortest chain of imports, as ", el("code", {}, "quarvel-query why"), " gives it:"),
    why,
    el("h3", {}, `Imports (${m.imports.length})`),
    imports.length ? cutTable(["Module", "Expected key", ""], imports) : noneText("imports"),
    el("h3", {}, `Importers (${bytes(p.importers[i].length)})`),
    importers.length ? cutTable(["Module", "Expected key", ""], importers, p.importers[i].length)
      : noneText("importers"));
  panel.append(el("h3", {}, "Shadowed object files"));
  if (m.shadowed) {
    const list = el("ul", { id: "module-shadowed" });
    for (const file of m.shadowed) list.append(el("li", {}, el("code", {}, file)));
    panel.append(el("p", {}, "Later files of its name, which the link never reads:"), list);
  } else {
    panel.append(noneText("shadowed object files"));
  }
  panel.append(el("h3", {}, "Neighbourhood"));
  const steps = el("select", { id: "steps" }, el("option", { value: "1" }, "one step"), el("option", { value: "2" }, "two steps"));
  const drawing = el("div");
  steps.addEventListener("change", () => {
    drawing.replaceChildren(neighbourhood(p, i, Number(steps.value)));
    markDrawn();
  });
  panel.append(el("p", {}, "Importers on the left, imports on the right, ", steps, " away:"), drawing);
  drawing.append(neighbourhood(p, i, 1));
}

// The module in the middle, its importers in columns to the left and its
// imports to the right, steps columns each way; a column shows at most
// kColumn modules and says how many more there are.
function neighbourhood(p, centre, steps) {
  const kColumn = 25;
  const columns = new Map([[0, [centre]]]);
  for (const [side, edges] of [[-1, p.importers], [1, p.imports]]) {
    const seen = new Set([centre]);
    let ring = [centre];
    for (let s = 1; s <= steps; ++s) {
      const next = [];
      for (const at of ring) {
        for (const n of edges[at]) {
          if (seen.has(n)) continue;
          seen.add(n);
          next.push(n);
        }
      }
      columns.set(side * s, next);
      ring = next;
    }
  }
  const boxW = 170;
  const gap = 60;
  const rowH = 24;
  const tallest = Math.max(...[...columns.values()].map((c) => Math.min(c.length, kColumn) + 1));
  const width = (2 * steps + 1) * (boxW + gap);
  const height = tallest * rowH + 10;
  const svg = svgEl("svg", { class: "neighbourhood", viewBox: `0 0 ${width} ${height}`, width: String(width), height: String(height) });
  const where = new Map();
  const nodes = [];
  for (const [column, list] of columns) {
    const x = (column + steps) * (boxW + gap) + gap / 2;
    const shown = list.slice(0, kColumn);
    shown.forEach((at, row) => {
      const y = 5 + row * rowH;
      where.set(at, { x, y, column });
      nodes.push({ at, x, y });
    });
    if (list.length > kColumn) {
      const more = svgEl("text", { x: String(x + 4), y: String(5 + shown.length * rowH + 14) });
      more.textContent = `and ${bytes(list.length - kColumn)} more`;
      svg.append(more);
    }
  }
  for (const [at, a] of where) {
    for (const to of p.imports[at]) {
      const b = where.get(to);
      if (!b || b.column !== a.column + 1) continue;
      const imp = p.modules[at].imports.find((x) => x.name === p.modules[to].name);
      svg.append(svgEl("line", { x1: a.x + boxW, y1: a.y + 9, x2: b.x, y2: b.y + 9, class: imp && !imp.matches ? "stale" : "" }));
    }
  }
  for (const { at, x, y } of nodes) {
    const name = p.modules[at].name;
    const link = svgEl("a", { href: moduleHref(name) });
    link.append(svgEl("rect", { x, y, width: boxW, height: rowH - 6, rx: 3, class: at === centre ? "centre" : "" }));
    const text = svgEl("text", { x: x + 4, y: y + 13 });
    text.textContent = name.length > 24 ? name.slice(0, 23) + "\u2026" : name;
    const title = svgEl("title");
    title.textContent = name;
    link.append(text, title);
    svg.append(link);
  }
  return svg;
}

// --- mismatches, rebuild, cycles, missing, shadowed -------------------------------

function showProblems(p) {
  const doc = p.doc;
  const put = (id, node) => document.getElementById(id).replaceChildren(node);
  put("mismatch-list", doc.mismatches.length
    ? listTable(["Importer", "Module", "Expected key", "Found key"],
                doc.mismatches.map((m) => [moduleLink(p, m.importer), moduleLink(p, m.module), el("code", {}, m.expected), el("code", {}, m.key)]))
    : noneText("key mismatches"));
  const rebuild = rebuildLines(p);
  document.getElementById("rebuild-text").textContent = rebuild.length
    ? rebuild.map((r) => `${r.name}\t${r.reason}\n`).join("")
    : "(nothing to recompile)";
  put("cycle-list", doc.cycles.length
    ? listTable(["Closed by", "Chain"], doc.cycles.map((c) => [
      el("span", {}, moduleLink(p, c.importer), " imports ", moduleLink(p, c.module)),
      joined(p, cycleChain(p, c), " -> ")]))
    : noneText("import cycles"));
  put("missing-list", doc.missing.length
    ? listTable(["Module", "Imported by"], doc.missing.map((m) => [m.name, joined(p, m.importers, ", ")]))
    : noneText("missing modules"));
  const shadowed = p.modules.filter((m) => m.shadowed);
  put("shadowed-list", shadowed.length
    ? listTable(["Module", "Used", "Shadowed"], shadowed.map((m) => [moduleLink(p, m.name), el("code", {}, m.file),
      el("span", {}, ...m.shadowed.map((f) => el("code", { class: "shadowed-file" }, f)))]))
    : noneText("shadowed object files"));
}

// --- where the page is: the part after # ------------------------------------------

// What the page has drawn, for whoever waits on it (the browser tests): the
// body's data-drawn counts every drawing, of a view or of the table's rows;
// data-view is the part after # of the view last drawn in full.
function markDrawn(view) {
  const body = document.body;
  if (view !== undefined) body.dataset.view = view;
  body.dataset.drawn = String(Number(body.dataset.drawn || "0") + 1);
}

// The part after #, decoded; as it stands when it is no encoding (typed by
// hand).
function fragment() {
  const raw = location.hash.slice(1);
  try {
    return decodeURIComponent(raw);
  } catch {
    return raw;
  }
}

function route(p, views) {
  const hash = fragment();
  const panels = ["modules", "treemap", "module", "problems"];
  const sections = ["mismatches", "rebuild", "cycles", "missing", "shadowed"];
  let panel = "modules";
  let scrollTo = null;
  if (hash.startsWith("module/")) {
    panel = "module";
    showModule(p, hash.slice("module/".length));
  } else if (hash === "treemap" || hash.startsWith("treemap/")) {
    panel = "treemap";
  } else if (sections.includes(hash)) {
    panel = "problems";
    scrollTo = hash;
  } else if (panels.includes(hash)) {
    panel = hash;
  }
  for (const id of panels) document.getElementById(id).hidden = id !== panel;
  if (panel === "treemap") views.treemap.show(hash.startsWith("treemap/") ? hash.slice("treemap/".length) : null);
  if (panel === "modules") views.table.render();
  if (scrollTo) document.getElementById(scrollTo).scrollIntoView();
  else if (panel === "module") window.scrollTo(0, 0);
  markDrawn(location.hash);
}

function main() {
  const p = readProgram();
  document.title = `${p.doc.program}: quarvel-query report`;
  document.getElementById("program-name").textContent = p.doc.program;
  showTotals(p);
  showProblems(p);
  const views = { table: new ModuleTable(p), treemap: new Treemap(p) };
  window.addEventListener("hashchange", () => route(p, views));
  route(p, views);
}

main();
