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

// The names met following the document's member next of each module (the
// name of another module, or null) back from the module named start, up
// to the module named stop or one whose next is null, the last met first.
// The page walks no imports itself: the chains are the document's.
function followBack(p, start, next, stop) {
  const chain = [start];
  for (let at = start; at !== stop && chain.length <= p.modules.length;) {
    const i = p.index.get(at);
    if (i === undefined || p.modules[i][next] === null) break;
    at = p.modules[i][next];
    chain.push(at);
  }
  return chain.reverse();
}

// The shortest chain of imports to a module, as quarvel-query why gives it:
// back along the importers through which the walk reached each module.
function whyChain(p, name) {
  return followBack(p, name, "reachedFrom");
}

// The chain of a cycle, from the module met again through the modules the
// walk entered from it to the importer that closes the cycle, and back.
function cycleChain(p, cycle) {
  return [...followBack(p, cycle.importer, "enteredFrom", cycle.module), cycle.module];
}

function ownBytes(m) {
  return m.size.text + m.size.data + m.size.bss;
}

// The near-name rule, quarvel's for its hint for a missing module: names
// are compared as the bytes of their UTF-8 with the ASCII letters in upper
// case (no other letter changes case), as the names' bytes stand in the
// object files.
const utf8 = new TextEncoder();

function nearBytes(text) {
  const bytes = utf8.encode(text);
  for (let i = 0; i < bytes.length; ++i) {
    if (bytes[i] >= 0x61 && bytes[i] <= 0x7a) bytes[i] -= 0x20;
  }
  return bytes;
}

// The distance of a and b: insertions, deletions, substitutions and swaps
// of neighbours, or limit + 1 past limit.
function editDistance(a, b, limit) {
  a = nearBytes(a);
  b = nearBytes(b);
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
  return Math.min(prev[b.length], limit + 1);
}

// The largest distance at which text is taken to mean a name, by its
// length in bytes: 0 up to 2, 1 from 3, 2 from 6.
function nearLimit(text) {
  const length = utf8.encode(text).length;
  return length <= 2 ? 0 : length <= 5 ? 1 : 2;
}

// The names near text, nearest first, then in initialisation order.
function nearNames(p, text, most) {
  const limit = nearLimit(text);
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

// Module links joined by ", ", the first kListed of them, then how many
// more, as cutTable counts the rows it leaves out.
function cutJoined(p, names) {
  const span = joined(p, names.slice(0, kListed), ", ");
  if (names.length > kListed) span.append(` and ${bytes(names.length - kListed)} more`);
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

// A size as a label shows it: bytes below 1,000, else three figures of
// kilobytes, megabytes or gigabytes of 1,000 (not 1,024), the units of the
// page's grouped digits: 349,443 bytes is "349 KB", 4,210 is "4.2 KB".
function shortBytes(n) {
  if (n < 1000) return `${n} B`;
  let text = "";
  for (const [unit, scale] of [["KB", 1e3], ["MB", 1e6], ["GB", 1e9]]) {
    const v = n / scale;
    text = `${v < 9.95 ? v.toFixed(1) : Math.round(v)} ${unit}`;
    if (Math.round(v) < 1000) break;
  }
  return text;
}

// The object directory of a module: the object directory its file was
// found behind, as the document lists them, or else the file's path up to
// its last "/" or ":" ("./" for none).
function directoryOf(p, m) {
  for (const prefix of p.doc.directories || []) {
    if (m.file === prefix + m.name + ".o") return prefix === "" ? "./" : prefix;
  }
  const cut = Math.max(m.file.lastIndexOf("/"), m.file.lastIndexOf(":"));
  return cut < 0 ? "./" : m.file.slice(0, cut + 1);
}

// The parts of a node of the map, largest first, with their sum; those of
// no bytes have no area and are left out.
function partsOf(list) {
  const parts = list.filter((x) => x.value > 0).sort((a, b) => b.value - a.value);
  return { parts, total: parts.reduce((s, x) => s + x.value, 0) };
}

// The dominator tree: below a virtual root the modules that no module
// dominates, below each module those it dominates and a part of its own
// bytes ("itself"), so that the parts of every module add up to what it
// retains and each area is in proportion to its bytes.
class DominatorTree {
  constructor(p) {
    this.p = p;
    const children = p.modules.map(() => []);
    const tops = [];
    p.modules.forEach((m, i) => {
      const d = m.dominator === null ? undefined : p.index.get(m.dominator);
      if (d === undefined) tops.push(i);
      else children[d].push(i);
    });
    this.children = children;
    this.tops = tops;
    this.cache = new Map();
  }

  // A module's part and, for -1, the root's.
  node(module) {
    return module < 0 ? { kind: "root", key: -1 } : this.modulePart(module, this.p.modules[module].retained);
  }

  modulePart(module, value) {
    return { kind: "module", module, value, key: module, opens: this.children[module].length > 0 };
  }

  parts(node) {
    let parts = this.cache.get(node.key);
    if (parts) return parts;
    const { p } = this;
    const kids = node.kind === "root" ? this.tops : this.children[node.module];
    const list = kids.map((k) => this.modulePart(k, p.modules[k].retained));
    if (node.kind === "module") list.push({ kind: "own", module: node.module, value: ownBytes(p.modules[node.module]) });
    parts = partsOf(list);
    this.cache.set(node.key, parts);
    return parts;
  }

  // The way down to module: each dominator from the top.
  chain(module) {
    const chain = [];
    for (let at = module; at >= 0;) {
      chain.push(at);
      const d = this.p.modules[at].dominator;
      at = d === null ? -1 : this.p.index.get(d);
    }
    return chain.reverse();
  }
}

// The same bytes grouped by object directory first: below the root each
// directory, below it its modules, each nested in the nearest module of its
// dominators that lies in the same directory, so that a directory's area is
// the bytes of its own modules and a module's what it retains there.
class DirectoryTree {
  constructor(p, dom) {
    this.p = p;
    const count = p.modules.length;
    const names = [];
    const dirIndex = new Map();
    this.dirOf = p.modules.map((m) => {
      const dir = directoryOf(p, m);
      if (!dirIndex.has(dir)) {
        dirIndex.set(dir, names.length);
        names.push(dir);
      }
      return dirIndex.get(dir);
    });
    this.names = names;
    this.dirIndex = dirIndex;
    // A walk down the dominator tree that keeps, for each directory, the
    // nearest module of it above the one visited.
    this.up = new Int32Array(count).fill(-1);
    const nearest = new Int32Array(names.length).fill(-1);
    const order = [];
    const stack = dom.tops.map((t) => ({ at: t, saved: -2 }));
    while (stack.length) {
      const item = stack.pop();
      const d = this.dirOf[item.at];
      if (item.saved !== -2) {
        nearest[d] = item.saved;
        continue;
      }
      this.up[item.at] = nearest[d];
      order.push(item.at);
      stack.push({ at: item.at, saved: nearest[d] });
      nearest[d] = item.at;
      for (const k of dom.children[item.at]) stack.push({ at: k, saved: -2 });
    }
    this.children = p.modules.map(() => []);
    this.tops = names.map(() => []);
    this.value = new Float64Array(count);
    for (const i of order) {
      if (this.up[i] < 0) this.tops[this.dirOf[i]].push(i);
      else this.children[this.up[i]].push(i);
    }
    for (let k = order.length - 1; k >= 0; --k) {
      const i = order[k];
      this.value[i] += ownBytes(p.modules[i]);
      if (this.up[i] >= 0) this.value[this.up[i]] += this.value[i];
    }
    this.dirValue = this.tops.map((list) => list.reduce((s, i) => s + this.value[i], 0));
    this.cache = new Map();
  }

  node(kind, index) {
    if (kind === "root") return { kind, key: "root" };
    if (kind === "dir") return { kind, dir: index, value: this.dirValue[index], key: "dir" + index, opens: true };
    return this.modulePart(index);
  }

  modulePart(module) {
    return { kind: "module", module, value: this.value[module], key: module, opens: this.children[module].length > 0 };
  }

  parts(node) {
    let parts = this.cache.get(node.key);
    if (parts) return parts;
    let list;
    if (node.kind === "root") list = this.names.map((_, d) => this.node("dir", d));
    else if (node.kind === "dir") list = this.tops[node.dir].map((i) => this.modulePart(i));
    else {
      list = this.children[node.module].map((i) => this.modulePart(i));
      list.push({ kind: "own", module: node.module, value: ownBytes(this.p.modules[node.module]) });
    }
    parts = partsOf(list);
    this.cache.set(node.key, parts);
    return parts;
  }

  chain(module) {
    const chain = [];
    for (let at = module; at >= 0; at = this.up[at]) chain.push(at);
    return chain.reverse();
  }
}

// The widths of texts in the map's font, measured without laying out the
// page.
class TextWidths {
  constructor(svg) {
    this.context = document.createElement("canvas").getContext("2d");
    this.svg = svg;
    this.font = "";
  }

  width(text) {
    const style = getComputedStyle(this.svg);
    const font = `${style.fontSize} ${style.fontFamily}`;
    if (font !== this.font) this.context.font = this.font = font;
    return this.context.measureText(text).width;
  }
}

// The map draws a node's parts inside it as long as each has room: a part
// of less than kSmallest square pixels, too small to see and point at, is
// drawn with the others too small in one rectangle "and N more" of their
// sum, and a node whose inside is smaller than that is drawn without its
// parts (a click zooms into it). The levels are laid out from the top, and
// past kMostDrawn rectangles the rest of each node is "and N more" too:
// however many modules the program has, a view draws a few thousand.
const kSmallest = 100; // square pixels
const kMostDrawn = 3000;
const kPadding = 2;
const kTitleBand = 14; // the strip of a node's name above its parts
const kLabelHeight = 16; // the room a line of the labels' text needs across it

class Treemap {
  constructor(p) {
    this.p = p;
    this.svg = document.getElementById("treemap-svg");
    this.path = document.getElementById("treemap-path");
    this.grouped = document.getElementById("treemap-group");
    this.byChange = document.getElementById("treemap-by-change");
    this.changeColours = p.changes ? new ChangeColours(p.changes) : null;
    this.dominators = new DominatorTree(p);
    this.directories = null;
    this.widths = new TextWidths(this.svg);
    this.shown = null;
    this.svg.addEventListener("click", (event) => this.click(event));
    this.grouped.addEventListener("change", () => {
      location.hash = this.grouped.checked ? "#treemap-by-directory" : "#treemap";
    });
    window.addEventListener("resize", () => this.schedule());
  }

  byDirectory() {
    if (!this.directories) this.directories = new DirectoryTree(this.p, this.dominators);
    return this.directories;
  }

  // The view of hash (#treemap, #treemap/MODULE, #treemap-by-directory and
  // #treemap-by-directory/DIRECTORY or /MODULE); false for no such module.
  show(hash) {
    const grouped = hash.startsWith("treemap-by-directory");
    const slash = hash.indexOf("/");
    const name = slash < 0 ? null : hash.slice(slash + 1);
    let tree;
    let focus;
    if (!grouped) {
      tree = this.dominators;
      const module = name === null ? -1 : this.p.index.get(name);
      if (module === undefined) return false;
      focus = tree.node(module);
    } else {
      tree = this.byDirectory();
      if (name === null) focus = tree.node("root");
      else if (tree.dirIndex.has(name)) focus = tree.node("dir", tree.dirIndex.get(name));
      else if (this.p.index.has(name)) focus = tree.node("module", this.p.index.get(name));
      else return false;
    }
    this.grouped.checked = grouped;
    this.shown = { tree, focus, grouped };
    this.showPath(tree, focus, grouped);
    this.draw();
    return true;
  }

  schedule() {
    if (this.pending || !this.shown || document.getElementById("treemap").hidden) return;
    this.pending = true;
    requestAnimationFrame(() => {
      this.pending = false;
      this.draw();
      markDrawn();
    });
  }

  draw() {
    const { tree, focus } = this.shown;
    const box = this.svg.getBoundingClientRect();
    const width = Math.max(300, Math.floor(box.width));
    const height = Math.max(200, Math.floor(box.height));
    this.svg.setAttribute("viewBox", `0 0 ${width} ${height}`);
    const drawn = [];
    const root = { part: focus, box: { x0: 0, y0: 0, x1: width, y1: height }, depth: 0, of: null, opened: false };
    if (focus.kind !== "root") drawn.push(root);
    // Level by level, each node's parts after all the nodes above them.
    const queue = [root];
    for (let at = 0; at < queue.length; ++at) {
      for (const item of this.open(tree, queue[at], kMostDrawn - drawn.length)) {
        drawn.push(item);
        queue.push(item);
      }
    }
    const frag = document.createDocumentFragment();
    for (const item of drawn) frag.append(...this.rect(item));
    this.svg.replaceChildren(frag);
  }

  // The parts of item laid out inside it, at most room of them, the last
  // "and N more" for those of too few pixels or past room; none when it
  // has no parts or no room for them.
  open(tree, item, room) {
    const { part, box, depth } = item;
    if (room < 1 || (part.kind !== "root" && !part.opens)) return [];
    const top = depth === 0 ? kPadding : kTitleBand;
    const inner = { x0: box.x0 + kPadding, y0: box.y0 + top, x1: box.x1 - kPadding, y1: box.y1 - kPadding };
    const w = inner.x1 - inner.x0;
    const h = inner.y1 - inner.y0;
    if (w <= 0 || h <= 0 || w * h < kSmallest) return [];
    const { parts, total } = tree.parts(part);
    if (total === 0) return [];
    const scale = (w * h) / total;
    const most = Math.min(parts.length, room);
    let cut = 0;
    let sum = 0;
    while (cut < most && parts[cut].value * scale >= kSmallest) sum += parts[cut++].value;
    if (cut === parts.length - 1 && cut < room) sum += parts[cut++].value;
    if (cut < parts.length && cut === room) sum -= parts[--cut].value;
    const kids = parts.slice(0, cut).map((x) => ({ part: x, value: x.value }));
    if (cut < parts.length) {
      const more = { kind: "more", of: part, count: parts.length - cut, value: total - sum };
      kids.push({ part: more, value: more.value });
    }
    d3.treemapSquarify({ value: total, children: kids }, inner.x0, inner.y0, inner.x1, inner.y1);
    item.opened = true;
    return kids.map((k) => ({
      part: k.part, box: { x0: k.x0, y0: k.y0, x1: k.x1, y1: k.y1 }, depth: depth + 1, of: part, opened: false,
    }));
  }

  // The hash a click on part goes to: a module or directory of parts zooms
  // into it, "and N more" into the node it is part of (when that is not
  // the focus already), any other module opens its view.
  target(part, depth) {
    const prefix = this.shown.grouped ? "#treemap-by-directory/" : "#treemap/";
    if (part.kind === "dir") return depth > 0 ? prefix + encodeURIComponent(this.nameOf(part)) : null;
    if (part.kind === "more") {
      return part.of.kind === "root" || part.of.key === this.shown.focus.key ? null : this.target(part.of, 1);
    }
    const name = this.p.modules[part.module].name;
    if (part.kind === "module" && part.opens && depth > 0) return prefix + encodeURIComponent(name);
    return moduleHref(name);
  }

  rect(item) {
    const { part, box, depth } = item;
    const w = box.x1 - box.x0;
    const h = box.y1 - box.y0;
    const colours = ["#8fb3de", "#a7d0a0", "#f2c57c", "#e3a0a0", "#c3a8db", "#9fd5d1"];
    const rect = svgEl("rect", {
      x: box.x0.toFixed(2), y: box.y0.toFixed(2), width: w.toFixed(2), height: h.toFixed(2),
      fill: part.kind === "more" ? "#d8d8d8" : colours[depth % colours.length],
      class: part.kind,
      "data-value": String(part.value),
      "data-depth": String(depth),
    });
    const title = svgEl("title");
    let name;
    if (part.kind === "dir") {
      name = this.byDirectory().names[part.dir];
      rect.dataset.directory = name;
      title.textContent = `${name}: ${bytes(part.value)} bytes of its modules`;
    } else if (part.kind === "more") {
      name = `and ${bytes(part.count)} more`;
      rect.dataset.count = String(part.count);
      title.textContent = `${bytes(part.count)} more, ${bytes(part.value)} bytes together, each too small to show here`;
    } else {
      const m = this.p.modules[part.module];
      rect.dataset.module = m.name;
      const sizes = `text ${bytes(m.size.text)}, data ${bytes(m.size.data)}, bss ${bytes(m.size.bss)}`;
      if (part.kind === "own") {
        name = "(itself)";
        title.textContent = `${m.name} itself: ${bytes(ownBytes(m))} bytes (${sizes})`;
      } else {
        name = m.name;
        const there = this.shown.grouped ? ` (${bytes(part.value)} in its directory)` : "";
        title.textContent = `${m.name}: retains ${bytes(m.retained)} bytes${there}; itself ${sizes}`;
      }
    }
    if (this.changeColours && this.byChange.checked)
      this.changeColours.paint(rect, title, part, part.module === undefined ? null : this.p.modules[part.module].name);
    rect.append(title);
    if (item.of && item.of.kind !== "root") rect.dataset.of = this.nameOf(item.of);
    const href = this.target(part, depth);
    if (href) rect.dataset.href = href;
    const drawn = [rect];
    // The focus's parts cover it; its name is in the path above.
    const label = depth === 0 && item.opened ? null : this.label(name, part.value, box, item.opened);
    if (label) drawn.push(label);
    return drawn;
  }

  // The name of a module's or a directory's part.
  nameOf(part) {
    return part.kind === "dir" ? this.byDirectory().names[part.dir] : this.p.modules[part.module].name;
  }

  // The label of a rectangle: its name and size, or its name alone, or the
  // start of its name, whichever fits; across, or along the long side of a
  // rectangle too narrow for it; a rectangle drawn with its parts has it in
  // its title band. None where not even a few letters fit.
  label(name, value, box, opened) {
    const w = box.x1 - box.x0;
    const h = box.y1 - box.y0;
    const texts = [`${name} ${shortBytes(value)}`, name];
    const fits = (text, room) => this.widths.width(text) + 6 <= room;
    let across = !opened || h >= kTitleBand ? texts.find((t) => h >= kLabelHeight && fits(t, w)) : undefined;
    let along;
    if (!across && !opened && w >= kLabelHeight && h > w) along = texts.find((t) => fits(t, h));
    if (!across && !along) {
      const room = !opened && h > w && w >= kLabelHeight ? h : h >= kLabelHeight ? w : 0;
      const cut = this.cutToFit(name, room);
      if (cut === null) return null;
      if (room === h && h > w && !opened) along = cut;
      else across = cut;
    }
    const text = svgEl("text", { class: "label" });
    if (across) {
      text.setAttribute("x", (box.x0 + 3).toFixed(2));
      text.setAttribute("y", (box.y0 + 11).toFixed(2));
      text.textContent = across;
    } else {
      const x = box.x0 + 11;
      const y = box.y1 - 3;
      text.setAttribute("x", x.toFixed(2));
      text.setAttribute("y", y.toFixed(2));
      text.setAttribute("transform", `rotate(-90 ${x.toFixed(2)} ${y.toFixed(2)})`);
      text.classList.add("along");
      text.textContent = along;
    }
    return text;
  }

  // The longest start of name with an ellipsis that fits room, of at
  // least three characters; null if none does.
  cutToFit(name, room) {
    const chars = [...name];
    if (chars.length <= 3) return null;
    const fits = (n) => this.widths.width(chars.slice(0, n).join("") + "\u2026") + 6 <= room;
    if (!fits(3)) return null;
    let low = 3;
    let high = chars.length - 1;
    while (low < high) {
      const mid = Math.ceil((low + high) / 2);
      if (fits(mid)) low = mid;
      else high = mid - 1;
    }
    return chars.slice(0, low).join("") + "\u2026";
  }

  click(event) {
    const rect = event.target.closest("rect");
    if (rect && rect.dataset.href) location.hash = rect.dataset.href;
  }

  // The way back: the program, then each node down to the focus.
  showPath(tree, focus, grouped) {
    const { p } = this;
    const prefix = grouped ? "#treemap-by-directory" : "#treemap";
    const top = grouped ? " (all roots, by object directory)" : " (all roots)";
    this.path.replaceChildren(el("a", { href: prefix }, p.doc.program + top));
    const step = (name) => this.path.append(" \u203A ", el("a", { href: prefix + "/" + encodeURIComponent(name) }, name));
    if (grouped && focus.kind !== "root") {
      const dir = focus.kind === "dir" ? focus.dir : tree.dirOf[focus.module];
      step(tree.names[dir]);
    }
    if (focus.kind === "module") {
      for (const at of tree.chain(focus.module)) step(p.modules[at].name);
      this.path.append(" (", el("a", { href: moduleHref(p.modules[focus.module].name) }, "its view"), ")");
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

  const chain = whyChain(p, m.name);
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
  const rebuild = doc.rebuild;
  document.getElementById("rebuild-text").textContent = rebuild.length
    ? rebuild.map((r) => `${r.module}\t${r.reason}\n`).join("")
    : "(nothing to recompile)";
  put("cycle-list", doc.cycles.length
    ? listTable(["Closed by", "Chain"], doc.cycles.map((c) => [
      el("span", {}, moduleLink(p, c.importer), " imports ", moduleLink(p, c.module)),
      joined(p, cycleChain(p, c), " -> ")]))
    : noneText("import cycles"));
  put("missing-list", doc.missing.length
    ? listTable(["Module", "Imported by"], doc.missing.map((m) => [m.name, cutJoined(p, m.importers)]))
    : noneText("missing modules"));
  showWillNotLink(p);
  const shadowed = p.modules.filter((m) => m.shadowed);
  put("shadowed-list", shadowed.length
    ? listTable(["Module", "Used", "Shadowed"], shadowed.map((m) => [moduleLink(p, m.name), el("code", {}, m.file),
      el("span", {}, ...m.shadowed.map((f) => el("code", { class: "shadowed-file" }, f)))]))
    : noneText("shadowed object files"));
}

// A program with a missing module does not link: said at the top of every
// view and, with the object directories searched in their order, at the
// missing modules. A document of an older format lists no directories.
function showWillNotLink(p) {
  const { missing, directories } = p.doc;
  if (!missing.length) return;
  const count = missing.length === 1 ? "1 module has" : `${bytes(missing.length)} modules have`;
  const banner = document.getElementById("will-not-link");
  banner.hidden = false;
  banner.append(`This program will not link: ${count} no object file (`,
                el("a", { href: "#missing" }, "missing modules"), ").");
  const searched = document.getElementById("missing-searched");
  searched.append(el("p", { class: "will-not-link" },
                     `This program will not link: ${count} no object file in the object directories searched.`));
  if (!directories) return;
  const list = el("ol", { id: "searched-directories" });
  for (const dir of directories) list.append(el("li", {}, el("code", {}, dir === "" ? "./" : dir)));
  searched.append(el("p", {}, "The object directories searched, in order:"), list);
}

// --- the changes since an older state (report --compare) -----------------------

// The diff --json document of the compared state against this program,
// which quarvel-query embedded beside the program's; null on a page made
// without --compare. The page shows it as it stands: the rows, their order
// and every delta are the diff's.
function readChanges() {
  const element = document.getElementById("quarvel-changes");
  return element ? JSON.parse(element.textContent) : null;
}

// A change in bytes as diff prints it: "+1,234", "-56", "0".
function signedBytes(n) {
  return n > 0 ? "+" + bytes(n) : n < 0 ? "-" + bytes(-n) : "0";
}

// The figures of a row of the diff, in its order.
const kChangeFigures = ["retained", "text", "data", "bss"];

// The colours of the treemap by change: a module that grew in a scale of
// reds, one that shrank in blues, deeper the larger its change against the
// largest change of the program; one that did not change grey; a new one
// (which grew from nothing) outlined besides. A module's rectangle tells
// the change of what it retains, its "(itself)" that of its own bytes.
const kUnchanged = "#e2e2e2";
const kSeveral = "#fcfcfc";

class ChangeColours {
  constructor(changes) {
    this.byName = new Map(changes.modules.map((m) => [m.name, m]));
    this.largest = changes.modules.reduce((most, m) => Math.max(most, Math.abs(m.delta.retained)), 0);
  }

  // What part of module name changed by, and how: added, grew, shrank or same.
  of(part, name) {
    const m = this.byName.get(name);
    if (!m) return { change: "same", delta: 0 };
    const d = m.delta;
    const delta = part.kind === "own" ? d.text + d.data + d.bss : d.retained;
    if (m.change === "added") return { change: "added", delta };
    return { change: delta > 0 ? "grew" : delta < 0 ? "shrank" : "same", delta };
  }

  colour(delta) {
    if (delta === 0 || this.largest === 0) return kUnchanged;
    const depth = Math.sqrt(Math.min(1, Math.abs(delta) / this.largest));
    const lightness = (90 - 48 * depth).toFixed(1);
    return delta > 0 ? `hsl(8, 78%, ${lightness}%)` : `hsl(212, 70%, ${lightness}%)`;
  }

  // A directory and "and N more" hold modules of any change: white, so
  // that no colour of the depths reads as one of growth or shrinkage.
  paint(rect, title, part, name) {
    if (part.kind !== "module" && part.kind !== "own") {
      rect.setAttribute("fill", kSeveral);
      return;
    }
    const { change, delta } = this.of(part, name);
    rect.setAttribute("fill", this.colour(delta));
    // "(itself)" is drawn see-through over its module elsewhere; here its
    // colour is its own change.
    rect.style.fillOpacity = "1";
    rect.dataset.change = change;
    rect.dataset.delta = String(delta);
    if (change === "added") rect.classList.add("added");
    const what = part.kind === "own" ? "its own bytes" : "what it retains";
    title.textContent += change === "added" ? "; new since the compared document"
      : `; ${what} changed by ${signedBytes(delta)} bytes since the compared document`;
  }

  // The key to the colours, with the largest change they are scaled to.
  legend() {
    const swatch = (colour, text, added) => {
      const box = el("span", { class: "swatch" + (added ? " added" : "") });
      box.style.background = colour;
      return el("span", { class: "legend-item" }, box, text);
    };
    const most = this.largest;
    return el("p", { id: "legend-items" },
      swatch(this.colour(most / 10), ""), swatch(this.colour(most), "grew"),
      swatch(this.colour(-most / 10), ""), swatch(this.colour(-most), "shrank"),
      el("span", { class: "legend-item" }, `(the deepest at ${bytes(most)} bytes, the largest change)`),
      swatch(kUnchanged, "unchanged"), swatch(this.colour(most), "new (outlined)", true),
      swatch(kSeveral, "directories and \u201cand N more\u201d"),
      "Removed modules are in the ", el("a", { href: "#changes" }, "changes"), " view.");
  }
}

// The treemap's toggle and legend for the colours by change, on a page that
// has changes.
function showChangeToggle(treemap) {
  if (!treemap.changeColours) return;
  document.getElementById("treemap-change").hidden = false;
  const legend = document.getElementById("treemap-legend");
  legend.replaceChildren(treemap.changeColours.legend());
  const toggle = () => {
    legend.hidden = !treemap.byChange.checked;
  };
  toggle();
  treemap.byChange.addEventListener("change", () => {
    toggle();
    if (!document.getElementById("treemap").hidden) treemap.draw();
    markDrawn();
  });
}

// A row's cells of figures: retained old and new, then the change of each
// figure, its old and new figure in its title; empty for a side the row
// has not (old of an added module) or when the states hold no sizes.
function changeCells(row, sizes) {
  const cell = (value, title) => {
    const td = el("td", { class: "number" });
    if (!sizes || value === null) return td;
    td.dataset.value = String(value);
    td.textContent = title === undefined ? bytes(value) : signedBytes(value);
    if (title) td.title = title;
    return td;
  };
  const side = (s, figure) => (s ? s[figure] : null);
  const cells = [cell(side(row.old, "retained")), cell(side(row.new, "retained"))];
  for (const figure of kChangeFigures) {
    const was = side(row.old, figure);
    const is = side(row.new, figure);
    cells.push(cell(row.delta[figure], `${figure} ${bytes(was || 0)} -> ${bytes(is || 0)}`));
  }
  return cells;
}

// A table of at most kListed rows, as cutTable makes it, the table named id.
function tableWithId(id, headings, rows) {
  const node = cutTable(headings, rows);
  (node.tagName === "TABLE" ? node : node.querySelector("table")).id = id;
  return node;
}

// The rows of diff's modules, the first kListed of them, and its (total),
// in the diff's order.
function changedModules(p, changes) {
  const table = el("table", { class: "list", id: "changes-modules" });
  table.append(el("thead", {}, el("tr", {}, ...["", "Module", "Object file", "Retained before", "Retained now",
    "Retained", "Text", "Data", "Bss"].map((h) => el("th", {}, h)))));
  const body = el("tbody");
  for (const m of changes.modules.slice(0, kListed)) {
    const file = (m.new || m.old).file;
    body.append(el("tr", { "data-module": m.name, "data-change": m.change, class: "change-" + m.change },
      el("td", {}, m.change), el("td", {}, moduleLink(p, m.name)), el("td", { class: "file" }, file),
      ...changeCells(m, changes.sizes)));
  }
  if (changes.modules.length > kListed) {
    body.append(el("tr", { class: "more" }, el("td", { colspan: "9" },
      `and ${bytes(changes.modules.length - kListed)} more, the smaller changes; `,
      el("code", {}, "quarvel-query diff"), " lists them all")));
  }
  const total = el("tr", { class: "total", "data-module": "(total)", "data-change": "total" },
    el("td", {}), el("td", {}, "(total)"), el("td", {}));
  if (changes.sizes) {
    total.append(...changeCells(changes.total, true));
  } else {
    const format = Math.min(changes.old.format, changes.new.format);
    total.append(el("td", { colspan: "6" }, `no sizes to compare, a document of format ${format} holds none`));
  }
  body.append(total);
  table.append(body);
  return table;
}

// The keys that changed, with the importers that now disagree, as diff
// tells them.
function changedKeys(p, changes) {
  if (!changes.keys.length) return noneText("keys that changed");
  return tableWithId("changes-keys", ["Module", "Key before", "Key now", "Importers"], changes.keys.map((k) => [
    moduleLink(p, k.module), el("code", {}, k.old), el("code", {}, k.new),
    k.disagreeing.length ? el("span", {}, "now stale in ", cutJoined(p, k.disagreeing))
      : "every importer agrees"]));
}

// The stale imports, cycles, missing modules and shadowed files that are
// new or gone, each as diff words it.
function changedProblems(p, changes) {
  const kinds = [
    ["mismatch", changes.mismatches, (s) => el("span", {}, moduleLink(p, s.importer), " expects ",
      moduleLink(p, s.module), " ", el("code", {}, s.expected), ", which is ", el("code", {}, s.key))],
    ["cycle", changes.cycles, (c) => el("span", {}, moduleLink(p, c.importer), " imports ", moduleLink(p, c.module))],
    ["missing", changes.missing, (m) => el("span", {}, m.name,
      ...(m.importers.length ? [" (imported by ", cutJoined(p, m.importers), ")"] : []))],
    ["shadowed", changes.shadowed, (s) => el("span", {}, el("code", {}, s.file), " hides ",
      el("code", {}, s.shadowed))],
  ];
  const rows = [];
  for (const [kind, turnover, detail] of kinds) {
    for (const when of ["new", "gone"]) {
      for (const item of turnover[when]) rows.push({ when, kind, cells: [when, kind, detail(item)] });
    }
  }
  if (!rows.length) return noneText("mismatches, cycles, missing or shadowed files that are new or gone");
  const node = tableWithId("changes-problems", ["New or gone", "Kind", "What"], rows.map((r) => r.cells));
  node.querySelectorAll("tbody tr").forEach((tr, i) => {
    tr.dataset.change = rows[i].when;
    tr.dataset.kind = rows[i].kind;
  });
  return node;
}

function showChanges(p, changes) {
  const panel = document.getElementById("changes");
  panel.replaceChildren(el("h2", {}, "Changes"));
  if (!changes) {
    panel.append(el("p", { class: "none" }, "This page was made without ",
      el("code", {}, "--compare OLD.json"), ", so it holds no older state to compare with."));
    return;
  }
  document.getElementById("changes-tab").hidden = false;
  panel.append(
    el("p", { id: "changes-against" }, `From ${changes.old.program} (a saved document of format ${changes.old.format}) `,
      `to this program, as `, el("code", {}, "quarvel-query diff --json"), " gives it: the largest change of retained ",
      "bytes first. The ", el("a", { href: "#treemap" }, "treemap"), " is coloured by the change."),
    el("h3", {}, "Modules added, removed and changed"), changedModules(p, changes),
    el("h3", {}, "Keys"), changedKeys(p, changes),
    el("h3", {}, "Mismatches, cycles, missing and shadowed files"), changedProblems(p, changes));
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
  const panels = ["modules", "treemap", "module", "problems", "changes"];
  const sections = ["mismatches", "rebuild", "cycles", "missing", "shadowed"];
  let panel = "modules";
  let scrollTo = null;
  if (hash.startsWith("module/")) {
    panel = "module";
    showModule(p, hash.slice("module/".length));
  } else if (/^treemap(-by-directory)?(\/|$)/.test(hash)) {
    panel = "treemap";
  } else if (sections.includes(hash)) {
    panel = "problems";
    scrollTo = hash;
  } else if (panels.includes(hash)) {
    panel = hash;
  }
  for (const id of panels) document.getElementById(id).hidden = id !== panel;
  if (panel === "treemap") views.treemap.show(hash);
  if (panel === "modules") views.table.render();
  if (scrollTo) document.getElementById(scrollTo).scrollIntoView();
  else if (panel === "module") window.scrollTo(0, 0);
  markDrawn(location.hash);
}

function main() {
  const p = readProgram();
  p.changes = readChanges();
  document.title = `${p.doc.program}: quarvel-query report`;
  document.getElementById("program-name").textContent = p.doc.program;
  showTotals(p);
  showProblems(p);
  const views = { table: new ModuleTable(p), treemap: new Treemap(p) };
  showChanges(p, p.changes);
  showChangeToggle(views.treemap);
  window.addEventListener("hashchange", () => route(p, views));
  route(p, views);
}

main();
