// Writes the pages' TypeScript types from the C++ contract: every struct
// under src/ that a `BF_CONTRACT(Type, fields...)` line follows becomes an
// `export interface Type` with those fields, in that order; every
// `BF_ENUM(Type, (value, "name"), ...)` a union of its names; and every
// command registered with its types (`table.addSync<Args, Result>("name", ...)`
// and the `addSyncRaw`, `add`, `addRaw` forms) an entry of the `Commands` map
// the pages' `invoke` is typed by.
//
//   node tools/contract-gen.mjs [--src ../src] [--out generated/contract.ts] [--check]
//
// The output is committed; --check fails when it is not what the headers
// give, without writing it.
//
// Field types: std::string (or the union its `// ts: 'a' | 'b'` comment
// names), bool, the number types, std::optional<T> (T | null),
// std::vector<T> (T[]), std::map<std::string, T> (Record<string, T>), Json
// (unknown) and other contract structs. Anything else is an error, as is a
// listed field the struct does not declare or two contracts of one name.
import { mkdirSync, readFileSync, readdirSync, renameSync, writeFileSync, existsSync } from 'node:fs';
import { dirname, join, relative, resolve } from 'node:path';
import { fileURLToPath } from 'node:url';

const NUMBER_TYPES = new Set([
  'int', 'long', 'long long', 'unsigned', 'unsigned int', 'double', 'float', 'short',
  'std::int64_t', 'int64_t', 'std::int32_t', 'int32_t', 'std::uint64_t', 'uint64_t', 'std::uint32_t',
  'uint32_t', 'std::size_t', 'size_t', 'TimeMs',
]);

export class ContractGenError extends Error {}

// Text without comments, except `// ts:` ones, which become `@ts{...}` marks
// just before the `;` of the declaration on their line.
function prepareBody(body) {
  const lines = body.split('\n').map((line) => {
    const at = findLineComment(line);
    if (at < 0) return line;
    const code = line.slice(0, at);
    const comment = line.slice(at + 2).trim();
    const ts = /^ts:\s*(.+)$/.exec(comment);
    if (!ts) return code;
    const semi = code.lastIndexOf(';');
    if (semi < 0) return code;
    return `${code.slice(0, semi)} @ts{${ts[1].trim()}}${code.slice(semi)}`;
  });
  return lines.join('\n').replace(/\/\*[\s\S]*?\*\//g, ' ');
}

// The index of a `//` comment outside string literals, or -1.
function findLineComment(line) {
  let quote = null;
  for (let i = 0; i < line.length; i++) {
    const c = line[i];
    if (quote) {
      if (c === '\\') i++;
      else if (c === quote) quote = null;
    } else if (c === '"' || c === "'") {
      quote = c;
    } else if (c === '/' && line[i + 1] === '/') {
      return i;
    } else if (c === '/' && line[i + 1] === '*') {
      const end = line.indexOf('*/', i + 2);
      if (end < 0) return -1;
      i = end + 1;
    }
  }
  return -1;
}

// Splits at `sep` where no bracket of ()[]{}<> is open.
function splitTop(text, sep) {
  const parts = [];
  let depth = 0;
  let quote = null;
  let start = 0;
  for (let i = 0; i < text.length; i++) {
    const c = text[i];
    if (quote) {
      if (c === '\\') i++;
      else if (c === quote) quote = null;
      continue;
    }
    if (c === '"' || c === "'") quote = c;
    else if ('([{<'.includes(c)) depth++;
    else if (')]}>'.includes(c)) depth--;
    else if (c === sep && depth === 0) {
      parts.push(text.slice(start, i));
      start = i + 1;
    }
  }
  parts.push(text.slice(start));
  return parts;
}

// The index just past the bracket that closes the one at `open`.
function matchBracket(text, open) {
  const pairs = { '(': ')', '{': '}' };
  const close = pairs[text[open]];
  let depth = 0;
  for (let i = open; i < text.length; i++) {
    if (text[i] === text[open]) depth++;
    else if (text[i] === close && --depth === 0) return i + 1;
  }
  return -1;
}

// The data members of a struct body: [{name, type, ts}].
function parseMembers(body) {
  const members = [];
  // Statements end at `;` outside brackets; a member function's body `{...}`
  // ends one without a `;`, so bodies become a `;` first.
  let text = prepareBody(body);
  const fnBody = /\)\s*(?:const\s*)?(?:noexcept\s*)?(?:override\s*)?\{/g;
  for (let m; (m = fnBody.exec(text)); ) {
    const open = m.index + m[0].length - 1;
    const end = matchBracket(text, open);
    if (end < 0) break;
    text = `${text.slice(0, m.index + 1)};${text.slice(end)}`;
    fnBody.lastIndex = m.index + 1;
  }
  for (let raw of splitTop(text, ';')) {
    let stmt = raw.trim();
    if (!stmt) continue;
    while (/^(public|private|protected)\s*:/.test(stmt)) stmt = stmt.replace(/^\w+\s*:/, '').trim();
    let ts = null;
    stmt = stmt.replace(/@ts\{(.*)\}/s, (_, t) => {
      ts = t;
      return '';
    }).trim();
    if (!stmt || /^(static|using|friend|typedef|struct|enum|class|template)\b/.test(stmt)) continue;
    const declarators = splitTop(stmt, ',');
    const first = declarators[0].replace(/\s*(=|\{).*$/s, '').trim();
    if (first.includes('(')) continue;  // a function or constructor
    const m = /^(.*?)\s*\b([A-Za-z_]\w*)$/s.exec(first);
    if (!m || !m[1]) continue;
    const type = m[1].replace(/\s+/g, ' ').trim();
    members.push({ name: m[2], type, ts });
    for (const d of declarators.slice(1)) {
      const name = d.replace(/\s*(=|\{).*$/s, '').trim();
      if (/^[A-Za-z_]\w*$/.test(name)) members.push({ name, type, ts });
    }
  }
  return members;
}

// Every `BF_ENUM(Type, (value, "name"), ...)` of one header: [{name, values, file}].
export function enumsOf(text, file) {
  const out = [];
  const re = /^[ \t]*BF_ENUM\s*\(/gm;
  for (let m; (m = re.exec(text)); ) {
    const open = text.indexOf('(', m.index);
    const end = matchBracket(text, open);
    if (end < 0) throw new ContractGenError(`${file}: unclosed BF_ENUM(`);
    const [name, ...pairs] = splitTop(text.slice(open + 1, end - 1), ',').map((a) => a.trim());
    const values = pairs.map((pair) => {
      const v = /^\(\s*[A-Za-z_]\w*\s*,\s*"([^"\\]*)"\s*\)$/.exec(pair);
      if (!v) throw new ContractGenError(`${file}: cannot read BF_ENUM(${name}) value ${pair}`);
      return v[1];
    });
    if (!/^[A-Za-z_]\w*$/.test(name) || values.length === 0)
      throw new ContractGenError(`${file}: cannot read BF_ENUM(${name})`);
    out.push({ name, values, file });
  }
  return out;
}

// Every typed command registration of one source: [{name, args, result, file}].
export function commandsOf(text, file) {
  const out = [];
  const code = text
    .split('\n')
    .map((line) => {
      const at = findLineComment(line);
      return at < 0 ? line : line.slice(0, at);
    })
    .join('\n');
  const re = /\.(?:addSync|addSyncRaw|add|addRaw)\s*</g;
  for (let m; (m = re.exec(code)); ) {
    let depth = 0;
    let close = -1;
    for (let i = m.index + m[0].length - 1; i < code.length; i++) {
      if (code[i] === '<') depth++;
      else if (code[i] === '>' && --depth === 0) {
        close = i;
        break;
      }
    }
    if (close < 0) continue;
    const call = /^\s*\(\s*"([a-z0-9_]+)"/.exec(code.slice(close + 1));
    if (!call) continue;
    const types = splitTop(code.slice(m.index + m[0].length, close), ',').map((t) => t.trim());
    if (types.length !== 2) throw new ContractGenError(`${file}: command ${call[1]} needs <Args, Result>`);
    out.push({ name: call[1], args: types[0], result: types[1], file });
  }
  return out;
}

// Every `BF_CONTRACT(...)` of one header with its struct: [{name, fields, file, doc}].
export function contractsOf(text, file) {
  const out = [];
  const re = /^[ \t]*BF_CONTRACT\s*\(/gm;
  let m;
  while ((m = re.exec(text))) {
    const open = text.indexOf('(', m.index);
    const end = matchBracket(text, open);
    if (end < 0) throw new ContractGenError(`${file}: unclosed BF_CONTRACT(`);
    const args = splitTop(text.slice(open + 1, end - 1), ',').map((a) => a.trim());
    const [name, ...listed] = args;
    if (!/^[A-Za-z_]\w*$/.test(name) || listed.some((f) => !/^[A-Za-z_]\w*$/.test(f)))
      throw new ContractGenError(`${file}: cannot read BF_CONTRACT(${args.join(', ')})`);
    const declared = new RegExp(`\\bstruct\\s+${name}\\s*(?:final\\s*)?\\{`, 'g');
    let def = null;
    for (let d; (d = declared.exec(text.slice(0, m.index))); ) def = d;
    if (!def) throw new ContractGenError(`${file}: BF_CONTRACT(${name}) follows no struct ${name} in this header`);
    const bodyOpen = def.index + def[0].length - 1;
    const bodyEnd = matchBracket(text, bodyOpen);
    const members = parseMembers(text.slice(bodyOpen + 1, bodyEnd - 1));
    const fields = listed.map((field) => {
      const member = members.find((x) => x.name === field);
      if (!member) throw new ContractGenError(`${file}: struct ${name} has no field ${field}`);
      return member;
    });
    out.push({ name, fields, file });
  }
  return out;
}

function stripNamespace(type) {
  return type
    .replace(/\bconst\b/g, '')
    .replace(/(::)?brightfold::/g, '')
    .replace(/\s+/g, ' ')
    .trim();
}

// The TypeScript type of a C++ field type; `known` holds the contract names.
export function tsType(cppType, ts, known, where) {
  const type = stripNamespace(cppType);
  const generic = /^(std::\w+)\s*<(.*)>$/s.exec(type);
  if (generic) {
    const [, outer, inner] = generic;
    const args = splitTop(inner, ',').map((a) => a.trim());
    const wrap = (t) => (t.includes('|') ? `(${t})` : t);
    if (outer === 'std::optional' && args.length === 1) return `${tsType(args[0], ts, known, where)} | null`;
    if (outer === 'std::vector' && args.length === 1) return `${wrap(tsType(args[0], ts, known, where))}[]`;
    if ((outer === 'std::map' || outer === 'std::unordered_map') && args.length === 2 &&
        stripNamespace(args[0]) === 'std::string')
      return `Record<string, ${tsType(args[1], ts, known, where)}>`;
    throw new ContractGenError(`${where}: unsupported field type ${type}`);
  }
  if (type === 'std::string' || type === 'std::string_view') return ts ?? 'string';
  if (type === 'bool') return 'boolean';
  if (NUMBER_TYPES.has(type)) return 'number';
  if (type === 'Json' || type === 'nlohmann::json' || type === 'nlohmann::ordered_json') return 'unknown';
  if (type === 'std::nullptr_t') return 'null';
  if (type === 'NoArgs') return 'Record<string, never>';
  if (known.has(type)) return type;
  throw new ContractGenError(`${where}: field type ${type} is neither a basic type nor a contract struct`);
}

// The TypeScript text for the contracts of these headers and the commands
// of these sources ({path, text}; sources default to the headers).
export function generate(headers, sources = headers) {
  const contracts = [];
  const byName = new Map();
  const enums = [];
  for (const { path, text } of headers) {
    for (const c of [...enumsOf(text, path), ...contractsOf(text, path)]) {
      const other = byName.get(c.name);
      if (other) throw new ContractGenError(`${c.file}: contract ${c.name} is also declared in ${other.file}`);
      byName.set(c.name, c);
      (c.values ? enums : contracts).push(c);
    }
  }
  const commands = new Map();
  for (const { path, text } of sources) {
    for (const c of commandsOf(text, path)) {
      const other = commands.get(c.name);
      if (other) throw new ContractGenError(`${c.file}: command ${c.name} is also registered in ${other.file}`);
      commands.set(c.name, c);
    }
  }
  const known = new Set(byName.keys());
  const quote = (v) => `'${v.replace(/\\/g, '\\\\').replace(/'/g, "\\'")}'`;
  let out =
    '// Generated from the BF_CONTRACT and BF_ENUM declarations and the typed command\n' +
    '// registrations under src/ by ui/tools/contract-gen.mjs.\n' +
    '// Do not edit: change the C++ side and run `npm run contract` in ui/.\n';
  let lastFile = null;
  const section = (file) => {
    if (file !== lastFile) {
      out += `\n// ---- ${file}\n`;
      lastFile = file;
    }
  };
  for (const c of [...enums, ...contracts].sort((a, b) => (a.file < b.file ? -1 : a.file > b.file ? 1 : 0))) {
    section(c.file);
    if (c.values) {
      out += `\nexport type ${c.name} = ${c.values.map(quote).join(' | ')};\n`;
      continue;
    }
    out += `\nexport interface ${c.name} {\n`;
    for (const f of c.fields) out += `  ${f.name}: ${tsType(f.type, f.ts, known, `${c.file}: ${c.name}.${f.name}`)};\n`;
    out += '}\n';
  }
  if (commands.size > 0) {
    out += '\n// ---- commands\n\n// Every command a page can call: its arguments and its result.\nexport interface Commands {\n';
    for (const c of [...commands.values()].sort((a, b) => (a.name < b.name ? -1 : 1))) {
      const where = `${c.file}: command ${c.name}`;
      const args = c.args === 'Json' ? 'Record<string, unknown>' : tsType(c.args, null, known, where);
      out += `  ${c.name}: { args: ${args}; result: ${tsType(c.result, null, known, where)} };\n`;
    }
    out += '}\n';
  }
  return { text: out, count: contracts.length + enums.length, commands: commands.size, names: [...known] };
}

function headersUnder(root) {
  const files = [];
  const walk = (dir) => {
    for (const entry of readdirSync(dir, { withFileTypes: true }).sort((a, b) => a.name.localeCompare(b.name))) {
      const path = join(dir, entry.name);
      if (entry.isDirectory()) walk(path);
      else if (/\.(hpp|h|cpp)$/.test(entry.name)) files.push(path);
    }
  };
  walk(root);
  return files;
}

export function generateFromTree(srcDir) {
  const base = dirname(resolve(srcDir));
  const files = headersUnder(srcDir).map((path) => ({ path: relative(base, path), text: readFileSync(path, 'utf8') }));
  return generate(
    files.filter((h) => /\.(hpp|h)$/.test(h.path) && h.path !== join('src', 'app', 'contract.hpp')),
    files,
  );
}

// Writes the file only when its text changes, so the page build does not
// rerun for nothing; the rename keeps a reader from seeing half a file.
export function writeIfChanged(path, text) {
  if (existsSync(path) && readFileSync(path, 'utf8') === text) return false;
  mkdirSync(dirname(path), { recursive: true });
  const tmp = `${path}.${process.pid}.tmp`;
  writeFileSync(tmp, text);
  renameSync(tmp, path);
  return true;
}

if (process.argv[1] && resolve(process.argv[1]) === fileURLToPath(import.meta.url)) {
  const here = dirname(fileURLToPath(import.meta.url));
  const arg = (flag, fallback) => {
    const i = process.argv.indexOf(flag);
    return i >= 0 ? process.argv[i + 1] : fallback;
  };
  const src = resolve(arg('--src', join(here, '..', '..', 'src')));
  const outPath = resolve(arg('--out', join(here, '..', 'generated', 'contract.ts')));
  try {
    const { text, count, commands } = generateFromTree(src);
    if (process.argv.includes('--check')) {
      if (!existsSync(outPath) || readFileSync(outPath, 'utf8') !== text) {
        console.error(
          `contract-gen: ${relative(process.cwd(), outPath)} is not what the C++ side declares; ` +
            'run `npm run contract` in ui/ and commit it',
        );
        process.exit(1);
      }
    } else {
      const changed = writeIfChanged(outPath, text);
      if (process.argv.includes('--verbose') || changed)
        console.log(`contract-gen: ${count} types, ${commands} commands -> ${outPath}${changed ? '' : ' (unchanged)'}`);
    }
  } catch (e) {
    if (!(e instanceof ContractGenError)) throw e;
    console.error(`contract-gen: ${e.message}`);
    process.exit(1);
  }
}
