// The contract generator: how it reads struct declarations, what it refuses,
// and that the real headers give the types the pages import.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { dirname, join } from 'node:path';
import { fileURLToPath } from 'node:url';
import { ContractGenError, generate, generateFromTree } from './contract-gen.mjs';

const gen = (text) => generate([{ path: 'src/x.hpp', text }]).text;
const iface = (text, name) => {
  const m = new RegExp(`export interface ${name} \\{\\n([\\s\\S]*?)\\n\\}`).exec(text);
  assert.ok(m, `interface ${name} in\n${text}`);
  return m[1].split('\n').map((l) => l.trim());
};

test('field types, order, multi-declarators and ts comments', () => {
  const out = gen(`
namespace brightfold {
struct Row {
    std::string name, emoji;          // two at once
    std::optional<std::string> note;  /* a block comment; with a semicolon */
};
BF_CONTRACT(Row, name, emoji, note)

// A struct with everything the pages understand.
struct View {
    static constexpr int kLimit = 5;
    View() = default;
    bool empty() const { return rows.empty(); }
    std::string tone = "up";  // ts: 'up' | 'down'
    std::vector<std::optional<std::string>> kinds;  // ts: 'a' | 'b'
    std::map<std::string, double> totals;
    TimeMs at = 0, until = 0;
    std::int64_t count = 0;
    ::brightfold::Json extra;
    std::vector<Row> rows;
    std::optional<Row> first;
    std::string internal;  // not in the contract
};
BF_CONTRACT(View, rows, tone, kinds, totals, at, until, count, extra, first)
}`);
  assert.deepEqual(iface(out, 'Row'), ['name: string;', 'emoji: string;', 'note: string | null;']);
  // The BF_CONTRACT list gives the order, not the struct.
  assert.deepEqual(iface(out, 'View'), [
    'rows: Row[];',
    "tone: 'up' | 'down';",
    "kinds: ('a' | 'b' | null)[];",
    'totals: Record<string, number>;',
    'at: number;',
    'until: number;',
    'count: number;',
    'extra: unknown;',
    'first: Row | null;',
  ]);
  assert.doesNotMatch(out, /internal/);
});

test('refuses what the pages could not be typed from', () => {
  const cases = [
    ['a listed field the struct lacks', 'struct A { int x; };\nBF_CONTRACT(A, x, y)', /struct A has no field y/],
    ['a type that is no contract', 'struct A { Money m; };\nBF_CONTRACT(A, m)', /Money is neither/],
    ['a raw pointer', 'struct A { const char* p; };\nBF_CONTRACT(A, p)', /neither a basic type/],
    ['a contract with no struct', 'BF_CONTRACT(Ghost, x)', /follows no struct Ghost/],
  ];
  for (const [what, text, message] of cases) {
    assert.throws(() => gen(text), (e) => e instanceof ContractGenError && message.test(e.message), what);
  }
  assert.throws(
    () =>
      generate([
        { path: 'src/a.hpp', text: 'struct A { int x; };\nBF_CONTRACT(A, x)' },
        { path: 'src/b.hpp', text: 'struct A { int y; };\nBF_CONTRACT(A, y)' },
      ]),
    /contract A is also declared in src\/a.hpp/,
  );
});

test('closed sets become unions of their names, typed commands the command map', () => {
  const header = `
enum class Kind { added, lost };
BF_ENUM(Kind, (added, "new"), (lost, "churn"))
struct Step { Kind kind; std::optional<Kind> next; };
BF_CONTRACT(Step, kind, next)
struct StepArgs { int n = 0; };
BF_CONTRACT(StepArgs, n)`;
  const source = `
// table.addSync<Ghost, Ghost>("in_a_comment", ...) is no registration
void registerSteps(CommandTable& table) {
    table.addSync<StepArgs, std::vector<Step>>("steps", [](const StepArgs& a) -> Result<std::vector<Step>> { return {}; });
    table.addRaw<NoArgs, std::nullptr_t>("forget", [](const Json&, CommandReply reply) { reply(nullptr); });
    table.add("untyped", [](const Json&, CommandReply reply) { reply(nullptr); });
}`;
  const { text } = generate([{ path: 'src/s.hpp', text: header }], [
    { path: 'src/s.hpp', text: header },
    { path: 'src/s.cpp', text: source },
  ]);
  assert.match(text, /^export type Kind = 'new' \| 'churn';$/m);
  assert.deepEqual(iface(text, 'Step'), ['kind: Kind;', 'next: Kind | null;']);
  assert.deepEqual(iface(text, 'Commands'), [
    'forget: { args: Record<string, never>; result: null };',
    'steps: { args: StepArgs; result: Step[] };',
  ]);
  const refused = [
    ['an unreadable value', 'BF_ENUM(K, (a, b))', /cannot read BF_ENUM\(K\) value/],
    ['a command of unknown types', 'void f(CommandTable& t) { t.addSync<Ghost, int>("g", h); }', /Ghost is neither/],
    ['one type for a command', 'void f(CommandTable& t) { t.addSync<int>("g", h); }', /needs <Args, Result>/],
  ];
  for (const [what, text, message] of refused)
    assert.throws(() => gen(text), (e) => e instanceof ContractGenError && message.test(e.message), what);
});

test('the headers under src give the view models the pages use', () => {
  const here = dirname(fileURLToPath(import.meta.url));
  const { text, names } = generateFromTree(join(here, '..', '..', 'src'));
  for (const name of ['DashboardView', 'ChartView', 'PopoverView', 'IncomeEditorInit', 'SettingsView', 'MovementsView',
    'ShareDialogView', 'Delta'])
    assert.ok(names.includes(name), name);
  assert.deepEqual(iface(text, 'Delta'), ['value: number;', 'text: string;', 'tone: Trend;']);
  assert.match(text, /^export type Trend = 'up' \| 'down' \| 'flat';$/m);
  assert.match(text, /^  income_editor_init: \{ args: IncomeEditorArgs; result: IncomeEditorInit \};$/m);
  assert.match(text, /^  request_share: \{ args: Record<string, never>; result: null \};$/m);
  assert.ok(iface(text, 'IncomeRow').includes('activeSwitch: IncomeSwitch;'));
});
