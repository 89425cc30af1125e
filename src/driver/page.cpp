// The explorer page (driver/explore.h): one HTML document, nothing loaded from elsewhere.
//
// Panes side by side: the source, the IL text, the op text (va), the asm text (na), the
// listing (ls) and the name table (nm). Every line of a text carries the source line it came
// from in data-src (0 for none), from the line map; choosing a source line (a click on a line of
// any pane, or the arrow keys and j / k in the source pane) marks the lines of every pane with
// that data-src ("on") and scrolls each pane to its first one. The located messages stand under
// their source lines; the stage times in the head. Every text is escaped.
#include <cstdlib>
#include <cstring>

#include "driver/explore.h"

namespace {

// One located message: "PATH:LINE:COL: KIND: WORDS" and the lines that show its place.
struct Message {
  // The source line, counted from 1 to match the n of sourcePane. It is 0 for text that came
  // before any message with a place, which sourcePane shows after the last source line.
  int line;
  // Also becomes a CSS class of the message's box: kStyle colours error, warning and note, and any
  // other kind gets the plain box.
  std::string kind;
  std::string text;  // "KIND: WORDS" and the place's lines, as printed
};

}  // namespace

// Appends n bytes with the HTML specials replaced, so "a<b" comes out as "a&lt;b". Both quote
// characters are replaced too, which makes the result fit for attribute values as well as element
// text. A carriage return is dropped, so a source with "\r\n" endings shows no stray character.
// The length is given, so p needs no NUL after its text.
static void escapeInto(std::string* out, const char* p, size_t n) {
  for (size_t i = 0; i < n; i++) {
    switch (p[i]) {
      case '&': *out += "&amp;"; break;
      case '<': *out += "&lt;"; break;
      case '>': *out += "&gt;"; break;
      case '"': *out += "&quot;"; break;
      case '\'': *out += "&#39;"; break;
      case '\r': break;
      default: *out += p[i];
    }
  }
}

// The form for values joined into a larger expression; text lines go through escapeInto directly
// and need no temporary string.
static std::string escape(const std::string& s) {
  std::string out;
  escapeInto(&out, s.data(), s.size());
  return out;
}

// The messages in the order printed; a line that starts no message belongs to the one before.
static std::vector<Message> parseMessages(const std::string& text, const char* path) {
  std::vector<Message> out;
  // The colon belongs to the prefix, so a longer path that merely begins with this one does not
  // match. The comparison is by text: path must be spelled just as the messages print it.
  std::string prefix = std::string(path) + ":";
  size_t at = 0;
  while (at < text.size()) {
    size_t end = text.find('\n', at);
    // The last line may lack its newline. Then end is the text's size, at becomes one past it, and
    // the loop stops.
    if (end == std::string::npos) end = text.size();
    std::string line = text.substr(at, end - at);
    at = end + 1;
    // compare cuts its range to the line's length, so a line shorter than the prefix is simply
    // unequal.
    if (line.compare(0, prefix.size(), prefix) == 0) {
      const char* p = line.c_str() + prefix.size();
      char* q;
      // With path "a.c" and the line "a.c:12:5: error: bad", this reads 12 and leaves q at ":5:
      // error: bad". The search from q + 1 then finds the colon after the 5, so the column is
      // passed over and not kept.
      int number = static_cast<int>(strtol(p, &q, 10));
      const char* kind = strchr(q + 1, ':');
      // A message needs at least one digit after the path and a further colon. A line that has the
      // prefix but not this shape is treated as a continuation below.
      if (q != p && kind) {
        // Steps over the colon and the blank after it: "error: bad" is left in the example. The
        // kind is then the part before the first colon, "error", while text keeps the whole.
        // Without another colon, find gives npos and the kind is all of rest.
        std::string rest = kind + 2;
        size_t colon = rest.find(':');
        out.push_back({number, rest.substr(0, colon), rest});
        continue;
      }
    }
    if (out.empty()) out.push_back({0, "error", ""});
    // The newline and the line's blanks are kept as they are: the .msg style uses pre-wrap, so the
    // lines that show a place still line up under each other.
    out.back().text += "\n" + line;
  }
  return out;
}

// The script: choosing a line, the keys, the clicks.
static const char kScript[] = R"JS(
(function () {
  var chosen = 0;
  var source = document.getElementById('source-lines');
  var status = document.getElementById('chosen');
  var panes = Array.prototype.slice.call(document.querySelectorAll('.pane[data-pane]'));
  var lastLine = source.querySelectorAll('.ln').length;
  function choose(n, focusLine) {
    if (n < 1 || n > lastLine) return;
    chosen = n;
    document.querySelectorAll('.on').forEach(function (e) { e.classList.remove('on'); });
    var counts = [];
    panes.forEach(function (pane) {
      var hits = pane.querySelectorAll('[data-src="' + n + '"]');
      hits.forEach(function (e) { e.classList.add('on'); });
      var body = pane.querySelector('.body');
      if (hits.length && body) {
        var top = hits[0].offsetTop - body.offsetTop;
        if (top < body.scrollTop || top > body.scrollTop + body.clientHeight - 24) body.scrollTop = Math.max(0, top - 48);
      }
      var name = pane.getAttribute('data-pane');
      var c = pane.querySelector('.count');
      if (c) c.textContent = name === 'source' ? '' : hits.length + (hits.length === 1 ? ' line' : ' lines');
      if (name !== 'source') counts.push(pane.getAttribute('data-title') + ' ' + hits.length);
    });
    var line = document.getElementById('s' + n);
    source.setAttribute('aria-activedescendant', 's' + n);
    if (focusLine && line) line.scrollIntoView({ block: 'nearest' });
    status.textContent = 'line ' + n + ' \u2192 ' + counts.join(' \u00b7 ');
  }
  window.linejitChoose = choose;
  source.addEventListener('keydown', function (ev) {
    var k = ev.key;
    var step = (k === 'ArrowDown' || k === 'j') ? 1 : (k === 'ArrowUp' || k === 'k') ? -1 : 0;
    if (k === 'PageDown') step = 10;
    if (k === 'PageUp') step = -10;
    if (k === 'Home') { ev.preventDefault(); choose(1, true); return; }
    if (k === 'End') { ev.preventDefault(); choose(lastLine, true); return; }
    if (!step) return;
    ev.preventDefault();
    choose(Math.min(lastLine, Math.max(1, (chosen || 0) + step)), true);
  });
  document.addEventListener('click', function (ev) {
    var e = ev.target.closest ? ev.target.closest('[data-src]') : null;
    var n = e ? parseInt(e.getAttribute('data-src'), 10) : 0;
    if (n > 0) choose(n, true);
  });
  // "page.html#12" opens with line 12 chosen; else the first line with a message, or line 1.
  var asked = /^#(\d+)$/.exec(location.hash);
  var first = source.querySelector('.ln.has-msg') || source.querySelector('.ln');
  if (asked) choose(parseInt(asked[1], 10), true);
  else if (first) choose(parseInt(first.getAttribute('data-src'), 10), false);
})();
)JS";

// The class names and data-pane values here are the ones the pane functions write, so a rename
// must be made on both sides. Each .body scrolls by itself, which is what the script relies on
// when it sets scrollTop. The colours are custom properties, mostly redefined for the dark scheme
// in one block; narrow windows stack the panes in one column.
static const char kStyle[] = R"CSS(
:root {
  --bg: #f6f5f1; --pane: #ffffff; --ink: #24292f; --muted: #6e7781; --rule: #e2dfd6;
  --on: #fff3bf; --on-edge: #d29922; --num: #a3a8ae; --error: #b42318; --error-bg: #fdecea;
  --warning: #8a5a00; --warning-bg: #fff6e0; --note: #0b5cad; --note-bg: #eaf2fc; --focus: #0969da;
  --hdr: #57606a; --dead: #b0b5ba;
}
@media (prefers-color-scheme: dark) {
  :root {
    --bg: #111315; --pane: #1a1d21; --ink: #d8dce1; --muted: #8b949e; --rule: #2d3238;
    --on: #3b3420; --on-edge: #e3b341; --num: #5c636b; --error: #ff8a80; --error-bg: #3a1d1d;
    --warning: #f0c36d; --warning-bg: #352b15; --note: #79b8ff; --note-bg: #15263a; --focus: #58a6ff;
    --hdr: #9aa4ae; --dead: #555b62;
  }
}
* { box-sizing: border-box; }
html, body { margin: 0; background: var(--bg); color: var(--ink); }
body { font: 13px/1.45 ui-monospace, "DejaVu Sans Mono", "Liberation Mono", Menlo, Consolas, monospace; }
header { padding: 14px 20px 10px; display: flex; flex-wrap: wrap; gap: 8px 20px; align-items: baseline; }
h1 { font-size: 16px; margin: 0; font-weight: 600; }
h1 .file { color: var(--muted); font-weight: 400; }
.verdict { padding: 1px 8px; border-radius: 10px; font-size: 12px; }
.verdict.ok { background: #dafbe1; color: #116329; }
.verdict.failed { background: var(--error-bg); color: var(--error); }
@media (prefers-color-scheme: dark) { .verdict.ok { background: #12301b; color: #7ee787; } }
.times { list-style: none; display: flex; gap: 6px; margin: 0; padding: 0; flex-wrap: wrap; }
.times li { border: 1px solid var(--rule); border-radius: 10px; padding: 0 8px; color: var(--muted); font-size: 12px; }
.times b { color: var(--ink); font-weight: 600; }
#chosen { color: var(--muted); margin-left: auto; font-size: 12px; }
.stage-line { flex-basis: 100%; color: var(--error); margin: 0; }
main { display: grid; gap: 12px; padding: 0 20px 16px;
  grid-template-columns: minmax(24rem, 1fr) minmax(22rem, 1fr) minmax(30rem, 1.3fr);
  grid-template-areas: "source il op" "names asm listing"; }
.pane { background: var(--pane); border: 1px solid var(--rule); border-radius: 8px; min-width: 0; display: flex; flex-direction: column; }
.pane h2 { font-size: 12px; font-weight: 600; margin: 0; padding: 6px 12px; border-bottom: 1px solid var(--rule);
  color: var(--hdr); letter-spacing: .02em; display: flex; gap: 10px; }
.pane h2 .what { font-weight: 400; color: var(--muted); }
.pane h2 .count { margin-left: auto; font-weight: 400; color: var(--muted); }
.body { overflow: auto; padding: 4px 0; height: 40vh; min-height: 8rem; flex: 1 1 auto; }
.pane[data-pane=source] { grid-area: source; } .pane[data-pane=il] { grid-area: il; } .pane[data-pane=op] { grid-area: op; }
.pane[data-pane=asm] { grid-area: asm; } .pane[data-pane=listing] { grid-area: listing; } .pane.names { grid-area: names; }
.ln { white-space: pre; padding: 0 12px 0 10px; border-left: 3px solid transparent; cursor: default; min-height: 1.45em; }
.ln[data-src]:not([data-src="0"]) { cursor: pointer; }
.ln.on { background: var(--on); border-left-color: var(--on-edge); }
.ln .no { display: inline-block; width: 3.5ch; text-align: right; color: var(--num); margin-right: 1.5ch; user-select: none; }
.ln.dead { color: var(--dead); }
.ln.hdr { color: var(--hdr); font-style: italic; }
.msg { white-space: pre-wrap; margin: 2px 12px 4px 6.5ch; padding: 4px 8px; border-radius: 6px; font-size: 12px; }
.msg.error { background: var(--error-bg); color: var(--error); }
.msg.warning { background: var(--warning-bg); color: var(--warning); }
.msg.note { background: var(--note-bg); color: var(--note); }
.empty { color: var(--muted); padding: 8px 12px; font-style: italic; }
table { border-collapse: collapse; width: 100%; }
th, td { text-align: left; padding: 1px 12px; white-space: nowrap; }
th { color: var(--muted); font-weight: 400; border-bottom: 1px solid var(--rule); }
:focus { outline: none; }
:focus-visible, .body:focus-visible { outline: 2px solid var(--focus); outline-offset: -2px; border-radius: 6px; }
footer { padding: 0 20px 16px; color: var(--muted); font-size: 12px; }
kbd { border: 1px solid var(--rule); border-bottom-width: 2px; border-radius: 4px; padding: 0 4px; font: inherit; }
@media (max-width: 1100px) {
  main { grid-template-columns: 1fr; grid-template-areas: "source" "il" "op" "asm" "listing" "names"; }
  .body { height: auto; max-height: 60vh; }
}
)CSS";

// A pane of text lines, each with the source line it came from.
static void paneOf(std::string* out, const char* key, const char* title, const char* what, const std::vector<MappedLine>& lines,
                   bool reached) {
  *out += std::string("<section class=\"pane\" data-pane=\"") + key + "\" data-title=\"" + title + "\" aria-label=\"" +
          title + "\"><h2>" + title + " <span class=\"what\">" + what + "</span><span class=\"count\"></span></h2>";
  *out += "<div class=\"body\" tabindex=\"0\" aria-label=\"" + std::string(title) + " lines\">";
  // Tells a stage that never ran from one that ran and gave no lines: with reached true and no
  // lines, the body stays blank.
  if (!reached) *out += "<div class=\"empty\">not reached: an earlier stage refused the program</div>";
  for (const MappedLine& line : lines) {
    // Lines that begin with a slash are greyed. The length is tested first, so the first character
    // is not read for an empty line, whose start may point at nothing of its own.
    bool dead = line.length > 0 && line.start[0] == '/';
    *out += "<div class=\"ln" + std::string(dead ? " dead" : "") + "\" data-src=\"" + std::to_string(line.source) + "\">";
    // The lines are slices given by start and length, so nothing here may depend on a NUL at the
    // end of a line.
    escapeInto(out, line.start, static_cast<size_t>(line.length));
    *out += "</div>";
  }
  *out += "</div></section>\n";
}

// The listing pane: the listing's lines, each header and instruction tied to its line.
static void listingPane(std::string* out, const LineMap& map, bool reached) {
  // Owns the text that the entries of lines point into, so it must live until paneOf has copied
  // everything into out.
  std::vector<std::string> texts;
  std::vector<MappedLine> lines;
  for (size_t i = 0; i < map.asmText.size(); i++) {
    // The same index reads asmText and placed, so the two must stay in step, entry for entry.
    // Lines that were not assembled are left out, which can make this pane shorter than the asm
    // pane.
    if (!map.placed[i].assembled) continue;
    texts.push_back(listingLine(map.asmText[i], map.placed[i]));
    // The start and length are left blank for now: a later push_back may move the strings of
    // texts, and a pointer taken here would then dangle.
    lines.push_back({nullptr, 0, map.asmText[i].source});
  }
  // texts has its final size from here on, so the pointers into its strings stay valid.
  for (size_t i = 0; i < lines.size(); i++) {
    lines[i].start = texts[i].c_str();
    lines[i].length = static_cast<int>(texts[i].size());
  }
  paneOf(out, "listing", "Listing", "ls: address, bytes, instruction", lines, reached);
}

static void sourcePane(std::string* out, const char* source, const std::vector<Message>& messages) {
  *out += "<section class=\"pane\" data-pane=\"source\" data-title=\"Source\" aria-label=\"Source\"><h2>Source <span "
          "class=\"what\">choose a line: click, or \xe2\x86\x91 \xe2\x86\x93 / j k</span><span class=\"count\"></span></h2>";
  *out += "<div class=\"body\" id=\"source-lines\" tabindex=\"0\" role=\"listbox\" aria-label=\"Source lines\">";
  std::vector<MappedLine> lines = splitLines(source);
  if (lines.empty()) lines.push_back({source, 0, 0});
  for (size_t i = 0; i < lines.size(); i++) {
    // The number comes from the position in the list, not from the entry's own source field.
    int n = static_cast<int>(i + 1);
    bool has = false;
    // Only an exact match marks the line. The script opens the page at the first line so marked,
    // unless the address names another.
    for (const Message& m : messages) has = has || m.line == n;
    *out += "<div class=\"ln" + std::string(has ? " has-msg" : "") + "\" role=\"option\" id=\"s" + std::to_string(n) +
            "\" data-src=\"" + std::to_string(n) + "\"><span class=\"no\">" + std::to_string(n) + "</span>";
    escapeInto(out, lines[i].start, static_cast<size_t>(lines[i].length));
    *out += "</div>";
    // The list is walked again for each line, so several messages on one line keep the order in
    // which they were printed.
    for (const Message& m : messages) {
      if (m.line == n || (m.line > static_cast<int>(lines.size()) && i + 1 == lines.size()))
        *out += "<div class=\"msg " + escape(m.kind) + "\" role=\"note\">" + escape(m.text) + "</div>";
    }
  }
  // Messages without a line number match no line in the loop above and are gathered at the end of
  // the pane.
  for (const Message& m : messages)
    if (m.line <= 0) *out += "<div class=\"msg " + escape(m.kind) + "\" role=\"note\">" + escape(m.text) + "</div>";
  *out += "</div></section>\n";
}

// The section has no data-pane attribute, so the script's list of panes leaves it out: no marks,
// no count and no scrolling here.
static void namesPane(std::string* out, const std::vector<NameRow>* names) {
  *out += "<section class=\"pane names\" aria-label=\"Names\"><h2>Names <span class=\"what\">nm: each variable and "
          "array</span></h2><div class=\"body\" tabindex=\"0\" aria-label=\"Name table\">";
  // A null pointer means that there is no table at all; an empty vector is a valid result and
  // gives the column heads alone.
  if (!names) {
    *out += "<div class=\"empty\">not reached: the front end refused the program</div></div></section>\n";
    // The section is already closed by the line above, so going on would write a table outside it.
    return;
  }
  *out += "<table><thead><tr><th>kind</th><th>type</th><th>cell</th><th>address</th><th>name</th></tr></thead><tbody>";
  for (const NameRow& r : *names) {
    *out += "<tr><td>" + escape(r.kind) + "</td><td>" + escape(r.type) + "</td><td>" + escape(r.cell) + "</td><td>" +
            escape(r.address) + "</td><td>" + escape(r.name) + "</td></tr>";
  }
  *out += "</tbody></table></div></section>\n";
}

// The head: the file, whether it compiled, the stage times as chips.
static void headOf(std::string* out, const PageInput& in) {
  *out += "<header><h1>linejit <span class=\"file\">";
  escapeInto(out, in.path, strlen(in.path));
  *out += "</span></h1>";
  *out += in.ok ? "<span class=\"verdict ok\">compiles</span>" : "<span class=\"verdict failed\">refused</span>";
  *out += "<ul class=\"times\" aria-label=\"Time of each stage\">";
  // "time-us: front=64 typing=43 ..." as one chip a stage.
  size_t at = in.times.find(' ');
  // The first blank ends the label "time-us:", so the label makes no chip. In the example at is 8
  // and the next blank is at 17, which gives the 8 characters "front=64". Text without a blank
  // gives an empty list.
  while (at != std::string::npos) {
    size_t next = in.times.find(' ', at + 1);
    // After the last item there is no further blank, so the rest of the text is taken whole.
    std::string item = in.times.substr(at + 1, next == std::string::npos ? std::string::npos : next - at - 1);
    size_t eq = item.find('=');
    // An item without "=" is passed over, as is the empty one that two blanks in a row would give.
    if (eq != std::string::npos)
      *out += "<li>" + escape(item.substr(0, eq)) + " <b>" + escape(item.substr(eq + 1)) + "</b> \xc2\xb5s</li>";
    // After the last item this is npos, which ends the loop.
    at = next;
  }
  *out += "</ul><span id=\"chosen\" aria-live=\"polite\"></span>";
  if (!in.stageLine.empty()) *out += "<p class=\"stage-line\">" + escape(in.stageLine) + "</p>";
  *out += "</header>\n";
}

// Builds the page from front to back in one string. The source and the texts that the map's lines
// point into are read during the call, so they must stay alive until it returns; the result holds
// copies. The map must not be null, while names may be.
std::string explorerPage(const PageInput& in) {
  std::string out;
  std::vector<Message> messages = parseMessages(in.messages, in.path);
  out += "<!DOCTYPE html>\n<html lang=\"en\"><head><meta charset=\"utf-8\">"
         "<meta name=\"viewport\" content=\"width=device-width, initial-scale=1\">"
         "<meta name=\"color-scheme\" content=\"light dark\"><title>linejit: ";
  escapeInto(&out, in.path, strlen(in.path));
  out += "</title><style>";
  out += kStyle;
  out += "</style></head>\n<body>\n";
  // Besides the title this writes the element with id "chosen", into which the script puts its
  // status line.
  headOf(&out, in);
  out += "<main>\n";
  sourcePane(&out, in.source, messages);
  const LineMap& map = *in.map;
  // An empty text alone does not show that the stage was missed. When names is given the front end
  // accepted the program, so the pane stays blank instead of saying "not reached". The op text
  // follows the same rule.
  paneOf(&out, "il", "IL", "il: the statement pass", map.il, !map.il.empty() || in.names);
  paneOf(&out, "op", "Op text", "va: typed op lines", map.op, !map.op.empty() || in.names);
  // Here names proves nothing, since a program can pass the front end and still be refused later;
  // only the text itself counts.
  paneOf(&out, "asm", "Asm text", "na: after the peephole pass", map.asmText, !map.asmText.empty());
  // Placed lines may remain from a compilation that was refused, so success is asked for as well.
  listingPane(&out, map, !map.placed.empty() && in.ok);
  namesPane(&out, in.names);
  out += "</main>\n<footer>Choose a source line: click it (or any line it became), or use <kbd>\xe2\x86\x91</kbd> "
         "<kbd>\xe2\x86\x93</kbd> <kbd>j</kbd> <kbd>k</kbd> <kbd>Home</kbd> <kbd>End</kbd> in the source pane; "
         "<kbd>Tab</kbd> moves between the panes.</footer>\n<script>";
  // The script runs as soon as it is read and looks up its elements at once, so it must come after
  // the head and the panes. It goes in unescaped, so its text must never contain a closing script
  // tag.
  out += kScript;
  out += "</script>\n</body></html>\n";
  return out;
}
